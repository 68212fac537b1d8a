#pragma once
// One dialogue of the test host with one client, from the first prompt to the
// logout or the loss of the line: echo, line assembly, the menu state machine and
// the timing knobs. Runs on the host's thread; menu actions get it as their handle.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "testhost/HostChannel.h"
#include "testhost/HostKnobs.h"
#include "testhost/HostScenario.h"
#include "testhost/HostTranscript.h"

enum class HostEnd { Logout, Ended, Dropped, ClientGone, Stopped, IdleTimeout };

class CHostSession {
public:
    // A command line longer than this is cut; the rest up to the CR is dropped.
    static constexpr size_t kMaxLine = 1024;
    // Slice of every wait, so that a stop of the host is seen at once.
    static constexpr uint32_t kSliceMs = 20;

    CHostSession(const CHostScenario& scenario, IHostChannel& channel, CHostKnobs& knobs,
                 CHostTranscript& transcript, const std::atomic<bool>& stop);

    HostEnd Run(const std::string& startMenu);

    // --- For menu actions ---
    void Print(std::string_view utf8);        // a text in its Shift-JIS form
    void PrintBytes(std::string_view sjis);   // Shift-JIS bytes as they stand
    void SendRaw(std::string_view wire);      // wire bytes, not escaped (telnet commands)
    void Enter(const std::string& menu);      // entry text, then the menu and its prompt
    void Prompt();                            // the current menu's lines (with "MEN" on) and prompt
    void NoPrompt() { m_prompted = true; }    // nothing more after this action
    void Logout();                            // the logout text, then the line is closed
    void End();                               // close the line after this action
    void Drop();                              // the line goes away at once, mid-dialogue
    void Pause(uint32_t ms);                  // bounded and ended early by a stop
    void Note(std::string_view text) { m_transcript.AddNote(text); }

    const CHostScenario& Scenario() const { return m_scenario; }
    CHostKnobs& Knobs() { return m_knobs; }
    // The line itself, for an action that speaks a protocol of its own on it (a
    // B-Plus transfer); the session reads nothing while the action runs.
    IHostChannel& Channel() { return m_channel; }
    const std::string& MenuName() const { return m_menu; }
    const std::string& UserId() const { return m_userId; }
    void SetUserId(std::string id) { m_userId = std::move(id); }
    std::string Setting(const std::string& name) const;
    void SetSetting(const std::string& name, const std::string& value);
    std::map<std::string, std::string> Settings() const;

private:
    void HandleInput(const std::string& data);
    void FlushEcho(std::string& echo);
    void Dispatch(const std::string& line);
    void Erase();
    bool Ended() const { return m_finished || m_stop.load(); }
    void Finish(HostEnd how);

    const CHostScenario& m_scenario;
    IHostChannel& m_channel;
    CHostKnobs& m_knobs;
    CHostTranscript& m_transcript;
    const std::atomic<bool>& m_stop;

    std::string m_menu;
    std::string m_line;
    std::string m_userId;
    bool m_mask = false;  // the current menu hides what is typed
    bool m_lastWasCr = false;
    bool m_lineCut = false;
    bool m_prompted = false;
    HostEnd m_end = HostEnd::Stopped;
    bool m_finished = false;

    mutable std::mutex m_settingsMutex;
    std::map<std::string, std::string> m_settings;
};

const char* HostEndName(HostEnd how);
