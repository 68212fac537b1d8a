// Whole patrols that explore unknown places on the test host: what each kind of
// answer makes of the place (board, conference and library folder,
// announcements, mail-send service, forum, dead end, input forms and the
// prompts that close it), menus in their numbered and one-line forms with
// their title line, paid services and forbidden paths, the mail-send place's
// own visit, and the closed user group with its way to the main service.

#include "ForumPatrolFixture.h"

#include "patrol/UnknownPlaceProcedure.h"
#include "platform/Codepage.h"
#include "testhost/HostExplore.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

// These numbers are compared with m_nId of the event log's entries, through HasEvent for presence
// and Args for the arguments told along with them.
constexpr uint32_t IDS_FORUM_EXISTS = 1046;
constexpr uint32_t IDS_PAID_SERVICE = 16890;
constexpr uint32_t IDS_AT_UNKNOWN = 16891;
constexpr uint32_t IDS_WAS_BOARD = 16892;
constexpr uint32_t IDS_WAS_FORUM = 16893;
constexpr uint32_t IDS_WAS_CONFERENCE = 16894;
constexpr uint32_t IDS_WAS_ANNOUNCEMENTS = 16895;
constexpr uint32_t IDS_WAS_LIBRARY = 16896;
constexpr uint32_t IDS_NEW_UNKNOWN = 18320;
constexpr uint32_t IDS_NEW_PLACE = 18322;
constexpr uint32_t IDS_UNREACHABLE = 28722;
constexpr uint32_t IDS_RENAMED = 28723;
constexpr uint32_t IDS_EXISTS = 28725;
constexpr uint32_t IDS_GO_CHANGED = 28726;
constexpr uint32_t IDS_FORBIDDEN = 28727;

// Tree titles, stored bodies and log arguments are compared as Shift-JIS bytes, so a Japanese
// literal must pass through here first. Screen texts do not: Screen and Into take UTF-8.
std::string S(const std::string& utf8)
{
    return Utf8ToCp932(utf8);
}

// The default prompt is the one of an ordinary menu. A case about a form or a search passes its
// own, because the prompt is part of what the patrol judges the place by; an empty string gives a
// screen that ends without one.
HostScreen Screen(std::string text, std::string prompt = "\r\n＞")
{
    HostScreen s;
    s.text = std::move(text);
    s.prompt = std::move(prompt);
    return s;
}

// An answer that hands the session to a named menu of the host, such as BBS, instead of showing a
// screen defined here. The text, if given, comes with the move; the prompt is left as HostScreen
// sets it.
HostScreen Into(const char* menu, std::string text = {})
{
    HostScreen s;
    s.menu = menu;
    s.text = std::move(text);
    return s;
}

class ExplorePatrol : public ForumPatrol {
protected:
    void SetUp() override
    {
        ForumPatrol::SetUp();
        // The hook captures the fixture and not a copy of explore, so places that a test fills in
        // after SetUp are there when the hook runs.
        extendHost = [this](CHostScenario& sc) { AddExplorePlaces(sc, explore); };
    }
    int32_t Patrol() { return RunPatrol(); }

    // An unknown place of the member's tree, due for exploring.
    int32_t Unknown(const std::string& path, const std::string& title, int32_t parent = 0)
    {
        // The title goes in as Shift-JIS but the path unchanged, so a test may choose its case, as
        // "adult" does for the forbidden path.
        const int32_t i = rig.m_doc->AddUnknownPlace(parent, S(title).c_str(), path);
        // Defining the place is what makes it due. A test that wants a found item explored, or an
        // explored place looked at again, calls Define on it before the next patrol.
        return Define(i, 0);
    }

    // Closing is separate from the kind: a dead end remains KIND_UNKNOWN_PLACE, and this flag
    // tells it from a place that stays open for another try.
    bool Closed(int32_t i) { return (Tree().GetFlags(i) & ITEM_ALT_ICON) != 0; }

