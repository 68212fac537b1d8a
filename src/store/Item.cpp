#include "store/Item.h"

#include <atomic>

#include "platform/Codepage.h"
#include "store/DateTime.h"
#include "store/Scramble.h"
#include "store/StoreDocument.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

constexpr uint32_t CURRENT_FORM_MARK = 100;
constexpr uint32_t CURRENT_FORM_VERSION = 1;
constexpr uint32_t CURRENT_WORDS = 22;    // packed pair + 20 fields
constexpr uint32_t CURRENT_STRINGS = 6;
constexpr uint32_t CURRENT_TIME_PAIRS = 2;
constexpr uint32_t CURRENT_WORDS_ALWAYS_READ = 21;  // the pair up to m_nLength
constexpr uint32_t OLDER_WORDS_ALWAYS_READ = 13;    // m_nParent up to m_nTemplate
constexpr uint32_t OLDER_WORDS_WITH_LENGTH = 19;
constexpr uint32_t OLDER_STRINGS_ALWAYS_READ = 4;

constexpr size_t MAX_TEXT = 20000;
constexpr size_t MAX_PATH_TEXT = 260;
constexpr size_t OLD_DATE_BYTES = 12;  // status word + IEEE double

bool IsPackedIdKind(int32_t kind)
{
    return kind == KIND_HOME_PARTY || kind == KIND_PATIO;
}

// How many bytes from the start are single-byte characters (1 to 0x7F), eight
// at a time while they last: a field holds tens of them.
size_t PlainPrefixLength(const char* s, size_t limit)
{
    constexpr uint64_t ONES = 0x0101010101010101ull, TOPS = 0x8080808080808080ull;
    size_t n = 0;
    for (; n + 8 <= limit; n += 8) {
        uint64_t w;
        std::memcpy(&w, s + n, 8);
        // A top bit, or a NUL (the subtraction borrows into its top bit).
        if (((w | ((w - ONES) & ~w)) & TOPS) != 0)
            break;
    }
    while (n < limit && static_cast<uint8_t>(s[n] - 1) < 0x7F)
        ++n;
    return n;
}

// A field's few tens of bytes in whole words, the last one overlapping the one
// before, rather than a call; memmove where the two sides overlap (a field set
// from a part of itself).
void CopyFieldBytes(char* dest, const char* src, size_t n)
{
    if (n < 8 || (dest < src + n && src < dest + n)) {
        std::memmove(dest, src, n);
        return;
    }
    for (size_t i = 0; i + 8 < n; i += 8)
        std::memcpy(dest + i, src + i, 8);
    std::memcpy(dest + n - 8, src + n - 8, 8);
}

// The text of a fixed field, up to its NUL; the whole field is readable, so it
// is scanned a word at a time.
template <size_t N>
std::string_view FieldText(const char (&field)[N])
{
    constexpr uint64_t ONES = 0x0101010101010101ull, TOPS = 0x8080808080808080ull;
    size_t n = 0;
    for (; n + 8 <= N; n += 8) {
        uint64_t w;
        std::memcpy(&w, field + n, 8);
        if (((w - ONES) & ~w & TOPS) != 0)
            break;
    }
    while (n < N && field[n] != '\0')
        ++n;
    return {field, n};
}

// Skips `count` further elements of at least `minBytes` each (a word, a time
// pair, a string's length byte). The count comes from the file, so it is checked
// against what is left before any is read.
template <typename ReadOne>
void SkipElements(CArchive& ar, uint64_t count, size_t minBytes, ReadOne readOne)
{
    if (count > ar.Remaining() / minBytes)
        throw CArchiveException("item: count larger than the record");
    for (uint64_t i = 0; i < count; ++i)
        readOne();
}

void SkipWords(CArchive& ar, uint64_t count) { SkipElements(ar, count, 4, [&] { ar.ReadUInt32(); }); }
void SkipStrings(CArchive& ar, uint64_t count) { SkipElements(ar, count, 1, [&] { ar.ReadStringView(); }); }
void SkipTimePairs(CArchive& ar, uint64_t count) { SkipElements(ar, count, 8, [&] { ar.ReadUInt64(); }); }

