/*
 * Keeps each target's handlers in maps for single ids and lists for id ranges, and walks a chain
 * of targets until one takes the command. Running a command and asking for its state take the same
 * path, and a non-null cmdUI selects the second. Only when no target updates the state does the
 * routing fall back on whether some target could run the command.
 */
#include "framework/CmdTarget.h"

void CCmdTarget::OnCommand(uint32_t id, Handler handler)
{
    // An empty handler still counts as an entry: OnCmdMsg runs nothing but returns true, so the
    // command goes no further along the chain.
    m_commands[id] = std::move(handler);
}

void CCmdTarget::OnCommandRange(uint32_t first, uint32_t last, RangeHandler handler)
{
    m_ranges.insert(m_ranges.begin(), {first, last, std::move(handler)});  // the latest first
}

void CCmdTarget::OnUpdateCommand(uint32_t id, UpdateHandler handler)
{
    m_updates[id] = std::move(handler);
}

void CCmdTarget::OnUpdateCommandRange(uint32_t first, uint32_t last, UpdateHandler handler)
{
    // FindUpdate takes the first range that matches: after 10-20 and then 15-30 are added, id 17
    // gets the handler of 15-30.
    m_updateRanges.insert(m_updateRanges.begin(), {first, last, std::move(handler)});
}

const CCmdTarget::RangeHandler* CCmdTarget::FindRange(uint32_t id) const
{
    for (const Range& r : m_ranges)
        if (id >= r.first && id <= r.last)
            return &r.handler;
    return nullptr;
}

const CCmdTarget::UpdateHandler* CCmdTarget::FindUpdate(uint32_t id) const
{
    if (const auto it = m_updates.find(id); it != m_updates.end())
        return &it->second;
    for (const UpdateRange& r : m_updateRanges)
        if (id >= r.first && id <= r.last)
            return &r.handler;
    return nullptr;
}

bool CCmdTarget::HasCommandHandler(uint32_t id) const
{
    return m_commands.contains(id) || FindRange(id) != nullptr;
}

bool CCmdTarget::OnCmdMsg(uint32_t id, CCmdUI* cmdUI)
{
    if (cmdUI) {
        const UpdateHandler* update = FindUpdate(id);
        if (!update)
            return false;
        // Copied: the handler may change this target's map.
        const UpdateHandler handler = *update;
        handler(*cmdUI);
        cmdUI->m_bHandled = true;
        return true;
    }
    if (const auto it = m_commands.find(id); it != m_commands.end()) {
        const Handler handler = it->second;
        if (handler)
            handler();
        return true;
    }
    if (const RangeHandler* range = FindRange(id)) {
        // The pointer leads into m_ranges, where a handler that adds a range would move the
        // entries, so the copy is what runs.
        const RangeHandler handler = *range;
        if (handler)
            handler(id);
        return true;
    }
    return false;
}

bool RouteCmdMsg(const std::vector<CCmdTarget*>& chain, uint32_t id, CCmdUI* cmdUI)
{
    for (CCmdTarget* target : chain)
        if (target && target->OnCmdMsg(id, cmdUI))
            return true;
    if (!cmdUI)
        return false;
    bool runnable = false;
    // HasCommandHandler is not virtual: a target that overrides OnCmdMsg counts here only for
    // handlers in its own tables.
    for (CCmdTarget* target : chain)
        runnable = runnable || (target && target->HasCommandHandler(id));
    cmdUI->Enable(runnable);
    return false;
}
