#include "framework/qt/CommandTable.h"

CCommandTable::CCommandTable(std::initializer_list<CommandInfo> commands)
{
    for (const CommandInfo& c : commands)
        Add(c);
}

void CCommandTable::Add(CommandInfo command)
{
    const uint32_t id = command.id;
    m_commands[id] = std::move(command);
}

const CommandInfo* CCommandTable::Find(uint32_t id) const
{
    const auto it = m_commands.find(id);
    return it == m_commands.end() ? nullptr : &it->second;
}

// A tab byte never occurs inside a double-byte character (trail bytes are 0x40
// and above), so a plain search is safe on Shift-JIS.
std::string MenuTextLabel(const std::string& text)
{
    return text.substr(0, text.find('\t'));
}

std::string MenuTextKeys(const std::string& text)
{
    const size_t tab = text.find('\t');
    return tab == std::string::npos ? std::string() : text.substr(tab + 1);
}
