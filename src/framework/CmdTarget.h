#pragma once
// Commands and their update handlers, without any windowing system, so that a
// document of the store can take commands as a frame does.
//
// A command id reaches a chain of targets (the active view, its document, the
// frame, the application); the first target that has a handler for it runs it.
// Before a menu is shown, and when the program is idle, the same chain is asked
// for each command's state: the first target with an update handler sets it
// through a CCmdUI. A command that no target handles is shown disabled.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// The state of one command as an update handler sets it. The frame reads it
// back and applies it to the menu item, the toolbar button or the status pane.
class CCmdUI {
public:
    explicit CCmdUI(uint32_t id) : m_nID(id) {}
    virtual ~CCmdUI() = default;

    void Enable(bool enable = true) { m_bEnabled = enable; m_bEnableChanged = true; }
    // 0 unchecked, 1 checked (2 indeterminate for buttons).
    void SetCheck(int check = 1) { m_nCheck = check; m_bCheckChanged = true; }
    // A check drawn as a radio mark.
    void SetRadio(bool on = true) { SetCheck(on ? 1 : 0); m_bRadio = true; }
    // Shift-JIS, as every text inside the program.
    void SetText(const std::string& text) { m_strText = text; m_bTextChanged = true; }

    uint32_t m_nID;
    bool m_bEnabled = true;
    bool m_bEnableChanged = false;
    int m_nCheck = 0;
    bool m_bCheckChanged = false;
    bool m_bRadio = false;
    std::string m_strText;
    bool m_bTextChanged = false;
    bool m_bHandled = false;  // an update handler ran
};

class CCmdTarget {
public:
    using Handler = std::function<void()>;
    using RangeHandler = std::function<void(uint32_t id)>;
    using UpdateHandler = std::function<void(CCmdUI& cmdUI)>;

    CCmdTarget() = default;
    virtual ~CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;

    // The command map. A later entry for the same id replaces the earlier one; a
    // single id wins over a range that holds it.
    void OnCommand(uint32_t id, Handler handler);
    void OnCommandRange(uint32_t first, uint32_t last, RangeHandler handler);
    void OnUpdateCommand(uint32_t id, UpdateHandler handler);
    void OnUpdateCommandRange(uint32_t first, uint32_t last, UpdateHandler handler);

    // With no cmdUI: runs the command's handler; with one: runs its update
    // handler. true when this target had the handler.
    virtual bool OnCmdMsg(uint32_t id, CCmdUI* cmdUI);
    bool HasCommandHandler(uint32_t id) const;

private:
    struct Range {
        uint32_t first;
        uint32_t last;
        RangeHandler handler;
    };
    struct UpdateRange {
        uint32_t first;
        uint32_t last;
        UpdateHandler handler;
    };
    const RangeHandler* FindRange(uint32_t id) const;
    const UpdateHandler* FindUpdate(uint32_t id) const;

    std::map<uint32_t, Handler> m_commands;
    std::vector<Range> m_ranges;
    std::map<uint32_t, UpdateHandler> m_updates;
    std::vector<UpdateRange> m_updateRanges;
};

// Runs the command (no cmdUI) or its update (cmdUI) along the chain; null
// entries are skipped. true when a target handled it. For an update, a command
// that some target would run but none updates is enabled, one that no target
// runs is disabled (cmdUI->m_bHandled says whether an update handler ran).
bool RouteCmdMsg(const std::vector<CCmdTarget*>& chain, uint32_t id, CCmdUI* cmdUI);
