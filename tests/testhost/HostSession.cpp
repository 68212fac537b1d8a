/*
 * Carries one client's dialogue from the start menu to its end. Run() polls the channel in short
 * slices, HandleInput() turns the bytes into echo and lines, and Dispatch() gives a finished line
 * to the current menu, whose action answers through Print(), Enter() or Logout(). m_prompted links
 * the two sides: an action that has prompted, or wants no prompt, sets it, and otherwise
 * Dispatch() prompts afterwards. Once Finish() has run or the stop flag is set, Ended() holds and
 * nothing more is sent.
 */
#include "testhost/HostSession.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "platform/Codepage.h"
#include "platform/Thread.h"
#include "testhost/HostTexts.h"
#include "testhost/SjisLine.h"

namespace {

// The text has 19 characters, as in "2026/12/25 21:03:11", so the buffer has room to spare.
std::string LocalTimeText()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S", &tm);
    return buf;
}

}  // namespace

// These words end up in the "session end" note, so a test that waits for that note depends on
// them.
const char* HostEndName(HostEnd how)
{
    switch (how) {
    case HostEnd::Logout: return "logout";
    case HostEnd::Ended: return "ended";
    case HostEnd::Dropped: return "dropped";
    case HostEnd::ClientGone: return "client gone";
    case HostEnd::Stopped: return "stopped";
    case HostEnd::IdleTimeout: return "idle time-out";
    }
    return "?";
}

// The scenario, channel, knobs, transcript and stop flag are held by reference and must outlive
// the session. The settings are a copy, so a SET does not change the scenario.
CHostSession::CHostSession(const CHostScenario& scenario, IHostChannel& channel, CHostKnobs& knobs,
                           CHostTranscript& transcript, const std::atomic<bool>& stop)
    : m_scenario(scenario), m_channel(channel), m_knobs(knobs), m_transcript(transcript), m_stop(stop),
      m_settings(scenario.initialSettings)
{
}

HostEnd CHostSession::Run(const std::string& startMenu)
{
    m_transcript.AddNote("session start");
    Enter(startMenu);
    // The idle time starts after the first prompt has gone out, so its pauses do not count.
    auto lastInput = std::chrono::steady_clock::now();
    std::string data;
    while (!Ended()) {
        if (m_knobs.TakeDropRequest()) {
            Drop();
            break;
        }
        data.clear();
        const int r = m_channel.Receive(data, kSliceMs);
        // A negative result means the line is lost, zero that nothing came within the slice.
        if (r < 0) {
            Finish(HostEnd::ClientGone);
            break;
        }
        const auto now = std::chrono::steady_clock::now();
        if (r == 0) {
            if (now - lastInput > std::chrono::milliseconds(m_scenario.idleTimeoutMs))
                Finish(HostEnd::IdleTimeout);
            continue;
        }
        lastInput = now;
        m_transcript.AddReceived(data);
        HandleInput(data);
    }
    // The other ways out of the loop have recorded their reason, so only the stop flag leads here.
    if (!m_finished)
        Finish(HostEnd::Stopped);
    m_transcript.AddNote(std::string("session end: ") + HostEndName(m_end));
    return m_end;
}

// The first reason stays. If the client vanishes during the logout text, the end remains
// ClientGone although Logout() calls this again.
void CHostSession::Finish(HostEnd how)
{
    if (!m_finished) {
        m_finished = true;
        m_end = how;
    }
}

void CHostSession::HandleInput(const std::string& data)
{
    std::string echo;
    for (char c : data) {
        // An action may have ended the session in mid-buffer; the bytes after its line are then
        // dropped.
        if (Ended())
            return;
        // The client ends a line with CR alone; CR LF and CR NUL count as one end.
        if (m_lastWasCr && (c == '\n' || c == '\0')) {
            m_lastWasCr = false;
            continue;
        }
        m_lastWasCr = c == '\r';
        if (c == '\r') {
            echo += "\r\n";
            // The echo must go out before the line is dispatched, or the answer would overtake it.
            FlushEcho(echo);
            std::string line;
            // The line buffer is emptied before the action runs, so the next line starts clean.
            line.swap(m_line);
            m_lineCut = false;
            Dispatch(line);
            continue;
        }
        if (c == '\b' || c == 0x7F) {
            // With nothing typed there is no echo either, so backspace cannot eat into the prompt.
            if (!m_line.empty()) {
                Erase();
                echo += "\b \b";
            }
            continue;
        }
        // CR and backspace are handled above, so a full line can still be ended or shortened. The
        // flag limits the note to one for each line.
        if (m_line.size() >= kMaxLine) {
            if (!m_lineCut)
                m_transcript.AddNote("line cut at the host's bound");
            m_lineCut = true;
            continue;
        }
        m_line += c;
        echo += m_mask ? '*' : c;
    }
    FlushEcho(echo);
}

// Removes the last character of the line being typed: two bytes when it is a
// double-byte character, found by walking the line from its start.
void CHostSession::Erase()
{
    // A trail byte can have the value of a lead byte, so looking back from the end would be
    // ambiguous. For 41 82 A0 the walk stops at index 1 and both bytes of the pair go.
    size_t last = 0;
    for (size_t i = 0; i < m_line.size();) {
        last = i;
        i += (IsSjisLeadByte(m_line[i]) && i + 1 < m_line.size()) ? 2 : 1;
    }
    m_line.erase(last);
}

void CHostSession::FlushEcho(std::string& echo)
{
    if (echo.empty())
        return;
    const HostTiming t = m_knobs.Timing();
    if (!t.withholdEcho && !m_knobs.Silent()) {
        Pause(t.echoDelayMs);
        if (!Ended()) {
            if (!m_channel.Send(echo))
                Finish(HostEnd::ClientGone);
            else
                m_transcript.AddSent(echo);
        }
    }
    // Cleared even when withheld, so that the caller does not send the old echo with the next one.
    echo.clear();
}

