#pragma once
// The keyboard's keys by the virtual-key codes the member's stored accelerator
// entries name, and back from Qt's key codes.

#include <Qt>
#include <cstdint>

// Qt's key for a virtual key; 0 for none.
int QtKeyOfVirtualKey(uint32_t vk);
// The virtual key of a key press; 0 for a key that has none below the OEM
// punctuation keys (those are taken by their character). The keypad's digits
// are the keypad's keys.
uint32_t VirtualKeyOfQtKey(int key, Qt::KeyboardModifiers modifiers);