    struct Child {
        int32_t kind;
        int32_t number;
        std::string title;  // Shift-JIS
        std::string path;
        bool closed;
        // Equality covers all five fields, so comparing a whole vector also checks the order of
        // the items and that none is closed by mistake.
        bool operator==(const Child&) const = default;
    };
    std::vector<Child> Children(int32_t parent)
    {
        std::vector<Child> out;
        int32_t steps = 0;
        for (int32_t i = Tree().GetFirstChild(parent); Tree().WalkGoesOn(i, steps); i = Tree().GetNextSibling(i))
            out.push_back({Tree().GetKind(i), Tree().GetNumber(i), Tree().GetTitle(i), Tree().GetPathName(i), Closed(i)});
        return out;
    }

    // Gives the message bodies kept for a place, in list order. LoadContents2 is paired with
    // ReleaseContents, so the bodies are copied out as strings before the list is given back.
    std::vector<std::string> Stored(int32_t place)
    {
        std::vector<std::string> out;
        CItemArray* list = rig.m_doc->LoadContents2(Tree().GetItem(place));
        // The walk starts at 1, so entry 0 is not looked at. The null test turns a place without a
        // contents list into an empty result.
        for (int32_t i = 1; list && i < list->GetCount(); ++i)
            if (list->GetKind(i) == KIND_MESSAGE)
                out.push_back(list->ReadBody(i));
        rig.m_doc->ReleaseContents(list);
        return out;
    }

    // One argument for each matching entry, in log order and with repeats kept, so the size of the
    // result also counts how often the event was told.
    std::vector<std::string> Args(uint32_t id) const
    {
        std::vector<std::string> out;
        for (const auto& e : rig.m_doc->GetEventLog().GetEntries())
            if (e.m_nId == id)
                out.push_back(e.m_strArg);
        return out;
    }

    HostExplore explore;
};

// ---- What the place is

struct KindCase {
    // Becomes the suffix of the test's name, so it must be unique among the cases and hold only
    // letters, digits or underscores.
    const char* name;
    HostScreen screen;
    int32_t kind;
    bool closed;
    // Zero means that the case expects no particular event, and the check is skipped.
    uint32_t text;  // with the place's title (or path, for the dead ends)
};

class ExploreKind : public ExplorePatrol, public ::testing::WithParamInterface<KindCase> {};

// Each case puts one screen behind the name UNK, runs a whole patrol and then reads the kind, the
// closed flag, the reservation and the log. The last checks guard against a patrol that gets stuck
// at a strange prompt instead of logging off.
TEST_P(ExploreKind, ThePlaceTakesTheKindTheHostShows)
{
    const KindCase& c = GetParam();
    explore.places["UNK"] = c.screen;
    const int32_t place = Unknown("UNK", "なにか");
    EXPECT_EQ(Patrol(), PATROL_OK);
    EXPECT_TRUE(rig.HasEvent(IDS_AT_UNKNOWN));
    EXPECT_EQ(Tree().GetKind(place), c.kind);
    EXPECT_EQ(Closed(place), c.closed);
    // A place that stays unknown and open may keep its reservation, so -1 is expected only once
    // the place took another kind or was closed.
    if (c.kind != KIND_UNKNOWN_PLACE || c.closed) {
        EXPECT_EQ(Tree().GetItem(place)->m_nReserve, -1) << "the unknown place's reservation does not carry over";
    }
    if (c.text != 0) {
        EXPECT_TRUE(rig.HasEvent(c.text));
    }
    EXPECT_EQ(CountExact("BYE"), 1) << "the patrol goes on to its end";
    if (c.closed) {
        EXPECT_TRUE(Stored(place).empty()) << "a place that leads nowhere keeps no opening text";
    }
}

HostScreen HandleForm()
{
    // Handle, then a profile, then a text ended by "/E".
    HostScreen text = Screen("\r\n自己紹介を入力してください\r\n", "");
    // The screens are built from the last to the first, because each assignment copies a screen
    // with the answers it has by then. The way through is an empty line, an empty line, then "/E"
    // back to TOP.
    text.answers["/E"] = Into("TOP", "\r\n中止しました");
    HostScreen profile = Screen("\r\nプロフィール", "\r\n：");
    profile.answers[""] = text;
    HostScreen s = Screen("\r\nハンドルネーム\r\nを登録してください", "\r\n：");
    s.answers[""] = profile;
    return s;
}

