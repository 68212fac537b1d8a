// The document file: the member's place tree, definitions, rules, settings and
// the process-wide values it carries, written in the current format and read in
// every format from the oldest readable version on.
//
// Reading trusts nothing in the file: every count is checked against what is
// left before anything is allocated for it, and a file that ends early or holds
// an impossible count throws CArchiveException. The loader then resets the
// document, so a damaged file never leaves a half-read member open.

#include "store/KavDoc.h"

#include "framework/AppState.h"
#include "framework/File.h"
#include "framework/UiServices.h"
#include "platform/Codepage.h"
#include "platform/Hex.h"
#include "platform/Profile.h"
#include "platform/WholeFile.h"
#include "res/StringTable.h"
#include "store/IDInfo.h"
#include "store/PathUtil.h"
#include "store/ProcessSettings.h"
#include "store/TextColours.h"
#include "store/TextUtil.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace {

// A file refused after its own message was shown (wrong marker or version).
class CRefusedFileException : public CArchiveException {
public:
    using CArchiveException::CArchiveException;
};

// A place tree whose links do not hold together: neither the upgrades nor any
// view could walk it. The code is the link check's (100 to 107).
class CDamagedTreeException : public CArchiveException {
public:
    explicit CDamagedTreeException(int code)
        : CArchiveException("document: place tree links broken (" + std::to_string(code) + ")"), m_code(code)
    {
    }
    int m_code;
};

// A document file is far below this; anything larger is not one of ours.
constexpr uint64_t MAX_DOCUMENT_FILE_BYTES = 256ull * 1024 * 1024;

// Block sizes as this version writes them, and the first part of each counted
// block that is read whatever its count says.
constexpr uint32_t TIME_COUNT = 7;
constexpr uint32_t TIMES_ALWAYS_READ = 5;
constexpr uint32_t VALUE_COUNT = 80;
constexpr uint32_t VALUES_ALWAYS_READ = 56;
constexpr uint32_t STRING_COUNT = 11;
constexpr uint32_t STRINGS_ALWAYS_READ = 7;
constexpr uint32_t BROWSER_ALWAYS_READ = 20;
constexpr uint32_t BROWSER_STATE_ALWAYS_READ = 22;
constexpr uint32_t ACCEL_ENTRY_BYTES = 12;

// Versions from which a block is in the file.
constexpr uint32_t V_DELETE_DEFAULTS = 49;
constexpr uint32_t V_COUNTED_NO_SPLIT = 41;
constexpr uint32_t V_COUNTED_HIGHLIGHT = 40;
constexpr uint32_t V_ADDRESS_BOOK = 62;
constexpr uint32_t V_SEND_RULES = 52;
constexpr uint32_t V_DELETE_RULES = 48;
constexpr uint32_t V_MAINTENANCE = 59;

// The browser-state field numbers in the order the frame record holds them.
constexpr int kBrowserStateFileOrder[BROWSER_STATE_COUNT] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  12, 14, 15, 21, 13,
                                                             16, 17, 10, 20, 11, 24, 18, 19, 25, 26, 27, 22, 23};

}  // namespace

std::vector<int32_t> BrowserStateInStoredOrder(const FrameState& state)
{
    std::vector<int32_t> values;
    for (int field : kBrowserStateFileOrder)
        values.push_back(state.m_nBrowserState[static_cast<size_t>(field - 1)]);
    return values;
}

void SetBrowserStateFromStoredOrder(FrameState& state, const std::vector<int32_t>& values)
{
    for (size_t p = 0; p < values.size() && p < static_cast<size_t>(BROWSER_STATE_COUNT); ++p)
        state.m_nBrowserState[static_cast<size_t>(kBrowserStateFileOrder[p] - 1)] = values[p];
}

namespace {

void ShowMessage(uint32_t id, uint32_t style, std::string_view arg = {})
{
    if (CUiServices* ui = GetApp().m_pUiServices)
        ui->MessageBox(id, style, 0, arg);
}

// A reserved password change rides in the strings block as one entry more than
// the known ones, its scrambled block in hexadecimal: a reader that knows only
// those drops it, and a file without a pending change stays as it always was.
std::string ScrambledHex(const char* text, const FieldKey& key)
{
    std::string hex;
    for (uint8_t b : ScrambleField(text, key))
        AppendHexByte(hex, b);
    return hex;
}

std::optional<std::string> UnscrambledHex(const std::string& hex, const FieldKey& key)
{
    std::vector<uint8_t> bytes;
    ScrambledBlock block;
    if (!DecodeHex(hex, bytes) || bytes.size() != block.size())
        return std::nullopt;
    std::copy(bytes.begin(), bytes.end(), block.begin());
    return UnscrambleField(block, key);
}

// The count of a block whose first part is always read: at least that part,
// and no more elements (of at least elementBytes each) than the file still holds.
uint32_t ReadBlockCount(CArchive& ar, uint32_t alwaysRead, size_t elementBytes)
{
    const uint32_t n = std::max(ar.ReadUInt32(), alwaysRead);
    if (n > ar.Remaining() / elementBytes)
        throw CArchiveException("document: block count larger than the file");
    return n;
}

void WriteStringList(CArchive& ar, const std::list<std::string>& list)
{
    ar.WriteCount(static_cast<uint32_t>(list.size()));
    for (const std::string& s : list)
        ar.WriteString(s);
}

std::vector<std::string> ReadStringList(CArchive& ar)
{
    const uint32_t n = ar.ReadCount(1);
    std::vector<std::string> out;
    out.reserve(n);
    for (uint32_t i = 0; i < n; ++i)
        out.push_back(ar.ReadString());
    return out;
}

// One value of the values block, wherever its member lives.
struct ValueSlot {
    int32_t* i = nullptr;
    bool* b = nullptr;
    uint32_t* u = nullptr;

