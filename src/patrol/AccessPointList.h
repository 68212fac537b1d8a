#pragma once
// The member's access points in the order a patrol tries them. The list owns its
// records; the settings pages edit them in place on the user-interface thread,
// and a patrol works on a copy of the one it uses, so no lock is needed here.

#include "patrol/AccessPointRecord.h"

#include <memory>
#include <vector>

class AccessPointList {
public:
    int GetCount() const { return int(m_records.size()); }
    bool IsEmpty() const { return m_records.empty(); }
    // Null for an index outside the list.
    AccessPointRecord* GetAt(int index);
    const AccessPointRecord* GetAt(int index) const;

    // Appends and returns the new index.
    int Add(std::unique_ptr<AccessPointRecord> record);
    // Clamps the index to 0..count; returns where the record went.
    int InsertAt(int index, std::unique_ptr<AccessPointRecord> record);
    // Deletes the record; false for an index outside the list.
    bool RemoveAt(int index);
    // Moves one record to another place, keeping the order of the others.
    bool Move(int from, int to);
    void RemoveAll() { m_records.clear(); }

    // Replaces the whole list by copies of the records, in their order: how the
    // access-point page hands back the copies it edited.
    void Assign(const std::vector<AccessPointRecord>& records);
    std::vector<AccessPointRecord> CopyAll() const;

private:
    std::vector<std::unique_ptr<AccessPointRecord>> m_records;
};