// Takes and returns the screen by value so that calls can be nested inside the case table: the
// innermost call is the last step of the dialogue.
HostScreen WithAnswer(HostScreen s, const std::string& line, HostScreen next)
{
    s.answers[line] = std::move(next);
    return s;
}

// The numbers matter as much as the names: a room's path is built from its number, so the second
// one here is found as CONF/2.
std::vector<HostRoom> TwoRooms()
{
    HostRoom a;
    a.number = 1;
    a.name = "雑談";
    HostRoom b;
    b.number = 2;
    b.name = "質問";
    return {a, b};
}

std::vector<HostLibrary> OneLibrary()
{
    HostLibrary l;
    l.number = 1;
    return {l};
}

// Neighbouring cases differ in one trait. Both "->" prompts look alike, but only the screen with
// the keyword text closes; a list counts as announcements with or without its date column. The
// answers are a form's way back to TOP: FormEndedByE needs "E" and then an empty line.
// RoomListText and LibraryListText give Shift-JIS, so they are turned back into UTF-8 for Screen.
// RegisterForm and Geta are left by "2" at the end and stay open, unlike the handle form.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExploreKind,
    ::testing::Values(
        KindCase{"Board", Into("BBS", "\r\n掲示板です"), KIND_BOARD, false, IDS_WAS_BOARD},
        KindCase{"MailPrompt", Screen("\r\nメールサービス", "\r\nMAIL>"), KIND_UNKNOWN_PLACE, true, IDS_UNREACHABLE},
        KindCase{"ConferenceFolder", Screen(Cp932ToUtf8(RoomListText(TwoRooms()))), KIND_CONFERENCE_FOLDER, false,
                 IDS_WAS_CONFERENCE},
        KindCase{"LibraryFolder", Screen(Cp932ToUtf8(LibraryListText(OneLibrary()))), KIND_LIBRARY_FOLDER, false,
                 IDS_WAS_LIBRARY},
        KindCase{"Announcements", Screen("\r\n番号  提供日付    題名\r\n   1  26/12/20    年末のお知らせ"),
                 KIND_ANNOUNCEMENTS, false, IDS_WAS_ANNOUNCEMENTS},
        KindCase{"UndatedAnnouncements", Screen("\r\n番号  題名\r\n   1  年末のお知らせ"), KIND_ANNOUNCEMENTS, false,
                 IDS_WAS_ANNOUNCEMENTS},
        KindCase{"DeadEnd", Screen("\r\nポイント照会\r\n◆表示するポイントはありません◆"), KIND_UNKNOWN_PLACE, true,
                 IDS_UNREACHABLE},
        KindCase{"NoSuchService", Screen("\r\n◆UNK というサービスはありません◆"), KIND_UNKNOWN_PLACE, true,
                 IDS_UNREACHABLE},
        KindCase{"MailSendService", Screen("\r\nサポート窓口のご案内\r\nサポート窓口 (1:送信  2:アップロード  E:終了)"),
                 KIND_MAIL_TO_ID, false, IDS_NEW_PLACE},
        KindCase{"KeywordSearch", WithAnswer(Screen("\r\nキーワード入力 (E:終了)", "\r\n->"), "E", Into("TOP")),
                 KIND_UNKNOWN_PLACE, true, 0},
        KindCase{"ArrowWithoutKeyword", Screen("\r\n番号を選んでください", "\r\n->"), KIND_UNKNOWN_PLACE, false, 0},
        KindCase{"FormEndedByAnEmptyLine",
                 WithAnswer(Screen("\r\nご意見をどうぞ (改行で終了)", "\r\n："), "", Into("TOP")), KIND_UNKNOWN_PLACE,
                 true, IDS_UNREACHABLE},
        KindCase{"FormEndedByE",
                 WithAnswer(Screen("\r\n郵便番号を入力してください", "\r\n："), "E",
                            WithAnswer(Screen("", "\r\n:"), "", Into("TOP"))),
                 KIND_UNKNOWN_PLACE, true, IDS_UNREACHABLE},
        KindCase{"HandleForm", HandleForm(), KIND_UNKNOWN_PLACE, true, IDS_UNREACHABLE},
        KindCase{"RegisterForm",
                 WithAnswer(Screen("\r\nメールマガジン\r\n登録 (1:登録する  2:しない)", "\r\n："), "2", Into("TOP")),
                 KIND_UNKNOWN_PLACE, false, 0},
        KindCase{"Geta",
                 WithAnswer(Screen("\r\n投票してください", "\r\n〓"), "E",
                            WithAnswer(Screen("\r\n終了しますか", "\r\n："), "2", Into("TOP"))),
                 KIND_UNKNOWN_PLACE, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExplorePatrol, AConferenceFolderFoundGetsItsRoomsAndIsPatrolledAsOneNextTime)
{
    explore.places["CONF"] = Screen(Cp932ToUtf8(RoomListText(TwoRooms())));
    const int32_t place = Unknown("CONF", "会議室");
    EXPECT_EQ(Patrol(), PATROL_OK);
    const std::vector<Child> rooms = Children(place);
    // The size is asserted, not just expected, because the lines below index into the vector.
    ASSERT_EQ(rooms.size(), 2u);
    EXPECT_EQ(rooms[0].kind, KIND_CONFERENCE_ROOM);
    EXPECT_EQ(rooms[1].title, S("質問"));
    EXPECT_EQ(rooms[1].path, "CONF/2");
}

TEST_F(ExplorePatrol, AMailSendServiceGetsItsSentMailFolderAndItsOpeningMessage)
{
    // The words before the bracket on the last line name the service. They become the title of the
    // sent mail folder, which shares the path SUP with the place itself.
    explore.places["SUP"] = Screen("\r\nサポート窓口のご案内\r\nお問い合わせはこちらへ\r\nサポート窓口 (1:送信  2:アップロード  E:終了)");
    const int32_t place = Unknown("SUP", "サポート");
    EXPECT_EQ(Patrol(), PATROL_OK);
    const std::vector<Child> children = Children(place);
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0].kind, KIND_SENT_MAIL_FOLDER);
    EXPECT_EQ(children[0].title, S("サポート窓口"));
    EXPECT_EQ(children[0].path, "SUP");
    ASSERT_EQ(Stored(place).size(), 1u);
    // The stored message is the text above the menu line: the leading line break and the menu line
    // itself are gone, and each kept line ends with its own line break.
    EXPECT_EQ(Stored(place)[0], S("サポート窓口のご案内\r\nお問い合わせはこちらへ\r\n"));

    // Its own visit: the folder follows the menu's title; a menu gone closes it.
    Define(place, 0);
    explore.places["SUP"] = Screen("\r\nご案内\r\n新しい窓口 (1:送信  2:アップロード  E:終了)");
    EXPECT_EQ(Patrol(), PATROL_OK);
    EXPECT_EQ(Children(place)[0].title, S("新しい窓口"));
    EXPECT_TRUE(rig.HasEvent(IDS_RENAMED));
    // The place is not defined again before this third patrol: its reservation from the second
    // visit still holds. Closing does not clear it either, unlike for an unknown place, whose
    // reservation becomes -1.
    explore.places["SUP"] = Screen("\r\n◆休止中です◆");
    EXPECT_EQ(Patrol(), PATROL_OK);
    EXPECT_TRUE(Closed(place));
    EXPECT_GT(Tree().GetItem(place)->m_nReserve, 0) << "the member's reservation stays";
}