    uint32_t Get() const
    {
        if (i)
            return static_cast<uint32_t>(*i);
        if (b)
            return *b ? 1 : 0;
        return u ? *u : 0;
    }
    void Set(uint32_t v) const
    {
        if (i)
            *i = static_cast<int32_t>(v);
        else if (b)
            *b = v != 0;
        else if (u)
            *u = v;
    }
};

ValueSlot Slot(int32_t& v) { return ValueSlot{&v, nullptr, nullptr}; }
ValueSlot Slot(bool& v) { return ValueSlot{nullptr, &v, nullptr}; }
ValueSlot Slot(uint32_t& v) { return ValueSlot{nullptr, nullptr, &v}; }

// The values whose members are not plain fields of the document: they are
// gathered before storing and applied after loading.
struct ValueLocals {
    int32_t termLine = 0;
    int32_t termColumn = 0;
    int32_t termLines = TERM_LINES_DEFAULT;
    int32_t eventLogLimit = CEventLog::kNewLimit;
    bool lowerCase = true;
};

}  // namespace

// ---- The whole file

void CKavDoc::Serialize(CArchive& ar)
{
    if (!m_fieldKey)
        throw CArchiveException("no field key for the member's secret fields");
    if (ar.IsStoring()) {
        StoreDocumentFile(ar);
        m_nFileVersion = DOC_FILE_VERSION;
        return;
    }
    ReadDocumentProfile();
    m_pPlaceTree->RemoveAll();
    for (auto& reserve : m_pReserve)
        reserve->RemoveAll();
    m_pDeleteRules->RemoveAll();

    if (ar.ReadUInt32() != DOC_FILE_MARKER) {
        ShowMessage(1135, MB_ICONEXCLAMATION);
        throw CRefusedFileException("not a document file");
    }
    const uint32_t version = ar.ReadUInt32();
    if (version > DOC_FILE_VERSION) {
        ShowMessage(1068, MB_ICONERROR);
        throw CRefusedFileException("document file of a newer version");
    }
    if (version < DOC_FILE_OLDEST_VERSION) {
        ShowMessage(1145, MB_ICONEXCLAMATION);
        throw CRefusedFileException("document file of a version too old");
    }
    m_nFileVersion = version;
    LoadDocumentBlocks(ar, version);
}

void CKavDoc::StoreDocumentFile(CArchive& ar)
{
    CProcessSettings& ps = GetProcessSettings();
    ar.WriteUInt32(DOC_FILE_MARKER);
    ar.WriteUInt32(DOC_FILE_VERSION);

    m_ftSaved = GetLocalClockFileTime();
    ar.WriteUInt32(TIME_COUNT);
    for (FileTime t : {m_ftSaved, m_ftLineCut, m_ftLastLogin, m_ftFirstPatrol, m_ftReserved4, m_ftAutoDelete,
                       m_ftReserved6})
        ar.WriteUInt64(t);

    SerializeValues(ar);
    WriteScrambledField(ar, m_pHostSession->m_szPassword, *m_fieldKey);

    const char* pendingPassword = m_pHostSession->m_szNewPassword;
    ar.WriteUInt32(pendingPassword[0] != '\0' ? STRING_COUNT + 1 : STRING_COUNT);
    for (const std::string* s : {&ps.m_strQuoteMark, &ps.m_strKinsokuStart, &ps.m_strKinsokuEnd, &m_strLogFile,
                                 &m_strLogPrefix})
        ar.WriteString(*s);
    ar.WriteString(std::string());
    for (const std::string* s : {&m_strSearch, &ps.m_strPrintHeader, &ps.m_strPrintFooter, &m_strQuoteMarks,
                                 &m_strCugExitCommand})
        ar.WriteString(*s);
    if (pendingPassword[0] != '\0')
        ar.WriteString(ScrambledHex(pendingPassword, *m_fieldKey));

    m_TermRing.Serialize(ar);

    ar.WriteUInt32(0);
    for (const LogFontBytes& font : ps.m_fonts)
        ar.WriteBytes(font.data(), font.size());

    ar.WriteUInt32(DOC_FILE_MARKER);
    ar.WriteUInt32(TEMPLATE_SITUATION_COUNT);
    for (int s = 0; s < TEMPLATE_SITUATION_COUNT; ++s) {
        ar.WriteInt32(m_nDefaultTemplate[static_cast<size_t>(s)]);
        ar.WriteInt32(m_bTemplateShowProps[static_cast<size_t>(s)]);
    }

    ar.WriteUInt32(DOC_FILE_MARKER);
    ar.WriteUInt32(AUTO_DELETE_KIND_COUNT);
    for (int32_t v : m_nDefaultDeleteRule)
        ar.WriteInt32(v);

    ar.WriteUInt32(BROWSER_SETTING_COUNT);
    for (uint32_t v : ps.m_nBrowser)
        ar.WriteUInt32(v);

    ar.WriteUInt32(PATROL_TIME_COUNT);
    for (FileTime t : m_ftPatrols)
        ar.WriteUInt64(t);

    SerializeFrameStates(ar);

    ar.WriteUInt32(ps.m_bPatrolBarVisible);
    ar.WriteInt32(ps.m_nPatrolBarLeft);
    ar.WriteInt32(ps.m_nPatrolBarTop);
    ar.WriteUInt32(0);

    SerializeAccelerators(ar);
    m_EventLog.Serialize(ar);
    WriteDocumentProfile();
    SerializeCommonBlocks(ar, DOC_FILE_VERSION);
}

