#pragma once
// The commands the keyboard page can give keys to, by category, each with the
// name the page lists and the description it shows (UTF-8 here).

#include <cstdint>
#include <string>
#include <vector>

struct KeyboardCommand {
    uint16_t id;
    int category;  // 0 to KEYBOARD_CATEGORIES - 1
    const char* name;
    const char* description;
};

inline constexpr int KEYBOARD_CATEGORIES = 7;

// In category order, and within a category in the order the page lists them.
const std::vector<KeyboardCommand>& KeyboardCatalogue();
const char* KeyboardCategoryName(int category);
// The catalogue's entry of the command; null when it has none.
const KeyboardCommand* FindKeyboardCommand(uint16_t id);