// ---- Menus

TEST_F(ExplorePatrol, ANumberedMenuYieldsItsItemsByTheirNumbers)
{
    // The numbers skip 3 on purpose. An item takes the number the host prints and not its
    // position, so the third one must be GUIDE/4.
    explore.places["GUIDE"] = Screen("\r\nご案内の一覧です\r\n 1. はじめに\r\n 2. 使い方\r\n 4. よくある質問");
    const int32_t place = Unknown("GUIDE", "ガイド");
    EXPECT_EQ(Patrol(), PATROL_OK);
    const std::vector<Child> expected = {{KIND_UNKNOWN_PLACE, 1, S("はじめに"), "GUIDE/1", false},
                                         {KIND_UNKNOWN_PLACE, 2, S("使い方"), "GUIDE/2", false},
                                         {KIND_UNKNOWN_PLACE, 4, S("よくある質問"), "GUIDE/4", false}};
    EXPECT_EQ(Children(place), expected);
    EXPECT_EQ(Args(IDS_NEW_UNKNOWN).size(), 3u);
    EXPECT_EQ(Tree().GetKind(place), KIND_UNKNOWN_PLACE);
    const std::vector<std::string> stored = Stored(place);
    ASSERT_EQ(stored.size(), 1u);
    // Only the lines above the first numbered item are kept as the opening text.
    EXPECT_EQ(stored[0], S("ご案内の一覧です\r\n"));

    // Seen again: matched by path, renamed where the host renamed; an item is
    // explored when the member reserves it, one menu level down.
    explore.places["GUIDE"].text = "\r\nご案内の一覧です\r\n 1. はじめに\r\n 2. 使い方の説明\r\n 4. よくある質問";
    // The path GUIDE/2 is walked as the place GUIDE and then the answer "2", so the host needs
    // this answer for the item to lead anywhere.
    explore.places["GUIDE"].answers["2"] = Into("BBS", "\r\n使い方の掲示板");
    const int32_t second = Tree().FindByPathName("GUIDE/2");
    Define(second, 0);
    EXPECT_EQ(Patrol(), PATROL_OK);
    // Still three: had the renamed item been matched by its title, a fourth would have been added.
    EXPECT_EQ(Children(place).size(), 3u);
    EXPECT_EQ(Tree().GetTitle(second), S("使い方の説明"));
    EXPECT_EQ(Tree().GetKind(second), KIND_BOARD);
    // Item 2 is entered once, for its own reservation; seeing the menu again does not enter its
    // items.
    EXPECT_EQ(CountExact("2"), 1);
}

