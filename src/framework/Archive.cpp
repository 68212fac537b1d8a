#include "framework/Archive.h"

#include "platform/BigBuffer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint16_t NULL_TAG = 0;
constexpr uint16_t NEW_CLASS_TAG = 0xFFFF;
constexpr uint16_t CLASS_TAG = 0x8000;
// Indexes from 0x7FFF on no longer fit beside the class bit of a 16-bit tag: the
// tag 0x7FFF is then followed by the 32-bit index, with the class bit at the top.
constexpr uint16_t BIG_OBJECT_TAG = 0x7FFF;
constexpr uint32_t BIG_CLASS_TAG = 0x80000000;
constexpr uint32_t MAX_INDEX = 0x3FFFFFFE;

// A Serialize that reads objects inside objects recurses once per level; a damaged
// archive must not be able to nest deep enough to overflow the stack.
constexpr int MAX_LOAD_DEPTH = 256;

// Lengths a 16-bit prefix may carry (a one-byte prefix carries up to
// SHORT_STRING_MAX); 0xFFFE and 0xFFFF are markers, so longer strings take the
// 32-bit form.
constexpr size_t WORD_STRING_MAX = 0xFFFD;
constexpr uint16_t WIDE_STRING_MARK = 0xFFFE;

// The part of a file held at a time: small enough to stay in the processor's
// cache, large enough that the reads cost little beside the parsing.
constexpr size_t FILE_WINDOW = 256 * 1024;
// What a storing archive with a sink gathers before it hands the bytes on.
constexpr size_t STORE_PART = 256 * 1024;

struct Registry {
    std::mutex lock;
    std::map<std::string, const CRuntimeClass*> byName;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

bool SameClass(const CRuntimeClass* a, const CRuntimeClass* b)
{
    return a == b || std::strcmp(a->m_lpszClassName, b->m_lpszClassName) == 0;
}

}  // namespace

const CRuntimeClass* CRuntimeClass::FromName(const std::string& name)
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

void CRuntimeClass::Register(const CRuntimeClass* cls)
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.byName.emplace(cls->m_lpszClassName, cls);
}

CArchive CArchive::ForStoring()
{
    return CArchive(false);
}

CArchive CArchive::ForStoringTo(Sink sink)
{
    CArchive ar(false);
    ar.m_sink = std::move(sink);
    ar.m_flushAt = STORE_PART;
    ar.m_bytes.reserve(STORE_PART + STORE_PART / 4);
    return ar;
}

void CArchive::HandOn()
{
    if (!m_sink)
        return;
    const bool taken = m_bytes.empty() || m_sink(m_bytes.data(), m_bytes.size());
    m_bytes.clear();
    if (!taken) {
        // Nothing more is written: the sink failed, and the archive with it.
        m_sink = nullptr;
        m_flushAt = SIZE_MAX;
        throw CArchiveException("archive: the bytes could not be written");
    }
}

bool CArchive::Finish()
{
    try {
        HandOn();
        return true;
    } catch (const CArchiveException&) {
        return false;
    }
}

bool CArchive::StoreTo(Sink sink, const std::function<void(CArchive&)>& store)
{
    try {
        CArchive ar = ForStoringTo(std::move(sink));
        store(ar);
        return ar.Finish();
    } catch (const CArchiveException&) {
        return false;
    }
}

CArchive CArchive::ForLoading(std::vector<uint8_t> bytes)
{
    CArchive ar(true);
    const auto owner = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    ar.m_whole = std::shared_ptr<const uint8_t>(owner, owner->data());
    ar.m_in = owner->data();
    ar.m_inSize = ar.m_total = owner->size();
    return ar;
}

CArchive CArchive::ForLoadingView(const uint8_t* data, size_t n)
{
    CArchive ar(true);
    ar.m_in = data;
    ar.m_inSize = ar.m_total = n;
    return ar;
}

