/*
 * Classifies, rewrites and splits mail addresses, and decides whether a mail has to go out as
 * MIME. The functions keep no state between calls. Where the second byte of a double-byte
 * character could pass for an ASCII sign, the text is scanned character by character.
 */
#include "store/MailAddress.h"

#include "platform/Codepage.h"
#include "store/TextChecks.h"
#include "store/TextUtil.h"

namespace {

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// A display name written as a quoted string (RFC 5322) without its quotes and
// with its backslash escapes resolved; a 0x5C that is the second byte of a
// double-byte character is no escape.
std::string Unquoted(std::string name)
{
    if (name.size() < 2 || name.front() != '"' || name.back() != '"')
        return name;
    std::string out;
    for (size_t i = 1; i + 1 < name.size(); ++i) {
        // The bound keeps a lead byte right before the closing quote from taking that quote as its
        // second byte.
        if (IsSjisLeadByte(name[i]) && i + 2 < name.size()) {
            out.append(name, i, 2);
            ++i;
            continue;
        }
        // A backslash right before the closing quote has nothing to escape and is kept.
        if (name[i] == '\\' && i + 2 < name.size())
            ++i;
        out += name[i];
    }
    return TrimString(out);
}

}  // namespace

bool HasAtSign(std::string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        // The second byte can be 0x40, the code of '@', so it is skipped unread.
        if (IsSjisLeadByte(text[i]))
            ++i;
        else if (text[i] == '@')
            return true;
    }
    return false;
}

bool IsInternetAddress(std::string_view text)
{
    if (IsUserID(text))
        return false;
    if (StartsWith(text, "CIS>") || StartsWith(text, "PCV>") || StartsWith(text, "NTT>"))
        return false;
    return HasAtSign(text);
}

std::string ConvertMailAddress(std::string_view address, const MailGateways& gateways)
{
    if (StartsWith(address, "INET:"))
        return std::string(address.substr(5));
    // "PCV>123" becomes "123@" followed by the PCV domain.
    if (StartsWith(address, "PCV>"))
        return std::string(address.substr(4)) + "@" + gateways.m_strPcvDomain;
    if (StartsWith(address, "CIS>"))
        return std::string(address.substr(4)) + "@" + gateways.m_strCisDomain;
    return std::string(address);
}

void SplitMailAddress(std::string_view text, std::string& address, std::string& name)
{
    // Both outputs are emptied before text is read, so text must not be a view into either of
    // them.
    address.clear();
    name.clear();
    const size_t lt = text.find('<');
    // Without a '<' this is npos as well, which leads to the parenthesis form: "x@y (Sales)" gives
    // address "x@y" and name "Sales".
    const size_t gt = lt == std::string_view::npos ? lt : text.find('>', lt + 1);
    if (gt != std::string_view::npos) {
        address = TrimString(text.substr(lt + 1, gt - lt - 1));
        name = Unquoted(TrimString(text.substr(0, lt)));
    } else {
        const size_t open = text.find('(');
        const size_t close = open == std::string_view::npos ? open : text.find(')', open + 1);
        if (close != std::string_view::npos) {
            name = TrimString(text.substr(open + 1, close - open - 1));
            address = TrimString(text.substr(0, open));
        }
    }
    // "<>" yields an empty address, so the whole text serves as address and then as name.
    if (address.empty())
        address = TrimString(text);
    if (name.empty())
        name = address;
}

bool IsMimeSendNeeded(int32_t mode, bool hasAttachedFiles, uint32_t recipientFlags)
{
    // Tested before the mode, so this flag overrules even mode 4.
    if (recipientFlags & MIME_RECIPIENT_NEVER)
        return false;
    const bool wanted = (recipientFlags & MIME_RECIPIENT_WANTS) != 0;
    switch (mode) {
    case 1:
        return hasAttachedFiles;
    case 2:
        return wanted;
    case 3:
        return hasAttachedFiles || wanted;
    case 4:
        return true;
    default:
        return false;
    }
}