FileTime ReadOldDate(CArchive& ar)
{
    if (ar.Remaining() < OLD_DATE_BYTES)
        throw CArchiveException("item: truncated date");
    const int32_t status = ar.ReadInt32();
    const double value = ar.ReadDouble();
    return OleDateToFileTime(value, status);
}

}  // namespace

const CRuntimeClass CItem::classCItem = {"CItem", 1, &CItem::CreateObject};

CObject* CItem::CreateObject()
{
    return new CItem;
}

namespace {
const bool g_itemRegistered = (CRuntimeClass::Register(&CItem::classCItem), true);
}

void CopyFieldBounded(char* dest, size_t max, std::string_view src)
{
    const size_t limit = std::min(src.size(), max);
    // Single-byte characters (nearly every field) run to the NUL or the limit
    // without the double-byte rule; the first byte with the top bit set hands
    // over to it. Bytes before that one are never lead bytes, so the rule starts
    // there as it would have from the beginning.
    size_t n = PlainPrefixLength(src.data(), limit);
    if (n == limit || src[n] == '\0') {
        CopyFieldBytes(dest, src.data(), n);
        dest[n] = '\0';
        return;
    }
    // The field ends at the first NUL, as a C string does.
    const size_t length = n + strnlen(src.data() + n, limit - n);
    while (n < max && n < length) {
        if (IsSjisLeadByte(src[n])) {
            // A lead byte needs its trail byte inside the field.
            if (n + 1 >= max || n + 1 >= length)
                break;
            n += 2;
        } else {
            ++n;
        }
    }
    std::memmove(dest, src.data(), n);
    dest[n] = '\0';
}

void CopyFieldBounded(char* dest, size_t max, const char* src)
{
    CopyFieldBounded(dest, max, src != nullptr ? std::string_view(src, strnlen(src, max)) : std::string_view());
}

CItem::CItem() = default;

CItem::CItem(int32_t parent, int32_t prev, int32_t number, int32_t offset, const char* code,
             const char* title, int32_t kind, int32_t nNew, FileTime time, const char* id,
             const char* name, int32_t ref, int32_t value, uint32_t uid)
    : m_nParent(parent),
      m_nPrev(prev),
      m_nNumber(number),
      m_nOffset(offset),
      m_nNew(nNew),
      m_nKind(kind),
      m_nRef(ref),
      m_nValue(value),
      m_ftTime(time),
      m_nUID(uid)
{
    SetCode(code);
    SetTitle(title);
    SetID(id);
    SetName(name);
}

CItem::CItem(const CItem& src, uint32_t mask)
{
    AssignMasked(src, mask);
}

void CItem::SetCode(const char* s) { CopyField(m_szCode, s); }
void CItem::SetTitle(const char* s) { CopyField(m_szTitle, s); }
void CItem::SetID(const char* s) { CopyField(m_szID, s); }
void CItem::SetName(const char* s) { CopyField(m_szName, s); }

