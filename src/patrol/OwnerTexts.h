#pragma once
// The owner's texts of a forum on the patrol: the maintenance messages, the
// hello message, the welcome mail and the guides of the conference and
// library menus and of the mail-to-SYSOP menu. Reserved texts go to the host's
// editors and become messages of their place; a due owner message is read back
// from the host and stored.

#include <cstdint>
#include <functional>
#include <string>

class CAutoPatrol;
class CItemArray;
class COwnerMenu;
class HostSessionBlock;
struct ItemCursor;

class COwnerTexts {
public:
    COwnerTexts(CAutoPatrol& engine, COwnerMenu& menu) : m_engine(engine), m_menu(menu) {}

    // 1 when a text was registered, else 0.
    int SendMaintenanceTexts(ItemCursor& place);
    // 1, or 0 when the owner menu or the welcome-mail item was not available.
    int FetchMaintenanceText(ItemCursor& place);

    // What became of one reserved post: sent, left reserved, no longer
    // reserved without being sent, or the walk ends here (left reserved).
    enum class Post { Sent, Kept, Dropped, Stop };
    // The walk over a list's reserved posts from its first reserved index: an
    // entry marked to be passed over once loses that mark, other reservations
    // are passed over, and each post goes to the step. Returns the first index
    // left reserved (-1 for none).
    static int32_t ForEachReservedPost(CItemArray& list, const HostSessionBlock& block,
                                       const std::function<Post(int32_t)>& step);
    // The list holds a post that the walk would send.
    static bool HasPostToSend(const CItemArray& list);
    // The entry that went to the host is reported sent and becomes a message of
    // its list with the title.
    static void MarkTextSent(CItemArray& list, int32_t index, int lines, int32_t bytes, int32_t offset,
                             const std::string& title);

private:
    enum class Editor { Reached, Refused, Failed };
    Post SendText(ItemCursor& place, CItemArray& list, int32_t index);
    Editor ReachEditor(ItemCursor& place, CItemArray& list, int32_t index, std::string& title);
    // The welcome mail's item of the owner menu, its title and the send-record
    // question: false when the menu has no such item.
    bool ChooseWelcomeMail(const std::string& title, std::string* current);

    CAutoPatrol& m_engine;
    COwnerMenu& m_menu;
};