CArchive CArchive::ForLoadingWholeFile(const std::string& path, uint64_t maxBytes)
{
    CArchive ar = OpenForLoading(path, maxBytes);
    // Not filled first: every byte is read over.
    const std::shared_ptr<uint8_t> bytes = MakeBigBuffer(ar.m_total);
    if (ReadUpTo(ar.m_file.fd, bytes.get(), ar.m_total) < ar.m_total)
        throw CArchiveException("archive: the file became shorter while it was read");
    ar.m_file = FileDescriptor();  // closed: the bytes are all there
    ar.m_whole = bytes;
    ar.m_in = bytes.get();
    ar.m_inSize = ar.m_total;
    return ar;
}

CArchive CArchive::OpenForLoading(const std::string& path, uint64_t maxBytes)
{
    CArchive ar(true);
    ar.m_file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (ar.m_file.fd < 0 || ::fstat(ar.m_file.fd, &st) != 0)
        throw CArchiveException("archive: cannot open " + path);
    if (static_cast<uint64_t>(st.st_size) > maxBytes || static_cast<uint64_t>(st.st_size) > SIZE_MAX / 2)
        throw CArchiveException("archive: file too large");
    ar.m_total = static_cast<size_t>(st.st_size);
    return ar;
}

size_t CArchive::ReadUpTo(int fd, uint8_t* data, size_t n)
{
    size_t got = 0;
    while (got < n) {
        const ssize_t r = ::read(fd, data + got, n - got);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        got += static_cast<size_t>(r);
    }
    return got;
}

CArchive CArchive::ForLoadingFile(const std::string& path, uint64_t maxBytes)
{
    CArchive ar = OpenForLoading(path, maxBytes);
    ar.m_bytes.reserve(std::min(ar.m_total, FILE_WINDOW));
    return ar;
}

CArchive::FileDescriptor::~FileDescriptor()
{
    if (fd >= 0)
        ::close(fd);
}

void CArchive::RefuseDirection() const
{
    throw CArchiveException(m_loading ? "archive: writing to a loading archive"
                                      : "archive: reading from a storing archive");
}

void CArchive::NeedMore(size_t n)
{
    NeedLoading();
    if (n > Remaining())
        throw CArchiveException("archive: unexpected end");
    // The window moves on: what is left of it goes to the front, and the file's
    // next bytes follow, at least n of them (a long string takes a wider window).
    if (m_file.fd < 0)
        throw CArchiveException("archive: unexpected end");
    const size_t kept = m_bytes.size() - m_pos;
    std::memmove(m_bytes.data(), m_bytes.data() + m_pos, kept);
    m_windowStart += m_pos;
    m_pos = 0;
    const size_t want = std::min(std::max(n, FILE_WINDOW), m_total - m_windowStart);
    m_bytes.resize(want);
    ViewWindow();
    const size_t got = kept + ReadUpTo(m_file.fd, m_bytes.data() + kept, want - kept);
    m_bytes.resize(got);
    ViewWindow();
    if (n > got)
        throw CArchiveException("archive: the file became shorter while it was read");
}

void CArchive::NeedLoading() const
{
    if (!m_loading)
        RefuseDirection();
}

// ---- Storing -------------------------------------------------------------------

void CArchive::WriteUInt16(uint16_t v)
{
    const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    WriteBytes(b, sizeof b);
}

void CArchive::WriteUInt64(uint64_t v)
{
    WriteUInt32(static_cast<uint32_t>(v));
    WriteUInt32(static_cast<uint32_t>(v >> 32));
}

void CArchive::WriteDouble(double v)
{
    uint64_t bits;
    static_assert(sizeof bits == sizeof v);
    std::memcpy(&bits, &v, sizeof bits);
    WriteUInt64(bits);
}

void CArchive::WriteStrings(std::initializer_list<std::string_view> strings)
{
    size_t total = 0;
    for (std::string_view s : strings) {
        if (s.size() > SHORT_STRING_MAX || m_loading) {
            for (std::string_view each : strings)
                WriteString(each);
            return;
        }
        total += 1 + s.size();
    }
    const size_t at = m_bytes.size();
    m_bytes.resize(at + total);
    uint8_t* p = m_bytes.data() + at;
    for (std::string_view s : strings) {
        *p++ = static_cast<uint8_t>(s.size());
        if (!s.empty())
            std::memcpy(p, s.data(), s.size());
        p += s.size();
    }
    AfterAppend();
}