void CItem::AssignMasked(const CItem& src, uint32_t mask)
{
    if (&src == this)
        return;
    auto take = [mask](uint32_t bit) { return (mask & bit) != 0; };
    if (take(IM_PARENT)) m_nParent = src.m_nParent;
    if (take(IM_NEXT)) m_nNext = src.m_nNext;
    if (take(IM_PREV)) m_nPrev = src.m_nPrev;
    if (take(IM_CHILD)) m_nChild = src.m_nChild;
    if (take(IM_NUMBER)) m_nNumber = src.m_nNumber;
    if (take(IM_OFFSET)) m_nOffset = src.m_nOffset;
    if (take(IM_NEW)) m_nNew = src.m_nNew;
    if (take(IM_KIND)) m_nKind = src.m_nKind;
    if (take(IM_RESERVE)) m_nReserve = src.m_nReserve;
    if (take(IM_REF)) m_nRef = src.m_nRef;
    if (take(IM_VALUE)) m_nValue = src.m_nValue;
    if (take(IM_TEMPLATE)) m_nTemplate = src.m_nTemplate;
    if (take(IM_FLAGS)) m_dwFlags = src.m_dwFlags;
    if (take(IM_TIME)) m_ftTime = src.m_ftTime;
    if (take(IM_TIME2)) m_ftTime2 = src.m_ftTime2;
    if (take(IM_CODE)) SetCode(src.m_szCode);
    if (take(IM_TITLE)) SetTitle(src.m_szTitle);
    if (take(IM_ID)) SetID(src.m_szID);
    if (take(IM_NAME)) SetName(src.m_szName);
    if (take(IM_TEXT)) m_strText = src.m_strText;
    if (take(IM_REF2)) m_nRef2 = src.m_nRef2;
    if (take(IM_PATROL)) m_nPatrol = src.m_nPatrol;
    if (take(IM_PATH)) m_strPath = src.m_strPath;
    if (take(IM_UID)) m_nUID = src.m_nUID;
    if (take(IM_EXTRA)) m_nExtra = src.m_nExtra;
    if (take(IM_EXTRA2)) m_nExtra2 = src.m_nExtra2;
    if (take(IM_LENGTH)) m_nLength = src.m_nLength;
    if (take(IM_DELETE_RULE)) m_nDeleteRule = src.m_nDeleteRule;
}

bool CItem::CompareMasked(const CItem& other, uint32_t mask) const
{
    auto tested = [mask](uint32_t bit) { return (mask & bit) != 0; };
    if (tested(IM_PATROL_DIFFERS) && m_nPatrol == other.m_nPatrol)
        return false;
    if (tested(IM_NUMBER) && m_nNumber != other.m_nNumber) return false;
    if (tested(IM_OFFSET) && m_nOffset != other.m_nOffset) return false;
    if (tested(IM_NEW) && m_nNew != other.m_nNew) return false;
    if (tested(IM_KIND) && m_nKind != other.m_nKind) return false;
    if (tested(IM_CODE) && std::strcmp(m_szCode, other.m_szCode) != 0) return false;
    if (tested(IM_TITLE) && std::strcmp(m_szTitle, other.m_szTitle) != 0) return false;
    if (tested(IM_REF2) && m_nRef2 != other.m_nRef2) return false;
    if (tested(IM_TIME) && m_ftTime != other.m_ftTime) return false;
    if (tested(IM_NAME) && std::strcmp(m_szName, other.m_szName) != 0) return false;
    if (tested(IM_TEXT) && m_strText != other.m_strText) return false;
    if (tested(IM_LENGTH) && m_nLength != other.m_nLength) return false;
    return true;
}

// A place's flags are changed by the patrol and by a list loaded on the UI
// thread: one read-modify-write, so that neither change is lost.
void CItem::SetFlags(uint32_t value, uint32_t mask)
{
    std::atomic_ref<uint32_t> flags(m_dwFlags);
    uint32_t old = flags.load();
    while ((old & mask) != value && !flags.compare_exchange_weak(old, (old & ~mask) | value)) {
    }
}

void CItem::AdjustIndexes(int32_t removed)
{
    for (int32_t* link : {&m_nParent, &m_nNext, &m_nPrev, &m_nChild})
        if (*link > removed)
            --*link;
}

void CItem::RaiseReadFloor(int32_t n)
{
    // In 64 bits: a latest number near the bottom of the range must not wrap.
    const int64_t floor = static_cast<int64_t>(m_nNew) - n;
    if (m_nRef2 < floor)
        m_nRef2 = static_cast<int32_t>(floor);
}

std::string CItem::GetLinkText() const
{
    if (GetStoreDocument() == nullptr)
        return std::string();
    if (m_nKind == KIND_HOME_PARTY)
        return std::string("kavex:HP/") + m_szCode;
    return "kavex:" + m_strPath;
}

