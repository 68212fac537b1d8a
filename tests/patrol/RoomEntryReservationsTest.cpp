// Reserved actions on stored messages going out in a patrol against the test
// host: every action in forums and patios, as the owner and not, for one
// message and with its comments, as the dialogue the host took, what the host
// and the member's list hold afterwards, and which work stays reserved.

#include "RoomWorkFixture.h"

#include "patrol/ConferenceProcedure.h"

#include <algorithm>
#include <set>

namespace {

constexpr uint32_t IDS_NOT_FOUND = 28714;
constexpr uint32_t IDS_WRONG_PASSWORD = 28735;
constexpr uint32_t IDS_ALREADY_HELD = 28748;
constexpr uint32_t IDS_ALREADY_PUBLIC = 28749;
constexpr uint32_t IDS_OWNER_ONLY_MARK = 30340;
// ActionEvents keeps only ids in this set, so other status texts of a patrol do not disturb the
// comparison. An id that a case expects has to be listed here as well, or the case never sees it.
const std::set<uint32_t> kActionEvents = {IDS_NOT_FOUND, IDS_WRONG_PASSWORD, IDS_ALREADY_HELD, IDS_ALREADY_PUBLIC,
                                          IDS_OWNER_ONLY_MARK};

// The host holds this password in the owner cases. Password lines are expected as "****" whichever
// password was sent, so the lines alone cannot show a wrong one; IDS_WRONG_PASSWORD does.
constexpr char kPassword[] = "hoshu";

// The fields down to wrongPassword set the scene, those from lines on are what the patrol must
// leave behind. The table fills them by position, and neighbouring bools and ints convert
// silently, so a new field or a changed order means going through each row.
struct ActionCase {
    const char* name;
    bool patio;
    bool owner;
    int32_t action;
    bool bulk;
    const char* text;   // the entry's text: the deletion message, or the new title (UTF-8)
    int32_t extra;      // the new comment target
    int number;         // the message reserved (9: one the host does not hold)
    const char* before;  // the host's marks of message 3 before: "held", "deleted" or ""
    bool ownMessage;    // message 3 is the member's own
    bool wrongPassword;  // the document's maintenance password is not the host's
    // The lines the host took from the first room command on; "$TEXT" is the entry's text.
    std::vector<std::string> lines;
    // Compared in order and with repeats. A case that expects an event here is also taken as one
    // that leaves the entry's title and parent as they were.
    std::vector<uint32_t> events;
    bool stillReserved;
    uint32_t marks;      // the entry's flags under 0x5 afterwards
    const char* after;   // the host's marks of message 3 afterwards
};

// Turns the host's marks into words in a fixed order, which the table's "after" strings must
// follow: a deletion with a text gives "deleted text", never "text deleted". Marks that nothing
// has touched give an empty string. withComments shows only together with a deletion or a title.
std::string Describe(const HostMessageMarks& m)
{
    std::string out;
    if (m.deleted)
        out += m.withComments ? "deleted+comments " : "deleted ";
    if (m.held)
        out += "held ";
    if (!m.deletionText.empty())
        out += "text ";
    // Zero is a real result here: a message relinked to none gives "link=0", while a negative
    // value means that no relink took place and prints nothing.
    if (m.commentOn >= 0)
        out += "link=" + std::to_string(m.commentOn) + " ";
    if (!m.title.empty())
        out += m.withComments ? "title+comments " : "title ";
    // Each word brings its own trailing space, and the last one goes here. pop_back on an empty
    // string is undefined, so unmarked messages must skip it.
    if (!out.empty())
        out.pop_back();
    return out;
}

// Gives the parameterised test its room and its two views of the patrol, WorkLines and
// ActionEvents. The helpers must not call GetParam: RoomEntryRuns derives from this class and runs
// them from TEST_F tests, which have no parameter. That is why SetUpRoom takes its choices as
// arguments.
class RoomEntryActions : public RoomWorkPatrol, public ::testing::WithParamInterface<ActionCase> {
protected:
    // A room with messages 2 and 3 and a comment 4 on 3, both on the host and
    // stored (with 1, which the host no longer holds); the host's 3 is the
    // member's own when asked.
    std::string SetUpRoom(bool patio, bool owner, bool ownMessage, bool wrongPassword)
    {
        HostRoom r;
        r.number = 1;
        r.messages = {Msg(2, "二番目"), Msg(3, "質問", 0, ownMessage ? kForumUser : "KAV00009"),
                      Msg(4, "Re: 質問", 3)};
        // The wrong password goes into the document alone; the host's side keeps kPassword, so the
        // two disagree only in those cases. It matters for an owner only, as the other cases store
        // no password in the document.
        const std::string docPassword = wrongPassword ? "chigau" : kPassword;
        std::string place;
        if (patio) {
            HostPatio p;
            // Ownership of a patio shows in its id: the member's own patio carries the member's
            // id. The id also becomes the place, and so part of the room's path and of the host's
            // key for the marks.
            p.id = owner ? kForumUser : "PAT01";
            p.title = "パティオ";
            p.conference = {r};
            p.setupPassword = kPassword;
            world.patios = {p};
            place = p.id;
            Patio(place, "");
            rig.m_doc->m_OwnMaintenance.m_szPassword = owner ? docPassword : "";
        } else {
            HostForum f;
            f.code = "FA";
            f.title = "フォーラムA";
            f.conference = {r};
            // For a member who does not keep the forum the host has an empty password, and the
            // document gets neither the FORUM_MAINTAINED flag nor a password for it.
            f.maintenancePassword = owner ? kPassword : "";
            world.forums = {f};
            place = "FA";
            const int32_t forum = Forum(place);
            if (owner) {
                // The flag sits on the forum's tree item and the password in a map under that
                // item's path name, so the forum has to be in the tree before either can be set.
                Tree().SetItemFlags(forum, FORUM_MAINTAINED, FORUM_MAINTAINED);
                rig.m_doc->GetMaintenanceMap().Add(Tree().GetPathName(forum)).m_szPassword = docPassword;
            }
        }
        const std::string room = place + "/1";
        AddRoom(place, 1, 0);
        Stored(room, 1, "最初");
        Stored(room, 2, "二番目");
        Stored(room, 3, "質問");
        Stored(room, 4, "Re: 質問", 3);
        // Messages 1 and 9 are stored without a counterpart on the host. The cases use 1 as a
        // relink target that the host refuses and 9 as a message that it cannot find.
        Stored(room, 9, "消えた発言");
        return room;
    }

