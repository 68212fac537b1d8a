/*
 * Builds, stores, loads and compares item records for the store tests. RecordBytes chains calls
 * that append raw fields in order, and the resulting bytes can be given to LoadItem, which reads
 * them through the same Serialize that StoreItem uses for writing. FullItem supplies a filled item
 * and ExpectSameItem checks the outcome.
 */
#pragma once
// Helpers shared by the store tests: a byte builder for hand-made records and a
// field-by-field item comparison.

#include "framework/Archive.h"
#include "store/Item.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

class RecordBytes {
public:
    // Appends the low byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
    RecordBytes& Word(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    RecordBytes& Words(std::initializer_list<int32_t> vs)
    {
        for (int32_t v : vs)
            Word(static_cast<uint32_t>(v));
        return *this;
    }
    RecordBytes& Str(const std::string& s)  // short strings only
    {
        // The length takes a single byte, so a text must stay below 256 bytes: 300 would be
        // written as 44 with all 300 bytes after it.
        m_bytes.push_back(static_cast<uint8_t>(s.size()));
        m_bytes.insert(m_bytes.end(), s.begin(), s.end());
        return *this;
    }
    // Low half first, so the result is the same as one little-endian 64-bit value.
    RecordBytes& Time(uint64_t t) { return Word(static_cast<uint32_t>(t)).Word(static_cast<uint32_t>(t >> 32)); }
    RecordBytes& OldDate(int32_t status, double days)
    {
        Word(static_cast<uint32_t>(status));
        uint8_t b[8];
        // Copies the double as it lies in memory, unlike Word, which sets the order itself. The
        // whole field is 12 bytes: 4 of status and 8 of date.
        std::memcpy(b, &days, 8);  // the build machines are little-endian
        m_bytes.insert(m_bytes.end(), b, b + 8);
        return *this;
    }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

inline std::vector<uint8_t> StoreItem(const CItem& item)
{
    CArchive ar = CArchive::ForStoring();
    // Serialize also loads, so it isn't const; the cast lets callers pass a const item for
    // storing.
    const_cast<CItem&>(item).Serialize(ar);
    return ar.TakeBytes();
}

inline CItem LoadItem(const std::vector<uint8_t>& bytes, size_t* left = nullptr)
{
    CArchive ar = CArchive::ForLoading(bytes);
    CItem item;
    item.Serialize(ar);
    // Lets a test check that the record was used up exactly; 0 means no bytes were left over.
    if (left)
        *left = ar.Remaining();
    return item;
}

// A fixed field as text, read no further than the field even when a test left it
// without its terminator.
template <size_t N>
std::string FieldText(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

// Uses EXPECT, so one run reports all differing fields. A field added to the item must be added
// here too, or differences in it go unnoticed.
inline void ExpectSameItem(const CItem& a, const CItem& b)
{
    EXPECT_EQ(a.m_nParent, b.m_nParent);
    EXPECT_EQ(a.m_nNext, b.m_nNext);
    EXPECT_EQ(a.m_nPrev, b.m_nPrev);
    EXPECT_EQ(a.m_nChild, b.m_nChild);
    EXPECT_EQ(a.m_nNumber, b.m_nNumber);
    EXPECT_EQ(a.m_nOffset, b.m_nOffset);
    EXPECT_EQ(a.m_nLength, b.m_nLength);
    EXPECT_EQ(a.m_nNew, b.m_nNew);
    EXPECT_EQ(a.m_nKind, b.m_nKind);
    EXPECT_EQ(a.m_nReserve, b.m_nReserve);
    EXPECT_EQ(a.m_nRef, b.m_nRef);
    EXPECT_EQ(a.m_nValue, b.m_nValue);
    EXPECT_EQ(a.m_nTemplate, b.m_nTemplate);
    EXPECT_EQ(a.m_dwFlags, b.m_dwFlags);
    EXPECT_EQ(a.m_nRef2, b.m_nRef2);
    EXPECT_EQ(a.m_ftTime, b.m_ftTime);
    EXPECT_EQ(a.m_ftTime2, b.m_ftTime2);
    EXPECT_EQ(FieldText(a.m_szCode), FieldText(b.m_szCode));
    EXPECT_EQ(FieldText(a.m_szTitle), FieldText(b.m_szTitle));
    EXPECT_EQ(FieldText(a.m_szID), FieldText(b.m_szID));
    EXPECT_EQ(FieldText(a.m_szName), FieldText(b.m_szName));
    EXPECT_EQ(a.m_strText, b.m_strText);
    EXPECT_EQ(a.m_nPatrol, b.m_nPatrol);
    EXPECT_EQ(a.m_strPath, b.m_strPath);
    EXPECT_EQ(a.m_nUID, b.m_nUID);
    EXPECT_EQ(a.m_nExtra, b.m_nExtra);
    EXPECT_EQ(a.m_nExtra2, b.m_nExtra2);
    EXPECT_EQ(a.m_nDeleteRule, b.m_nDeleteRule);
}

// An item with every field set to a distinct value.
inline CItem FullItem(int32_t kind)
{
    // The title literal is split after \x83 because the following e is a hex digit and would be
    // read as part of the escape. The kind is the caller's choice; with KIND_MESSAGE the item must
    // pass Validate.
    CItem it(3, 4, 1234, 5678, "FCODE", "\x83" "e\x83X\x83g title", kind, 7, 0x01D2'0000'1234'5678ull,
             "USER0001", "handle", 11, 12, 999);
    it.m_nNext = 5;
    it.m_nChild = 6;
    it.m_nLength = 321;
    it.m_nReserve = 8;
    it.m_nTemplate = 13;
    it.m_dwFlags = 0x80402402u;
    it.m_nRef2 = 14;
    it.m_ftTime2 = 0x01D3'0000'0000'0001ull;
    it.m_strText = "raw title line\r\nwith\tcontrol bytes";
    it.m_nPatrol = 15;
    it.m_strPath = "FCODE/MES/3";
    it.m_nExtra = 16;
    it.m_nExtra2 = -1;
    it.m_nDeleteRule = 17;
    return it;
}