namespace {

// What both the reservations and the unsent entries hold: what the next patrol
// sends, a mail to forward until it has gone.
bool IsOutgoingKind(int32_t kind, uint32_t flags)
{
    switch (kind) {
    case KIND_MAIL_TO_SEND:
    case KIND_POST:
    case KIND_UPLOAD_FILE:
    case KIND_POST_OFFLINE:
        return true;
    case KIND_FORWARD_MAIL:
        return (flags & ITEM_FORWARDED) == 0;
    default:
        return false;
    }
}

}  // namespace

bool CItem::IsReservationKind() const
{
    return m_nKind == KIND_TEMPLATE || IsOutgoingKind(m_nKind, m_dwFlags);
}

bool CItem::IsUnsentKind() const
{
    return m_nKind == KIND_BINARY_MAIL || IsOutgoingKind(m_nKind, m_dwFlags);
}

bool CItem::IsMessagePlace() const
{
    const int32_t k = m_nKind;
    return k == KIND_FORUM || (k >= 0 && k <= 10) || k == 12 || k == 13 || (k >= 16 && k <= 20) ||
           (k >= 22 && k <= 24);
}

int CItem::Validate() const
{
    struct Rule {
        bool fails;
        int code;
    };
    const Rule rules[] = {
        {m_nParent < -1, 200},
        {m_nNext < -1, 201},
        {m_nPrev < -1, 202},
        {m_nChild < -1, 203},
        {m_nNumber < 0, 204},
        {m_nOffset < 0, 205},
        {m_nNew < (m_nKind == KIND_CLIPPING_FOLDER ? -1 : 0), 206},
        {m_nKind < KIND_MIN, 207},
        {m_nKind > KIND_MAX, 208},
        {m_nRef < -1, 209},
        {m_nValue < 0, 210},
        {m_nTemplate < -1, 211},
        {FieldText(m_szCode).size() >= sizeof m_szCode, 212},
        {FieldText(m_szTitle).size() >= sizeof m_szTitle, 213},
        {FieldText(m_szID).size() >= sizeof m_szID, 214},
        {FieldText(m_szName).size() >= sizeof m_szName, 215},
        {m_strText.size() >= MAX_TEXT, 216},
        {m_nRef2 < -1, 217},
        {m_strPath.size() >= MAX_PATH_TEXT, 218},
        {m_nExtra < -1, 219},
        {m_nExtra2 < -1, 220},
        {m_nLength < -1, 221},
    };
    for (const Rule& r : rules)
        if (r.fails)
            return r.code;
    return 0;
}

int CItem::CheckEntryKind() const
{
    switch (m_nKind) {
    case KIND_LIST_HEADER:
    case KIND_MESSAGE:
    case KIND_MAIL_TO_SEND:
    case -7: case -8: case -9: case -10:
    case KIND_SENT_MAIL:
    case KIND_POST:
    case KIND_TEMPLATE: case KIND_RECEIVED_MAIL: case KIND_ABSENCE_NOTICE: case KIND_FORWARD_MAIL:
    case KIND_SENT_MAIL_2: case KIND_BINARY_MAIL: case KIND_FORWARDED_BINARY_MAIL: case KIND_UPLOAD_FILE:
    case KIND_MESSAGE_SHORTCUT:
    case KIND_SEND_STATUS:
    case KIND_POST_OFFLINE:
        break;
    default:
        return 400;
    }
    if (m_nKind == KIND_MESSAGE && m_nRef2 > m_nNumber)
        return 611;
    return 0;
}

int CItem::CheckPlaceKind() const
{
    switch (m_nKind) {
    case KIND_TRASH:
    case KIND_SHORTCUT:
    case KIND_FAVORITES:
    case KIND_ROOT:
    case KIND_FORUM:
        break;
    default:
        if (m_nKind < KIND_FOLDER || m_nKind > KIND_MAX)
            return 300;
    }
    if (m_nKind != KIND_ROOT)
        return 0;
    const bool wellFormedRoot = m_nParent == -1 && m_nNext == -1 && m_nPrev == -1 && m_nChild == 1 &&
                                m_nNumber == 0 && m_nOffset == 0 && m_nNew == 0 &&
                                (m_nLength == 0 || m_nLength == -1) &&
                                (m_nReserve == 0 || m_nReserve == -1) && m_nRef == 0 &&
                                m_nValue == 0 && m_nTemplate == 0 && m_nRef2 == 0;
    return wellFormedRoot ? 0 : 301;
}