void CKavDoc::LoadDocumentBlocks(CArchive& ar, uint32_t version)
{
    CProcessSettings& ps = GetProcessSettings();

    const uint32_t times = ReadBlockCount(ar, TIMES_ALWAYS_READ, 8);
    FileTime* const timeSlots[TIME_COUNT] = {&m_ftSaved,     &m_ftLineCut,    &m_ftLastLogin, &m_ftFirstPatrol,
                                             &m_ftReserved4, &m_ftAutoDelete, &m_ftReserved6};
    for (uint32_t i = 0; i < times; ++i) {
        const FileTime t = ar.ReadUInt64();
        if (i < TIME_COUNT)
            *timeSlots[i] = t;
    }

    SerializeValues(ar);

    const std::optional<std::string> password = ReadScrambledField(ar, *m_fieldKey, PASSWORD_MAX);
    m_bPasswordUnreadable = !password.has_value();
    std::memset(m_pHostSession->m_szPassword, 0, sizeof m_pHostSession->m_szPassword);
    CopyFieldBounded(m_pHostSession->m_szPassword, PASSWORD_MAX, password.value_or("").c_str());

    const uint32_t strings = ReadBlockCount(ar, STRINGS_ALWAYS_READ, 1);
    std::string ignored;
    std::string* const stringSlots[STRING_COUNT] = {
        &ps.m_strQuoteMark, &ps.m_strKinsokuStart, &ps.m_strKinsokuEnd,  &m_strLogFile,
        &m_strLogPrefix,    &ignored,              &m_strSearch,         &ps.m_strPrintHeader,
        &ps.m_strPrintFooter, &m_strQuoteMarks,    &m_strCugExitCommand};
    std::string pendingPassword;
    for (uint32_t i = 0; i < strings; ++i) {
        std::string s = ar.ReadString();
        if (i < STRING_COUNT)
            *stringSlots[i] = std::move(s);
        else if (i == STRING_COUNT)
            pendingPassword = std::move(s);
    }
    // One that another key made (a lost key file) is dropped: the member then
    // reserves the change again.
    std::memset(m_pHostSession->m_szNewPassword, 0, sizeof m_pHostSession->m_szNewPassword);
    if (const std::optional<std::string> change = UnscrambledHex(pendingPassword, *m_fieldKey))
        CopyFieldBounded(m_pHostSession->m_szNewPassword, PASSWORD_MAX, change->c_str());
    ps.m_strQuoteMarkUpper = SjisUpper(ps.m_strQuoteMark);
    m_strSearchUpper = SjisUpper(m_strSearch);
    ClampTexts();

    m_TermRing.Serialize(ar);

    ar.ReadUInt32();
    for (LogFontBytes& font : ps.m_fonts)
        ar.ReadBytes(font.data(), font.size());
    ++ps.m_nFontGeneration;

    ar.ReadUInt32();
    const uint32_t pairs = ReadGroupCount(ar, 8);
    for (uint32_t i = 0; i < pairs; ++i) {
        const int32_t number = ar.ReadInt32();
        const int32_t show = ar.ReadInt32();
        if (i < TEMPLATE_SITUATION_COUNT) {
            m_nDefaultTemplate[i] = number;
            m_bTemplateShowProps[i] = show;
        }
    }

    if (version >= V_DELETE_DEFAULTS) {
        ar.ReadUInt32();
        const uint32_t n = ReadGroupCount(ar, 4);
        for (uint32_t i = 0; i < n; ++i) {
            const int32_t v = ar.ReadInt32();
            if (i < AUTO_DELETE_KIND_COUNT)
                m_nDefaultDeleteRule[i] = v;
        }
    }

    const uint32_t browser = ReadBlockCount(ar, BROWSER_ALWAYS_READ, 4);
    for (uint32_t i = 0; i < browser; ++i) {
        const uint32_t v = ar.ReadUInt32();
        if (i < BROWSER_SETTING_COUNT)
            ps.m_nBrowser[i] = v;
    }

    const uint32_t patrols = ReadGroupCount(ar, 8);
    for (uint32_t i = 0; i < patrols; ++i) {
        const FileTime t = ar.ReadUInt64();
        if (i < PATROL_TIME_COUNT)
            m_ftPatrols[i] = t;
    }

    SerializeFrameStates(ar);

    ps.m_bPatrolBarVisible = ar.ReadUInt32();
    ps.m_nPatrolBarLeft = ar.ReadInt32();
    ps.m_nPatrolBarTop = ar.ReadInt32();
    ar.ReadUInt32();

    SerializeAccelerators(ar);
    m_EventLog.Serialize(ar);
    SerializeCommonBlocks(ar, version);
}

