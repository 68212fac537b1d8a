#pragma once
// The commands of a window and the layout of its menus, as data. A command has
// its id, its menu text in Shift-JIS with the "&" before the mnemonic (a tab and
// a key name after it are allowed, as the resource texts have them), its
// accelerator ("Ctrl+F5", "Shift+F5", "F4"; empty for none) and the prompt the
// status bar shows while the item is highlighted (Shift-JIS; may be empty).
// Menus name commands by id, so one command keeps one text wherever it appears.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct CommandInfo {
    uint32_t id = 0;
    std::string text;
    std::string accelerator;
    std::string prompt;
};

struct MenuEntry {
    enum class Kind { Command, Separator, Popup };
    Kind kind = Kind::Command;
    uint32_t id = 0;           // Command
    std::string text;          // Popup: its title (Shift-JIS, with "&")
    std::vector<MenuEntry> children;  // Popup
};

inline MenuEntry MenuCommand(uint32_t id)
{
    return {MenuEntry::Kind::Command, id, {}, {}};
}
inline MenuEntry MenuSeparator()
{
    return {MenuEntry::Kind::Separator, 0, {}, {}};
}
inline MenuEntry MenuPopup(std::string text, std::vector<MenuEntry> children)
{
    return {MenuEntry::Kind::Popup, 0, std::move(text), std::move(children)};
}

class CCommandTable {
public:
    CCommandTable() = default;
    CCommandTable(std::initializer_list<CommandInfo> commands);

    void Add(CommandInfo command);  // replaces a command with the same id
    const CommandInfo* Find(uint32_t id) const;
    const std::map<uint32_t, CommandInfo>& GetCommands() const { return m_commands; }

private:
    std::map<uint32_t, CommandInfo> m_commands;
};

// The menu text without what follows its tab (the key names the frame shows
// itself), and what followed it.
std::string MenuTextLabel(const std::string& text);
std::string MenuTextKeys(const std::string& text);