    // The host's command lines from the first one a room menu took, up to the logout.
    std::vector<std::string> WorkLines() const
    {
        std::vector<std::string> out;
        // Stays true once set. Lines taken after the first room command are kept whatever menu
        // took them, so the setup dialogue of a patio is compared whole; filtering each line by
        // its menu could lose part of it.
        bool started = false;
        for (const HostEntry& e : host->Transcript().Entries()) {
            if (e.kind != HostEntryKind::Line)
                continue;
            // rfind with position 0 tests for a prefix. "PATIOROOM" needs a test of its own
            // because "ROOM" does not stand at its start.
            started = started || e.menu.rfind("ROOM", 0) == 0 || e.menu.rfind("PATIOROOM", 0) == 0;
            if (started && e.bytes != "BYE")
                out.push_back(e.bytes);
        }
        return out;
    }

    std::vector<uint32_t> ActionEvents() const
    {
        std::vector<uint32_t> out;
        // Order and repeats are kept, so an event reported twice makes a case fail.
        for (uint32_t id : rig.EventIds())
            if (kActionEvents.count(id))
                out.push_back(id);
        return out;
    }
};

// Reserves one action on one entry, runs a single patrol and compares both sides with the row. The
// key names message 3 in each case, even when the action is reserved on 9, so that case also shows
// that a failed action leaves message 3 alone.
TEST_P(RoomEntryActions, TheDialogueTheHostAndTheList)
{
    const ActionCase& c = GetParam();
    const std::string room = SetUpRoom(c.patio, c.owner, c.ownMessage, c.wrongPassword);
    // The host keeps a patio's messages under "patio:<id>".
    const std::string key = (c.patio ? "patio:" : "") + room.substr(0, room.find('/')) + "/1/3";
    // Set on the host only, before the patrol starts. The stored entry is not told, so a message
    // held on the host still has no ITEM_ON_HOLD in the member's list:
    // ForumMemberPublishStaysReserved expects "held" there and marks of 0.
    if (std::string(c.before) == "held")
        world.conferenceState->marks[key].held = true;
    if (std::string(c.before) == "deleted")
        world.conferenceState->marks[key].deleted = true;
    CItemArray* list = List(room);
    const int32_t i = list->FindByNumberAndKind(c.number, KIND_MESSAGE);
    list->SetText(i, S(c.text));
    list->GetItem(i)->m_nExtra = c.extra;
    // On a reserved action this flag says that the comments are covered too. The second and third
    // arguments are the new value and the mask of the bits to change, so passing the flag twice
    // sets it and leaves the other flags alone.
    if (c.bulk)
        list->SetItemFlags(i, ITEM_AUTO_TITLE, ITEM_AUTO_TITLE);
    list->SetReservationId(i, c.action);
    // Copied out before the list is released, since the patrol may change the title. The list is
    // given back before the patrol and fetched anew afterwards, with the entry looked up again by
    // its number.
    const std::string oldTitle = list->GetTitle(i);
    rig.m_doc->ReleaseContents(list);

    // A refused action does not fail the patrol: even the cases with a wrong password or a missing
    // message must end in PATROL_OK. The refusal shows in the events instead.
    ASSERT_EQ(RunPatrol(), PATROL_OK);

    std::vector<std::string> expected;
    // S() brings the table's UTF-8 text to the form in which the transcript and the list are
    // compared. Without it the Japanese texts would not match.
    for (const std::string& l : c.lines)
        expected.push_back(l == "$TEXT" ? S(c.text) : S(l));
    EXPECT_EQ(WorkLines(), expected);
    EXPECT_EQ(ActionEvents(), c.events);
    EXPECT_EQ(Describe(world.conferenceState->Marks()[key]), c.after);

    list = List(room);
    const int32_t at = list->FindByNumberAndKind(c.number, KIND_MESSAGE);
    // -1 stands for no reservation. A reservation can go without the action having worked:
    // ForumOwnerDeletesAMissingMessage expects IDS_NOT_FOUND and an entry that is no longer
    // reserved.
    EXPECT_EQ(list->GetReservationId(at), c.stillReserved ? c.action : -1);
    // A deletion leaves ITEM_TITLE_FIXED and a hold ITEM_ON_HOLD. A refusal can still teach the
    // list something: ForumOwnerHoldsAHeldMessage gets IDS_ALREADY_HELD, yet the entry must end
    // with ITEM_ON_HOLD, as the host does hold the message.
    EXPECT_EQ(list->GetFlags(at) & (ITEM_ON_HOLD | ITEM_TITLE_FIXED), c.marks);
    // A reservation that went without an event is not yet a change.
    // ForumOwnerRetitlesWithAnEmptyTitle ends unreserved and with no event, but its text is empty,
    // so changed is false and the old title must still be there.
    const bool changed = !c.stillReserved && c.events.empty() && std::string(c.text) != "";
    if (c.action == ENTRY_RSV_RETITLE) {
        EXPECT_EQ(list->GetTitle(at), changed ? S(c.text) : oldTitle);
        const int32_t comment = list->FindByNumberAndKind(4, KIND_MESSAGE);
        // Both sides are false when nothing changed, so the comment is judged only after a real
        // change. Then message 4 must contain the new title if bulk is set, and must not contain
        // it otherwise: ForumOwnerRetitles compares false with false.
        EXPECT_EQ(changed && std::string(list->GetTitle(comment)).find(S(c.text)) != std::string::npos, changed && c.bulk)
            << "the comment follows a change that covers the comments";
    }
    if (c.action == ENTRY_RSV_RELINK) {
        // GetParent gives an index into the list, not a message number, hence the lookup on the
        // next line. Message 3 starts without a parent, so 0 is expected when the relink stayed
        // reserved or was refused.
        const int32_t parent = list->GetParent(at);
        EXPECT_EQ(parent > 0 ? list->GetNumber(parent) : 0, c.stillReserved || !c.events.empty() ? 0 : c.extra);
        // A relink that worked clears the wanted target; one that was refused or not sent keeps
        // it. ForumOwnerRelinksToAMissingTarget loses its reservation but still holds 1 here.
        EXPECT_EQ(list->GetItem(at)->m_nExtra, c.stillReserved || !c.events.empty() ? c.extra : 0);
    }
    // The entry's reservation is the only one in the room, so the room's flag must follow it
    // exactly.
    EXPECT_EQ(Tree().GetFlags(rooms.at(room)) & PLACE_HAS_RESERVED, c.stillReserved ? PLACE_HAS_RESERVED : 0u);

    rig.m_doc->ReleaseContents(list);
}

// Expected where the patrol has nothing to send: no room menu took a line at all. It must stay
// above kActionCases, which copies it, because objects of one source file are initialised in the
// order of their definitions.
const std::vector<std::string> kNone;

// The patio owner's setup menu: in, the message menu, the choice and the number.
std::vector<std::string> Setup(const char* choice, std::vector<std::string> rest)
{
    // The message number is fixed at 3, so this serves only cases on that message. Setup("5",
    // {"2"}) gives E, SETUP, ****, 8, 5, 3, 2, an empty line, E, E, 1: the part passed in is
    // framed by the way into the setup menu and the way back to the room.
    std::vector<std::string> lines = {"E", "SETUP", "****", "8", choice, "3"};
    lines.insert(lines.end(), rest.begin(), rest.end());
    for (const char* l : {"", "E", "E", "1"})
        lines.push_back(l);
    return lines;
}

// Two kinds of failure are kept apart. When the host answers that the message is missing, already
// held or already public, the reservation goes; when the member lacks the right or the password is
// wrong, it stays for a later patrol. Work that covers the comments goes through SOM in a forum
// and through SETUP in a patio. In the member's own patio only a plain deletion is done from the
// room, with DEL and no password line.
const ActionCase kActionCases[] = {
    // A member who does not keep the forum deletes an own message; hold and
    // publish are not sent at all (the host's "RD" would remove the message).
    {"ForumMemberDeletes", false, false, ENTRY_RSV_DELETE, false, "", 0, 3, "", true, false,
     {"RD 3", "", "1"}, {}, false, ITEM_TITLE_FIXED, "deleted"},
    {"ForumMemberDeletesAnotherMembersMessage", false, false, ENTRY_RSV_DELETE, false, "", 0, 3, "", false, false,
     {"RD 3"}, {IDS_NOT_FOUND}, false, 0, ""},
    {"ForumMemberHoldStaysReserved", false, false, ENTRY_RSV_HOLD, false, "", 0, 3, "", true, false,
     kNone, {IDS_OWNER_ONLY_MARK}, true, 0, ""},
    {"ForumMemberPublishStaysReserved", false, false, ENTRY_RSV_PUBLISH, false, "", 0, 3, "held", true, false,
     kNone, {IDS_OWNER_ONLY_MARK}, true, 0, "held"},
    {"ForumMemberRelinkStaysReserved", false, false, ENTRY_RSV_RELINK, false, "", 2, 3, "", true, false,
     kNone, {}, true, 0, ""},
    {"ForumMemberRetitleStaysReserved", false, false, ENTRY_RSV_RETITLE, false, "新しい題名", 0, 3, "", true, false,
     kNone, {}, true, 0, ""},
    // The forum's owner.
    {"ForumOwnerDeletes", false, true, ENTRY_RSV_DELETE, false, "", 0, 3, "", false, false,
     {"DEL 3", "****", "", "1"}, {}, false, ITEM_TITLE_FIXED, "deleted"},
    {"ForumOwnerDeletesWithADeletionMessage", false, true, ENTRY_RSV_DELETE, false, "管理者が削除しました", 0, 3, "",
     false, false, {"DEL 3", "****", "$TEXT", "1", "1"}, {}, false, ITEM_TITLE_FIXED, "deleted text"},
    {"ForumOwnerDeletesWithTheComments", false, true, ENTRY_RSV_DELETE, true, "", 0, 3, "", false, false,
     {"SOM", "****", "3", "2", "1", "1", "3", "", "2", "", "MES 1"}, {}, false, ITEM_TITLE_FIXED,
     "deleted+comments"},
    {"ForumOwnerDeletesAMissingMessage", false, true, ENTRY_RSV_DELETE, false, "", 0, 9, "", false, false,
     {"DEL 9"}, {IDS_NOT_FOUND}, false, 0, ""},
    {"ForumOwnerDeletesADeletedMessage", false, true, ENTRY_RSV_DELETE, false, "", 0, 3, "deleted", false, false,
     {"DEL 3", "****"}, {IDS_NOT_FOUND}, false, 0, "deleted"},
    {"ForumOwnerWithAWrongPasswordKeepsTheReservation", false, true, ENTRY_RSV_DELETE, false, "", 0, 3, "", false,
     true, {"DEL 3", "****", "", ""}, {IDS_WRONG_PASSWORD}, true, 0, ""},
    {"ForumOwnerHolds", false, true, ENTRY_RSV_HOLD, false, "", 0, 3, "", false, false,
     {"TDE 3", "****", "", "1"}, {}, false, ITEM_ON_HOLD, "held"},
    {"ForumOwnerHoldsWithAMessage", false, true, ENTRY_RSV_HOLD, false, "保留中です", 0, 3, "", false, false,
     {"TDE 3", "****", "$TEXT", "1", "1"}, {}, false, ITEM_ON_HOLD, "held text"},
    {"ForumOwnerHoldsAHeldMessage", false, true, ENTRY_RSV_HOLD, false, "", 0, 3, "held", false, false,
     {"TDE 3", "****", "2", "E"}, {IDS_ALREADY_HELD}, false, ITEM_ON_HOLD, "held"},
    {"ForumOwnerPublishes", false, true, ENTRY_RSV_PUBLISH, false, "", 0, 3, "held", false, false,
     {"TDE 3", "****", "1", "1"}, {}, false, 0, ""},
    {"ForumOwnerPublishesAPublicMessage", false, true, ENTRY_RSV_PUBLISH, false, "", 0, 3, "", false, false,
     {"TDE 3", "****", "", "2"}, {IDS_ALREADY_PUBLIC}, false, 0, ""},
    {"ForumOwnerRelinks", false, true, ENTRY_RSV_RELINK, false, "", 2, 3, "", false, false,
     {"LCH 3", "****", "2", "1"}, {}, false, 0, "link=2"},
    {"ForumOwnerRelinksToNone", false, true, ENTRY_RSV_RELINK, false, "", 0, 3, "", false, false,
     {"LCH 3", "****", "", "1"}, {}, false, 0, "link=0"},
    {"ForumOwnerRelinksToAMissingTarget", false, true, ENTRY_RSV_RELINK, false, "", 1, 3, "", false, false,
     {"LCH 3", "****", "1", "E"}, {IDS_NOT_FOUND}, false, 0, ""},
    {"ForumOwnerRetitles", false, true, ENTRY_RSV_RETITLE, false, "新しい題名", 0, 3, "", false, false,
     {"REN 3", "****", "$TEXT", "1"}, {}, false, 0, "title"},
    {"ForumOwnerRetitlesWithAnEmptyTitle", false, true, ENTRY_RSV_RETITLE, false, "", 0, 3, "", false, false,
     {"REN 3", "****", ""}, {}, false, 0, ""},
    {"ForumOwnerRetitlesWithTheComments", false, true, ENTRY_RSV_RETITLE, true, "新しい題名", 0, 3, "", false, false,
     {"SOM", "****", "3", "2", "1", "2", "3", "$TEXT", "1", "2", "", "MES 1"}, {}, false, 0, "title+comments"},
    // A patio of another member.
    {"PatioMemberDeletes", true, false, ENTRY_RSV_DELETE, false, "", 0, 3, "", true, false,
     {"RD 3", "", "1"}, {}, false, ITEM_TITLE_FIXED, "deleted"},
    {"PatioMemberHoldStaysReserved", true, false, ENTRY_RSV_HOLD, false, "", 0, 3, "", true, false,
     kNone, {IDS_OWNER_ONLY_MARK}, true, 0, ""},
    // The member's own patio.
    {"PatioOwnerDeletes", true, true, ENTRY_RSV_DELETE, false, "", 0, 3, "", false, false,
     {"DEL 3", "", "1"}, {}, false, ITEM_TITLE_FIXED, "deleted"},
    {"PatioOwnerDeletesWithTheComments", true, true, ENTRY_RSV_DELETE, true, "", 0, 3, "", false, false,
     Setup("2", {"", "2"}), {}, false, ITEM_TITLE_FIXED, "deleted+comments"},
    {"PatioOwnerHolds", true, true, ENTRY_RSV_HOLD, false, "", 0, 3, "", false, false,
     Setup("5", {"", "1"}), {}, false, ITEM_ON_HOLD, "held"},
    {"PatioOwnerHoldsAHeldMessage", true, true, ENTRY_RSV_HOLD, false, "", 0, 3, "held", false, false,
     Setup("5", {"2"}), {IDS_ALREADY_HELD}, false, ITEM_ON_HOLD, "held"},
    {"PatioOwnerPublishes", true, true, ENTRY_RSV_PUBLISH, false, "", 0, 3, "held", false, false,
     Setup("5", {"1", "1"}), {}, false, 0, ""},
    {"PatioOwnerPublishesAPublicMessage", true, true, ENTRY_RSV_PUBLISH, false, "", 0, 3, "", false, false,
     Setup("5", {"", "2"}), {IDS_ALREADY_PUBLIC}, false, 0, ""},
    {"PatioOwnerRelinks", true, true, ENTRY_RSV_RELINK, false, "", 2, 3, "", false, false,
     Setup("4", {"1", "2", "1"}), {}, false, 0, "link=2"},
    {"PatioOwnerRetitles", true, true, ENTRY_RSV_RETITLE, false, "新しい題名", 0, 3, "", false, false,
     Setup("3", {"$TEXT", "1", "1"}), {}, false, 0, "title"},
    {"PatioOwnerRetitlesWithAnEmptyTitleConfirmsAndKeepsTheTitle", true, true, ENTRY_RSV_RETITLE, false, "", 0, 3,
     "", false, false, Setup("3", {"", "1", "1"}), {}, false, 0, ""},
    {"PatioOwnerWithAWrongSetupPasswordKeepsTheReservation", true, true, ENTRY_RSV_HOLD, false, "", 0, 3, "", false,
     true, {"E", "SETUP", "****", "", "", "1"}, {IDS_WRONG_PASSWORD}, true, 0, ""},
};

// The name becomes part of the test's name, so it must be unique in the table and consist of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Actions, RoomEntryActions, ::testing::ValuesIn(kActionCases),
                         [](const ::testing::TestParamInfo<ActionCase>& info) { return std::string(info.param.name); });