// ---- Blocks written and read alike

void CKavDoc::SerializeValues(CArchive& ar)
{
    CProcessSettings& ps = GetProcessSettings();
    ValueLocals loc;
    if (ar.IsStoring()) {
        loc.termLine = m_TermRing.GetRow();
        loc.termColumn = m_TermRing.GetColumn();
        loc.termLines = m_TermRing.GetLineCount();
        loc.eventLogLimit = m_EventLog.GetEventLogLimit();
        loc.lowerCase = m_pHostSession->m_bLowerCaseFileNames.load();
    }
    const ValueSlot none;
    const ValueSlot slots[VALUE_COUNT] = {
        none, none, Slot(m_nLastMessageFile), Slot(m_nLastTemplateFile), Slot(loc.termLine), Slot(loc.termColumn),
        Slot(m_bNoNewBrowser), Slot(m_bQuoteWithoutTemplate), Slot(m_bInsertAtDefault),
        // 9
        Slot(ps.m_nWrapWidth), Slot(ps.m_nQuoteWidth), Slot(ps.m_nTabWidth), Slot(ps.m_bEnglishWrap),
        Slot(ps.m_bNoSplitWords), Slot(ps.m_bKinsoku), Slot(m_nLogMode), Slot(ps.m_nPrint[0]), Slot(ps.m_nPrint[1]),
        Slot(ps.m_nPrint[2]), none,
        // 20
        Slot(loc.lowerCase), Slot(m_bTermInputDuringPatrol), Slot(loc.termLines), Slot(m_nPriorityFilter),
        Slot(m_bConfirmNextUnread), Slot(m_bCheckReservationOnWrite), Slot(m_bConfirmNextNew), Slot(m_nPatrol),
        Slot(m_bNextNewWithFiles), Slot(m_nNewPatrols),
        // 30
        Slot(m_bFirstUnreadOnChange), none, none, none, none, Slot(m_bCheckMailIDs), Slot(m_nLastMailFolderFile),
        Slot(m_bUrlOpensBrowser), Slot(m_bIdReservesMail), Slot(m_bNumberJumps),
        // 40
        Slot(m_bHighlight), Slot(m_bDoubleClickOnly), Slot(m_bDlReserves), Slot(m_nPattern), Slot(m_bImeControl),
        Slot(m_bSearchOptions[0]), Slot(m_bSearchOptions[1]), Slot(m_bSearchOptions[2]), Slot(m_bSearchActive),
        Slot(m_bShowPatrolBar),
        // 50
        Slot(m_nLastClipFolderFile), Slot(m_bMinimizeTerminal), Slot(loc.eventLogLimit), Slot(m_nReservedValues[0]),
        Slot(m_nReservedValues[1]), Slot(m_nReservedValues[2]), Slot(m_bAlwaysMime), Slot(m_nReservedCounter1),
        Slot(m_nReservedCounter2), Slot(m_bExternalMailer),
        // 60
        Slot(m_bAddressReservesMail), Slot(m_bServiceUrlJumps), Slot(m_nLastUnknownPlaceFile), Slot(m_bLeaveCug),
        Slot(m_bShowTelnetOptions), Slot(m_bNoPaidServices), Slot(m_nLastTrashFile), Slot(m_bEmptyTrashOnExit),
        Slot(m_bDeleteWithoutTrash), Slot(m_bConfirmTrash),
        // 70
        Slot(m_bTrashComments), Slot(m_bAutoDeleteOn), Slot(m_bConfirmAutoDelete), Slot(m_bPostWithoutTarget),
        Slot(m_bUseUnreadCounter), Slot(m_bRetryTelnetLogin), Slot(m_bMailByNewmail), Slot(m_nAutoDeleteHours),
        Slot(m_bConfirmOwnerDelete), Slot(m_bMailPhaseMark),
    };

    if (ar.IsStoring()) {
        ar.WriteUInt32(VALUE_COUNT);
        for (const ValueSlot& s : slots)
            ar.WriteUInt32(s.Get());
        return;
    }
    loc.termLine = m_TermRing.GetRow();
    loc.termColumn = m_TermRing.GetColumn();
    loc.termLines = m_TermRing.GetLineCount();
    loc.eventLogLimit = m_EventLog.GetEventLogLimit();
    loc.lowerCase = m_pHostSession->m_bLowerCaseFileNames.load();
    const uint32_t n = ReadBlockCount(ar, VALUES_ALWAYS_READ, 4);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t v = ar.ReadUInt32();
        if (i < VALUE_COUNT)
            slots[i].Set(v);
    }
    // The ring checks the line count, row and column itself; the lines follow later.
    m_TermRing.RestoreValues(loc.termLines, loc.termLine, loc.termColumn);
    m_EventLog.SetEventLogLimitForLoad(loc.eventLogLimit);
    m_pHostSession->m_bLowerCaseFileNames.store(loc.lowerCase);
}