TEST_F(ExplorePatrol, AOneLineMenuYieldsItsChoicesAndKeepsItsPromptAsTheOpeningText)
{
    explore.places["VOTE"] = Screen("\r\nアンケートにご協力ください\r\n回答を選んでください (1:はい  2:いいえ  E:終了)");
    const int32_t place = Unknown("VOTE", "アンケート");
    EXPECT_EQ(Patrol(), PATROL_OK);
    // "E:終了" is the way out and not a choice, so it gives no item.
    const std::vector<Child> expected = {{KIND_UNKNOWN_PLACE, 1, S("はい"), "VOTE/1", false},
                                         {KIND_UNKNOWN_PLACE, 2, S("いいえ"), "VOTE/2", false}};
    EXPECT_EQ(Children(place), expected);
    const std::vector<std::string> stored = Stored(place);
    ASSERT_EQ(stored.size(), 1u);
    // Here the words before the bracket are a question and stay in the stored text, while the
    // choices inside the bracket are cut off.
    EXPECT_EQ(stored[0], S("アンケートにご協力ください\r\n回答を選んでください\r\n"));
}

TEST_F(ExplorePatrol, AListShownAtAnEmptyLineIsAPlaceOfItsOwn)
{
    // The screen has no numbered items, only a remark that a line break shows the list. From it
    // comes a single item with number 0, titled with the word after "改行で".
    HostScreen news = Screen("\r\n今日のニュース\r\n改行で一覧\r\n番号を入力");
    news.answers[""] = Into("BBS", "\r\nニュース一覧");
    explore.places["NEWS"] = news;
    const int32_t place = Unknown("NEWS", "ニュース");
    EXPECT_EQ(Patrol(), PATROL_OK);
    const std::vector<Child> children = Children(place);
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0], (Child{KIND_UNKNOWN_PLACE, 0, S("一覧"), "NEWS/0", false}));

    // "0" is the empty line.
    Define(Tree().FindByPathName("NEWS/0"), 0);
    EXPECT_EQ(Patrol(), PATROL_OK);
    // The board stands behind the empty answer alone, so reaching it proves that 0 was sent as an
    // empty line and not as a digit.
    EXPECT_EQ(Tree().GetKind(Tree().FindByPathName("NEWS/0")), KIND_BOARD);
}