void CHostSession::Dispatch(const std::string& line)
{
    const HostMenu* menu = m_scenario.Find(m_menu);
    // Recorded before the knobs are asked, so lines sent to a silent host are listed too. A masked
    // line is listed as "****".
    m_transcript.AddLine(m_mask ? std::string("****") : line, m_menu);
    // Tested before the silence check, so a silent host can still be made to drop the line.
    if (m_knobs.IsDropLine(line)) {
        Drop();
        return;
    }
    if (m_knobs.IsSilenceLine(line)) {
        m_knobs.SetSilent(true);
        m_transcript.AddNote("silent");
        return;
    }
    if (m_knobs.Silent())
        return;  // a silent host takes the line and does nothing with it
    Pause(m_knobs.Timing().answerDelayMs);
    if (Ended() || !menu)
        return;
    // Must be reset before the action, which may set it through Enter(), NoPrompt(), Logout(),
    // End() or Drop().
    m_prompted = false;
    if (const HostCommand* cmd = menu->Find(line))
        cmd->action(*this, line);
    else if (menu->otherwise)
        menu->otherwise(*this, line);
    else
        Print(HostTexts::kBadCommand);
    if (!m_prompted && !Ended())
        Prompt();
}

void CHostSession::Print(std::string_view utf8)
{
    PrintBytes(Utf8ToCp932(utf8));
}

void CHostSession::PrintBytes(std::string_view sjis)
{
    if (sjis.empty() || Ended() || m_knobs.Silent())
        return;
    const HostTiming t = m_knobs.Timing();
    // Without splitting, the step is the whole text and there is one write. With splitBytes 2,
    // five bytes go out as 2, 2 and 1.
    const size_t step = t.splitBytes > 0 ? t.splitBytes : sjis.size();
    for (size_t pos = 0; pos < sjis.size() && !Ended(); pos += step) {
        // The gap comes before every write while splitting, so that one text
        // and the next cannot run together either.
        if (t.splitBytes > 0)
            Pause(t.splitGapMs);
        const std::string_view part = sjis.substr(pos, step);
        if (!m_channel.Send(part)) {
            Finish(HostEnd::ClientGone);
            return;
        }
        m_transcript.AddSent(part);
    }
}

// Adds nothing to the transcript, unlike PrintBytes().
void CHostSession::SendRaw(std::string_view wire)
{
    if (wire.empty() || Ended() || m_knobs.Silent())
        return;
    if (!m_channel.SendRaw(wire))
        Finish(HostEnd::ClientGone);
}

void CHostSession::Enter(const std::string& menu)
{
    m_menu = menu;
    m_prompted = true;
    const HostMenu* m = m_scenario.Find(menu);
    // Set before anything is printed, so the mask already fits the new menu when its input
    // arrives.
    m_mask = m && m->maskEcho;
    if (!m) {
        m_transcript.AddNote("no such menu: " + menu);
        Finish(HostEnd::Ended);
        return;
    }
    m_transcript.AddNote("menu " + menu);
    PrintBytes(m->entryText);
    Prompt();
}

void CHostSession::Prompt()
{
    m_prompted = true;
    const HostMenu* m = m_scenario.Find(m_menu);
    if (!m)
        return;
    // A setting that was never made reads as empty, which is not "OFF", so the menu lines are
    // shown.
    if (Setting("MEN") != "OFF")
        PrintBytes(m->menuText);
    const HostTiming t = m_knobs.Timing();
    Pause(t.promptGapMs);
    // A prompt shorter than two bytes cannot be cut and goes out whole.
    if (t.promptInnerGapMs == 0 || m->prompt.size() < 2) {
        PrintBytes(m->prompt);
        return;
    }
    // Cut before the last byte: the client has all of the prompt but its end,
    // and for "＞" that is the middle of the character.
    const std::string_view prompt = m->prompt;
    PrintBytes(prompt.substr(0, prompt.size() - 1));
    Pause(t.promptInnerGapMs);
    PrintBytes(prompt.substr(prompt.size() - 1));
}

void CHostSession::Logout()
{
    const std::string when = m_scenario.logoutTime.empty() ? LocalTimeText() : m_scenario.logoutTime;
    // The text must come before Finish(), after which PrintBytes() sends nothing.
    PrintBytes(CHostScenario::LogoutText(when));
    m_prompted = true;
    Finish(HostEnd::Logout);
}

void CHostSession::End()
{
    m_prompted = true;
    Finish(HostEnd::Ended);
}

void CHostSession::Drop()
{
    m_prompted = true;
    m_transcript.AddNote("drop");
    Finish(HostEnd::Dropped);
}

void CHostSession::Pause(uint32_t ms)
{
    ms = std::min(ms, CHostKnobs::kMaxPauseMs);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!m_stop.load()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= until)
            break;
        // Rounded up, so that a pause never ends short of its length.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
        // Sleeping in slices lets the loop see a stop: 45 ms become about 20, 20 and 5.
        SleepMs(static_cast<uint32_t>(std::min<long long>(left, kSliceMs)));
    }
}

std::string CHostSession::Setting(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    const auto it = m_settings.find(name);
    return it == m_settings.end() ? std::string() : it->second;
}

void CHostSession::SetSetting(const std::string& name, const std::string& value)
{
    {
        std::lock_guard<std::mutex> lock(m_settingsMutex);
        m_settings[name] = value;
    }
    // The note is added after the settings lock is released, so the two locks are not held
    // together.
    m_transcript.AddNote("SET " + name + " " + value);
}

std::map<std::string, std::string> CHostSession::Settings() const
{
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    return m_settings;
}
