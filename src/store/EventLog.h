#pragma once
// The event log: the member's record of what the program did on its own. Each
// entry is made from a string-table id and at most one argument, so the same ids
// serve the log, the status bar, the patrol bar and the event sounds.
//
// The document holds one CEventLog and forwards its event-log operations to it.
// What an entry causes outside the log goes through callbacks that the document
// sets: the hint broadcast to its views, the status bar, the patrol bar and the
// sound player, so the log itself needs no window.
//
// Threads. Workers report by sending WM_KAV_STATUSTEXT to the main window (wParam
// the id, lParam the argument as a const char* or 0), whose handler calls
// OnStatusText on the UI thread; an add called on another thread while a main
// window exists is relayed that way, so views only ever hear of entries on the UI
// thread (the UI thread is the one that made the log: the document is made
// there). Without a main window (start-up, tests) an add runs where it is called;
// the entries are under a lock either way, and the hint of an entry is broadcast
// under it, so hints arrive in the order of the entries and their indexes hold.

#include "framework/Hints.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "framework/Hints.h"
#include "framework/Wnd.h"
#include "platform/FileTime.h"
#include "platform/Sync.h"

class CArchive;
class CDocument;
struct CKavDocSettings;

inline constexpr int32_t EVENTLOG_CATEGORY_INFO = 14;
inline constexpr int32_t EVENTLOG_CATEGORY_ERROR = 15;

// Ids with a behaviour of their own.
inline constexpr uint32_t IDS_EVENT_FIRST_SOUND = 30208;  // sounds 0 to 14: ids 30208 to 30222
inline constexpr uint32_t IDS_TRANSFER_BYTES = 16862;     // the running byte count: no entry, no sound
inline constexpr uint32_t IDS_SKIPPING_PLACE = 16837;     // holds the patrol bar's text
inline constexpr uint32_t IDS_CONFIRM_CLEAR_EVENTLOG = 1059;
inline constexpr uint32_t IDS_NO_SOUND_PLAYER = 30310;    // a sound was due and no player is installed
inline constexpr uint32_t IDS_PATIO_ROOM_ADDED = 30361;   // a new patio room: the new room's event

struct CEventLogEntry {
    std::string m_strText;  // Shift-JIS
    FileTime m_ftTime = 0;  // local time of the add
    int32_t m_nCategory = EVENTLOG_CATEGORY_INFO;
    // What the entry was made from, while the program runs; an entry read from the
    // document file has only its text (id 0).
    uint32_t m_nId = 0;
    std::string m_strArg;
    // Equal when what the document file keeps is equal.
    bool operator==(const CEventLogEntry& o) const
    {
        return m_strText == o.m_strText && m_ftTime == o.m_ftTime && m_nCategory == o.m_nCategory;
    }
};

// 15 for the ids of error entries, 14 for the others.
int32_t GetEventLogCategory(uint32_t id);
// The sound of the id: 0 to 14 for the sound events, 15 for any other error entry,
// -1 for none.
int32_t GetEventSoundIndex(uint32_t id);
// false for the browser's navigation notes, refusals during a patrol and the few
// other ids that never reach the patrol bar.
bool ShowsInPatrolBar(uint32_t id);

class CEventLog {
public:
    static constexpr int32_t kNewLimit = 100;
    // An argument longer than this is cut (on a character boundary): arguments
    // carry host texts and file names, and one entry must not take the memory.
    static constexpr size_t kMaxArgument = 2048;

    using HintFn = std::function<void(LPARAM hint, int32_t index)>;
    using TextFn = std::function<void(const std::string& text)>;
    using SoundFn = std::function<void(const std::string& file)>;
    using ClockFn = std::function<FileTime()>;
    // The callbacks are set while the document is being made, before any add.

    // The settings hold the sound files and the sound switch; they outlive the log
    // (the document is both).
    explicit CEventLog(const CKavDocSettings& settings);
    CEventLog(const CEventLog&) = delete;
    CEventLog& operator=(const CEventLog&) = delete;