TEST_F(ExplorePatrol, TheTitleLineRenamesTheMenuAndGivesItsGoName)
{
    // The first line holds a title, a wide gap and a name in capitals; the patrol takes the first
    // as the place's title and the second as its path.
    explore.places["UNK"] = Screen("\r\n旅行ガイド    TRAVEL\r\n 1. 国内\r\n 2. 海外");
    // The same menu answers under its new name too, so the place can still be reached once its
    // path is TRAVEL.
    explore.places["TRAVEL"] = explore.places["UNK"];
    const int32_t place = Unknown("UNK", "なにか");
    EXPECT_EQ(Patrol(), PATROL_OK);
    EXPECT_EQ(Tree().GetTitle(place), S("旅行ガイド"));
    EXPECT_EQ(Tree().GetPathName(place), "TRAVEL");
    EXPECT_TRUE(rig.HasEvent(IDS_RENAMED));
    EXPECT_EQ(Args(IDS_GO_CHANGED), std::vector<std::string>{"TRAVEL"});
    // The items hang under the new path, TRAVEL/2 and not UNK/2, so the path has to change before
    // they are added.
    EXPECT_EQ(Children(place)[1].path, "TRAVEL/2");

    // A GO name another place has is told and not taken.
    explore.places["OTHER"] = explore.places["UNK"];
    const int32_t other = Unknown("OTHER", "もうひとつ");
    EXPECT_EQ(Patrol(), PATROL_OK);
    EXPECT_EQ(Tree().GetPathName(other), "OTHER");
    const std::vector<std::string> told = Args(IDS_EXISTS);
    EXPECT_NE(std::find(told.begin(), told.end(), "TRAVEL"), told.end());
}

TEST_F(ExplorePatrol, PaidServicesAreRecordedButNotEnteredWhenTheMemberSaysSo)
{
    rig.m_doc->m_bNoPaidServices = true;
    // The mark in the brackets is a single backslash byte, which Japanese terminals show as a yen
    // sign.
    explore.places["SHOP"] = Screen("\r\nショッピング\r\n 1. 無料カタログ\r\n 2. 有料情報(\\)");
    explore.places["PAY"] = Screen("\r\n有料データベース(\\)    PAYDB\r\n 1. 検索");
    const int32_t shop = Unknown("SHOP", "ショップ");
    const int32_t pay = Unknown("PAY", "データベース");
    EXPECT_EQ(Patrol(), PATROL_OK);
    const std::vector<Child> items = Children(shop);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_FALSE(items[0].closed);
    EXPECT_TRUE(items[1].closed);
    EXPECT_TRUE(Closed(pay));
    EXPECT_TRUE(Children(pay).empty()) << "a paid menu is not explored";
    // One event is for the marked item in the SHOP menu and one for PAY, whose own title line
    // bears the mark. The free item causes none.
    EXPECT_EQ(Args(IDS_PAID_SERVICE).size(), 2u);
}

TEST_F(ExplorePatrol, AForbiddenPathIsNeverEntered)
{
    const std::string ini = root + "/KAVMENU.INI";
    // The entries differ in case from the paths in the tree, "ADULT" against "adult" and "guide/2"
    // against "GUIDE/2", and must match all the same.
    std::ofstream(ini) << "[Forbidden URL]\r\n0=ADULT\r\n1=guide/2\r\n";
    const std::string before = GetApp().GetKavMenuIniPath();
    const std::string modems = GetApp().GetModemDatIniPath();
    GetApp().SetIniPaths(ini, modems);
    explore.places["ADULT"] = Into("BBS");
    explore.places["GUIDE"] = Screen("\r\nご案内\r\n 1. はじめに\r\n 2. 大人の話題");
    const int32_t adult = Unknown("adult", "大人");
    const int32_t guide = Unknown("GUIDE", "ガイド");
    EXPECT_EQ(Patrol(), PATROL_OK);
    // The paths belong to the application object and not to this fixture, so they are put back
    // before the checks: a failed ASSERT returns at once and would leave them changed for later
    // tests.
    GetApp().SetIniPaths(before, modems);
    EXPECT_EQ(CountExact("GO adult"), 0);
    EXPECT_TRUE(Closed(adult));
    EXPECT_EQ(Tree().GetKind(adult), KIND_UNKNOWN_PLACE);
    const std::vector<Child> items = Children(guide);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(items[1].closed);
    // The log names the paths as the tree spells them, not as the INI file does. An item is judged
    // when its menu is read, without being tried.
    EXPECT_EQ(Args(IDS_FORBIDDEN), (std::vector<std::string>{"adult", "GUIDE/2"}));
}

