#pragma once
// The buttons a main-window toolbar can hold, and the eight toolbars a member
// starts with. A toolbar's buttons are indexes into the button table, -1 for a
// separator; the stored forms keep those indexes, so the table's order is
// fixed.

#include <cstdint>
#include <string>
#include <vector>

// Where a button's picture comes from: the common small images, the history
// images, or the program's own strip.
enum class ButtonImageSource : uint8_t { Standard, History, Own };

struct ToolBarButton {
    uint32_t id;
    ButtonImageSource source;
    uint8_t index;  // within its source
};

inline constexpr int kToolBarButtonCount = 105;
inline constexpr int kToolBarSeparator = -1;
inline constexpr int kMaxToolBars = 32;
inline constexpr uint32_t kFirstToolBarId = 0x8800;

const ToolBarButton& GetToolBarButton(int index);  // 0 to kToolBarButtonCount - 1
// The table index of a command's button, -1 when it has none.
int FindToolBarButton(uint32_t id);
// The position in the one image strip: the standard images, then the history
// images, then the program's own.
int ButtonStripPosition(const ToolBarButton& button);

struct PredefinedToolBar {
    const char* title;  // UTF-8
    bool shown;
    std::vector<int> buttons;  // table indexes and separators
};
const std::vector<PredefinedToolBar>& PredefinedToolBars();

// The stored form of a toolbar's buttons ("State%d"): each index as a 16-bit
// little-endian value, separators as -1. Reading skips indexes outside the
// table, so a damaged value loses buttons, never shows a wrong one.
std::vector<uint8_t> PackToolBarButtons(const std::vector<int>& buttons);
std::vector<int> UnpackToolBarButtons(const std::vector<uint8_t>& bytes);