    // The hints go to the document's views (UpdateAllViews with a CUpdateHint), or
    // to a callback of the caller's.
    void SetHintTarget(CDocument* document);
    void SetHintCallback(HintFn fn);
    void SetStatusBarCallback(TextFn fn);
    void SetPatrolBarCallback(TextFn fn);
    // The player of the event sounds; PlaySoundFile unless set. Sounds play only
    // while the application has a sound device and the member turned them on;
    // when no player program is installed, the first sound due says so in the
    // log (IDS_NO_SOUND_PLAYER) and the others stay silent.
    void SetSoundPlayer(SoundFn fn);
    // The time of new entries; the local clock unless set.
    void SetClock(ClockFn fn);

    // An entry from the id's text (a "%1" in it stands for nothing).
    void AddEventLog(uint32_t id);
    // An entry from the id's text with "%1" replaced by the argument.
    void AddEventLogFormat(uint32_t id, std::string_view argument);
    // An entry whose text is already made (a message box reported instead of
    // shown, on the UI thread); the id (0 for a text of the caller's) gives its
    // category and sound.
    void AddEventLogText(uint32_t id, std::string_view text);
    // The main window's handler of WM_KAV_STATUSTEXT, on the UI thread: lParam is
    // a const char* argument or 0. Returns 1.
    LRESULT OnStatusText(WPARAM wParam, LPARAM lParam);

    int32_t GetEventLogCount() const;
    // A copy of the entry, none for an index outside 0 to count - 1.
    std::optional<CEventLogEntry> GetEventLogEntry(int32_t index) const;
    std::vector<CEventLogEntry> GetEntries() const;
    int32_t GetEventLogLimit() const;
    // Sets the limit (a negative one counts as 0), dropping the oldest entries
    // beyond it with hint 102.
    void SetEventLogLimit(int32_t limit);
    // The limit as the document file gives it, before the entries are read: no
    // entry is dropped and no hint sent.
    void SetEventLogLimitForLoad(int32_t limit);
    // The command "すべて消去": asks first (message 1059); on yes every entry goes,
    // with hint 101.
    void ClearEventLog();
    // Every entry deleted without asking, with hint 101.
    void RemoveAllEntries();
    // A new or reset document: no entries, the limit 100, the patrol bar free. No
    // hint (the document's views are rebuilt after a reset anyway).
    void ResetEventLog();

    // After "ｽｷｯﾌﾟしています" the patrol bar keeps that text until a connection or
    // a patrol starts, which call ReleasePatrolBar.
    void ReleasePatrolBar();
    bool IsPatrolBarHeld() const;

    // The stored form: a 32-bit count, then per entry the text, the time as two
    // 32-bit words (low first) and the category. Loading appends the entries, only
    // once the whole block was read; a damaged block throws CArchiveException.
    void Serialize(CArchive& ar);

private:
    void AddEntry(uint32_t id, const std::string& text, const std::string& arg);
    bool RelayToUiThread(uint32_t id, const std::string* argument);
    void AppendLocked(uint32_t id, const std::string& text, const std::string& arg);
    void SendHint(LPARAM hint, int32_t index);
    void PlaySoundOf(uint32_t id);

    const CKavDocSettings& m_settings;
    mutable CCriticalSection m_cs;  // the entries and the limit
    std::deque<CEventLogEntry> m_arrEventLog;
    int32_t m_nEventLogLimit = kNewLimit;
    std::atomic<bool> m_bHoldPatrolBar{false};
    std::atomic<bool> m_bNoPlayerReported{false};  // said once, not at every event

    HintFn m_hint;
    TextFn m_statusBar;
    TextFn m_patrolBar;
    SoundFn m_playSound;
    ClockFn m_clock;
    const std::thread::id m_uiThread = std::this_thread::get_id();
};
