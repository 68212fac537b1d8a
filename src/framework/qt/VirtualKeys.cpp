/*
 * Translates between virtual-key codes and Qt key codes in both directions. Digits, letters and
 * function keys form unbroken runs and are computed; other keys come from one table that both
 * functions search from the top. The two directions are not mirror images: the way back needs the
 * keypad modifier to tell keypad keys from main ones, and it leaves out the codes from
 * VK_OEM_FIRST up.
 */
#include "framework/qt/VirtualKeys.h"

namespace {

struct VirtualKey {
    uint32_t vk;
    int key;
};

// Some Qt keys stand here twice, such as Key_Minus for 0x6D and 0xBD. Below VK_OEM_FIRST a Qt key
// must stay unique, because the reverse search returns its first match.
const VirtualKey kVirtualKeys[] = {
    {0x08, Qt::Key_Backspace}, {0x09, Qt::Key_Tab},      {0x0D, Qt::Key_Return},   {0x10, Qt::Key_Shift},
    {0x11, Qt::Key_Control},   {0x12, Qt::Key_Alt},      {0x13, Qt::Key_Pause},    {0x14, Qt::Key_CapsLock},
    {0x1B, Qt::Key_Escape},    {0x20, Qt::Key_Space},    {0x21, Qt::Key_PageUp},   {0x22, Qt::Key_PageDown},
    {0x23, Qt::Key_End},       {0x24, Qt::Key_Home},     {0x25, Qt::Key_Left},     {0x26, Qt::Key_Up},
    {0x27, Qt::Key_Right},     {0x28, Qt::Key_Down},     {0x2C, Qt::Key_Print},    {0x2D, Qt::Key_Insert},
    {0x2E, Qt::Key_Delete},    {0x5D, Qt::Key_Menu},     {0x6A, Qt::Key_Asterisk}, {0x6B, Qt::Key_Plus},
    {0x6D, Qt::Key_Minus},     {0x6E, Qt::Key_Period},   {0x6F, Qt::Key_Slash},    {0x90, Qt::Key_NumLock},
    {0x91, Qt::Key_ScrollLock}, {0xBA, Qt::Key_Semicolon}, {0xBB, Qt::Key_Equal},  {0xBC, Qt::Key_Comma},
    {0xBD, Qt::Key_Minus},     {0xBE, Qt::Key_Period},   {0xBF, Qt::Key_Slash},    {0xC0, Qt::Key_QuoteLeft},
    {0xDB, Qt::Key_BracketLeft}, {0xDC, Qt::Key_Backslash}, {0xDD, Qt::Key_BracketRight},
    {0xDE, Qt::Key_Apostrophe},
};

// The keypad's own keys among those above (the main keyboard has its own
// minus, period and slash).
constexpr uint32_t kKeypadOnly[] = {0x6A, 0x6B, 0x6D, 0x6E, 0x6F};
constexpr uint32_t VK_OEM_FIRST = 0xBA;

bool IsKeypadOnly(uint32_t vk)
{
    for (uint32_t k : kKeypadOnly)
        if (k == vk)
            return true;
    return false;
}

}  // namespace

int QtKeyOfVirtualKey(uint32_t vk)
{
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
        return static_cast<int>(vk);
    // The keypad distinction is lost here: 0x63 gives Key_3, the same as '3' does.
    if (vk >= 0x60 && vk <= 0x69)
        return Qt::Key_0 + static_cast<int>(vk - 0x60);
    if (vk >= 0x70 && vk <= 0x87)
        return Qt::Key_F1 + static_cast<int>(vk - 0x70);
    for (const VirtualKey& k : kVirtualKeys)
        if (k.vk == vk)
            return k.key;
    return 0;
}

uint32_t VirtualKeyOfQtKey(int key, Qt::KeyboardModifiers modifiers)
{
    const bool keypad = modifiers & Qt::KeypadModifier;
    // Key_7 gives 0x67 with the keypad modifier and 0x37 without it.
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return keypad ? 0x60 + static_cast<uint32_t>(key - Qt::Key_0) : static_cast<uint32_t>(key);
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<uint32_t>(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 0x70 + static_cast<uint32_t>(key - Qt::Key_F1);
    if (key == Qt::Key_Enter)
        return 0x0D;
    // Qt reports Shift+Tab as Backtab, which the table does not hold.
    if (key == Qt::Key_Backtab)
        return 0x09;
    for (const VirtualKey& k : kVirtualKeys) {
        // Key_Minus from the main keyboard passes over 0x6D as keypad-only and 0xBD as
        // punctuation, so it ends at 0.
        if (k.key != key || k.vk >= VK_OEM_FIRST)
            continue;
        // "*" and "+" typed on the main keyboard are characters, not keypad keys.
        if (IsKeypadOnly(k.vk) && !keypad)
            continue;
        return k.vk;
    }
    return 0;
}