void CKavDoc::SerializeFrameStates(CArchive& ar)
{
    constexpr size_t RECORD_MIN_BYTES = 4 + FRAME_PLACEMENT_BYTES + 4;
    if (ar.IsStoring()) {
        const auto write = [&ar](const FrameState& fs) {
            ar.WriteInt32(fs.m_nKind);
            ar.WriteBytes(fs.m_placement.data(), fs.m_placement.size());
            if (fs.m_nKind == 1) {
                ar.WriteUInt32(BROWSER_STATE_COUNT);
                for (int field : kBrowserStateFileOrder)
                    ar.WriteInt32(fs.m_nBrowserState[static_cast<size_t>(field - 1)]);
            } else {
                ar.WriteUInt32(0);
            }
        };
        if (m_frameStateSource) {
            for (const FrameState& fs : m_frameStateSource())
                write(fs);
        } else {
            for (const auto& fs : m_listFrameStates)
                write(*fs);
        }
        ar.WriteUInt32(DOC_FILE_MARKER);
        return;
    }
    m_listFrameStates.clear();
    for (;;) {
        const uint32_t kind = ar.ReadUInt32();
        if (kind == DOC_FILE_MARKER)
            break;
        if (ar.Remaining() < RECORD_MIN_BYTES - 4)
            throw CArchiveException("document: frame record beyond the end of the file");
        auto fs = std::make_unique<FrameState>();
        fs->m_nKind = static_cast<int32_t>(kind);
        ar.ReadBytes(fs->m_placement.data(), fs->m_placement.size());
        uint32_t count = ar.ReadUInt32();
        fs->m_nBrowserState[21] = 0;  // fields 22 and 27
        fs->m_nBrowserState[26] = 0;
        fs->m_nBrowserState[22] = 1000;  // field 23
        fs->m_nBrowserState[24] = 1;     // fields 25 and 26
        fs->m_nBrowserState[25] = 1;
        if (kind == 1)
            count = std::max(count, BROWSER_STATE_ALWAYS_READ);
        if (count > ar.Remaining() / 4)
            throw CArchiveException("document: frame values beyond the end of the file");
        for (uint32_t p = 0; p < count; ++p) {
            const int32_t v = ar.ReadInt32();
            if (kind == 1 && p < static_cast<uint32_t>(BROWSER_STATE_COUNT))
                fs->m_nBrowserState[static_cast<size_t>(kBrowserStateFileOrder[p] - 1)] = v;
        }
        m_listFrameStates.push_back(std::move(fs));
    }
}

void CKavDoc::SerializeAccelerators(CArchive& ar)
{
    if (ar.IsStoring()) {
        const size_t n = std::min(m_pAccel.size(), static_cast<size_t>(std::max(m_nAccel, 0)));
        ar.WriteUInt32(DOC_FILE_MARKER);
        ar.WriteUInt32(static_cast<uint32_t>(n));
        for (size_t i = 0; i < n; ++i) {
            ar.WriteUInt32(m_pAccel[i].fVirt);
            ar.WriteUInt32(m_pAccel[i].key);
            ar.WriteUInt32(m_pAccel[i].cmd);
        }
        return;
    }
    ar.ReadUInt32();
    const uint32_t n = ReadGroupCount(ar, ACCEL_ENTRY_BYTES);
    std::vector<AccelEntry> table(n);
    for (AccelEntry& e : table) {
        e.fVirt = static_cast<uint8_t>(ar.ReadUInt32());
        e.key = static_cast<uint16_t>(ar.ReadUInt32());
        e.cmd = static_cast<uint16_t>(ar.ReadUInt32());
    }
    m_pAccel = std::move(table);
    m_nAccel = static_cast<int32_t>(n);
    RebuildAccelerators();
}

