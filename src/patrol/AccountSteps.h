#pragma once
// The account changes the member reserved, carried out right after the login
// and before the mail phase: a new password, a new handle, and the service's
// forum list fetched into the forum list file (which the new-forum page reads).

#include <cstdint>
#include <string>

class CAutoPatrol;
struct ItemCursor;

class CAccountSteps {
public:
    explicit CAccountSteps(CAutoPatrol& engine) : m_engine(engine) {}

    // The three steps, each when reserved, with the cursor on the service root.
    void Run(ItemCursor& root);

    // A new password is pending: changed at the host; on success it becomes the
    // member's password. The pending change is dropped either way.
    void ChangePassword();
    // The root's handle registered at the host.
    void ChangeHandle(ItemCursor& root);
    // The forum list into the forum list file.
    void FetchForumList(ItemCursor& root);

    // The forum list file's path: the profile's "ForumList" (default
    // "FORUM.USR") in the member's folder.
    static std::string ForumListPath();

private:
    // One group of the list, from its heading on; false when the list ends.
    bool FetchForumGroup(std::string& out);
    void ClearRootFlag(ItemCursor& root, uint32_t flag);

    CAutoPatrol& m_engine;
};
