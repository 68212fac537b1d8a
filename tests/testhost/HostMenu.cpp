/*
 * Builds the test host's menus and finds the command that a received line stands for. Make sets
 * the texts, converting them from UTF-8 to Shift-JIS, and the chained calls On, OnPrefix,
 * Otherwise and Masked add the behaviour. Find then compares a line with the stored Shift-JIS
 * texts.
 */
#include "testhost/HostMenu.h"

#include "testhost/SjisLine.h"

namespace {

char UpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i]))
            return false;
    return true;
}

}  // namespace

bool HostCommand::Matches(std::string_view line) const
{
    if (match == HostMatch::Exact)
        return SameIgnoringCase(line, text);
    // The length test refuses a line shorter than the prefix; with text "RE", "read 5" matches and
    // "R" does not.
    return line.size() >= text.size() && SameIgnoringCase(line.substr(0, text.size()), text);
}

HostMenu HostMenu::Make(std::string name, std::string_view promptUtf8, std::string_view menuTextUtf8,
                        std::string_view entryTextUtf8)
{
    HostMenu m;
    m.name = std::move(name);
    m.prompt = Sjis(promptUtf8);
    m.menuText = Sjis(menuTextUtf8);
    m.entryText = Sjis(entryTextUtf8);
    return m;
}

HostMenu& HostMenu::On(std::string_view textUtf8, HostAction action)
{
    commands.push_back({Sjis(textUtf8), HostMatch::Exact, std::move(action)});
    return *this;
}

HostMenu& HostMenu::OnPrefix(std::string_view textUtf8, HostAction action)
{
    commands.push_back({Sjis(textUtf8), HostMatch::Prefix, std::move(action)});
    return *this;
}

HostMenu& HostMenu::Otherwise(HostAction action)
{
    otherwise = std::move(action);
    return *this;
}

HostMenu& HostMenu::Masked(bool mask)
{
    maskEcho = mask;
    return *this;
}

const HostCommand* HostMenu::Find(std::string_view line) const
{
    // The first match in list order wins. The pointer goes into commands, so adding a command can
    // invalidate it.
    for (const HostCommand& c : commands)
        if (c.Matches(line))
            return &c;
    return nullptr;
}
