#pragma once
// Reservation definitions: what the patrol does at a place of a kind, with a
// title, an icon, a priority letter and option bits; and the named patterns that
// record which place carries which definition.

#include "store/IdArray.h"

#include <list>
#include <string>

// A definition for one patrol only: taking it clears the place's reservation.
inline constexpr uint32_t RSV_ONCE = 0x200;

class CReserve : public CObject {
    DECLARE_SERIAL_CLASS(CReserve)
public:
    CReserve() = default;
    CReserve(std::string title, int32_t icon, int32_t priority, uint32_t flags, uint32_t id);
    CReserve(const CReserve&) = default;
    void Serialize(CArchive& ar) override;

    // 'A' to 'E'.
    std::string GetPriorityText() const;

    std::string m_strTitle;
    int32_t m_nIcon = 0;
    int32_t m_nPriority = 0;
    uint32_t m_dwFlags = 0;
    uint32_t m_nId = 0;
};

class CReserveArray : public CObject, public CIdArray<CReserve> {
    DECLARE_SERIAL_CLASS(CReserveArray)
public:
    void Serialize(CArchive& ar) override { SerializeArray(ar); }
    uint32_t AddNew(const std::string& title, int32_t icon, int32_t priority, uint32_t flags);
};

// One entry of a pattern: a place, by its unique id, and the definition it carries.
class CRsrvInfo : public CObject {
    DECLARE_SERIAL_CLASS(CRsrvInfo)
public:
    CRsrvInfo() = default;
    CRsrvInfo(uint32_t placeUID, uint32_t reserveId) : m_nUID(placeUID), m_nReserve(reserveId) {}
    void Serialize(CArchive& ar) override;

    uint32_t m_nUID = 0;
    uint32_t m_nReserve = 0;
};

class CRsrvPat : public CObject {
    DECLARE_SERIAL_CLASS(CRsrvPat)
public:
    using POSITION = std::list<std::unique_ptr<CRsrvInfo>>::const_iterator;

    CRsrvPat() = default;
    explicit CRsrvPat(std::string name) : m_strName(std::move(name)) {}
    CRsrvPat(const CRsrvPat& other);
    void Serialize(CArchive& ar) override;

    void RemoveAll() { m_list.clear(); }
    void AddTail(std::unique_ptr<CRsrvInfo> entry) { m_list.push_back(std::move(entry)); }
    POSITION GetHeadPosition() const { return m_list.begin(); }
    bool IsEnd(POSITION pos) const { return pos == m_list.end(); }
    // The entry at the position; the position moves to the next one.
    const CRsrvInfo* GetNext(POSITION& pos) const { return (pos++)->get(); }
    size_t GetCount() const { return m_list.size(); }

    std::string m_strName;

private:
    std::list<std::unique_ptr<CRsrvInfo>> m_list;
};
