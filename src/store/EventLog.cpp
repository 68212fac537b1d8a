#include "store/EventLog.h"

#include "framework/AppState.h"
#include "framework/Archive.h"
#include "framework/Document.h"
#include "framework/MessageTable.h"
#include "framework/UiServices.h"
#include "platform/Cp932.h"
#include "platform/Sound.h"
#include "res/StringTable.h"
#include "store/KavDocSettings.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

struct IdRange {
    uint32_t first, last;  // inclusive
};

// The ids of error entries.
constexpr IdRange kErrorIds[] = {
    {1151, 1151},   {1193, 1193},   {28679, 28679}, {28681, 28687}, {28689, 28704}, {28712, 28735},
    {28743, 28743}, {28748, 28749}, {28753, 28754}, {30209, 30209}, {30214, 30215}, {30217, 30222},
};

// Notes of the browser's navigation, refusals during a patrol, the end of a text
// send, a failed rename and a failed file open: they concern the window the
// member is in, not the patrol.
constexpr uint32_t kNotInPatrolBar[] = {1055, 1056, 1057, 1058, 1065, 1072, 1074, 1075, 1085, 16840, 28689};

constexpr int32_t kSoundEvents = 15;

// Texts newer than the sound events that stand for one of them: they are
// logged, sounded and kept like the event they tell more precisely.
constexpr std::pair<uint32_t, uint32_t> kEventAliases[] = {{IDS_PATIO_ROOM_ADDED, 30219}};

uint32_t EventOf(uint32_t id)
{
    for (const auto& [alias, event] : kEventAliases)
        if (alias == id)
            return event;
    return id;
}

// Set while the main window's handler runs an add that a worker relayed, so the
// add is made here and not relayed again.
thread_local bool t_inRelayedAdd = false;

// A minimal stored entry: an empty text (one byte) and three 32-bit values.
constexpr size_t kMinStoredEntry = 1 + 3 * 4;

}  // namespace

int32_t GetEventLogCategory(uint32_t id)
{
    id = EventOf(id);
    for (const IdRange& r : kErrorIds)
        if (id >= r.first && id <= r.last)
            return EVENTLOG_CATEGORY_ERROR;
    return EVENTLOG_CATEGORY_INFO;
}

int32_t GetEventSoundIndex(uint32_t id)
{
    id = EventOf(id);
    if (id >= IDS_EVENT_FIRST_SOUND && id < IDS_EVENT_FIRST_SOUND + kSoundEvents)
        return static_cast<int32_t>(id - IDS_EVENT_FIRST_SOUND);
    return GetEventLogCategory(id) == EVENTLOG_CATEGORY_ERROR ? CKavDocSettings::kSoundErrors : -1;
}

bool ShowsInPatrolBar(uint32_t id)
{
    return std::find(std::begin(kNotInPatrolBar), std::end(kNotInPatrolBar), id) == std::end(kNotInPatrolBar);
}

CEventLog::CEventLog(const CKavDocSettings& settings) : m_settings(settings) {}

void CEventLog::SetHintTarget(CDocument* document)
{
    if (!document) {
        m_hint = nullptr;
        return;
    }
    m_hint = [document](LPARAM hint, int32_t index) {
        CUpdateHint object(nullptr, index);
        document->UpdateAllViews(nullptr, hint, &object);
    };
}

void CEventLog::SetHintCallback(HintFn fn) { m_hint = std::move(fn); }
void CEventLog::SetStatusBarCallback(TextFn fn) { m_statusBar = std::move(fn); }
void CEventLog::SetPatrolBarCallback(TextFn fn) { m_patrolBar = std::move(fn); }
void CEventLog::SetSoundPlayer(SoundFn fn) { m_playSound = std::move(fn); }
void CEventLog::SetClock(ClockFn fn) { m_clock = std::move(fn); }

void CEventLog::AddEventLog(uint32_t id)
{
    if (RelayToUiThread(id, nullptr))
        return;
    AddEntry(id, FormatString(LoadString(id), std::vector<std::string>{}), {});
}

