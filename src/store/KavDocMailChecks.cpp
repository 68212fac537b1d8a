// The recipients of reserved mail: names of the address book resolved to their
// addresses and the addresses classified, for the pre-patrol check, the mail
// send of the patrol (WM_KAV_RESOLVEADDR) and the building of Internet mail.

#include "store/KavDoc.h"

#include "store/MailAddress.h"

#include <cstring>

namespace {

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool IsUpperLetter(char c) { return c >= 'A' && c <= 'Z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Three letters, five digits and then nothing but blanks: the host pads IDs
// that members copied from its own lists.
bool IsPaddedUserID(std::string_view id)
{
    if (id.size() < 8)
        return false;
    for (size_t i = 0; i < 8; ++i)
        if (!(i < 3 ? IsUpperLetter(id[i]) : IsDigit(id[i])))
            return false;
    return id.find_first_not_of(' ', 8) == std::string_view::npos;
}

// The address of the book's entry of that name; RESOLVE_SAME_NAME when two carry
// it, and the name itself when none does.
int LookUpName(const CAddrArray* book, std::string_view name, std::string& address)
{
    address = name;
    if (book == nullptr)
        return 0;
    bool found = false;
    for (int32_t i = 0; i < book->GetCount(); ++i) {
        const CAddr* entry = book->GetAt(i);
        if (entry == nullptr || entry->m_nKind != CAddr::ADDRESS || entry->m_strName != name)
            continue;
        if (found)
            return CKavDoc::RESOLVE_SAME_NAME;
        found = true;
        address = entry->m_strAddress;
    }
    return 0;
}

// The address's flag, or RESOLVE_INVALID for a user ID that the check refuses.
int ClassifyAddress(std::string_view address, bool checkIDs, bool byNewmail)
{
    if (StartsWith(address, "PCV>"))
        return RECIPIENT_PCV;
    if (StartsWith(address, "NTT>"))
        return RECIPIENT_NTT;
    if (StartsWith(address, "CIS>"))
        return RECIPIENT_CIS;
    if (StartsWith(address, "INET:") || HasAtSign(address))
        return RECIPIENT_INET;
    // Mail that goes out through NEWMAIL is addressed by the host's own prompt,
    // which checks the ID itself.
    if (byNewmail)
        return 0;
    if (address.size() >= 2 && address[0] == 'F' && address[1] >= '0' && address[1] <= '8')
        return RECIPIENT_F_CODE;
    if (checkIDs && !IsPaddedUserID(address))
        return CKavDoc::RESOLVE_INVALID;
    return 0;
}

}  // namespace

int CKavDoc::ResolveMailAddresses(std::string& out, std::string_view list) const
{
    out.clear();
    // A list that does not fit whole is refused rather than cut, which could
    // split a name and send the mail to somebody else.
    if (list.size() >= RESOLVED_ADDRESSES_SIZE)
        return RESOLVE_TOO_LONG;
    int flags = 0;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string_view::npos)
            end = list.size();
        const std::string_view name = list.substr(start, end - start);
        start = end + 1;
        if (name.empty())
            continue;
        std::string address;
        int result = LookUpName(GetAddrBook(), name, address);
        if (result >= 0)
            result = ClassifyAddress(address, m_bCheckMailIDs, m_bMailByNewmail);
        const size_t separator = out.empty() ? 0 : 1;
        if (result >= 0 && out.size() + separator + address.size() >= RESOLVED_ADDRESSES_SIZE)
            result = RESOLVE_TOO_LONG;
        if (result < 0) {
            out.clear();
            return result;
        }
        flags |= result;
        if (separator)
            out += ',';
        out += address;
    }
    return flags;
}

int CKavDoc::ResolveMailAddresses(char* out, const char* list) const
{
    std::string resolved;
    const int result = list ? ResolveMailAddresses(resolved, std::string_view(list)) : RESOLVE_INVALID;
    if (out)
        std::memcpy(out, resolved.c_str(), resolved.size() + 1);
    return result;
}