// Tests that need several reservations or several patrols, which one table row cannot express.
// They borrow SetUpRoom and the transcript helpers from the parameterised fixture but are TEST_F
// tests, so GetParam is not available in them.
class RoomEntryRuns : public RoomEntryActions {
protected:
    // Returns the entry's index so that a caller can fetch the list again and set further flags on
    // the same entry.
    int32_t ReserveOn(const std::string& room, int number, int32_t action)
    {
        CItemArray* list = List(room);
        const int32_t i = list->FindByNumberAndKind(number, KIND_MESSAGE);
        list->SetReservationId(i, action);
        rig.m_doc->ReleaseContents(list);
        return i;
    }
};

// "#n" reads a message whose title only is stored; a forum's room pages no
// more after "SET PAUSE OFF", sent once per room, which a patio does not need.
TEST_F(RoomEntryRuns, ReadingStoresTheWholeMessagesOnceAndReportsAMissingOne)
{
    for (const bool patio : {false, true}) {
        SCOPED_TRACE(patio ? "patio" : "forum");
        // Each pass needs a fresh document and host, so the fixture is taken down and set up again
        // by hand. folders and rooms hold entries of the old tree and must be emptied before
        // SetUp. The framework's own TearDown then closes the last pass.
        TearDown();
        world = HostWorld();
        folders.clear();
        rooms.clear();
        SetUp();
        const std::string room = SetUpRoom(patio, false, false, false);
        for (const int n : {2, 3, 9})
            ReserveOn(room, n, ENTRY_RSV_READ);

        ASSERT_EQ(RunPatrol(), PATROL_OK);
        std::vector<std::string> expected = {"#2", "#3", "#9"};
        if (!patio)
            expected.insert(expected.begin(), "SET PAUSE OFF");
        EXPECT_EQ(WorkLines(), expected);
        // Exactly one event, for message 9. Its reservation must go as well, as the check for
        // ENTRY_RSV_READ further down finds none left in the room.
        EXPECT_EQ(ActionEvents(), std::vector<uint32_t>{IDS_NOT_FOUND});
        const std::map<int32_t, Entry> stored = Messages(room);
        for (const int n : {2, 3}) {
            ASSERT_EQ(stored.count(n), 1u) << n;
            EXPECT_NE(stored.at(n).body.find(S("本文です")), std::string::npos) << n;
        }
        // Message 1 is stored by title only and was not reserved, so its body must stay empty:
        // only reserved messages are read.
        EXPECT_TRUE(stored.at(1).body.empty());
        EXPECT_TRUE(Reserved(room, ENTRY_RSV_READ).empty());
        EXPECT_EQ(Tree().GetFlags(rooms.at(room)) & PLACE_HAS_RESERVED, 0u);
    }
}