void CArchive::WriteLongString(std::string_view s)
{
    NeedStoring();
    const size_t n = s.size();
    if (n <= WORD_STRING_MAX) {
        WriteByte(0xFF);
        WriteUInt16(static_cast<uint16_t>(n));
    } else {
        if (n > 0xFFFFFFFFu)
            throw CArchiveException("archive: string too long");
        WriteByte(0xFF);
        WriteUInt16(0xFFFF);
        WriteUInt32(static_cast<uint32_t>(n));
    }
    WriteBytes(s.data(), n);
}

void CArchive::WriteCount(uint32_t n)
{
    if (n < 0xFFFF) {
        WriteUInt16(static_cast<uint16_t>(n));
    } else {
        WriteUInt16(0xFFFF);
        WriteUInt32(n);
    }
}

uint32_t CArchive::NextIndex()
{
    if (m_nextIndex > MAX_INDEX)
        throw CArchiveException("archive: too many objects");
    return m_nextIndex++;
}

void CArchive::WriteIndexTag(uint32_t tag)
{
    const uint32_t index = tag & ~BIG_CLASS_TAG;
    if (index < BIG_OBJECT_TAG) {
        WriteUInt16(static_cast<uint16_t>(index | ((tag & BIG_CLASS_TAG) ? CLASS_TAG : 0)));
    } else {
        WriteUInt16(BIG_OBJECT_TAG);
        WriteUInt32(tag);
    }
}

void CArchive::WriteClassTag(const CRuntimeClass* cls)
{
    if (cls == m_lastClass) {
        WriteIndexTag(BIG_CLASS_TAG | m_lastClassIndex);
        return;
    }
    auto it = m_storeClasses.find(cls);
    if (it != m_storeClasses.end()) {
        m_lastClass = cls;
        m_lastClassIndex = it->second;
        WriteIndexTag(BIG_CLASS_TAG | it->second);
        return;
    }
    const size_t nameLen = std::strlen(cls->m_lpszClassName);
    if (nameLen > 0xFFFF)
        throw CArchiveException("archive: class name too long");
    WriteUInt16(NEW_CLASS_TAG);
    WriteUInt16(static_cast<uint16_t>(cls->m_wSchema & ~VERSIONABLE_SCHEMA));
    WriteUInt16(static_cast<uint16_t>(nameLen));
    WriteBytes(cls->m_lpszClassName, nameLen);
    m_storeClasses.emplace(cls, NextIndex());
}

void CArchive::WriteObject(const CObject* obj)
{
    NeedStoring();
    if (!obj) {
        WriteUInt16(NULL_TAG);
        return;
    }
    auto it = m_storeObjects.find(obj);
    if (it != m_storeObjects.end()) {
        WriteIndexTag(it->second);
        return;
    }
    WriteClassTag(obj->GetRuntimeClass());
    // Indexed before its fields, so that an object inside it may refer back to it.
    m_storeObjects.emplace(obj, NextIndex());
    // Serialize is one function for both directions; storing leaves the object as it is.
    const_cast<CObject*>(obj)->Serialize(*this);
}

void CArchive::WriteOwnedObject(const CObject* obj)
{
    NeedStoring();
    if (!obj) {
        WriteUInt16(NULL_TAG);
        return;
    }
    WriteClassTag(obj->GetRuntimeClass());
    NextIndex();
    const_cast<CObject*>(obj)->Serialize(*this);
}

// ---- Loading -------------------------------------------------------------------

uint16_t CArchive::ReadUInt16()
{
    Need(2);
    const uint8_t* p = m_in + m_pos;
    m_pos += 2;
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}


