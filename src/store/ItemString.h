#pragma once
// A text field of an item (its text and its path) in 16 bytes, where a
// std::string takes 32: up to 15 bytes lie inside, longer texts on the heap.
// A list holds a hundred thousand items whose texts are mostly empty or short,
// so the field is most of what an item costs beyond its fixed fields. It reads
// as a string does (c_str, size, find, comparisons, conversion to std::string);
// changes go through assignment, or through the few editing calls below.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string>
#include <string_view>

class ItemString {
public:
    static constexpr size_t npos = std::string::npos;

    ItemString() noexcept { SetInline(0); }
    ItemString(std::string_view s) { Init(s); }  // NOLINT: reads as a string does
    ItemString(const std::string& s) : ItemString(std::string_view(s)) {}
    ItemString(const char* s) : ItemString(std::string_view(s)) {}
    ItemString(const ItemString& other) : ItemString(other.view()) {}
    ItemString(ItemString&& other) noexcept : m_raw(other.m_raw) { other.SetInline(0); }
    ~ItemString() { Release(); }

    ItemString& operator=(const ItemString& other);
    ItemString& operator=(ItemString&& other) noexcept;
    ItemString& operator=(std::string_view s)
    {
        // A short text over a short one (nearly every field read from a file)
        // stays inside; the rest is made anew.
        if (s.size() > INLINE_MAX || IsHeap())
            return AssignSlowly(s);
        if (!s.empty())
            std::memmove(m_raw.bytes, s.data(), s.size());
        SetInline(s.size());
        return *this;
    }
    ItemString& operator=(const std::string& s) { return *this = std::string_view(s); }
    ItemString& operator=(const char* s) { return *this = std::string_view(s); }

    const char* c_str() const noexcept { return IsHeap() ? m_raw.heap.data : m_raw.bytes; }
    const char* data() const noexcept { return c_str(); }
    size_t size() const noexcept { return IsHeap() ? m_raw.heap.size : INLINE_MAX - Tag(); }
    size_t length() const noexcept { return size(); }
    bool empty() const noexcept { return size() == 0; }
    std::string_view view() const noexcept { return {c_str(), size()}; }
    std::string str() const { return std::string(view()); }
    operator std::string_view() const noexcept { return view(); }  // NOLINT
    operator std::string() const { return str(); }                 // NOLINT
    char operator[](size_t i) const { return c_str()[i]; }
    const char* begin() const noexcept { return c_str(); }
    const char* end() const noexcept { return c_str() + size(); }
    char front() const { return c_str()[0]; }
    char back() const { return c_str()[size() - 1]; }

    size_t find(std::string_view s, size_t from = 0) const noexcept { return view().find(s, from); }
    size_t find(char c, size_t from = 0) const noexcept { return view().find(c, from); }
    size_t rfind(std::string_view s, size_t from = npos) const noexcept { return view().rfind(s, from); }
    size_t rfind(char c, size_t from = npos) const noexcept { return view().rfind(c, from); }
    int compare(std::string_view s) const noexcept { return view().compare(s); }
    int compare(size_t pos, size_t n, std::string_view s) const { return view().compare(pos, n, s); }
    std::string substr(size_t pos, size_t n = npos) const { return std::string(view().substr(pos, n)); }

    void clear() noexcept
    {
        Release();
        SetInline(0);
    }
    ItemString& assign(std::string_view s) { return *this = s; }
    ItemString& assign(size_t n, char c) { return *this = std::string(n, c); }
    // The editing calls of std::string, each making the text anew.
    ItemString& erase(size_t pos = 0, size_t n = npos);
    ItemString& insert(size_t pos, std::string_view s);
    void resize(size_t n, char c = '\0');
    ItemString& operator+=(std::string_view s);
    ItemString& operator+=(char c) { return *this += std::string_view(&c, 1); }
    void push_back(char c) { *this += c; }

    bool operator==(const ItemString& other) const noexcept { return view() == other.view(); }
    bool operator==(std::string_view s) const noexcept { return view() == s; }
    bool operator==(const std::string& s) const noexcept { return view() == s; }
    bool operator==(const char* s) const noexcept { return view() == s; }
    auto operator<=>(std::string_view s) const noexcept { return view() <=> s; }

private:
    static constexpr size_t INLINE_MAX = 15;
    static constexpr uint8_t HEAP_TAG = 0x80;
    struct Heap {
        char* data;
        uint32_t size;
        uint8_t unused[3];
        uint8_t tag;
    };
    // Inside: the bytes, a NUL, and in the last byte 15 minus the length (so a
    // text of 15 bytes ends in the NUL that the last byte then is).
    union Raw {
        char bytes[INLINE_MAX + 1];
        Heap heap;
    };
    static_assert(sizeof(Raw) == 16);

    uint8_t Tag() const noexcept { return static_cast<uint8_t>(m_raw.bytes[INLINE_MAX]); }
    bool IsHeap() const noexcept { return Tag() == HEAP_TAG; }
    void SetInline(size_t n) noexcept
    {
        m_raw.bytes[n] = '\0';
        m_raw.bytes[INLINE_MAX] = static_cast<char>(INLINE_MAX - n);
    }
    void Init(std::string_view s);
    ItemString& AssignSlowly(std::string_view s);
    void Release() noexcept
    {
        if (IsHeap())
            delete[] m_raw.heap.data;
    }

    Raw m_raw;
};

std::string operator+(const ItemString& a, std::string_view b);
std::string operator+(std::string_view a, const ItemString& b);
std::string operator+(const ItemString& a, const char* b);
std::string operator+(const char* a, const ItemString& b);
std::string operator+(const ItemString& a, const std::string& b);
std::string operator+(const std::string& a, const ItemString& b);
std::ostream& operator<<(std::ostream& out, const ItemString& s);
