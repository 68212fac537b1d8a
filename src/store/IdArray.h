#pragma once
// The numbered record arrays of the document (reservation definitions and
// auto-delete rules): records that own an id handed out by the array's counter.
// The counter starts at 256 and is incremented before use, so the first id is
// 257; 0 and 0xFFFFFFFF are never handed out, nor an id a record already holds
// (a counter read from a damaged file, or gone round, may lag behind its
// records), and a cancelled addition gives its id back.

#include "framework/Serial.h"

#include <cstdint>
#include <memory>
#include <vector>

inline constexpr uint32_t ID_COUNTER_START = 256;

template <class T>
class CIdArray {
public:
    uint32_t NewId()
    {
        // Every record can hold at most one of the ids stepped over.
        for (size_t tries = 0; tries <= m_arr.size(); ++tries) {
            ++m_nLastId;
            if (m_nLastId == 0 || m_nLastId == 0xFFFFFFFFu)
                m_nLastId = 1;
            if (IndexOfId(m_nLastId) < 0)
                break;
        }
        return m_nLastId;
    }
    void UndoNewId() { --m_nLastId; }

    int Add(std::unique_ptr<T> record)
    {
        m_arr.push_back(std::move(record));
        return static_cast<int>(m_arr.size()) - 1;
    }
    int GetSize() const { return static_cast<int>(m_arr.size()); }
    T* GetAt(int index) const { return InRange(index) ? m_arr[index].get() : nullptr; }
    T* FindById(uint32_t id) const
    {
        const int i = IndexOfId(id);
        return i < 0 ? nullptr : m_arr[i].get();
    }
    int IndexOfId(uint32_t id) const
    {
        if (id == 0 || id == 0xFFFFFFFFu)
            return -1;
        for (size_t i = 0; i < m_arr.size(); ++i) {
            if (m_arr[i]->m_nId == id)
                return static_cast<int>(i);
        }
        return -1;
    }
    uint32_t GetIdAt(int index) const { return InRange(index) ? m_arr[index]->m_nId : 0; }
    // The id after the given one; the first id when the given one is none or
    // absent; 0 after the last entry or for an empty array.
    uint32_t GetIdAfter(uint32_t id) const
    {
        if (m_arr.empty())
            return 0;
        const int i = IndexOfId(id);
        if (i < 0)
            return m_arr.front()->m_nId;
        return GetIdAt(i + 1);
    }
    // Removing hands the record to the caller.
    std::unique_ptr<T> RemoveAt(int index)
    {
        if (!InRange(index))
            return nullptr;
        std::unique_ptr<T> r = std::move(m_arr[index]);
        m_arr.erase(m_arr.begin() + index);
        return r;
    }
    std::unique_ptr<T> RemoveById(uint32_t id) { return RemoveAt(IndexOfId(id)); }
    void RemoveAll() { m_arr.clear(); }

    // Moves every record of another array in, after deleting this one's, and
    // takes its counter: how an edited copy is committed.
    void TakeFrom(CIdArray& other)
    {
        m_arr = std::move(other.m_arr);
        other.m_arr.clear();
        m_nLastId = other.m_nLastId;
    }
    // Deep copy for an editing sheet: new records, same ids and counter.
    void CopyFrom(const CIdArray& other)
    {
        m_arr.clear();
        for (const auto& r : other.m_arr)
            m_arr.push_back(std::make_unique<T>(*r));
        m_nLastId = other.m_nLastId;
    }

    uint32_t m_nLastId = ID_COUNTER_START;

protected:
    // The array's form: the object array, the last id, an empty further group.
    void SerializeArray(CArchive& ar)
    {
        if (ar.IsStoring()) {
            WriteObjectArray(ar, m_arr);
            ar.WriteUInt32(m_nLastId);
            ar.WriteUInt32(0);
        } else {
            m_arr = ReadObjectArray<T>(ar);
            m_nLastId = ar.ReadUInt32();
            ar.ReadUInt32();
        }
    }

private:
    bool InRange(int index) const { return index >= 0 && static_cast<size_t>(index) < m_arr.size(); }

    std::vector<std::unique_ptr<T>> m_arr;
};