void CKavDoc::SerializeCommonBlocks(CArchive& ar, uint32_t version)
{
    CProcessSettings& ps = GetProcessSettings();
    const bool storing = ar.IsStoring();

    // No-split words and highlight words.
    if (storing) {
        ar.WriteUInt32(static_cast<uint32_t>(ps.m_listNoSplit.size()));
        for (const NoSplitWord& w : ps.m_listNoSplit) {
            ar.WriteString(w.m_strWord);
            ar.WriteUInt32(w.m_nState);
        }
        ar.WriteUInt32(static_cast<uint32_t>(m_listHighlight.size()));
        for (const HighlightWord& w : m_listHighlight) {
            ar.WriteString(w.m_strWord);
            ar.WriteUInt32(w.m_nColor);
        }
    } else {
        ps.m_listNoSplit.clear();
        if (version < V_COUNTED_NO_SPLIT) {
            for (std::string& s : ReadStringList(ar))
                ps.m_listNoSplit.push_back({std::move(s), 0});
        } else {
            const uint32_t n = ReadGroupCount(ar, 1 + 4);
            ps.m_listNoSplit.reserve(n);
            for (uint32_t i = 0; i < n; ++i) {
                NoSplitWord w;
                w.m_strWord = ar.ReadString();
                w.m_nState = ar.ReadUInt32();
                ps.m_listNoSplit.push_back(std::move(w));
            }
        }
        m_listHighlight.clear();
        if (version < V_COUNTED_HIGHLIGHT) {
            for (std::string& s : ReadStringList(ar))
                m_listHighlight.push_back({std::move(s), 0});
        } else {
            const uint32_t n = ReadGroupCount(ar, 1 + 4);
            m_listHighlight.reserve(n);
            for (uint32_t i = 0; i < n; ++i) {
                HighlightWord w;
                w.m_strWord = ar.ReadString();
                w.m_nColor = ar.ReadUInt32();
                m_listHighlight.push_back(std::move(w));
            }
        }
    }

    // Address book.
    if (storing || version >= V_ADDRESS_BOOK)
        m_pAddrBook->Serialize(ar);
    else
        ReadOldIdentities(ar);

    // Search words and the search window.
    if (storing) {
        WriteStringList(ar, m_listSearchWords);
        ar.WriteUInt32(static_cast<uint32_t>(m_arrSearchResults.size()));
        for (const auto& [a, b] : m_arrSearchResults) {
            ar.WriteInt32(a);
            ar.WriteInt32(b);
        }
        for (int32_t v : {m_rcSearchWindow.left, m_rcSearchWindow.top, m_rcSearchWindow.right,
                          m_rcSearchWindow.bottom})
            ar.WriteInt32(v);
    } else {
        m_listSearchWords.clear();
        for (std::string& s : ReadStringList(ar))
            m_listSearchWords.push_back(std::move(s));
        const uint32_t rows = ReadGroupCount(ar, 8);
        m_arrSearchResults.clear();
        m_arrSearchResults.reserve(rows);
        for (uint32_t i = 0; i < rows; ++i) {
            const int32_t a = ar.ReadInt32();
            m_arrSearchResults.emplace_back(a, ar.ReadInt32());
        }
        for (int32_t* v : {&m_rcSearchWindow.left, &m_rcSearchWindow.top, &m_rcSearchWindow.right,
                           &m_rcSearchWindow.bottom})
            *v = ar.ReadInt32();
    }

    // Place tree.
    if (storing)
        m_pPlaceTree->Serialize(ar);
    if (!storing) {
        const int linkCode = m_pPlaceTree->LoadAndCheckLinks(ar);
        m_pPlaceTree->SetOwner(nullptr);
        // Every walk starts at the root: a tree without one is as broken as a
        // tree whose links go nowhere.
        if (m_pPlaceTree->GetCount() == 0)
            throw CDamagedTreeException(100);
        if (linkCode != 0)
            throw CDamagedTreeException(linkCode);
        // A tree read in the older item form gives the root the read mark -1 of
        // an item that never had one; the root has no read mark, and -1 there
        // would make the place check report the root (301) after every load.
        if (CItem* root = m_pPlaceTree->GetItem(0); root != nullptr && root->m_nKind == KIND_ROOT &&
                                                    root->m_nRef2 == -1)
            root->m_nRef2 = 0;
        UpgradePlaceTree(version);
    }

    // Reservation definitions: the file holds the arrays of the kinds its
    // version knew, from kind 0 on.
    int kinds = RESERVE_KIND_COUNT;
    if (!storing) {
        kinds = version < 39 ? 18 : version < 42 ? 20 : version < 45 ? 21 : version < 58 ? 22 : RESERVE_KIND_COUNT;
    }
    for (int k = 0; k < kinds; ++k)
        m_pReserve[static_cast<size_t>(k)]->Serialize(ar);
    if (!storing)
        UpgradeDefinitions(version);

    // Mail-assistant rules and patterns.
    if (storing) {
        WriteObjectArray(ar, m_pReceiveRules);
        WriteObjectArray(ar, m_pSendRules);
        WriteObjectArray(ar, m_pPatterns);
    } else {
        m_pReceiveRules = ReadObjectArray<CAssist>(ar);
        m_pSendRules.clear();
        if (version >= V_SEND_RULES)
            m_pSendRules = ReadObjectArray<CAssistSend>(ar);
        m_pPatterns = ReadObjectArray<CRsrvPat>(ar);
        // The current pattern is an index into the patterns: one the file's
        // patterns do not have would reach past them.
        if (m_nPattern < 0 || static_cast<size_t>(m_nPattern) >= m_pPatterns.size())
            m_nPattern = 0;
    }

    // Auto-delete rules; files from before the rules get the default ones.
    if (storing || version >= V_DELETE_RULES)
        m_pDeleteRules->Serialize(ar);
    else
        m_pDeleteRules->AddDefaultRules();
    if (!storing) {
        if (version == DOC_FILE_OLDEST_VERSION)
            m_bLastCloseClean = 0;
        UpgradeAfterDeleteRules(version);
    }

    // Maintenance records.
    if (storing || version >= V_MAINTENANCE) {
        m_OwnMaintenance.Serialize(ar, *m_fieldKey);
        m_mapMaintenance.Serialize(ar, *m_fieldKey);
    }
}