// ---- Forums

TEST_F(ExplorePatrol, AForumFoundBecomesOneWithItsRoomsAndTheirListsAreFetched)
{
    HostForum fx;
    fx.code = "FX";
    fx.title = "エフエックス";
    HostRoom room;
    room.number = 1;
    room.name = "雑談";
    fx.conference = {room};
    // The forum itself must be in the world; the screen below only names its code as the place to
    // go to.
    world.forums = {fx};
    HostScreen menu = Screen("\r\n 1. フォーラムの一覧\r\n 2. おすすめ");
    HostScreen toForum;
    toForum.forum = "FX";
    menu.answers["2"] = toForum;
    explore.places["FLIST2"] = menu;
    Unknown("FLIST2", "一覧");
    // The first patrol only lists the menu's items. FLIST2/2 has to exist before it can be defined
    // and entered by the second.
    EXPECT_EQ(Patrol(), PATROL_OK);
    const int32_t place = Tree().FindByPathName("FLIST2/2");
    ASSERT_GE(place, 0);
    Define(place, 0);
    EXPECT_EQ(Patrol(), PATROL_OK);
    EXPECT_EQ(Tree().GetKind(place), KIND_FORUM);
    EXPECT_EQ(std::string(Tree().GetCodePtr(place)), "FX");
    // The forum's code replaces the menu path FLIST2/2, so from now on it is reached directly and
    // not through the list.
    EXPECT_EQ(Tree().GetPathName(place), "FX");
    EXPECT_EQ(Tree().GetTitle(place), S("エフエックス"));
    EXPECT_TRUE(rig.HasEvent(IDS_WAS_FORUM));
    const std::vector<Child> rooms = Children(place);
    // Five children appear although the host's forum was given only one conference room: they are
    // the forum's fixed places, not a copy of what the host holds.
    ASSERT_EQ(rooms.size(), 5u);
    EXPECT_EQ(rooms[2].kind, KIND_CONFERENCE_FOLDER);
    EXPECT_EQ(rooms[2].path, "FX/MES");
    // The conference folder's list was fetched at once.
    const int32_t conference = Tree().FindChildByKind(place, KIND_CONFERENCE_FOLDER);
    ASSERT_EQ(Children(conference).size(), 1u);
    EXPECT_EQ(Children(conference)[0].title, S("雑談"));
    // Exactly one request for each list shows that they are fetched in the patrol that found the
    // forum, and not twice.
    EXPECT_EQ(CountExact("MES"), 1);
    EXPECT_EQ(CountExact("LIB"), 1);
}

TEST_F(ExplorePatrol, AForumWhoseCodeIsTakenIsToldAndClosed)
{
    HostForum fx;
    fx.code = "FX";
    fx.title = "エフエックス";
    world.forums = {fx};
    // The member's tree already has a forum with this code before the patrol starts. A second one
    // must not be made, so the place found keeps its kind and is closed.
    Tree().AddForum(forums, "FX", "FX");
    HostScreen toForum;
    toForum.forum = "FX";
    explore.places["UNK"] = toForum;
    const int32_t place = Unknown("UNK", "なにか");
    EXPECT_EQ(Patrol(), PATROL_OK);
    EXPECT_TRUE(rig.HasEvent(IDS_FORUM_EXISTS));
    EXPECT_EQ(Tree().GetKind(place), KIND_UNKNOWN_PLACE);
    EXPECT_TRUE(Closed(place));
}

TEST_F(ExplorePatrol, AForumsEntryMenuForNonMembersIsJoinedOnTheWay)
{
    HostForum fy;
    fy.code = "FY";
    fy.title = "ワイ";
    world.forums = {fy};
    HostScreen entry = Screen("\r\n＜ワイ＞ GO FY\r\n1:フォーラム概要　　2:一時利用　　3:入会手続き");
    // Tells the host which forum this entry menu belongs to; the answer "3" below starts the
    // joining, where the host asks for a name.
    entry.settings["forum"] = "FY";
    entry.answers["3"] = Into("JOINNAME");
    explore.places["UNK"] = entry;
    // The name of item 0 is the handle that the patrol sends at the joining prompt; the count
    // below looks for it in Shift-JIS.
    Tree().SetName(0, S("たろう").c_str());
    const int32_t place = Unknown("UNK", "なにか");
    EXPECT_EQ(Patrol(), PATROL_OK);
    EXPECT_EQ(Tree().GetKind(place), KIND_FORUM);
    EXPECT_EQ(std::string(Tree().GetCodePtr(place)), "FY");
    EXPECT_EQ(CountExact(S("たろう")), 1) << "the handle joined the forum";
}

