#pragma once
// The archive form of the stored files: 32-bit little-endian values, strings with
// 1-, 3- or 7-byte length prefixes, counts, and object tags that name a class the
// first time it appears and refer back to it afterwards. Classes and objects share
// one running index from 1 across the whole archive.
//
// Reading never trusts the file: every length and count is checked against what is
// left, and a bad archive throws CArchiveException (caught by the caller on the
// same thread), never crashes or allocates without bound.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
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
    static CArchive ForLoading(std::vector<uint8_t> bytes);

    CArchive(CArchive&&) = default;
    CArchive& operator=(CArchive&&) = default;

    bool IsLoading() const { return m_loading; }
    bool IsStoring() const { return !m_loading; }

    // Storing.
    void WriteByte(uint8_t v);
    void WriteUInt16(uint16_t v);
    void WriteUInt32(uint32_t v);
    void WriteInt32(int32_t v) { WriteUInt32(static_cast<uint32_t>(v)); }
    void WriteUInt64(uint64_t v);  // low 32 bits first, as a time pair
    void WriteDouble(double v);    // 8 bytes IEEE, little-endian
    void WriteBytes(const void* data, size_t n);
    void WriteString(const std::string& s);
    void WriteCount(uint32_t n);
    void WriteObject(const CObject* obj);  // none writes the null tag

    // Loading; each throws CArchiveException on truncated or bad input.
    uint8_t ReadByte();
    uint16_t ReadUInt16();
    uint32_t ReadUInt32();
    int32_t ReadInt32() { return static_cast<int32_t>(ReadUInt32()); }
    uint64_t ReadUInt64();
    double ReadDouble();
    void ReadBytes(void* data, size_t n);
    std::string ReadString();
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
    // Room for n more objects (and, when storing, bytes) ahead of a long run of
    // them, so that the archive's tables are not grown and rehashed step by step.
    void ReserveObjects(size_t n);
    void ReserveBytes(size_t n);
    // The schema of the class of the object being read (0xFFFF outside ReadObject).
    uint16_t GetObjectSchema() const { return m_currentSchema; }

    size_t Remaining() const { return m_bytes.size() - m_pos; }
    size_t Position() const { return m_pos; }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    std::vector<uint8_t> TakeBytes() { return std::move(m_bytes); }

private:
    explicit CArchive(bool loading) : m_loading(loading) {}
    void Need(size_t n) const;
    void NeedStoring() const;
    void NeedLoading() const;
    void WriteClassTag(const CRuntimeClass* cls);
    void WriteIndexTag(uint32_t tag);
    uint32_t NextIndex();
    uint32_t ReadNewClass();
    CObject* ReadNewObject(uint32_t classIndex, const CRuntimeClass* expected);
    CObject* ReadTaggedObject(const CRuntimeClass* expected, bool allowReference);

    bool m_loading;
    std::vector<uint8_t> m_bytes;
    size_t m_pos = 0;
    uint16_t m_currentSchema = 0xFFFF;
    int m_loadDepth = 0;
    // What a running index stands for when loading: a class (with the schema the
    // archive gave it) or an object. Index 0 is the null tag.
    struct LoadEntry {
        const CRuntimeClass* cls = nullptr;  // set for a class
        uint16_t schema = 0;
        CObject* obj = nullptr;              // set for an object
    };
    std::vector<LoadEntry> m_load;
    std::unordered_map<const CRuntimeClass*, uint32_t> m_storeClasses;
    std::unordered_map<const CObject*, uint32_t> m_storeObjects;
    uint32_t m_nextIndex = 1;
};
