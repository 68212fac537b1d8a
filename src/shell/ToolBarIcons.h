#pragma once
// The picture of each toolbar button by its command: an icon-theme name
// (ThemeIcon draws it), the program's own where the theme has no such thing.

#include <cstdint>

// Null for a command without a button.
const char* ToolBarIconName(uint32_t command);