// ---- Closed user groups

class ClosedGroup : public ExplorePatrol {
protected:
    void SetUp() override
    {
        ExplorePatrol::SetUp();  // then the group the member logs in to
        explore.closedGroup = true;
        explore.groupTop = Screen("\r\nＡＢＣ社 会員専用システム\r\n 1. 社内掲示板\r\n 2. 連絡事項");
        explore.groupTop.answers["1"] = Into("BBS", "\r\n社内掲示板");
        // The group's way out: its offer to enter the main service.
        HostScreen offer = Screen("\r\nKAVEX SERVE への入口\r\n 1. サービスに入る  2. もどる");
        offer.answers["1"] = Into("TOP", "\r\nようこそKAVEX SERVEへ");
        explore.groupTop.answers["GO KAV"] = offer;
    }
};

TEST_F(ClosedGroup, TheGroupsPlacesComeFirstThenTheMainService)
{
    EXPECT_EQ(Patrol(), PATROL_OK);
    const int32_t group = Tree().FindByPathName("_CUG");
    ASSERT_GE(group, 0);
    EXPECT_EQ(Tree().GetKind(group), KIND_UNKNOWN_PLACE);
    // The first patrol only records the group's place, and it is told as "CUG" while its path is
    // "_CUG".
    EXPECT_EQ(Args(IDS_NEW_UNKNOWN), std::vector<std::string>{"CUG"});
    // The group's place was not reserved yet; now it is explored, and then a
    // board of it.
    Define(group, 0);
    EXPECT_EQ(Patrol(), PATROL_OK);
    const std::vector<Child> items = Children(group);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].path, "_CUG/1");
    Define(Tree().FindByPathName("_CUG/1"), 0);
    EXPECT_EQ(Patrol(), PATROL_OK);
    EXPECT_EQ(Tree().GetKind(Tree().FindByPathName("_CUG/1")), KIND_BOARD);
    const std::vector<std::string> lines = HostLines();
    const auto tt = std::find(lines.begin(), lines.end(), "TT");
    const auto leave = std::find(lines.begin(), lines.end(), "GO KAV");
    ASSERT_NE(tt, lines.end());
    ASSERT_NE(leave, lines.end());
    // Both iterators point to the first occurrence, so this compares the first return within the
    // group with the first attempt to leave it.
    EXPECT_LT(tt, leave) << "the group's places before the main service";
    EXPECT_EQ(CountExact("1"), 2) << "into the group's board, and into the service";
}

TEST_F(ClosedGroup, ANoticeOnTheWayOutIsAnsweredWithTheServicesName)
{
    // The offer is copied before the next line overwrites the entry it came from. It then answers
    // the second command only, so the way is "GO KAV", the notice, "GO KAVEX", the offer and "1".
    HostScreen offer = explore.groupTop.answers["GO KAV"];
    explore.groupTop.answers["GO KAV"] = Screen("\r\n◆このコマンドは使えません◆");
    explore.groupTop.answers["GO KAV"].answers["GO KAVEX"] = offer;
    rig.m_doc->m_strCugExitCommand.clear();  // "GO KAV" then
    EXPECT_EQ(Patrol(), PATROL_OK);
    EXPECT_EQ(CountExact("GO KAVEX"), 1);
    EXPECT_EQ(CountExact("1"), 1);
}

TEST_F(ClosedGroup, AMemberWhoStaysInTheGroupIsNotMoved)
{
    // With the option off, the patrol has to end normally without ever sending the exit command.
    rig.m_doc->m_bLeaveCug = false;
    EXPECT_EQ(Patrol(), PATROL_OK);
    EXPECT_EQ(CountExact("GO KAV"), 0);
}

}  // namespace
