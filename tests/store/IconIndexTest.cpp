/*
 * Checks the icon number that GetIconIndex picks for a list entry. Each table row becomes a fresh
 * ReadingList whose owner kind, item fields and child are set from the row, and the answer is
 * compared with the row's number. Some kinds have icons of their own, while messages and received
 * mail go by leaf or thread form, read state, attachment and whether the entry is open. A second
 * test covers what the table cannot express: the second time of a send-status entry and indexes
 * outside the list.
 */
#include "ReadingTestUtil.h"

#include <gtest/gtest.h>

namespace {

// What is put below the item. The kind of the child matters in rooms, where an unread message
// draws as a thread (5) over a post and as a leaf (7) over a plain message.
enum class Children { None, Message, Post };

// One row: the owner kind goes to the list, the following fields go into the item and its child,
// and open and noThreadTest are passed on to GetIconIndex.
struct IconCase {
    const char* name;
    int32_t ownerKind;
    int32_t kind;
    uint32_t flags;
    // Tells new entries from old ones: a message with ITEM_READ gives 4 when this is 1 and 10 when
    // it is 0.
    int32_t nNew;
    // What counts in these rows is whether it is empty: a read library file gives 27 with a path
    // and 4 without.
    const char* path;
    Children children;
    // Non-zero for a comment on another message. In a room such a message gives 5 even with
    // nothing below it, here with the thread test skipped; on a board it stays a leaf.
    int32_t ref;
    bool open;
    // Leaves out the look for posts below a room message, so the thread with a plain comment goes
    // from 7 to 5.
    bool noThreadTest;
    int expected;
};

TEST(IconIndex, ByKindFlagsStateAndForm)
{
    constexpr int32_t ROOM = KIND_CONFERENCE_ROOM, MAIL = KIND_RECEIVED_MAIL_FOLDER, LIB = KIND_LIBRARY;
    constexpr int32_t BOARD = KIND_FORUM_BOARD;
    constexpr uint32_t R = ITEM_READ;
    // The leaf and thread rows follow a pattern. An open thread is one above the closed one (5 and
    // 6), and an attachment adds 23: an unread leaf goes from 7 to 30, an open read thread from 3
    // to 26. An old leaf takes no such step and stays at 10 with an attachment.
    const IconCase cases[] = {
        {"mail to send", MAIL, KIND_MAIL_TO_SEND, 0, 1, "", Children::None, 0, false, false, 12},
        {"post to send with a file", ROOM, KIND_POST, 0, 1, "a.txt", Children::None, 0, false, false, 32},
        {"forward to send", MAIL, KIND_FORWARD_MAIL, 0, 0, "", Children::None, 0, false, false, 12},
        {"offline post", BOARD, KIND_POST_OFFLINE, 0, 0, "", Children::None, 0, false, false, 12},
        {"sent mail", MAIL, KIND_SENT_MAIL, 0, 1, "", Children::None, 0, false, false, 11},
        {"sent mail with parts", MAIL, KIND_SENT_MAIL_2, ITEM_MIME_PARTS, 1, "", Children::None, 0, false, false, 31},
        {"sent mail, other icon", MAIL, KIND_SENT_MAIL, ITEM_ALT_MAIL_ICON, 1, "", Children::None, 0, false, false, 36},
        {"sent mail, other icon, attached", MAIL, KIND_SENT_MAIL, ITEM_ALT_MAIL_ICON | ITEM_UUENCODED, 1, "",
         Children::None, 0, false, false, 37},
        {"list header", ROOM, KIND_LIST_HEADER, 0, 0, "", Children::Message, 0, false, false, 0},
        {"list header open", ROOM, KIND_LIST_HEADER, 0, 0, "", Children::Message, 0, true, false, 1},
        {"template", KIND_TEMPLATE_FOLDER, KIND_TEMPLATE, 0, 0, "", Children::None, 0, false, false, 16},
        {"binary mail", MAIL, KIND_BINARY_MAIL, 0, 0, "", Children::None, 0, false, false, 13},
        {"upload file, other icon", LIB, KIND_UPLOAD_FILE, ITEM_ALT_MAIL_ICON, 0, "", Children::None, 0, false,
         false, 38},
        {"message shortcut", ROOM, KIND_MESSAGE_SHORTCUT, 0, 1, "", Children::None, 0, false, false, 21},
        {"send status fixed", KIND_MAIL_SEND_RECORD, KIND_SEND_STATUS, ITEM_TITLE_FIXED, 0, "", Children::None,
         0, false, false, 24},
        {"send status waiting", KIND_MAIL_SEND_RECORD, KIND_SEND_STATUS, 0, 0, "", Children::None, 0, false,
         false, 22},
        {"received binary mail with replies, open", MAIL, KIND_RECEIVED_MAIL, ITEM_BINARY, 1, "",
         Children::Message, 0, true, false, 34},
        {"received binary mail with replies", MAIL, KIND_RECEIVED_MAIL, ITEM_BINARY, 1, "", Children::Message, 0,
         false, false, 33},
        {"received binary mail alone", MAIL, KIND_RECEIVED_MAIL, PLACE_SHOW_HANDLE_SEPARATOR, 1, "",
         Children::None, 0, false, false, 35},
        // leaf form
        {"unread message", ROOM, KIND_MESSAGE, 0, 1, "", Children::None, 0, false, false, 7},
        {"read message", ROOM, KIND_MESSAGE, R, 1, "", Children::None, 0, false, false, 4},
        {"old message", ROOM, KIND_MESSAGE, R, 0, "", Children::None, 0, false, false, 10},
        {"unread mail with parts", MAIL, KIND_RECEIVED_MAIL, ITEM_MULTIPART, 1, "", Children::None, 0, false,
         false, 30},
        {"read library file with its file", LIB, -8, R, 1, "F.LZH", Children::None, 0, false, false, 27},
        {"library file without its file", LIB, -8, R, 1, "", Children::None, 0, false, false, 4},
        {"old attached entry", MAIL, KIND_RECEIVED_MAIL, ITEM_UUENCODED, 0, "", Children::None, 0, false, false,
         10},
        // a comment in a room without replies of its own still draws as a thread...
        {"comment in a room, thread test skipped", ROOM, KIND_MESSAGE, 0, 1, "", Children::None, 3, false, true, 5},
        // ...but not on a board
        {"comment on a board", BOARD, KIND_MESSAGE, 0, 1, "", Children::None, 3, false, false, 7},
        {"comment on a board outside a forum", KIND_BOARD, KIND_MESSAGE, R, 1, "", Children::None, 3, false,
         false, 4},
        // thread form
        {"thread unread", MAIL, KIND_RECEIVED_MAIL, 0, 1, "", Children::Message, 0, false, false, 5},
        {"thread unread open", MAIL, KIND_RECEIVED_MAIL, 0, 1, "", Children::Message, 0, true, false, 6},
        {"thread read", MAIL, KIND_RECEIVED_MAIL, R, 1, "", Children::Message, 0, false, false, 2},
        {"thread old open", MAIL, KIND_RECEIVED_MAIL, R, 0, "", Children::Message, 0, true, false, 9},
        {"thread read attached open", MAIL, KIND_RECEIVED_MAIL, R | ITEM_MIME_PARTS, 1, "", Children::Message, 0,
         true, false, 26},
        {"thread unread attached", MAIL, KIND_RECEIVED_MAIL, ITEM_MIME_PARTS, 1, "", Children::Message, 0, false,
         false, 28},
        // in a room a thread without posts or shortcuts below draws as a leaf...
        {"room thread without posts", ROOM, KIND_MESSAGE, 0, 1, "", Children::Message, 0, false, false, 7},
        {"room thread with a post", ROOM, KIND_MESSAGE, 0, 1, "", Children::Post, 0, false, false, 5},
        {"room thread, test skipped", ROOM, KIND_MESSAGE, 0, 1, "", Children::Message, 0, false, true, 5},
        {"home party thread without posts", KIND_HOME_PARTY, KIND_MESSAGE, R, 1, "", Children::Message, 0, true,
         false, 4},
        {"board thread", BOARD, KIND_MESSAGE, R, 1, "", Children::Message, 0, true, false, 3},
    };
    for (const IconCase& c : cases) {
        ReadingList f(c.ownerKind);
        const int32_t i = f.list.InsertItem(0, 1, 0, "", "t", c.kind, c.nNew);
        CItem& it = *f.list.GetItem(i);
        // Set after the insert, which takes just the kind and the new state from the row.
        it.m_dwFlags = c.flags;
        it.m_strPath = c.path;
        it.m_nRef = c.ref;
        if (c.children == Children::Message)
            f.list.InsertItem(i, 2, 0, "", "c", KIND_MESSAGE, 0);
        else if (c.children == Children::Post)
            f.list.InsertItem(i, 2, 0, "", "c", KIND_POST, 0);
        // The header is entry 0 of the list itself, so its two rows ask about that entry and not
        // about the item inserted above.
        const int32_t index = c.kind == KIND_LIST_HEADER ? 0 : i;
        if (index == 0)
            f.list.InsertItem(0, 2, 0, "", "c", KIND_MESSAGE, 0);
        EXPECT_EQ(f.list.GetIconIndex(index, c.open, c.noThreadTest), c.expected) << c.name;
    }
}

TEST(IconIndex, SendStatusDoneAndIndexesOutsideTheList)
{
    ReadingList f(KIND_MAIL_SEND_RECORD);
    const int32_t i = f.list.InsertItem(0, 1, 0, "", "t", KIND_SEND_STATUS, 0);
    // A second time set turns the waiting icon (22 in the table) into 23.
    f.list.GetItem(i)->m_ftTime2 = 1;
    EXPECT_EQ(f.list.GetIconIndex(i, false, false), 23);
    // An index below 0 or past the end gives 10, the same number as an old leaf, instead of
    // failing.
    EXPECT_EQ(f.list.GetIconIndex(-1, false, false), 10);
    EXPECT_EQ(f.list.GetIconIndex(99, false, false), 10);
}

}  // namespace