// The line goes before the host took the action or before it was confirmed:
// the reservation stays, the next patrol carries it out once, and the one
// after sends nothing.
TEST_F(RoomEntryRuns, ALineLostInTheMiddleOfAnActionLeavesItReservedAndTheNextPatrolDoesItOnce)
{
    // The first and the last line of the hold dialogue "TDE 3", "****", "", "1". Whichever of them
    // is lost, the host must not have marked the message.
    for (const char* dropAt : {"TDE 3", "1"}) {
        SCOPED_TRACE(dropAt);
        TearDown();
        world = HostWorld();
        folders.clear();
        rooms.clear();
        SetUp();
        const std::string room = SetUpRoom(false, true, false, false);
        ReserveOn(room, 3, ENTRY_RSV_HOLD);
        // The host is started here and not by RunPatrol, because the line to drop has to be set on
        // it before the patrol begins. Waiting until the patrol thread is gone keeps the checks
        // below from reading a list that is still being worked on.
        StartHost();
        host->Knobs().DropOnLine(dropAt);
        rig.m_doc->StartPatrolIfIdle();
        ASSERT_TRUE(rig.RunUntil([&] { return !rig.m_doc->HasPatrolThread(); }, 90000));
        EXPECT_NE(rig.m_doc->GetLastPatrolResult(), PATROL_OK);
        EXPECT_EQ(Describe(world.conferenceState->Marks()["FA/1/3"]), "");
        EXPECT_EQ(Reserved(room, ENTRY_RSV_HOLD).size(), 1u);
        EXPECT_NE(Tree().GetFlags(rooms.at(room)) & PLACE_HAS_RESERVED, 0u);

        ASSERT_EQ(RunPatrol(), PATROL_OK);
        // The counts cover the latest patrol only: 1 after this one and 0 after the next, although
        // the hold was sent before. The marks live in world and so outlast each single run.
        EXPECT_EQ(CountExact("TDE 3"), 1);
        EXPECT_EQ(Describe(world.conferenceState->Marks()["FA/1/3"]), "held");
        EXPECT_TRUE(Reserved(room, ENTRY_RSV_HOLD).empty());

        ASSERT_EQ(RunPatrol(), PATROL_OK);
        EXPECT_EQ(CountExact("TDE 3"), 0);
    }
}

// ITEM_SKIP_ONCE is set a single time and must be used up by the first patrol. That patrol still
// ends in PATROL_OK and keeps the reservation, and the second sends DEL 3 with no further help
// from the test.
TEST_F(RoomEntryRuns, AnActionSkippedOnceIsCarriedOutAtTheNextPatrol)
{
    const std::string room = SetUpRoom(false, true, false, false);
    const int32_t i = ReserveOn(room, 3, ENTRY_RSV_DELETE);
    CItemArray* list = List(room);
    list->SetItemFlags(i, ITEM_SKIP_ONCE, ITEM_SKIP_ONCE);
    rig.m_doc->ReleaseContents(list);

    ASSERT_EQ(RunPatrol(), PATROL_OK);
    EXPECT_EQ(CountExact("DEL 3"), 0);
    EXPECT_EQ(Reserved(room, ENTRY_RSV_DELETE).size(), 1u);

    ASSERT_EQ(RunPatrol(), PATROL_OK);
    EXPECT_EQ(CountExact("DEL 3"), 1);
    EXPECT_EQ(Describe(world.conferenceState->Marks()["FA/1/3"]), "deleted");
    EXPECT_TRUE(Reserved(room, ENTRY_RSV_DELETE).empty());
}

}  // namespace