void CKavDoc::ReadOldIdentities(CArchive& ar)
{
    const uint32_t n = ar.ReadCount(2);
    std::vector<std::unique_ptr<CIDInfo>> identities;
    identities.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        CObject* obj = ar.ReadOwnedObject(&CIDInfo::classCIDInfo);
        if (obj == nullptr)
            throw CArchiveException("document: empty identity slot");
        identities.emplace_back(static_cast<CIDInfo*>(obj));
    }
    for (int i = 0; i < 3; ++i)
        ar.ReadUInt32();
    m_pAddrBook->RemoveAll();
    // Each identity becomes an address under the root, its name made unique in
    // the book as every added name is (recipients are resolved by name).
    const int32_t root = m_pAddrBook->AddRoot();
    for (const auto& id : identities)
        m_pAddrBook->AddEntry(root, CAddr::ADDRESS, 0, id->m_szID, id->m_szName, {}, {}, id->m_strNote);
}

// ---- Profile values

namespace {

struct ProcessProfileKey {
    const char* key;
    uint32_t CProcessSettings::*member;
    uint32_t def;
};

const ProcessProfileKey kViewKeys[] = {
    {"EnablePlaceTip", &CProcessSettings::m_bEnablePlaceTip, 1},
    {"LineSpace", &CProcessSettings::m_nLineSpace, 0},
    {"SmoothScroll", &CProcessSettings::m_bSmoothScroll, 0},
    {"EnableMButton", &CProcessSettings::m_bEnableMButton, 0},
};

std::string ColourKey(const char* prefix, int i)
{
    return prefix + std::to_string(i);
}

}  // namespace

void CKavDoc::ReadDocumentProfile()
{
    const ProfileKey section = CProfile::Instance().OpenUserSection(m_pHostSession->m_szUserID);
    ReadProfileSettings(section, GetUserFolderString(), *m_pHostSession);
    CProcessSettings& ps = GetProcessSettings();
    for (const ProcessProfileKey& k : kViewKeys)
        ps.*k.member = RegGetDword(section, k.key, k.def);
    TextColours& colours = GetTextColours();
    const TextColours& defaults = DefaultTextColours();
    for (int i = 0; i < TEXT_ATTRIBUTE_COUNT; ++i) {
        const auto a = static_cast<size_t>(i);
        colours.m_crFore[a] = RegGetDword(section, ColourKey("FColor", i), defaults.m_crFore[a]);
        colours.m_crBack[a] = RegGetDword(section, ColourKey("BColor", i), defaults.m_crBack[a]);
        colours.m_bUnderline[a] = RegGetDword(section, ColourKey("UColor", i), defaults.m_bUnderline[a]);
    }
    // Only the profile (and the oldest files) say whether the last close was clean.
    m_bLastCloseClean = static_cast<int32_t>(RegGetDword(section, "CloseSuccess", 1));
}

void CKavDoc::WriteDocumentProfile() const
{
    const ProfileKey section = CProfile::Instance().OpenUserSection(m_pHostSession->m_szUserID);
    if (!section)
        return;
    CProfileBatch batch(section);  // one write of the profile for all the values
    WriteProfileSettings(section, *m_pHostSession);
    const CProcessSettings& ps = GetProcessSettings();
    for (const ProcessProfileKey& k : kViewKeys)
        RegSetDword(section, k.key, ps.*k.member);
    const TextColours& colours = GetTextColours();
    for (int i = 0; i < TEXT_ATTRIBUTE_COUNT; ++i) {
        const auto a = static_cast<size_t>(i);
        RegSetDword(section, ColourKey("FColor", i), colours.m_crFore[a]);
        RegSetDword(section, ColourKey("BColor", i), colours.m_crBack[a]);
        RegSetDword(section, ColourKey("UColor", i), colours.m_bUnderline[a]);
    }
}

// ---- Files

namespace {

std::string BackupName(const std::string& path, int n)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    const std::string base = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                                 ? path
                                 : path.substr(0, dot);
    return base + ".BK" + std::to_string(n);
}

}  // namespace

