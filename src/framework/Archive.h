#pragma once
// The archive form of the stored files: 32-bit little-endian values, strings with
// 1-, 3- or 7-byte length prefixes, counts, and object tags that name a class the
// first time it appears and refer back to it afterwards. Classes and objects share
// one running index from 1 across the whole archive.
//
// Reading never trusts the file: every length and count is checked against what is
// left, and a bad archive throws CArchiveException (caught by the caller on the
// same thread), never crashes or allocates without bound.

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class CArchive;
class CObject;

class CArchiveException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A schema with this bit set accepts any stored schema on loading; the class's
// Serialize asks GetObjectSchema which one it is reading. The bit is never written.
inline constexpr uint16_t VERSIONABLE_SCHEMA = 0x8000;

// What the archive needs to know of a stored class: its name as written in the
// object tag, its schema number, and how to make an empty object when reading.
struct CRuntimeClass {
    const char* m_lpszClassName;
    uint16_t m_wSchema;
    CObject* (*m_pfnCreateObject)();

    // Look-up and registration are thread-safe; registering a second class under a
    // name already taken keeps the first.
    static const CRuntimeClass* FromName(const std::string& name);  // none when unknown
    static void Register(const CRuntimeClass* cls);
};

// Registers a class when a static instance of it is constructed. Static libraries
// drop object files nothing refers to, so a class whose only reference is such a
// registrar should also be registered explicitly by its user.
struct CRuntimeClassRegistrar {
    explicit CRuntimeClassRegistrar(const CRuntimeClass* cls) { CRuntimeClass::Register(cls); }
};

class CObject {
public:
    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const = 0;
    virtual void Serialize(CArchive& ar) = 0;
};

class CArchive {
public:
    // A storing archive collects bytes; a loading archive reads the given bytes.
    static CArchive ForStoring();
    // A storing archive that hands its bytes on part by part as they are written,
    // so a long file is never held whole: the sink gets them in order and answers
    // whether they were taken. A sink that fails makes the next write throw
    // CArchiveException; Finish hands on the rest.
    using Sink = std::function<bool(const uint8_t* data, size_t n)>;
    static CArchive ForStoringTo(Sink sink);
    bool Finish();
    // Stores through such an archive: false when store threw CArchiveException
    // or the sink refused a part.
    static bool StoreTo(Sink sink, const std::function<void(CArchive&)>& store);
    static CArchive ForLoading(std::vector<uint8_t> bytes);
    // A loading archive over bytes that the caller keeps alive and unchanged for
    // the archive's life (a record read again from the bytes it was found in).
    static CArchive ForLoadingView(const uint8_t* data, size_t n);
    // The whole file in one read, held by the archive and shared with whoever
    // asks for SharedBytes (a list whose entries are made from their records
    // when first used). Refused above maxBytes; throws CArchiveException when the
    // file cannot be opened or read whole.
    static CArchive ForLoadingWholeFile(const std::string& path, uint64_t maxBytes);
    // A loading archive that reads the file part by part as the load asks for its
    // bytes, so the whole file is never held beside what is made of it. Its size
    // is the file's when opened (refused above maxBytes); a file cut short while
    // it is read is an unexpected end. Throws CArchiveException when the file
    // cannot be opened.
    static CArchive ForLoadingFile(const std::string& path, uint64_t maxBytes);

    CArchive(CArchive&&) = default;
    CArchive& operator=(CArchive&&) = default;

    bool IsLoading() const { return m_loading; }
    bool IsStoring() const { return !m_loading; }

