#pragma once
// The pieces that the stored records share: object arrays (a count, then each
// object with its class tag; the arrays own their objects), the counted groups
// of strings and words that older and newer readers both accept, and the
// declaration of a record's runtime class.

#include "framework/Archive.h"

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <vector>

template <class T>
void WriteObjectArray(CArchive& ar, const std::vector<std::unique_ptr<T>>& items)
{
    ar.WriteCount(static_cast<uint32_t>(items.size()));
    for (const auto& item : items)
        ar.WriteObject(item.get());
}

// Every element must be a new object of class T: a null tag is refused (the
// owners never store holes) and so is a back-reference (two owners of one
// object). The smallest object tag is two bytes.
template <class T>
std::vector<std::unique_ptr<T>> ReadObjectArray(CArchive& ar)
{
    const uint32_t n = ar.ReadCount(2);
    std::vector<std::unique_ptr<T>> items;
    items.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        CObject* obj = ar.ReadOwnedObject(T::GetThisClass());
        if (obj == nullptr)
            throw CArchiveException("empty element in an object array");
        items.emplace_back(static_cast<T*>(obj));
    }
    return items;
}

// A group count written as a 32-bit word (the record forms' "number of strings"
// and "number of values"), checked against what the archive still holds.
inline uint32_t ReadGroupCount(CArchive& ar, size_t minElementBytes)
{
    const uint32_t n = ar.ReadUInt32();
    if (minElementBytes > 0 && n > ar.Remaining() / minElementBytes)
        throw CArchiveException("group count larger than the archive");
    return n;
}

// A counted group of words: the known ones fill the span in order (those the
// group lacks keep their values), further ones are dropped. Some records read
// their first words whatever the count says (alwaysRead). Gives the count.
inline uint32_t ReadWordGroup(CArchive& ar, std::span<uint32_t* const> known, uint32_t alwaysRead = 0)
{
    const uint32_t n = ReadGroupCount(ar, 4);
    for (uint32_t i = 0; i < std::max(n, alwaysRead); ++i) {
        const uint32_t v = ar.ReadUInt32();
        if (i < known.size())
            *known[i] = v;
    }
    return n;
}

// The same for a counted group of strings.
inline uint32_t ReadStringGroup(CArchive& ar, std::span<std::string* const> known, uint32_t alwaysRead = 0)
{
    const uint32_t n = ReadGroupCount(ar, 1);
    for (uint32_t i = 0; i < std::max(n, alwaysRead); ++i) {
        std::string s = ar.ReadString();
        if (i < known.size())
            *known[i] = std::move(s);
    }
    return n;
}

// A record's counted groups as they are written: the count of words and the
// words, the count of strings and the strings.
inline void WriteCountedGroups(CArchive& ar, std::span<uint32_t* const> words, std::span<std::string* const> strings)
{
    ar.WriteUInt32(static_cast<uint32_t>(words.size()));
    for (const uint32_t* w : words)
        ar.WriteUInt32(*w);
    ar.WriteUInt32(static_cast<uint32_t>(strings.size()));
    for (const std::string* s : strings)
        ar.WriteString(*s);
}

// Declares the runtime class of a stored record.
#define DECLARE_SERIAL_CLASS(cls)                                             \
public:                                                                        \
    static const CRuntimeClass* GetThisClass();                               \
    const CRuntimeClass* GetRuntimeClass() const override { return GetThisClass(); }

// Defines it and registers it with the archive before main runs.
#define IMPLEMENT_SERIAL_CLASS(cls, schema)                                    \
    const CRuntimeClass* cls::GetThisClass()                                   \
    {                                                                          \
        static const CRuntimeClass rc{#cls, schema, []() -> CObject* { return new cls; }}; \
        return &rc;                                                            \
    }                                                                          \
    namespace {                                                                \
    const bool registered_##cls = (CRuntimeClass::Register(cls::GetThisClass()), true); \
    }
