/*
 * Keeps the access points as separately allocated records in a vector. A pointer from GetAt
 * therefore survives inserting and moving, but not the removal of its record or an Assign.
 */
#include "patrol/AccessPointList.h"

#include <algorithm>

AccessPointRecord* AccessPointList::GetAt(int index)
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_records[size_t(index)].get();
}

const AccessPointRecord* AccessPointList::GetAt(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_records[size_t(index)].get();
}

int AccessPointList::Add(std::unique_ptr<AccessPointRecord> record)
{
    // A null record is turned down by InsertAt, so this can return -1.
    return InsertAt(GetCount(), std::move(record));
}

int AccessPointList::InsertAt(int index, std::unique_ptr<AccessPointRecord> record)
{
    if (!record)
        return -1;
    // With 3 records, index 10 becomes 3 (append) and -2 becomes 0.
    index = std::clamp(index, 0, GetCount());
    m_records.insert(m_records.begin() + index, std::move(record));
    return index;
}

bool AccessPointList::RemoveAt(int index)
{
    if (index < 0 || index >= GetCount())
        return false;
    m_records.erase(m_records.begin() + index);
    return true;
}

bool AccessPointList::Move(int from, int to)
{
    if (from < 0 || from >= GetCount() || to < 0 || to >= GetCount())
        return false;
    auto record = std::move(m_records[size_t(from)]);
    m_records.erase(m_records.begin() + from);
    // The target is the index after the removal: moving 0 to 2 in A B C D gives B C D, then B C A
    // D.
    m_records.insert(m_records.begin() + to, std::move(record));
    return true;
}

void AccessPointList::Assign(const std::vector<AccessPointRecord>& records)
{
    std::vector<std::unique_ptr<AccessPointRecord>> fresh;
    fresh.reserve(records.size());
    for (const AccessPointRecord& r : records)
        fresh.push_back(std::make_unique<AccessPointRecord>(r));
    // The copies are complete before the old records are destroyed, so the argument is never read
    // after that.
    m_records = std::move(fresh);
}

std::vector<AccessPointRecord> AccessPointList::CopyAll() const
{
    std::vector<AccessPointRecord> copies;
    copies.reserve(m_records.size());
    for (const auto& r : m_records)
        copies.push_back(*r);
    return copies;
}