    // Storing.
    void WriteByte(uint8_t v) { WriteBytes(&v, 1); }
    void WriteUInt16(uint16_t v);
    void WriteUInt32(uint32_t v)
    {
        const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                              static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
        WriteBytes(b, sizeof b);
    }
    void WriteInt32(int32_t v) { WriteUInt32(static_cast<uint32_t>(v)); }
    void WriteUInt64(uint64_t v);  // low 32 bits first, as a time pair
    void WriteDouble(double v);    // 8 bytes IEEE, little-endian
    void WriteBytes(const void* data, size_t n)
    {
        NeedStoring();
        const size_t at = m_bytes.size();
        m_bytes.resize(at + n);
        if (n)
            std::memcpy(m_bytes.data() + at, data, n);
        AfterAppend();
    }
    // A run of 32-bit values, appended at once (a record's fixed words).
    void WriteUInt32s(std::initializer_list<uint32_t> values)
    {
        NeedStoring();
        const size_t at = m_bytes.size();
        m_bytes.resize(at + 4 * values.size());
        uint8_t* p = m_bytes.data() + at;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(p, values.begin(), 4 * values.size());
        } else {
            for (uint32_t v : values) {
                p[0] = static_cast<uint8_t>(v);
                p[1] = static_cast<uint8_t>(v >> 8);
                p[2] = static_cast<uint8_t>(v >> 16);
                p[3] = static_cast<uint8_t>(v >> 24);
                p += 4;
            }
        }
        AfterAppend();
    }
    void WriteString(std::string_view s)
    {
        // The length byte and the bytes in one append: nearly every string is short.
        const size_t n = s.size();
        if (n > SHORT_STRING_MAX || m_loading) {
            WriteLongString(s);
            return;
        }
        const size_t at = m_bytes.size();
        m_bytes.resize(at + 1 + n);
        m_bytes[at] = static_cast<uint8_t>(n);
        if (n)
            std::memcpy(m_bytes.data() + at + 1, s.data(), n);
        AfterAppend();
    }
    // Strings one after another, appended at once when all are short (a
    // record's strings).
    void WriteStrings(std::initializer_list<std::string_view> strings);
    void WriteCount(uint32_t n);
    void WriteObject(const CObject* obj);  // none writes the null tag
    // The same for an object that its one owner writes once (a list's items): no
    // later tag can refer back to it, so it is not looked up or remembered. The
    // bytes are those WriteObject writes for an object met the first time.
    void WriteOwnedObject(const CObject* obj);

    // Loading; each throws CArchiveException on truncated or bad input.
    uint8_t ReadByte()
    {
        Need(1);
        return m_in[m_pos++];
    }
    uint16_t ReadUInt16();
    uint32_t ReadUInt32()
    {
        Need(4);
        const uint8_t* p = m_in + m_pos;
        m_pos += 4;
        return LoadUInt32(p);
    }
    int32_t ReadInt32() { return static_cast<int32_t>(ReadUInt32()); }
    uint64_t ReadUInt64()
    {
        Need(8);
        const uint64_t low = LoadUInt32(m_in + m_pos);
        const uint64_t high = LoadUInt32(m_in + m_pos + 4);
        m_pos += 8;
        return low | (high << 32);
    }
    double ReadDouble();
    // The next n bytes where the archive holds them, read at once (a record's
    // fixed words): valid until the next read.
    const uint8_t* ReadSpan(size_t n)
    {
        Need(n);
        const uint8_t* p = m_in + m_pos;
        m_pos += n;
        return p;
    }
    static uint32_t LoadUInt32(const uint8_t* p)
    {
        return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
               (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    }
    void ReadBytes(void* data, size_t n);
    std::string ReadString() { return std::string(ReadStringView()); }
    // The string's bytes where the archive holds them: valid until the next read.
    std::string_view ReadStringView()
    {
        // A string with a one-byte length that lies whole in the window: nearly all.
        if (m_loading && m_pos < m_inSize) {
            const size_t n = m_in[m_pos];
            if (n <= SHORT_STRING_MAX && n < m_inSize - m_pos) {
                const std::string_view s(reinterpret_cast<const char*>(m_in + m_pos + 1), n);
                m_pos += 1 + n;
                return s;
            }
        }
        return ReadStringViewSlowly();
    }
    // A count of elements of at least minElementBytes each; refused when the rest of
    // the archive could not hold that many.
    uint32_t ReadCount(size_t minElementBytes = 1);
    // The object that the next tag names (created through its runtime class and
    // serialized in), a back-reference to one read before, or none for the null tag.
    // When expected is given, an object of another class is an error. The archive
    // keeps ownership of nothing: the caller owns a newly created object. An object
    // whose Serialize throws is deleted before the exception goes on.
    CObject* ReadObject(const CRuntimeClass* expected = nullptr);
    // The same for a reader that takes ownership of what it reads: a back-reference
    // (which would give it an object that another owner holds) is an error, and so
    // is a later reference to the object or to anything read inside it.
    CObject* ReadOwnedObject(const CRuntimeClass* expected = nullptr);
    // The same into an object the caller made (in storage of its own) and keeps
    // whatever happens: the tag must name the object's own class. false for the
    // null tag, with nothing read into it.
    bool ReadOwnedObjectInto(CObject& obj);
    // The same tag rules and index for an owned object of the class whose record
    // `read` takes from the archive itself (read on, skipped or made later).
    template <class Read>
    bool ReadOwnedRecord(const CRuntimeClass* cls, Read&& read)
    {
        uint16_t schema = 0;
        if (!BeginOwnedRecord(cls, schema))
            return false;
        struct Restore {
            CArchive& ar;
            uint16_t outerSchema;
            ~Restore()
            {
                --ar.m_loadDepth;
                ar.m_currentSchema = outerSchema;
            }
        } restore{*this, std::exchange(m_currentSchema, schema)};
        ++m_loadDepth;
        read(*this);
        return true;
    }
    // Goes to a position of an archive that holds its bytes whole (or views
    // them); throws CArchiveException for a position past its end.
    void Seek(size_t position);
    // The next n bytes without reading them when they lie in what the archive
    // holds now, else none.
    const uint8_t* PeekSpan(size_t n) const { return m_loading && n <= m_inSize - m_pos ? m_in + m_pos : nullptr; }
    // The next word without reading it.
    uint32_t PeekUInt32()
    {
        Need(4);
        return LoadUInt32(m_in + m_pos);
    }
    // Room for n more objects (and bytes) ahead of a long run of them written, so
    // that the archive's tables are not grown and rehashed step by step. Loading
    // needs none.
    void ReserveObjects(size_t n);
    void ReserveBytes(size_t n);
    // The schema of the class of the object being read (0xFFFF outside ReadObject).
    uint16_t GetObjectSchema() const { return m_currentSchema; }

    size_t Remaining() const { return m_loading ? m_total - Position() : 0; }
    size_t Position() const { return m_windowStart + m_pos; }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    std::vector<uint8_t> TakeBytes() { return std::move(m_bytes); }
    // A loading archive's bytes when it holds them whole (made by ForLoading or
    // ForLoadingWholeFile), else none; Position() is then an offset into them.
    // They are Position() + Remaining() bytes long.
    const std::shared_ptr<const uint8_t>& SharedBytes() const { return m_whole; }

private:
    // The longest string with a one-byte length (0xFF marks a longer one).
    static constexpr size_t SHORT_STRING_MAX = 0xFE;
    explicit CArchive(bool loading) : m_loading(loading) {}
    // A loading archive on the opened file, its size checked, nothing read yet.
    static CArchive OpenForLoading(const std::string& path, uint64_t maxBytes);
    // Reads until n bytes came or the file ends (or fails); the bytes read.
    static size_t ReadUpTo(int fd, uint8_t* data, size_t n);
    void Need(size_t n)
    {
        if (!m_loading || n > m_inSize - m_pos)
            NeedMore(n);
    }
    // Refuses the read, or brings the next part of the file into the window.
    void NeedMore(size_t n);
    std::string_view ReadStringViewSlowly();
    void ViewWindow()
    {
        m_in = m_bytes.data();
        m_inSize = m_bytes.size();
    }
    void AfterAppend()
    {
        if (m_bytes.size() >= m_flushAt)
            HandOn();
    }
    void HandOn();
    void NeedStoring() const
    {
        if (m_loading)
            RefuseDirection();
    }
    [[noreturn]] void RefuseDirection() const;
    void NeedLoading() const;
    void WriteClassTag(const CRuntimeClass* cls);
    void WriteLongString(std::string_view s);
    void WriteIndexTag(uint32_t tag);
    uint32_t NextIndex();
    uint32_t ReadNewClass();
    CObject* ReadNewObject(uint32_t classIndex, const CRuntimeClass* expected);
    const CRuntimeClass* CheckedClass(uint32_t classIndex, const CRuntimeClass* expected);
    void ReadFields(CObject& obj, uint16_t schema);
    // The tag of an owned object of the class: its class index, 0 for none.
    uint32_t ReadOwnedTag(const CRuntimeClass* cls);
    bool BeginOwnedRecord(const CRuntimeClass* cls, uint16_t& schema);
    // What an object tag names: the class of a new object, an object read before,
    // or neither (the null tag).
    struct Tag {
        uint32_t classIndex = 0;
        CObject* reference = nullptr;
    };
    Tag ReadTag();
    void DropObjectsFrom(size_t loadEntry);
    CObject* ReadTaggedObject(const CRuntimeClass* expected, bool allowReference);
    struct LoadEntry;
    LoadEntry* FindLoaded(uint32_t index);

    bool m_loading;
    // Storing: every byte written. Loading from a file part by part: the bytes
    // from m_windowStart of the m_total bytes of the file.
    std::vector<uint8_t> m_bytes;
    // Loading: the bytes being read (the window, the whole bytes or a view).
    const uint8_t* m_in = nullptr;
    size_t m_inSize = 0;
    std::shared_ptr<const uint8_t> m_whole;
    // Storing to a sink: the bytes go on once this many are gathered.
    Sink m_sink;
    size_t m_flushAt = SIZE_MAX;
    size_t m_pos = 0;
    size_t m_windowStart = 0;
    size_t m_total = 0;
    // The file a loading archive reads part by part; closed with the archive.
    struct FileDescriptor {
        int fd = -1;
        FileDescriptor() = default;
        FileDescriptor(FileDescriptor&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
        FileDescriptor& operator=(FileDescriptor&& other) noexcept
        {
            std::swap(fd, other.fd);
            return *this;
        }
        ~FileDescriptor();
    };
    FileDescriptor m_file;
    uint16_t m_currentSchema = 0xFFFF;
    int m_loadDepth = 0;
    // What a running index stands for when loading: a class (with the schema the
    // archive gave it) or an object that a later tag may name, in the order of
    // their indexes. Owned objects have none once read, so a list of 100,000
    // items does not keep 100,000 entries.
    struct LoadEntry {
        const void* what = nullptr;
        uint32_t index = 0;
        uint16_t schema = 0;
        bool isClass = false;
        static LoadEntry ForClass(const CRuntimeClass* c, uint16_t s, uint32_t i) { return {c, i, s, true}; }
        static LoadEntry ForObject(CObject* o, uint32_t i) { return {o, i, 0, false}; }
        const CRuntimeClass* Class() const { return isClass ? static_cast<const CRuntimeClass*>(what) : nullptr; }
        CObject* Object() const { return isClass ? nullptr : static_cast<CObject*>(const_cast<void*>(what)); }
        // A dropped object can no longer be referred to; a class stays.
        void DropObject()
        {
            if (!isClass)
                what = nullptr;
        }
    };
    std::vector<LoadEntry> m_load;
    std::unordered_map<const CRuntimeClass*, uint32_t> m_storeClasses;
    // The class written last and its index: a list writes one class many times.
    const CRuntimeClass* m_lastClass = nullptr;
    uint32_t m_lastClassIndex = 0;
    std::unordered_map<const CObject*, uint32_t> m_storeObjects;
    uint32_t m_nextIndex = 1;
};
