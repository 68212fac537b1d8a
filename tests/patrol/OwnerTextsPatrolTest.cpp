// Whole patrols that carry a forum keeper's texts to the test host: the
// maintenance messages (an old text replaced, a new one written), the hello
// message with the host's length limit, the welcome mail with its title, the
// guides of the conference, library and mail-to-SYSOP menus, and the owner
// messages read back from the host.

#include "OwnerPatrolFixture.h"

#include <gtest/gtest.h>

namespace {

// Runs whole patrols for a forum the member keeps and checks both ends afterwards: the owner state
// at the host and the entries stored in the document. SetUp creates forum FA with the same
// maintenance password on both sides. Place() enters a child of the maintenance node in rooms, and
// ReserveText() uses that key to leave a text there for RunPatrol() to carry over. To have texts
// read back instead, a test makes the places due with OwnerPlace() and reserves nothing.
constexpr uint32_t IDS_HELLO_TOO_LONG = 28753;

class OwnerTexts : public OwnerPatrol {
protected:
    void SetUp() override
    {
        OwnerPatrol::SetUp();
        forum = KeptForum("FA", "pw", "pw");
    }
    // Passes false so that the place is not due: whatever the patrol does there comes from the
    // reserved text alone. The returned string is the place's key in rooms.
    std::string Place(int number)
    {
        OwnerPlace(number, false);
        return "owner/" + std::to_string(number);
    }
    int32_t forum = -1;
};

TEST_F(OwnerTexts, MaintenanceMessagesReplaceTheOldTextOrWriteANewOneAndBecomeMessages)
{
    // The old text is one line longer than the new one, so a leftover third line would show up as
    // well as an appended text.
    owner->texts["msg1"] = {"古い概要", "古い二行目", "古い三行目"};
    // Place 11 corresponds to the host's msg1 and place 12 to msg2.
    const std::string outline = Place(11);
    const std::string thrice = Place(12);
    ReserveText(outline, {"新しい概要", "新しい二行目"});
    ReserveText(thrice, {"三回表示です"});
    ASSERT_EQ(RunPatrol(), PATROL_OK) << Dialogue();
    EXPECT_EQ(owner->Text("msg1"), (std::vector<std::string>{"新しい概要", "新しい二行目"})) << "replaced, not appended";
    EXPECT_EQ(owner->Text("msg2"), (std::vector<std::string>{"三回表示です"}));
    for (const std::string& key : {outline, thrice}) {
        const std::vector<Stored> stored = StoredAt(rooms[key]);
        // The reserved entry itself becomes the message; a copy beside it would make two. A
        // reserve value of -1 marks it as no longer waiting.
        ASSERT_EQ(stored.size(), 1u) << key;
        EXPECT_EQ(stored[0].item.m_nKind, KIND_MESSAGE) << key;
        EXPECT_EQ(stored[0].item.m_nReserve, -1) << key;
        EXPECT_EQ(stored[0].title, Tree().GetTitle(rooms[key])) << "titled after the place";
        EXPECT_NE(stored[0].item.m_dwFlags & ITEM_READ, 0u);
        EXPECT_EQ(FirstReserved(rooms[key]), -1) << key;
    }
    EXPECT_EQ(StoredAt(rooms[outline])[0].item.m_nNew, 2);
    EXPECT_EQ(CountExact("SOM"), 1) << "one owner menu for the node";
}

TEST_F(OwnerTexts, TheHelloMessageAndTheWelcomeMailWithItsTitle)
{
    owner->hello = "こんにちは";
    owner->welcomeTitle = "旧題名";
    owner->texts["welcome"] = {"旧本文"};
    const std::string hello = Place(16);
    const std::string welcome = Place(17);
    ReserveText(hello, {"ようこそいらっしゃいませ"});
    // The host state holds its texts in UTF-8 while the document holds CP932, so the title is
    // compared as written at the host and through S() in the document.
    ReserveText(welcome, {"入会ありがとうございます", "よろしく"}, "歓迎します");
    ASSERT_EQ(RunPatrol(), PATROL_OK) << Dialogue();
    EXPECT_EQ(owner->hello, "ようこそいらっしゃいませ");
    EXPECT_EQ(owner->welcomeTitle, "歓迎します");
    EXPECT_EQ(owner->Text("welcome"), (std::vector<std::string>{"入会ありがとうございます", "よろしく"}));
    ASSERT_EQ(StoredAt(rooms[welcome]).size(), 1u);
    EXPECT_EQ(StoredAt(rooms[welcome])[0].title, S("歓迎します")) << "the title the host now has";

    // A hello message over the host's limit stays reserved and the old one stays.
    ReserveText(hello, {"あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほま"});  // 31 characters
    // A text the host refuses for its length does not fail the patrol: the result is still
    // PATROL_OK, and the event and the remaining reservation tell what happened.
    ASSERT_EQ(RunPatrol(), PATROL_OK) << Dialogue();
    EXPECT_TRUE(rig.HasEvent(IDS_HELLO_TOO_LONG));
    EXPECT_EQ(owner->hello, "ようこそいらっしゃいませ");
    EXPECT_GT(FirstReserved(rooms[hello]), 0) << "still reserved";
}

TEST_F(OwnerTexts, DueOwnerMessagesAreReadBackAndNothingIsRegistered)
{
    // There is no text for place 14, so that place must stay without a stored entry while its
    // neighbours are filled.
    owner->texts["msg3"] = {"一時利用の方へ", "ご案内です"};
    owner->hello = "やあ";
    owner->texts["welcome"] = {"歓迎本文"};
    owner->welcomeTitle = "歓迎";
    for (int n : {13, 14, 16, 17})
        OwnerPlace(n);
    ASSERT_EQ(RunPatrol(), PATROL_OK) << Dialogue();
    const auto body = [&](int n) {
        const std::vector<Stored> stored = StoredAt(rooms["owner/" + std::to_string(n)]);
        // Takes the newest entry, and a marker in place of an empty string, so that a place with
        // nothing stored differs from one with an empty body.
        return stored.empty() ? std::string("(none)") : stored.back().body;
    };
    EXPECT_NE(body(13).find(S("一時利用の方へ")), std::string::npos) << body(13);
    EXPECT_NE(body(13).find(S("ご案内です")), std::string::npos) << body(13);
    EXPECT_EQ(body(13).find("001"), std::string::npos) << "without the line numbers";
    EXPECT_EQ(body(14), "(none)") << "the host has no text for it";
    EXPECT_NE(body(16).find(S("やあ")), std::string::npos) << body(16);
    EXPECT_NE(body(17).find(S("歓迎本文")), std::string::npos) << body(17);
    EXPECT_TRUE(owner->Log().empty()) << "reading changes nothing at the host";
    EXPECT_EQ(owner->welcomeTitle, "歓迎");
}

TEST_F(OwnerTexts, TheGuidesOfTheForumsMenusAndOnlyInAKeptForum)
{
    // These places lie outside the maintenance node, so they are entered in rooms by hand for
    // ReserveText() to find.
    rooms["conf"] = folders["FA"];
    rooms["lib"] = Tree().FindChildByKind(forum, KIND_LIBRARY_FOLDER);
    rooms["sym"] = Tree().FindChildByKind(forum, KIND_MAIL_TO_ID);
    ReserveText("conf", {"会議室のご案内"});
    ReserveText("lib", {"ライブラリのご案内"});
    ReserveText("sym", {"SYSOP宛メールのご案内"});
    // A forum the member does not keep: its reserved mail to the SYSOP stays.
    const int32_t other = Tree().AddForum(forums, "FB", "FB");
    HostForum fb;
    fb.code = "FB";
    fb.title = "FB";
    // FB is added without an owner state at the host and without a maintenance record in the
    // document, which is what makes it a forum the member does not keep.
    world.forums.push_back(fb);
    rooms["other"] = Tree().FindChildByKind(other, KIND_MAIL_TO_ID);
    ReserveText("other", {"質問です"});
    ASSERT_EQ(RunPatrol(), PATROL_OK) << Dialogue();
    EXPECT_EQ(owner->Text("conf"), (std::vector<std::string>{"会議室のご案内"}));
    EXPECT_EQ(owner->Text("lib"), (std::vector<std::string>{"ライブラリのご案内"}));
    // The host files this guide under "sysop", while the test's own key for the place is "sym".
    EXPECT_EQ(owner->Text("sysop"), (std::vector<std::string>{"SYSOP宛メールのご案内"}));
    for (const char* key : {"conf", "lib", "sym"}) {
        const std::vector<Stored> stored = StoredAt(rooms[key]);
        ASSERT_EQ(stored.size(), 1u) << key;
        // The guides get the fixed title of an opening message, unlike the maintenance messages,
        // which are titled after their place.
        EXPECT_EQ(stored[0].title, S("ｵｰﾌﾟﾆﾝｸﾞ ﾒｯｾｰｼﾞ")) << key;
        EXPECT_EQ(stored[0].item.m_nReserve, -1) << key;
    }
    EXPECT_EQ(StoredAt(rooms["other"])[0].item.m_nReserve, ENTRY_RSV_POST);
}

}  // namespace
