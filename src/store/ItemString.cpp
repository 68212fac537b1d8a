/*
 * Holds the parts of the 16-byte text that may allocate. Edits go through a std::string copy and
 * come back by assignment, which picks inside or heap storage by the new length.
 */
#include "store/ItemString.h"

#include <cstring>
#include <ostream>
#include <stdexcept>
#include <utility>

void ItemString::Init(std::string_view s)
{
    // A text of 15 bytes still lies inside, while one of 16 takes a heap block of 17 with its NUL.
    if (s.size() <= INLINE_MAX) {
        if (!s.empty())
            std::memcpy(m_raw.bytes, s.data(), s.size());
        SetInline(s.size());
        return;
    }
    // The heap form keeps its length in 32 bits.
    if (s.size() > UINT32_MAX)
        throw std::length_error("item text too long");
    char* data = new char[s.size() + 1];
    std::memcpy(data, s.data(), s.size());
    data[s.size()] = '\0';
    m_raw.heap = Heap{data, static_cast<uint32_t>(s.size()), {}, HEAP_TAG};
}

ItemString& ItemString::operator=(const ItemString& other)
{
    return *this = other.view();
}

ItemString& ItemString::operator=(ItemString&& other) noexcept
{
    // Without this test, moving a text onto itself would release it and leave it empty.
    if (this != &other) {
        Release();
        m_raw = other.m_raw;
        // The block now has a new owner, so the source must forget it or its destructor would free
        // it too.
        other.SetInline(0);
    }
    return *this;
}

ItemString& ItemString::AssignSlowly(std::string_view s)
{
    // Made anew before the old text goes: s may lie inside it.
    ItemString made(s);
    // The destructor of made frees the old text.
    std::swap(m_raw, made.m_raw);
    return *this;
}

ItemString& ItemString::erase(size_t pos, size_t n)
{
    std::string s = str();
    // A pos beyond the end throws here, before the item's own text is touched.
    s.erase(pos, n);
    return *this = s;
}

ItemString& ItemString::insert(size_t pos, std::string_view text)
{
    std::string s = str();
    s.insert(pos, text);
    return *this = s;
}

void ItemString::resize(size_t n, char c)
{
    std::string s = str();
    s.resize(n, c);
    *this = s;
}

ItemString& ItemString::operator+=(std::string_view text)
{
    std::string s = str();
    s += text;
    return *this = s;
}

namespace {

std::string Joined(std::string_view a, std::string_view b)
{
    std::string s;
    s.reserve(a.size() + b.size());
    s.append(a).append(b);
    return s;
}

}  // namespace

std::string operator+(const ItemString& a, std::string_view b) { return Joined(a, b); }
std::string operator+(std::string_view a, const ItemString& b) { return Joined(a, b); }
std::string operator+(const ItemString& a, const char* b) { return Joined(a, b); }
std::string operator+(const char* a, const ItemString& b) { return Joined(a, b); }
std::string operator+(const ItemString& a, const std::string& b) { return Joined(a, b); }
std::string operator+(const std::string& a, const ItemString& b) { return Joined(a, b); }

std::ostream& operator<<(std::ostream& out, const ItemString& s)
{
    return out << s.view();
}