void CEventLog::AddEventLogFormat(uint32_t id, std::string_view argument)
{
    const std::string arg(argument.substr(0, Cp932CutLength(argument, kMaxArgument)));
    if (RelayToUiThread(id, &arg))
        return;
    AddEntry(id, FormatString(LoadString(id), std::vector<std::string>{arg}), arg);
}

void CEventLog::AddEventLogText(uint32_t id, std::string_view text)
{
    AddEntry(id, std::string(text.substr(0, Cp932CutLength(text, kMaxArgument))), {});
}

LRESULT CEventLog::OnStatusText(WPARAM wParam, LPARAM lParam)
{
    const bool outer = t_inRelayedAdd;
    t_inRelayedAdd = true;
    const auto id = static_cast<uint32_t>(ReadW<WM_KAV_STATUSTEXT>(wParam).value);
    if (const char* argument = ReadL<WM_KAV_STATUSTEXT>(lParam).value)
        AddEventLogFormat(id, argument);
    else
        AddEventLog(id);
    t_inRelayedAdd = outer;
    return 1;
}

bool CEventLog::RelayToUiThread(uint32_t id, const std::string* argument)
{
    if (t_inRelayedAdd || std::this_thread::get_id() == m_uiThread)
        return false;
    CVeluminApp& app = GetApp();
    if (!app.GetMainWnd())
        return false;
    // Sent, not posted: the argument stays valid until the UI thread made the
    // entry. Nothing comes back when the main window is closing; the entry is then
    // lost with the window rather than told to views from this thread.
    SendToMain<WM_KAV_STATUSTEXT>(Code{id}, Pointer<const char>{argument ? argument->c_str() : nullptr});
    return true;
}

void CEventLog::AddEntry(uint32_t id, const std::string& text, const std::string& arg)
{
    if (m_statusBar)
        m_statusBar(text);
    // The byte count of a running transfer changes many times a second: it is
    // shown, never kept.
    if (id != IDS_TRANSFER_BYTES) {
        CSingleLock lock(m_cs);
        AppendLocked(id, text, arg);
    }
    if (id != IDS_TRANSFER_BYTES)
        PlaySoundOf(id);
    if (ShowsInPatrolBar(id) && !m_bHoldPatrolBar.load()) {
        if (m_patrolBar)
            m_patrolBar(text);
        if (id == IDS_SKIPPING_PLACE)
            m_bHoldPatrolBar.store(true);
    }
}

void CEventLog::AppendLocked(uint32_t id, const std::string& text, const std::string& arg)
{
    // A limit of 0 keeps no entries at all; there is then nothing to drop either.
    if (m_nEventLogLimit <= 0)
        return;
    bool dropped = false;
    // More entries than the limit can come from a file written with a higher one.
    while (static_cast<int32_t>(m_arrEventLog.size()) >= m_nEventLogLimit) {
        m_arrEventLog.pop_front();
        dropped = true;
    }
    CEventLogEntry entry;
    entry.m_strText = text;
    entry.m_ftTime = m_clock ? m_clock() : GetLocalClockFileTime();
    entry.m_nCategory = GetEventLogCategory(id);
    entry.m_nId = id;
    entry.m_strArg = arg;
    m_arrEventLog.push_back(std::move(entry));
    SendHint(dropped ? HINT_EVENTLOG_ROLLED : HINT_EVENTLOG, static_cast<int32_t>(m_arrEventLog.size()) - 1);
}

void CEventLog::SendHint(LPARAM hint, int32_t index)
{
    if (m_hint)
        m_hint(hint, index);
}

void CEventLog::PlaySoundOf(uint32_t id)
{
    const int32_t index = GetEventSoundIndex(id);
    if (index < 0 || !m_settings.m_bEnableSound || GetApp().m_nSoundDevice == 0)
        return;
    const std::string& file = m_settings.GetSoundFile(index);
    if (file.empty())
        return;
    if (m_playSound) {
        m_playSound(file);
    } else if (HasSoundPlayer()) {
        PlaySoundFile(file);
    } else if (!m_bNoPlayerReported.exchange(true)) {
        AddEventLog(IDS_NO_SOUND_PLAYER);
    }
}