double CArchive::ReadDouble()
{
    const uint64_t bits = ReadUInt64();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

void CArchive::ReadBytes(void* data, size_t n)
{
    Need(n);
    if (n)
        std::memcpy(data, m_in + m_pos, n);
    m_pos += n;
}

std::string_view CArchive::ReadStringViewSlowly()
{
    size_t n = ReadByte();
    if (n == 0xFF) {
        n = ReadUInt16();
        // The wide-string mark: this system stores Shift-JIS bytes only, so such a
        // string is not one of ours.
        if (n == WIDE_STRING_MARK)
            throw CArchiveException("archive: wide string");
        if (n == 0xFFFF)
            n = ReadUInt32();
    }
    Need(n);
    const std::string_view s(reinterpret_cast<const char*>(m_in + m_pos), n);
    m_pos += n;
    return s;
}

uint32_t CArchive::ReadCount(size_t minElementBytes)
{
    uint32_t n = ReadUInt16();
    if (n == 0xFFFF)
        n = ReadUInt32();
    if (minElementBytes == 0)
        minElementBytes = 1;
    if (n > Remaining() / minElementBytes)
        throw CArchiveException("archive: count larger than the rest");
    return n;
}

uint32_t CArchive::ReadNewClass()
{
    const uint16_t schema = ReadUInt16();
    const uint16_t nameLen = ReadUInt16();
    std::string name(nameLen, '\0');
    ReadBytes(name.data(), nameLen);
    const CRuntimeClass* cls = CRuntimeClass::FromName(name);
    if (!cls || !cls->m_pfnCreateObject)
        throw CArchiveException("archive: unknown class " + name);
    if (!(cls->m_wSchema & VERSIONABLE_SCHEMA) && schema != cls->m_wSchema)
        throw CArchiveException("archive: bad schema of " + name);
    const uint32_t index = NextIndex();
    m_load.push_back(LoadEntry::ForClass(cls, schema, index));
    return index;
}

const CRuntimeClass* CArchive::CheckedClass(uint32_t classIndex, const CRuntimeClass* expected)
{
    const CRuntimeClass* cls = FindLoaded(classIndex)->Class();
    if (expected && !SameClass(cls, expected))
        throw CArchiveException("archive: unexpected class " + std::string(cls->m_lpszClassName));
    if (m_loadDepth >= MAX_LOAD_DEPTH)
        throw CArchiveException("archive: objects nested too deep");
    return cls;
}

CObject* CArchive::ReadNewObject(uint32_t classIndex, const CRuntimeClass* expected)
{
    const CRuntimeClass* cls = CheckedClass(classIndex, expected);
    const uint16_t schema = FindLoaded(classIndex)->schema;
    std::unique_ptr<CObject> obj(cls->m_pfnCreateObject());
    if (!obj)
        throw CArchiveException("archive: cannot create " + std::string(cls->m_lpszClassName));
    ReadFields(*obj, schema);
    return obj.release();
}

void CArchive::ReadFields(CObject& obj, uint16_t schema)
{
    const uint32_t index = NextIndex();
    m_load.push_back(LoadEntry::ForObject(&obj, index));
    const uint16_t outerSchema = m_currentSchema;
    m_currentSchema = schema;
    ++m_loadDepth;
    try {
        obj.Serialize(*this);
    } catch (...) {
        // The object dies with the failed load; nothing may refer back to it.
        if (LoadEntry* e = FindLoaded(index))
            e->DropObject();
        --m_loadDepth;
        m_currentSchema = outerSchema;
        throw;
    }
    --m_loadDepth;
    m_currentSchema = outerSchema;
}

void CArchive::ReserveObjects(size_t n)
{
    // A loading archive keeps no entry for an owned object once it is read, so
    // a long list of them needs no room.
    if (!m_loading)
        m_storeObjects.reserve(m_storeObjects.size() + n);
}

CArchive::LoadEntry* CArchive::FindLoaded(uint32_t index)
{
    // Entries are added in the order of their indexes; most look-ups are for the
    // class of the object before, near the end.
    auto it = std::lower_bound(m_load.begin(), m_load.end(), index,
                               [](const LoadEntry& e, uint32_t i) { return e.index < i; });
    return it != m_load.end() && it->index == index ? &*it : nullptr;
}

void CArchive::ReserveBytes(size_t n)
{
    // An archive with a sink never holds more than a part.
    if (!m_loading && !m_sink)
        m_bytes.reserve(m_bytes.size() + n);
}

CObject* CArchive::ReadObject(const CRuntimeClass* expected)
{
    return ReadTaggedObject(expected, true);
}

CObject* CArchive::ReadOwnedObject(const CRuntimeClass* expected)
{
    const size_t before = m_load.size();
    CObject* obj = ReadTaggedObject(expected, false);
    DropObjectsFrom(before);
    return obj;
}

void CArchive::DropObjectsFrom(size_t loadEntry)
{
    // The new owner may free the object, and whatever it read inside itself, at
    // once (older records are converted and dropped while the load goes on): a
    // later tag must not reach any of them. Their entries go; classes stay.
    m_load.erase(std::remove_if(m_load.begin() + static_cast<std::ptrdiff_t>(loadEntry), m_load.end(),
                                [](const LoadEntry& e) { return !e.isClass; }),
                 m_load.end());
}

void CArchive::Seek(size_t position)
{
    NeedLoading();
    if (m_file.fd >= 0 || position > m_inSize)
        throw CArchiveException("archive: a position outside the bytes");
    m_pos = position;
}

uint32_t CArchive::ReadOwnedTag(const CRuntimeClass* cls)
{
    NeedLoading();
    const Tag tag = ReadTag();
    if (tag.reference != nullptr)
        throw CArchiveException("archive: a reference where an object of its own belongs");
    if (tag.classIndex != 0)
        CheckedClass(tag.classIndex, cls);
    return tag.classIndex;
}

bool CArchive::ReadOwnedObjectInto(CObject& obj)
{
    const uint32_t classIndex = ReadOwnedTag(obj.GetRuntimeClass());
    if (classIndex == 0)
        return false;
    const size_t before = m_load.size();
    ReadFields(obj, FindLoaded(classIndex)->schema);
    DropObjectsFrom(before);
    return true;
}

bool CArchive::BeginOwnedRecord(const CRuntimeClass* cls, uint16_t& schema)
{
    const uint32_t classIndex = ReadOwnedTag(cls);
    if (classIndex == 0)
        return false;
    schema = FindLoaded(classIndex)->schema;
    // The record takes its index as an object read in would; nothing can refer
    // back to it (an owned object's entry goes as soon as it is read).
    NextIndex();
    return true;
}

CArchive::Tag CArchive::ReadTag()
{
    const uint16_t tag = ReadUInt16();
    if (tag == NEW_CLASS_TAG)
        return {ReadNewClass(), nullptr};
    const uint32_t obTag = tag == BIG_OBJECT_TAG ? ReadUInt32()
                                                 : (static_cast<uint32_t>(tag & CLASS_TAG) << 16) | (tag & ~CLASS_TAG);
    const uint32_t index = obTag & ~BIG_CLASS_TAG;
    const LoadEntry* entry = index != 0 ? FindLoaded(index) : nullptr;
    if (obTag & BIG_CLASS_TAG) {
        if (!entry || !entry->Class())
            throw CArchiveException("archive: bad class reference");
        return {index, nullptr};
    }
    if (index == 0)
        return {};
    if (!entry || !entry->Object())
        throw CArchiveException("archive: bad object reference");
    return {0, entry->Object()};
}

CObject* CArchive::ReadTaggedObject(const CRuntimeClass* expected, bool allowReference)
{
    NeedLoading();
    const Tag tag = ReadTag();
    if (tag.classIndex != 0)
        return ReadNewObject(tag.classIndex, expected);
    if (tag.reference == nullptr)
        return nullptr;
    if (!allowReference)
        throw CArchiveException("archive: a reference where an object of its own belongs");
    if (expected && !SameClass(tag.reference->GetRuntimeClass(), expected))
        throw CArchiveException("archive: unexpected class of a reference");
    return tag.reference;
}
