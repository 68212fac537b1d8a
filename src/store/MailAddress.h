#pragma once
// The service's mail address forms and their Internet equivalents, and when mail
// goes out as MIME.

#include <cstdint>
#include <string>
#include <string_view>

// Mail domains of the two networks whose members the service's mail reaches by a
// gateway; settings, since the networks choose them.
struct MailGateways {
    std::string m_strPcvDomain = "pcv.gateway.example";
    std::string m_strCisDomain = "cis.gateway.example";
    // The service's own mail domain: with the NEWMAIL option an address there is
    // sent to the host as the bare user ID.
    std::string m_strServiceDomain = "kavex-serve.example";
};

// True when the text holds an at sign as a character of its own: the byte 0x40
// is also the second byte of double-byte characters ("院", "ァ"), so a Japanese
// name is no Internet address.
bool HasAtSign(std::string_view text);

// True for a text that is no user ID, starts with none of "CIS>", "PCV>" and
// "NTT>", and holds an at sign as a character of its own (not as the second byte of
// a double-byte character).
bool IsInternetAddress(std::string_view text);

// The address as the Internet writes it: a user ID unchanged, "INET:" and an
// address as the address, "PCV>" or "CIS>" and a name as the name at that
// gateway's domain, anything else unchanged.
std::string ConvertMailAddress(std::string_view address, const MailGateways& gateways = MailGateways());

// "name <address>" or "address (name)", both trimmed, a quoted name without its
// quotes; without an address the whole text (trimmed) is the address, and
// without a name the name is the address.
void SplitMailAddress(std::string_view text, std::string& address, std::string& name);

// The flag word of a resolved recipient list: one bit per kind of address met.
// A plain user ID of the service sets none.
constexpr uint32_t RECIPIENT_INET = 0x1;    // "INET:" or an address with an at sign
constexpr uint32_t RECIPIENT_PCV = 0x2;     // "PCV>"
constexpr uint32_t RECIPIENT_NTT = 0x4;     // "NTT>"
constexpr uint32_t RECIPIENT_CIS = 0x8;     // "CIS>"
constexpr uint32_t RECIPIENT_F_CODE = 0x10; // "F" and a digit 0 to 8: the host's own forms

// Recipient flag that always sends plain text.
constexpr uint32_t MIME_RECIPIENT_NEVER = 0x10;
// Recipient flag that asks for MIME.
constexpr uint32_t MIME_RECIPIENT_WANTS = 0x1;

// Whether a mail goes out as MIME under the mail place's MIME mode: 0 never, 1 with
// attached files, 2 when the recipient flags ask for it, 3 either, 4 always.
bool IsMimeSendNeeded(int32_t mode, bool hasAttachedFiles, uint32_t recipientFlags);