CKavDoc::DocumentLoad CKavDoc::ReadDocumentFile(const std::string& path, std::string& problem)
{
    problem = path;
    // A file that cannot be opened leaves the open document as it is.
    std::optional<CArchive> ar;
    try {
        ar.emplace(CArchive::ForLoadingWholeFile(path, MAX_DOCUMENT_FILE_BYTES));
    } catch (const CArchiveException&) {
        return DOCUMENT_DAMAGED;
    }
    DeleteContents();
    try {
        Serialize(*ar);
    } catch (const CRefusedFileException&) {
        DeleteContents();
        return DOCUMENT_REFUSED;
    } catch (const CDamagedTreeException& e) {
        DeleteContents();
        problem += " (" + std::to_string(e.m_code) + ")";
        return DOCUMENT_DAMAGED;
    } catch (const CArchiveException&) {
        DeleteContents();
        return DOCUMENT_DAMAGED;
    }
    return DOCUMENT_LOADED;
}

bool CKavDoc::LoadDocumentFile(const std::string& path)
{
    std::string problem;
    const DocumentLoad result = ReadDocumentFile(path, problem);
    if (result == DOCUMENT_DAMAGED)
        ShowMessage(28730, MB_ICONEXCLAMATION, problem);
    return result == DOCUMENT_LOADED;
}

// Damage at the file's start (its marker or version overwritten) makes it
// refused rather than damaged; its backups are offered all the same.
bool CKavDoc::LoadDocumentOrBackup(const std::string& path)
{
    std::string problem;
    const DocumentLoad result = ReadDocumentFile(path, problem);
    if (result == DOCUMENT_LOADED)
        return true;
    for (int n = 1; n <= DOCUMENT_BACKUPS; ++n) {
        const std::string backup = BackupName(path, n);
        std::string ignored;
        if (!IsExistingFile(backup) || ReadDocumentFile(backup, ignored) != DOCUMENT_LOADED)
            continue;
        CUiServices* ui = GetApp().m_pUiServices;
        const std::string question = FormatString(
            Utf8ToCp932("%1 は壊れています。開くことのできる最新のﾊﾞｯｸｱｯﾌﾟ %2 を開きますか?"),
            {std::string_view(problem), std::string_view(backup)});
        if (ui != nullptr && ui->MessageBoxText(question, MB_YESNO | MB_ICONEXCLAMATION) == IDYES)
            return true;
        DeleteContents();
        return false;
    }
    // A refusal has told its reason already.
    if (result == DOCUMENT_DAMAGED)
        ShowMessage(28730, MB_ICONEXCLAMATION, problem);
    return false;
}

namespace {
// NAME.BK1 .. NAME.BK<n> move up by one and the current file becomes NAME.BK1,
// as a second name of the same file: the current file stays where it is until
// the new one is renamed over it, so no step leaves the folder without it.
void RotateBackups(const std::string& path, int backups)
{
    if (!IsExistingFile(path))
        return;
    // A missing backup leaves the older one it would have replaced alone.
    for (int n = backups - 1; n >= 1; --n)
        if (IsExistingFile(BackupName(path, n)))
            std::rename(BackupName(path, n).c_str(), BackupName(path, n + 1).c_str());
    const std::string first = BackupName(path, 1);
    if (::link(path.c_str(), first.c_str()) != 0) {
        // A file system without hard links: a copy does as well.
        std::vector<uint8_t> bytes;
        if (ReadWholeFile(path, bytes, MAX_DOCUMENT_FILE_BYTES))
            WriteWholeFile(first, std::span<const uint8_t>(bytes));
    }
}

}  // namespace

bool CKavDoc::SaveDocumentFile(const std::string& path, int backups)
{
    // The composed texts are files of their own; each reports its own failure.
    SaveComDocs();
    // A save killed part way left its temporary file; this one replaces it.
    RemoveLeftoverTempFiles(GetFolderOfPath(path), GetFileNamePart(path));
    // The backups rotate only once the new file is complete and on the disk, so
    // a failed write leaves the previous file and its backups as they were.
    WholeFileOptions options;
    if (backups > 0)
        options.beforeRename = [&] { RotateBackups(path, backups); };
    // The bytes go to the file as they are made: a document of many places is
    // never held whole beside itself.
    return WriteWholeFileFrom(
        path, [this](const WholeFileSink& sink) { return CArchive::StoreTo(sink, [this](CArchive& ar) { Serialize(ar); }); },
        options);
}

bool CKavDoc::OnSaveDocument(const std::string& path)
{
    // A list that cannot be written says so itself; the document is saved all the same.
    SaveAllContents();
    const bool rotated = m_strBackupsRotated == path;
    if (!SaveDocumentFile(path, rotated ? 0 : DOCUMENT_BACKUPS))
        return false;
    m_strBackupsRotated = path;
    return true;
}

void CKavDoc::OnCloseDocument()
{
    const std::string id(m_pHostSession->m_szUserID);
    // A clean close: the next open of this ID offers no file check.
    if (!id.empty())
        CProfile::Instance().OpenUserSection(id).SetDword("CloseSuccess", 1);
}
