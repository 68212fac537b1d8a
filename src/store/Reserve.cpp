#include "store/Reserve.h"

IMPLEMENT_SERIAL_CLASS(CReserve, 1)
IMPLEMENT_SERIAL_CLASS(CReserveArray, 1)
IMPLEMENT_SERIAL_CLASS(CRsrvInfo, 1)
IMPLEMENT_SERIAL_CLASS(CRsrvPat, 1)

CReserve::CReserve(std::string title, int32_t icon, int32_t priority, uint32_t flags, uint32_t id)
    : m_strTitle(std::move(title)), m_nIcon(icon), m_nPriority(priority), m_dwFlags(flags), m_nId(id)
{
}

std::string CReserve::GetPriorityText() const
{
    // Unsigned, so that a priority read from a damaged file wraps instead of overflowing.
    return std::string(1, static_cast<char>(uint32_t{'A'} + static_cast<uint32_t>(m_nPriority)));
}

void CReserve::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteUInt32(1);
        ar.WriteString(m_strTitle);
        ar.WriteUInt32(4);
        ar.WriteInt32(m_nIcon);
        ar.WriteInt32(m_nPriority);
        ar.WriteUInt32(m_dwFlags);
        ar.WriteUInt32(m_nId);
        ar.WriteUInt32(0);
        return;
    }
    // Newer writers may add strings and values; keep what we know, skip the rest.
    // A damaged record with fewer than four values keeps the defaults of the
    // missing ones instead of reading into the next record.
    std::string* strings[] = {&m_strTitle};
    ReadStringGroup(ar, strings);
    uint32_t icon = m_nIcon, priority = m_nPriority;
    uint32_t* values[] = {&icon, &priority, &m_dwFlags, &m_nId};
    ReadWordGroup(ar, values);
    m_nIcon = static_cast<int32_t>(icon);
    m_nPriority = static_cast<int32_t>(priority);
    ar.ReadUInt32();
}

uint32_t CReserveArray::AddNew(const std::string& title, int32_t icon, int32_t priority, uint32_t flags)
{
    const uint32_t id = NewId();
    Add(std::make_unique<CReserve>(title, icon, priority, flags, id));
    return id;
}

void CRsrvInfo::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteUInt32(m_nUID);
        ar.WriteUInt32(m_nReserve);
    } else {
        m_nUID = ar.ReadUInt32();
        m_nReserve = ar.ReadUInt32();
    }
}

CRsrvPat::CRsrvPat(const CRsrvPat& other) : CObject(), m_strName(other.m_strName)
{
    for (const auto& e : other.m_list)
        m_list.push_back(std::make_unique<CRsrvInfo>(e->m_nUID, e->m_nReserve));
}

void CRsrvPat::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteUInt32(1);
        ar.WriteString(m_strName);
        ar.WriteCount(static_cast<uint32_t>(m_list.size()));
        for (const auto& e : m_list)
            ar.WriteObject(e.get());
        return;
    }
    ar.ReadUInt32();
    m_strName = ar.ReadString();
    m_list.clear();
    for (auto& e : ReadObjectArray<CRsrvInfo>(ar))
        m_list.push_back(std::move(e));
}