// ---- Archive form ----------------------------------------------------------------

void CItem::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        Store(ar);
    else
        Load(ar);
}

void CItem::Store(CArchive& ar) const
{
    uint32_t packed1 = 0, packed2 = 0;
    bool idPacked = false;
    if (IsPackedIdKind(m_nKind) && m_szID[0] != '\0') {
        // An ID holding a byte the packing cannot carry (a control byte, which no
        // typed ID has) goes in clear rather than being cut short.
        idPacked = PackScrambledString(m_szID, packed1, packed2);
        if (!idPacked)
            packed1 = packed2 = 0;
    }
    auto u = [](int32_t v) { return static_cast<uint32_t>(v); };
    // One append for the words: a long list writes a hundred thousand of these.
    ar.WriteUInt32s({CURRENT_FORM_MARK, CURRENT_FORM_VERSION, CURRENT_WORDS, packed1, packed2, u(m_nParent),
                     u(m_nNext), u(m_nPrev), u(m_nChild), u(m_nNumber), u(m_nOffset), u(m_nNew), u(m_nKind),
                     u(m_nReserve), m_dwFlags, u(m_nRef), u(m_nValue), u(m_nTemplate), u(m_nRef2), u(m_nPatrol),
                     m_nUID, u(m_nExtra), u(m_nExtra2), u(m_nLength), u(m_nDeleteRule), CURRENT_STRINGS});
    ar.WriteStrings({FieldText(m_szCode), FieldText(m_szTitle), FieldText(m_szName), m_strText.view(),
                     m_strPath.view(), idPacked ? std::string_view() : FieldText(m_szID)});
    ar.WriteUInt32s({CURRENT_TIME_PAIRS, static_cast<uint32_t>(m_ftTime), static_cast<uint32_t>(m_ftTime >> 32),
                     static_cast<uint32_t>(m_ftTime2), static_cast<uint32_t>(m_ftTime2 >> 32)});
}

void CItem::Load(CArchive& ar)
{
    m_szCode[0] = m_szTitle[0] = m_szID[0] = m_szName[0] = '\0';
    m_strText.clear();
    m_strPath.clear();
    const uint32_t first = ar.ReadUInt32();
    if (first == CURRENT_FORM_MARK)
        LoadCurrentForm(ar);
    else
        LoadOlderForm(ar, first);
}

namespace {

// The words from m_nParent to m_nKind, in the order both forms keep them.
void ReadLinksToKind(CArchive& ar, CItem& it)
{
    for (int32_t* f : {&it.m_nParent, &it.m_nNext, &it.m_nPrev, &it.m_nChild, &it.m_nNumber,
                       &it.m_nOffset, &it.m_nNew, &it.m_nKind})
        *f = ar.ReadInt32();
}

void ReadReserveToTemplate(CArchive& ar, CItem& it)
{
    it.m_nReserve = ar.ReadInt32();
    it.m_dwFlags = ar.ReadUInt32();
    it.m_nRef = ar.ReadInt32();
    it.m_nValue = ar.ReadInt32();
    it.m_nTemplate = ar.ReadInt32();
}

// The four strings both forms begin with, straight from the archive's bytes.
void ReadFixedStrings(CArchive& ar, CItem& it)
{
    CopyField(it.m_szCode, ar.ReadStringView());
    CopyField(it.m_szTitle, ar.ReadStringView());
    CopyField(it.m_szName, ar.ReadStringView());
    it.m_strText = ar.ReadStringView();
}

// Unpacks the pair into the ID field; answers whether an ID came packed.
bool UnpackId(CItem& it, uint32_t w1, uint32_t w2)
{
    if (w1 == 0 && w2 == 0)
        return false;
    char unpacked[SCRAMBLE_ID_BYTES + 1];
    UnpackScrambledString(unpacked, w1, w2);
    // Through the field's own bounded copy, which never ends on a lone lead
    // byte: the ID read is then the ID that a save of the item writes back.
    it.SetID(unpacked);
    return true;
}

}  // namespace

