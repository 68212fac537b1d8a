#pragma once
// The mail assistant's rules: a received-mail rule (CAssist) and a sent-mail
// rule (CAssistSend), each naming the mail folder that matching mail moves to.

#include "framework/Serial.h"

#include <cstdint>
#include <string>

class CKavDoc;

// The sorts of mail a rule applies to.
inline constexpr uint32_t ASSIST_KIND_TEXT = 0x10;
inline constexpr uint32_t ASSIST_KIND_BINARY = 0x20;
inline constexpr uint32_t ASSIST_KIND_NAPLPS = 0x800;
inline constexpr uint32_t ASSIST_KIND_ALL = ASSIST_KIND_TEXT | ASSIST_KIND_BINARY | ASSIST_KIND_NAPLPS;

class CAssist : public CObject {
    DECLARE_SERIAL_CLASS(CAssist)
public:
    // Version, the counted words (kind mask, destination, enabled), the counted
    // strings (ID, name, subject, reply-to), a closing word.
    void Serialize(CArchive& ar) override;
    // Every condition that is not empty occurs in its field, byte for byte, and
    // the mail's kind bit is in the mask.
    bool Match(const std::string& subject, const std::string& name, const std::string& id,
               const std::string& replyTo, uint32_t kindBit) const;
    // The one line the rule pages list: where the mail goes and the conditions
    // (the destination's title from the member's place tree).
    std::string GetDescription(const CKavDoc& doc) const;

    std::string m_strID;
    std::string m_strName;
    std::string m_strSubject;
    std::string m_strReplyTo;
    uint32_t m_dwKind = ASSIST_KIND_ALL;
    int32_t m_nDestination = 0;  // the mail folder's id; 0 leaves the mail where it is
    int32_t m_bEnabled = 1;
};

class CAssistSend : public CObject {
    DECLARE_SERIAL_CLASS(CAssistSend)
public:
    // Version, the counted words (kind mask, destination, enabled, source), the
    // counted strings (recipient, subject), a closing word.
    void Serialize(CArchive& ar) override;
    // As CAssist::Match, and a rule with a source matches only mail of that
    // source; one with no source and no strings matches nothing.
    bool Match(const std::string& subject, const std::string& recipients, int32_t source, uint32_t kindBit) const;
    std::string GetDescription(const CKavDoc& doc) const;

    std::string m_strRecipient;
    std::string m_strSubject;
    uint32_t m_dwKind = ASSIST_KIND_ALL;
    int32_t m_nSource = -1;  // -1 any, 0 the received-mail place, else a mail folder's id
    int32_t m_nDestination = 0;
    int32_t m_bEnabled = 1;
};
