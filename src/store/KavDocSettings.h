#pragma once
// The member's own choices of how the program behaves: the customise and
// definitions sheets' values, the folders last used, the event sounds, the log
// and trash options. The document derives from this struct, so every value is a
// document member that the pages, the patrol and the document file read and write
// directly. Flags are kept as bool; the document file stores them as 32-bit values.
// The initial value of each member below is its new-document value, and the
// reset starts from them, so the two cannot drift apart.
//
// The timing values of the host dialogue and the lower-case file-name switch are
// settings too, but they live in the HostSessionBlock, where the patrol thread
// reads them: the reset and the profile functions take the block and set them
// there, so there is one copy of each.
//
// Most values travel in the document file (the document's Serialize writes them);
// the folders, the timing values, the sounds and the address-book bars travel in
// the member's profile section, through ReadProfileSettings and
// WriteProfileSettings below.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/ExportParams.h"

class HostSessionBlock;
class ProfileKey;

// One word shown highlighted in messages, with its colour number.
struct HighlightWord {
    std::string m_strWord;
    uint32_t m_nColor = 0;
    bool operator==(const HighlightWord&) const = default;
};

struct CKavDocSettings {
    // Folders hold at most this many bytes; longer texts are cut on a character
    // boundary.
    static constexpr size_t kMaxFolderPath = 259;
    static constexpr size_t kMaxCugExitCommand = 8;
    static constexpr size_t kSoundCount = 16;
    static constexpr int32_t kSoundErrors = 15;  // index of the sound of every error entry

    // New-document values of the host-dialogue timings (milliseconds, lines).
    static constexpr uint32_t kNewTimeoutMs = 120000;
    static constexpr uint32_t kNewIdleTimeMs = 800;
    static constexpr uint32_t kNewDelayAfterCrMs = 0;
    static constexpr uint32_t kNewSendAhead = 0;

    // Customise sheet, page of miscellaneous options.
    bool m_bNoNewBrowser = true;
    bool m_bQuoteWithoutTemplate = true;  // also the default of the templates' quote flag
    bool m_bInsertAtDefault = true;
    bool m_bConfirmNextUnread = false;
    bool m_bCheckReservationOnWrite = true;
    bool m_bConfirmNextNew = false;
    bool m_bNextNewWithFiles = true;
    bool m_bFirstUnreadOnChange = true;
    bool m_bCheckMailIDs = true;
    bool m_bImeControl = true;
    bool m_bMinimizeTerminal = true;
    bool m_bNoPaidServices = false;
    bool m_bUseUnreadCounter = true;
    bool m_bConfirmOwnerDelete = true;

    // Links in shown messages.
    bool m_bUrlOpensBrowser = true;
    bool m_bIdReservesMail = true;
    bool m_bNumberJumps = true;
    bool m_bDoubleClickOnly = false;
    bool m_bDlReserves = true;
    bool m_bExternalMailer = false;
    bool m_bAddressReservesMail = true;
    bool m_bServiceUrlJumps = true;

    // Advanced options (the timings are in the HostSessionBlock).
    bool m_bShowTelnetOptions = false;
    bool m_bAlwaysMime = true;
    std::string m_strCugExitCommand = "GO KAV";  // at most kMaxCugExitCommand bytes
    bool m_bLeaveCug = true;
    bool m_bPostWithoutTarget = true;
    bool m_bRetryTelnetLogin = true;
    bool m_bMailByNewmail = true;

    // Raw communication log: 0 none, 1 one fixed file, 2 one file per date.
    int32_t m_nLogMode = 1;
    std::string m_strLogFile = "KAVEX.LOG";
    std::string m_strLogPrefix = "KA";

    // Folders, each the member's folder (followed by "/") or below it in a new
    // document.
    std::string m_szDownPath;  // downloads: the member's folder + "DOWN/"
    std::string m_szUpPath;    // offered for uploads
    std::string m_szLogPath;   // raw logs: the member's folder + "LOG/"
    std::string m_szImportPath;
    int32_t m_nImportFilter = 0;  // file-type index of the log import
    std::string m_szExportPath;
    ExportChoices m_exportChoices;  // kept while the document is open
    std::string m_szSaveEnclosurePath;
    std::string m_szAddEnclosurePath;
    std::string m_szTextPath;

    // Event sounds: 0 to 14 for the events 30208 to 30222, 15 for every error.
    std::array<std::string, kSoundCount> m_strSoundFiles;
    bool m_bEnableSound = false;

    std::vector<HighlightWord> m_listHighlight;
    bool m_bHighlight = true;
    std::string m_strQuoteMarks;  // string 16886 in a new document

    // Trash and auto-delete.
    bool m_bEmptyTrashOnExit = false;
    bool m_bDeleteWithoutTrash = false;
    bool m_bConfirmTrash = true;
    bool m_bTrashComments = true;
    bool m_bAutoDeleteOn = false;
    bool m_bConfirmAutoDelete = true;
    int32_t m_nAutoDeleteHours = 12;

    // Address-book window.
    bool m_bAddrbookToolBar = true;
    bool m_bAddrbookStatusBar = true;

    // Every value to its new-document value (the initial values above), the
    // folders built from userFolder
    // (the member's folder; a "/" is added when it does not end with one), and the
    // block's timings and lower-case switch to theirs.
    void ResetSettings(std::string_view userFolder, HostSessionBlock& session);

    // The member's profile section. A missing or unreadable value takes its
    // default (the folders: the member's folder itself); a null key gives every
    // default. Folder texts longer than kMaxFolderPath are cut.
    void ReadProfileSettings(const ProfileKey& key, std::string_view userFolder, HostSessionBlock& session);
    // Writes every value of the section in its fixed order.
    void WriteProfileSettings(const ProfileKey& key, const HostSessionBlock& session) const;

    // The sound of an index, empty for an index outside 0 to 15.
    const std::string& GetSoundFile(int32_t index) const;

    // The response time-out as the advanced page shows it (seconds) and as the
    // block keeps it (milliseconds). A page value of 120 stores 120000.
    static uint32_t GetTimeoutSeconds(const HostSessionBlock& session);
    static void SetTimeoutSeconds(HostSessionBlock& session, uint32_t seconds);

    // The texts the document file gave, cut to their bounds (folders, the CUG
    // command); the document's loader calls this after reading them.
    void ClampTexts();
};

// The profile keys of the event sounds, in the order of m_strSoundFiles.
extern const std::array<const char*, CKavDocSettings::kSoundCount> kSoundProfileKeys;