void CItem::LoadCurrentForm(CArchive& ar)
{
    // The version (every version so far shares this layout), the word count, the
    // packed pair and the words every version holds, in one read: a long list
    // holds a hundred thousand records.
    const uint8_t* p = ar.ReadSpan(4 * (2 + CURRENT_WORDS_ALWAYS_READ));
    auto word = [&p] {
        const uint32_t v = CArchive::LoadUInt32(p);
        p += 4;
        return v;
    };
    auto int32 = [&word] { return static_cast<int32_t>(word()); };
    word();
    const uint32_t words = word();
    const uint32_t packed1 = word();
    const uint32_t packed2 = word();
    for (int32_t* f : {&m_nParent, &m_nNext, &m_nPrev, &m_nChild, &m_nNumber, &m_nOffset, &m_nNew, &m_nKind,
                       &m_nReserve})
        *f = int32();
    m_dwFlags = word();
    for (int32_t* f : {&m_nRef, &m_nValue, &m_nTemplate, &m_nRef2, &m_nPatrol})
        *f = int32();
    m_nUID = word();
    for (int32_t* f : {&m_nExtra, &m_nExtra2, &m_nLength})
        *f = int32();
    const bool idPacked = UnpackId(*this, packed1, packed2);
    m_nDeleteRule = 0;
    if (words > CURRENT_WORDS_ALWAYS_READ) {
        m_nDeleteRule = ar.ReadInt32();
        if (words > CURRENT_WORDS)
            SkipWords(ar, uint64_t(words) - CURRENT_WORDS);
    }

    const uint32_t strings = ar.ReadUInt32();
    ReadFixedStrings(ar, *this);
    m_strPath = ar.ReadStringView();
    const std::string_view clearId = ar.ReadStringView();
    if (!idPacked)
        CopyField(m_szID, clearId);
    if (strings > CURRENT_STRINGS)
        SkipStrings(ar, uint64_t(strings) - CURRENT_STRINGS);

    const uint32_t pairs = ar.ReadUInt32();
    m_ftTime = ar.ReadUInt64();
    m_ftTime2 = ar.ReadUInt64();
    if (pairs > CURRENT_TIME_PAIRS)
        SkipTimePairs(ar, uint64_t(pairs) - CURRENT_TIME_PAIRS);
}

