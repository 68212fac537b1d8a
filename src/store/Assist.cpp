/*
 * Stores the rules for received and sent mail, tests mail against them and describes each rule in
 * one Japanese line. Both classes pass pointers to their members to SerializeRule, which handles
 * writing and reading in one place. Both Match methods build on Holds, which takes an empty
 * condition as met, but they treat a rule without conditions differently. Match does not look at
 * m_bEnabled; that is left to its caller.
 */
#include "store/Assist.h"

#include <array>

#include "platform/Codepage.h"
#include "store/ItemArray.h"
#include "store/KavDoc.h"

IMPLEMENT_SERIAL_CLASS(CAssist, 1)
IMPLEMENT_SERIAL_CLASS(CAssistSend, 1)

namespace {

constexpr uint32_t RULE_VERSION = 1;

bool Holds(const std::string& field, const std::string& condition)
{
    return condition.empty() || field.find(condition) != std::string::npos;
}

// The one stored form of both rules: version, counted words, counted strings,
// a closing word. The reader takes the first words and strings of each group
// whatever its count says (as the rules were always read), skips what it does
// not know, and a shorter group leaves the later members at their defaults.
template <size_t W, size_t S>
void SerializeRule(CArchive& ar, const std::array<uint32_t*, W>& words, const std::array<std::string*, S>& strings,
                   uint32_t wordsAlwaysRead, uint32_t stringsAlwaysRead)
{
    if (ar.IsStoring()) {
        ar.WriteUInt32(RULE_VERSION);
        WriteCountedGroups(ar, words, strings);
        ar.WriteUInt32(0);
        return;
    }
    ar.ReadUInt32();
    ReadWordGroup(ar, words, wordsAlwaysRead);
    ReadStringGroup(ar, strings, stringsAlwaysRead);
    // The value is dropped, but the word must be taken, or whatever follows in the archive would
    // be read one word early.
    ar.ReadUInt32();
}

}  // namespace

void CAssist::Serialize(CArchive& ar)
{
    // The order in both lists is the stored order. m_strReplyTo is the fourth string and only
    // three are always read, so a shorter group leaves it empty and it then sets no condition.
    SerializeRule<3, 4>(ar, {&m_dwKind, reinterpret_cast<uint32_t*>(&m_nDestination), reinterpret_cast<uint32_t*>(&m_bEnabled)},
                        {&m_strID, &m_strName, &m_strSubject, &m_strReplyTo}, 3, 3);
}

bool CAssist::Match(const std::string& subject, const std::string& name, const std::string& id,
                    const std::string& replyTo, uint32_t kindBit) const
{
    // With all four strings empty, the rule matches every mail whose kind bit is in the mask.
    return Holds(subject, m_strSubject) && Holds(name, m_strName) && Holds(id, m_strID) &&
           Holds(replyTo, m_strReplyTo) && (m_dwKind & kindBit) != 0;
}

void CAssistSend::Serialize(CArchive& ar)
{
    // m_nSource lies beyond the three words always read, so a shorter group leaves it at -1, any
    // source.
    SerializeRule<4, 2>(ar,
                        {&m_dwKind, reinterpret_cast<uint32_t*>(&m_nDestination),
                         reinterpret_cast<uint32_t*>(&m_bEnabled), reinterpret_cast<uint32_t*>(&m_nSource)},
                        {&m_strRecipient, &m_strSubject}, 3, 2);
}

bool CAssistSend::Match(const std::string& subject, const std::string& recipients, int32_t source,
                        uint32_t kindBit) const
{
    if (!Holds(subject, m_strSubject) || !Holds(recipients, m_strRecipient))
        return false;
    // With a source set, only that source passes and both strings may be empty. With -1 at least
    // one string must be set, since two empty conditions hold for any mail and the rule would take
    // everything of its kinds.
    if (m_nSource != -1 ? source != m_nSource : m_strSubject.empty() && m_strRecipient.empty())
        return false;
    return (m_dwKind & kindBit) != 0;
}

namespace {

std::string Sjis(const char* utf8)
{
    return Utf8ToCp932(utf8);
}

// "<folder> へ移動" for a destination that still exists, else "変更なし".
std::string DestinationText(const CKavDoc& doc, int32_t destination)
{
    const int32_t place = doc.FindSortDestination(destination);
    if (place < 0)
        return Sjis("変更なし");
    return doc.GetPlaceTree()->GetItem(place)->m_szTitle + Sjis(" へ移動");
}

void AddCondition(std::string& text, const char* label, const std::string& condition)
{
    if (condition.empty())
        return;
    // The label is converted from UTF-8, while the condition goes in with its bytes as stored.
    text += Sjis(label);
    text += condition;
    text += Sjis("' が含まれて");
}

}  // namespace

std::string CAssist::GetDescription(const CKavDoc& doc) const
{
    // The pieces join into one sentence: a subject condition X gives "(もし題名に 'X' が含まれて" and the
    // ending adds "いる場合)".
    std::string text = DestinationText(doc, m_nDestination) + Sjis(" (もし");
    AddCondition(text, "題名に '", m_strSubject);
    AddCondition(text, "名前に '", m_strName);
    AddCondition(text, "IDに '", m_strID);
    AddCondition(text, "返信先に '", m_strReplyTo);
    return text + Sjis("いる場合)");
}

std::string CAssistSend::GetDescription(const CKavDoc& doc) const
{
    std::string text = DestinationText(doc, m_nDestination) + Sjis(" (もし");
    AddCondition(text, "題名に '", m_strSubject);
    AddCondition(text, "宛先に '", m_strRecipient);
    if (m_nSource == 0)
        return text + Sjis("返信/転送元が受信ﾒｰﾙの場合)");
    // A source folder that is no longer found gives a negative place, and the line then ends like
    // that of a rule without a source.
    if (const int32_t place = m_nSource != -1 ? doc.FindSortDestination(m_nSource) : -1; place >= 0)
        return text + Sjis("返信/転送元が ") + doc.GetPlaceTree()->GetItem(place)->m_szTitle + Sjis(" の場合)");
    return text + Sjis("いる場合)");
}
