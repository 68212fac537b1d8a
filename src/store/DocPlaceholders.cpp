#include "store/DocPlaceholders.h"


IMPLEMENT_SERIAL_CLASS(CAssist, 1)
IMPLEMENT_SERIAL_CLASS(CAssistSend, 1)

void CountedGroups::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteUInt32(static_cast<uint32_t>(m_strings.size()));
        for (const std::string& s : m_strings)
            ar.WriteString(s);
        ar.WriteUInt32(static_cast<uint32_t>(m_values.size()));
        for (uint32_t v : m_values)
            ar.WriteUInt32(v);
        ar.WriteUInt32(0);
        return;
    }
    const uint32_t strings = ReadGroupCount(ar, 1);
    m_strings.clear();
    m_strings.reserve(strings);
    for (uint32_t i = 0; i < strings; ++i)
        m_strings.push_back(ar.ReadString());
    const uint32_t values = ReadGroupCount(ar, 4);
    m_values.clear();
    m_values.reserve(values);
    for (uint32_t i = 0; i < values; ++i)
        m_values.push_back(ar.ReadUInt32());
    ar.ReadUInt32();
}

namespace {

// The enabled switch and the folder are the rule's first two values.
template <class Rule>
void SerializeRule(CArchive& ar, Rule& rule)
{
    if (ar.IsStoring()) {
        if (rule.m_groups.m_values.size() < 2)
            rule.m_groups.m_values.resize(2);
        rule.m_groups.m_values[0] = static_cast<uint32_t>(rule.m_bEnabled);
        rule.m_groups.m_values[1] = static_cast<uint32_t>(rule.m_nFolder);
        rule.m_groups.Serialize(ar);
        return;
    }
    rule.m_groups.Serialize(ar);
    const auto& v = rule.m_groups.m_values;
    rule.m_bEnabled = v.size() > 0 ? static_cast<int32_t>(v[0]) : 0;
    rule.m_nFolder = v.size() > 1 ? static_cast<int32_t>(v[1]) : 0;
}

}  // namespace

void CAssist::Serialize(CArchive& ar)
{
    SerializeRule(ar, *this);
}

void CAssistSend::Serialize(CArchive& ar)
{
    SerializeRule(ar, *this);
}

void CAddrArray::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteUInt32(static_cast<uint32_t>(m_entries.size()));
        for (const Entry& e : m_entries) {
            ar.WriteInt32(e.m_nParent);
            ar.WriteString(e.m_strTitle);
            ar.WriteString(e.m_strUserID);
            ar.WriteString(e.m_strNote);
        }
        ar.WriteUInt32(0);
        return;
    }
    // An entry is at least its parent and three empty strings.
    const uint32_t n = ReadGroupCount(ar, 4 + 3);
    std::vector<Entry> entries;
    entries.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        Entry e;
        e.m_nParent = ar.ReadInt32();
        if (e.m_nParent < -1 || e.m_nParent >= static_cast<int32_t>(i))
            e.m_nParent = -1;
        e.m_strTitle = ar.ReadString();
        e.m_strUserID = ar.ReadString();
        e.m_strNote = ar.ReadString();
        entries.push_back(std::move(e));
    }
    ar.ReadUInt32();
    m_entries = std::move(entries);
}