bool CItem::SkipCurrentRecord(CArchive& ar, int32_t (&links)[4])
{
    if (ar.PeekUInt32() != CURRENT_FORM_MARK)
        return false;
    constexpr size_t LINKS_AT = 4 * 5;  // the mark, version, word count and packed pair before them
    constexpr size_t FIXED_WORDS_BYTES = 4 * (3 + CURRENT_WORDS_ALWAYS_READ);
    // A record as this program writes it (its counts, short strings) that lies
    // whole in the bytes, however long its strings: read over in one step.
    constexpr size_t LONGEST_WRITTEN = FIXED_WORDS_BYTES + 4 + 4 + CURRENT_STRINGS * (1 + 254) + 4 + 16;
    if (const uint8_t* p = ar.PeekSpan(LONGEST_WRITTEN);
        p != nullptr && CArchive::LoadUInt32(p + 8) == CURRENT_WORDS &&
        CArchive::LoadUInt32(p + FIXED_WORDS_BYTES + 4) == CURRENT_STRINGS) {
        const uint8_t* q = p + FIXED_WORDS_BYTES + 8;
        bool shortStrings = true;
        for (uint32_t k = 0; k < CURRENT_STRINGS && shortStrings; ++k) {
            shortStrings = *q != 0xFF;
            q += 1 + *q;
        }
        if (shortStrings && CArchive::LoadUInt32(q) == CURRENT_TIME_PAIRS) {
            for (size_t k = 0; k < 4; ++k)
                links[k] = static_cast<int32_t>(CArchive::LoadUInt32(p + LINKS_AT + 4 * k));
            ar.ReadSpan(static_cast<size_t>(q + 4 + 16 - p));
            return true;
        }
    }
    // Any other record: the reads of Load and LoadCurrentForm, in their order,
    // keeping nothing but the links.
    const uint8_t* p = ar.ReadSpan(FIXED_WORDS_BYTES);
    const uint32_t words = CArchive::LoadUInt32(p + 8);
    for (size_t k = 0; k < 4; ++k)
        links[k] = static_cast<int32_t>(CArchive::LoadUInt32(p + LINKS_AT + 4 * k));
    if (words > CURRENT_WORDS_ALWAYS_READ) {
        ar.ReadInt32();
        if (words > CURRENT_WORDS)
            SkipWords(ar, uint64_t(words) - CURRENT_WORDS);
    }
    const uint32_t strings = ar.ReadUInt32();
    for (uint32_t k = 0; k < CURRENT_STRINGS; ++k)
        ar.ReadStringView();
    if (strings > CURRENT_STRINGS)
        SkipStrings(ar, uint64_t(strings) - CURRENT_STRINGS);
    const uint32_t pairs = ar.ReadUInt32();
    ar.ReadUInt64();
    ar.ReadUInt64();
    if (pairs > CURRENT_TIME_PAIRS)
        SkipTimePairs(ar, uint64_t(pairs) - CURRENT_TIME_PAIRS);
    return true;
}

void CItem::LoadOlderForm(CArchive& ar, uint32_t words)
{
    const uint32_t packed1 = ar.ReadUInt32();
    const uint32_t packed2 = ar.ReadUInt32();
    m_ftTime = ReadOldDate(ar);
    ReadLinksToKind(ar, *this);
    const bool idPacked = UnpackId(*this, packed1, packed2);
    ReadReserveToTemplate(ar, *this);
    m_nRef2 = -1;
    m_nPatrol = 0;
    m_nUID = 0;
    m_nExtra = 0;
    m_nExtra2 = 0;
    m_nLength = 0;
    m_ftTime2 = 0;
    m_nDeleteRule = 0;
    // Words 13 onwards were added one at a time by later versions.
    int32_t* const later[] = {&m_nRef2, &m_nPatrol, reinterpret_cast<int32_t*>(&m_nUID),
                              &m_nExtra, &m_nExtra2, &m_nLength};
    const uint64_t known = OLDER_WORDS_ALWAYS_READ + std::size(later);
    if (words > OLDER_WORDS_ALWAYS_READ && uint64_t(words - OLDER_WORDS_ALWAYS_READ) > ar.Remaining() / 4)
        throw CArchiveException("item: word count larger than the record");
    for (uint64_t w = OLDER_WORDS_ALWAYS_READ; w < words && w < known; ++w)
        *later[w - OLDER_WORDS_ALWAYS_READ] = ar.ReadInt32();
    if (words > known)
        SkipWords(ar, uint64_t(words) - known);
    if (words < OLDER_WORDS_WITH_LENGTH)
        m_nLength = -1;

    const uint32_t strings = ar.ReadUInt32();
    ReadFixedStrings(ar, *this);
    if (strings > OLDER_STRINGS_ALWAYS_READ)
        m_strPath = ar.ReadStringView();
    if (strings > OLDER_STRINGS_ALWAYS_READ + 1) {
        const std::string_view clearId = ar.ReadStringView();
        if (!idPacked)
            CopyField(m_szID, clearId);
    }
    if (strings > OLDER_STRINGS_ALWAYS_READ + 2)
        SkipStrings(ar, uint64_t(strings) - OLDER_STRINGS_ALWAYS_READ - 2);
    ar.ReadUInt32();  // a word no reader has used
    if (m_nKind == KIND_SEND_STATUS)
        m_ftTime2 = ReadOldDate(ar);
}