int32_t CEventLog::GetEventLogCount() const
{
    CSingleLock lock(m_cs);
    return static_cast<int32_t>(m_arrEventLog.size());
}

std::optional<CEventLogEntry> CEventLog::GetEventLogEntry(int32_t index) const
{
    CSingleLock lock(m_cs);
    if (index < 0 || static_cast<size_t>(index) >= m_arrEventLog.size())
        return std::nullopt;
    return m_arrEventLog[static_cast<size_t>(index)];
}

std::vector<CEventLogEntry> CEventLog::GetEntries() const
{
    CSingleLock lock(m_cs);
    return {m_arrEventLog.begin(), m_arrEventLog.end()};
}

int32_t CEventLog::GetEventLogLimit() const
{
    CSingleLock lock(m_cs);
    return m_nEventLogLimit;
}

void CEventLog::SetEventLogLimit(int32_t limit)
{
    limit = std::max(limit, 0);
    CSingleLock lock(m_cs);
    if (limit == m_nEventLogLimit)
        return;
    m_nEventLogLimit = limit;
    const auto keep = static_cast<size_t>(limit);
    if (m_arrEventLog.size() > keep) {
        m_arrEventLog.erase(m_arrEventLog.begin(), m_arrEventLog.end() - static_cast<ptrdiff_t>(keep));
        SendHint(HINT_EVENTLOG_TRIMMED, -1);
    }
}

void CEventLog::SetEventLogLimitForLoad(int32_t limit)
{
    CSingleLock lock(m_cs);
    m_nEventLogLimit = std::max(limit, 0);
}

void CEventLog::ClearEventLog()
{
    CUiServices* ui = GetApp().m_pUiServices;
    if (!ui || !ui->AskYesNo(IDS_CONFIRM_CLEAR_EVENTLOG, {}, MB_ICONEXCLAMATION))
        return;
    RemoveAllEntries();
}

void CEventLog::RemoveAllEntries()
{
    CSingleLock lock(m_cs);
    m_arrEventLog.clear();
    SendHint(HINT_EVENTLOG_CLEARED, -1);
}

void CEventLog::ResetEventLog()
{
    {
        CSingleLock lock(m_cs);
        m_arrEventLog.clear();
        m_nEventLogLimit = kNewLimit;
    }
    m_bHoldPatrolBar.store(false);
}

void CEventLog::ReleasePatrolBar() { m_bHoldPatrolBar.store(false); }

bool CEventLog::IsPatrolBarHeld() const { return m_bHoldPatrolBar.load(); }

void CEventLog::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        const std::vector<CEventLogEntry> entries = GetEntries();
        ar.WriteUInt32(static_cast<uint32_t>(entries.size()));
        for (const CEventLogEntry& e : entries) {
            ar.WriteString(e.m_strText);
            ar.WriteUInt32(FileTimeLow(e.m_ftTime));
            ar.WriteUInt32(FileTimeHigh(e.m_ftTime));
            ar.WriteInt32(e.m_nCategory);
        }
        return;
    }
    const uint32_t count = ar.ReadUInt32();
    if (count > ar.Remaining() / kMinStoredEntry)
        throw CArchiveException("event log: more entries than the file holds");
    std::vector<CEventLogEntry> read;
    read.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        CEventLogEntry e;
        e.m_strText = ar.ReadString();
        const uint32_t low = ar.ReadUInt32();
        const uint32_t high = ar.ReadUInt32();
        e.m_ftTime = MakeFileTime(low, high);
        e.m_nCategory = ar.ReadInt32();
        read.push_back(std::move(e));
    }
    CSingleLock lock(m_cs);
    std::move(read.begin(), read.end(), std::back_inserter(m_arrEventLog));
}
