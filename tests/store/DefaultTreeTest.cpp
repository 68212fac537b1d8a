#include "KavDocTestUtil.h"

#include "res/StringTable.h"
#include "store/ShellServices.h"
#include "store/TextColours.h"

#include <cstdio>

namespace {

// Shell services that hand out a small built-in accelerator table.
class AccelShell : public IShellServices {
public:
    bool OpenWithShell(const std::string&, const std::string&) override { return false; }
    void OpenWithShellAsync(const std::string&) override {}
    int DeleteToRecycleBin(const std::string&) override { return 1; }
    std::string BrowseForSaveFile(const std::string&, const std::string&) override { return {}; }
    std::string GetKeyName(uint32_t) override { return {}; }
    // Gives the same table for any id. PatternAcceleratorsAndColours expects its three entries and
    // the first command, 32790, so the two must change together.
    std::vector<AccelEntry> LoadAccelerators(uint32_t) override
    {
        return {{FVIRTKEY, 0x73, 32790}, {FVIRTKEY, 0x74, 32884}, {FVIRTKEY | FCONTROL, 0x74, 32796}};
    }
    int GetWheelScrollLines() override { return 3; }
};

class DefaultTreeTest : public ScratchDocFixture {
protected:
    // The base fixture goes first here and last in TearDown, so the shell is exchanged only while
    // the base set-up is in force.
    void SetUp() override
    {
        ScratchDocFixture::SetUp();
        m_previousShell = GetShellServices();
        SetShellServices(&m_shell);
    }
    void TearDown() override
    {
        // The global pointer refers to a member of this fixture, so it must be put back before the
        // fixture is destroyed.
        SetShellServices(m_previousShell);
        ScratchDocFixture::TearDown();
    }
    // Empties the document before filling it, so the tables describe the whole content and not an
    // addition to what was there.
    void SetUpMember()
    {
        m_doc->DeleteContents();
        m_doc->SetUpNewMember();
    }

    AccelShell m_shell;
    IShellServices* m_previousShell = nullptr;
};

// One expected place. The index is its position in the tree's array, and parent is the index of
// another row, or -1 for the root.
struct PlaceRow {
    int32_t index;
    const char* title;
    int32_t kind;
    const char* code;
    int32_t parent;
    const char* path;
    int32_t reserve;  // the definition id, 0 for none
};

// Rows follow the array and not the shape of the tree: place 12 belongs to folder 1 but comes
// after the children of folder 8. The unknown places, 13 to 29, carry codes that count up from
// ~U000001 to ~U000017.
const PlaceRow kDefaultTree[] = {
    {0, "KAVEX SERVE", KIND_ROOT, "TOP", -1, "", 0},
    {1, "電子ﾒｰﾙ", KIND_FOLDER, "", 0, "", 0},
    {2, "受信ﾒｰﾙ", KIND_RECEIVED_MAIL_FOLDER, "MAIL", 1, "", 257},
    {3, "送信ﾒｰﾙ", KIND_SENT_MAIL_FOLDER, "MAIL", 1, "", 0},
    {4, "ﾃﾝﾌﾟﾚｰﾄ", KIND_TEMPLATE_FOLDER, "~MSGTMPL", 0, "", 0},
    {5, "ﾌｫｰﾗﾑ", KIND_FOLDER, "", 0, "", 0},
    {6, "ﾊﾟﾃｨｵ", KIND_FOLDER, "", 0, "", 0},
    {7, "ﾎｰﾑ ﾊﾟｰﾃｨｰ", KIND_FOLDER, "", 0, "", 0},
    {8, "ｻｰﾋﾞｽ案内", KIND_FOLDER, "", 0, "", 0},
    {9, "今週のお知らせ", KIND_WEEKLY_NOTICES, "NEW", 8, "NEW", 257},
    {10, "ｸﾘｯﾋﾟﾝｸﾞ ｻｰﾋﾞｽ", KIND_CLIPPING, "CLIP", 8, "CLIP", 0},
    {11, "お気に入り", KIND_FAVORITES, "", 0, "", 0},
    {12, "送信簿", KIND_MAIL_SEND_RECORD, "MAIL", 1, "", 0},
    {13, "掲示板", KIND_UNKNOWN_PLACE, "~U000001", 8, "BBS", 0},
    {14, "ﾋﾞｷﾞﾅｰｽﾞ ｺｰﾅｰ", KIND_UNKNOWN_PLACE, "~U000002", 8, "BEGIN", 0},
    {15, "おすすめ ｶﾞｲﾄﾞ", KIND_UNKNOWN_PLACE, "~U000003", 8, "OSUSUME", 0},
    {16, "過去のお知らせ", KIND_UNKNOWN_PLACE, "~U000004", 8, "AN", 0},
    {17, "使い方ｶﾞｲﾄﾞ", KIND_UNKNOWN_PLACE, "~U000005", 8, "MANUAL", 0},
    {18, "会員規約", KIND_UNKNOWN_PLACE, "~U000006", 8, "RULES", 0},
    {19, "利用料金情報", KIND_UNKNOWN_PLACE, "~U000007", 8, "BILL", 0},
    {20, "ｱｸｾｽ方法", KIND_UNKNOWN_PLACE, "~U000008", 8, "NODE", 0},
    {21, "ｱｸｾｽﾎﾟｲﾝﾄ一覧", KIND_UNKNOWN_PLACE, "~U000009", 8, "PHONE", 0},
    {22, "ｶﾍﾞｯｸｽｻｰﾌﾞ Q&A", KIND_UNKNOWN_PLACE, "~U000010", 8, "QA", 0},
    {23, "ｶｽﾀﾏｰ ｻﾎﾟｰﾄ", KIND_UNKNOWN_PLACE, "~U000011", 8, "SUPPORT", 0},
    {24, "入会方法", KIND_UNKNOWN_PLACE, "~U000012", 8, "SIGNUP", 0},
    {25, "ｺﾐｭﾆｹｰｼｮﾝ機能", KIND_UNKNOWN_PLACE, "~U000013", 8, "COMTOOL", 0},
    {26, "ｶﾍﾞｯｸｽ ｸﾗﾌﾞ", KIND_UNKNOWN_PLACE, "~U000014", 8, "KAVCLUB", 0},
    {27, "ﾆｭｰｽと天気", KIND_UNKNOWN_PLACE, "~U000015", 8, "NEWS", 0},
    {28, "netnews", KIND_UNKNOWN_PLACE, "~U000016", 8, "INETNEWS", 0},
    {29, "デュバーンフォーラム", KIND_UNKNOWN_PLACE, "~U000017", 5, "FDUVARN", 257},
    {30, "ごみ箱", KIND_TRASH, "~TRASH", 0, "", 0},
};

TEST_F(DefaultTreeTest, EveryPlaceInOrder)
{
    SetUpMember();
    const CItemArray& tree = *m_doc->GetPlaceTree();
    ASSERT_EQ(tree.GetCount(), static_cast<int32_t>(std::size(kDefaultTree)));
    for (const PlaceRow& row : kDefaultTree) {
        SCOPED_TRACE("place " + std::to_string(row.index));
        const CItem& place = *tree.GetItem(row.index);
        EXPECT_EQ(std::string(place.m_szTitle), Sjis(row.title));
        EXPECT_EQ(place.m_nKind, row.kind);
        EXPECT_STREQ(place.m_szCode, row.code);
        EXPECT_EQ(place.m_nParent, row.parent);
        EXPECT_EQ(place.m_strPath, row.path);
        EXPECT_EQ(place.m_nReserve, row.reserve);
        EXPECT_EQ(place.m_nNumber, 0);
        // Only the sent mail folder starts with something marked as new.
        EXPECT_EQ(place.m_nNew, row.index == 3 ? 1 : 0);
        EXPECT_EQ(place.m_dwFlags, row.index == 0 ? 0x80000000u : 0u);
    }
    // The children of each folder come in the order of the table.
    EXPECT_EQ(tree.GetFirstChild(0), 1);
    EXPECT_EQ(tree.GetFirstChild(1), 2);
    // Siblings need not be neighbours in the array. Places 4 to 11 have other parents, so place 3
    // is followed by 12, and in the same way folder 5 has 29 as its first child.
    EXPECT_EQ(tree.GetNextSibling(3), 12);
    EXPECT_EQ(tree.GetFirstChild(5), 29);
    EXPECT_EQ(tree.GetNextSibling(11), 30);
    EXPECT_TRUE(tree.CheckLinks() == 0);
    // The reservations name definitions of the place's own kind.
    EXPECT_EQ(m_doc->GetReserveArray(KIND_RECEIVED_MAIL_FOLDER)->FindById(257)->m_strTitle, Sjis("未読ﾒｰﾙを読む"));
    // Definition ids start again at 257 for each kind, so an id means nothing without the kind of
    // its place. The same 257 gives a different title in each of these three lookups.
    EXPECT_EQ(m_doc->GetReserveArray(KIND_WEEKLY_NOTICES)->FindById(257)->m_strTitle, Sjis("毎回読む"));
    EXPECT_EQ(m_doc->GetReserveArray(KIND_UNKNOWN_PLACE)->FindById(257)->m_strTitle, Sjis("調べる"));
}

TEST_F(DefaultTreeTest, ExistingUnknownPlaceFilesShiftTheCodes)
{
    // With numbers 1 and 3 taken by files, the first unknown place gets 2, the next ones 4 and 5.
    // The seventeenth, place 29, ends at 19, which the document also keeps as the last number
    // used.
    Touch("~U000001.4A0");
    Touch("~U000003.4A0");
    SetUpMember();
    const CItemArray& tree = *m_doc->GetPlaceTree();
    EXPECT_STREQ(tree.GetItem(13)->m_szCode, "~U000002");
    EXPECT_STREQ(tree.GetItem(14)->m_szCode, "~U000004");
    EXPECT_STREQ(tree.GetItem(15)->m_szCode, "~U000005");
    EXPECT_STREQ(tree.GetItem(29)->m_szCode, "~U000019");
    EXPECT_EQ(m_doc->m_nLastUnknownPlaceFile, 19);
    EXPECT_EQ(tree.GetCount(), 31);
}

// One expected definition; kind selects the array it is looked up in, and id is unique only within
// that array.
struct DefinitionRow {
    int kind;
    uint32_t id;
    const char* title;
    int32_t icon;
    int32_t priority;
    uint32_t flags;
};

const DefinitionRow kDefinitions[] = {
    {2, 257, "電子会議の一覧取得", 0, 2, 0x1},        {3, 257, "ﾗｲﾌﾞﾗﾘの一覧取得", 0, 2, 0x2},
    {6, 257, "毎回読む", 0, 2, 0x10},                 {6, 258, "発言とｺﾒﾝﾄの題名のみ取得", 1, 2, 0x20},
    {7, 257, "このﾗｲﾌﾞﾗﾘの一覧の取得", 0, 2, 0x20},   {9, 257, "未読ﾒｰﾙを読む", 0, 1, 0x90},
    {9, 258, "ﾒｰﾙの一覧取得", 1, 2, 0xA0},            {4, 257, "毎回読む", 0, 2, 0x2},
    {4, 258, "一覧の取得", 1, 2, 0x1},                {5, 257, "毎回読む", 0, 2, 0x2},
    {5, 258, "一覧の取得", 1, 2, 0x1},                {1, 257, "電子会議の一覧取得", 0, 2, 0x1},
    {8, 257, "毎回読む", 0, 2, 0x10},                 {8, 258, "発言とｺﾒﾝﾄの題名のみ取得", 1, 2, 0x20},
    {13, 257, "毎回読む", 0, 2, 0x10},                {15, 257, "送信簿を取得", 0, 2, 0x1},
    {16, 257, "一覧の取得", 0, 2, 0x1},               {17, 257, "毎回読む", 0, 2, 0x2},
    {17, 258, "一覧の取得", 1, 2, 0x1},               {19, 257, "毎回読む", 0, 2, 0x2},
    {19, 258, "一覧の取得", 1, 2, 0x1},               {20, 257, "調べる", 0, 0, 0x201},
    {21, 257, "調べる", 0, 0, 0x201},                 {22, 257, "調べる (今回のみ-A)", 9, 0, 0x201},
    {22, 258, "調べる (毎回-C)", 7, 2, 0x1},          {23, 257, "調べる (今回のみ-A)", 9, 0, 0x201},
};

TEST_F(DefaultTreeTest, ReservationDefinitionsAndDeleteRules)
{
    SetUpMember();
    int total = 0;
    // The sum over all kinds finds definitions that have no row in the table, which the loop over
    // the rows alone would miss.
    for (int kind = 0; kind < RESERVE_KIND_COUNT; ++kind)
        total += m_doc->GetReserveArray(kind)->GetSize();
    EXPECT_EQ(total, static_cast<int>(std::size(kDefinitions)));
    for (const DefinitionRow& row : kDefinitions) {
        SCOPED_TRACE("kind " + std::to_string(row.kind) + " id " + std::to_string(row.id));
        const CReserve* d = m_doc->GetReserveArray(row.kind)->FindById(row.id);
        // Stops the test here, because the checks that follow read through the pointer.
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->m_strTitle, Sjis(row.title));
        EXPECT_EQ(d->m_nIcon, row.icon);
        EXPECT_EQ(d->m_nPriority, row.priority);
        EXPECT_EQ(d->m_dwFlags, row.flags);
    }
    for (int kind : {0, 10, 11, 12, 14, 18, 24})
        EXPECT_EQ(m_doc->GetReserveArray(kind)->GetSize(), 0) << "kind " << kind;

    const CDeleteArray& rules = *m_doc->GetDeleteRules();
    ASSERT_EQ(rules.GetSize(), 3);
    const int32_t days[] = {14, 30, 90};
    for (int i = 0; i < 3; ++i) {
        // Ids count up from 257 as the definitions do, while m_nReserved holds the plain position
        // from 0.
        EXPECT_EQ(rules.GetAt(i)->m_nId, 257u + static_cast<uint32_t>(i));
        EXPECT_EQ(rules.GetAt(i)->m_nDays, days[i]);
        EXPECT_EQ(rules.GetAt(i)->m_nReserved, static_cast<uint32_t>(i));
    }
}

struct TemplateRow {
    const char* title;
    // Stored in the template's m_nRef, and the value that GetComDocByIndex hands back through its
    // second argument: template 6 gives 14.
    int32_t ref;
    uint32_t flags;
    uint32_t textId;
};

const TemplateRow kTemplates[] = {
    {"ﾒｰﾙの送信用", 2, 0, 24576},        {"ﾒｰﾙの返信用", 2, 0x802, 24577},
    {"ﾒｰﾙの転送用", 2, 0, 24578},        {"発言用", 2, 0, 24579},
    {"ｺﾒﾝﾄ用", 3, 0x802, 24580},         {"ﾗｲﾌﾞﾗﾘ補足説明用", 14, 0, 24581},
    {"発言者へのﾒｰﾙ送信用", 3, 0x802, 24582},
};

TEST_F(DefaultTreeTest, TemplatesWithTheirFilesAndTheDefaultPerSituation)
{
    SetUpMember();
    const std::vector<CItem> saved = m_files.Saved(PathOf("~MSGTMPL.WA0"));
    // The saved list begins with a header entry, so template i of the table is found at i + 1.
    // Template numbers and file names also count from 1, which makes the first file ~T000001.MSG.
    ASSERT_EQ(saved.size(), 1 + std::size(kTemplates));
    EXPECT_EQ(saved[0].m_nKind, KIND_LIST_HEADER);
    for (size_t i = 0; i < std::size(kTemplates); ++i) {
        SCOPED_TRACE("template " + std::to_string(i + 1));
        const CItem& t = saved[i + 1];
        EXPECT_EQ(std::string(t.m_szTitle), Sjis(kTemplates[i].title));
        EXPECT_EQ(t.m_nKind, KIND_TEMPLATE);
        EXPECT_EQ(t.m_nParent, 0);
        EXPECT_EQ(t.m_nNumber, static_cast<int32_t>(i + 1));
        EXPECT_STREQ(t.m_szCode, "");
        EXPECT_EQ(t.m_nRef, kTemplates[i].ref);
        EXPECT_EQ(t.m_dwFlags, kTemplates[i].flags);

        char name[16];
        std::snprintf(name, sizeof name, "~T%06d.MSG", static_cast<int>(i + 1));
        const std::string text = ReadTextFile(PathOf(name));
        std::string expected = LoadString(kTemplates[i].textId);
        // Parentheses in the string resource mark places in the text and are stored in the file as
        // the bytes 1 and 2. Nothing is cut here, so the comparison also requires each of these
        // texts to fit within the length limit of MakeTemplateFileText.
        for (char& c : expected)
            c = c == '(' ? '\x01' : c == ')' ? '\x02' : c;
        EXPECT_EQ(text, expected);
        EXPECT_EQ(text.find_first_of("()"), std::string::npos);
        EXPECT_NE(text.find('\x01'), std::string::npos);
    }
    EXPECT_EQ(m_doc->m_nLastTemplateFile, 7);
    // The template list was given back after the set-up.
    EXPECT_EQ(m_doc->GetCachedListCount(), 0u);

    // The position is the situation and the value is a template number from 1 to 7. The last
    // situation has 0, a number for which GetComDocByIndex returns no document.
    const std::array<int32_t, TEMPLATE_SITUATION_COUNT> templates{1, 2, 3, 4, 5, 4, 5, 4, 5, 6, 7, 4, 4, 0};
    const std::array<int32_t, TEMPLATE_SITUATION_COUNT> showProps{1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 1, 1, 1, 1};
    EXPECT_EQ(m_doc->m_nDefaultTemplate, templates);
    EXPECT_EQ(m_doc->m_bTemplateShowProps, showProps);
}

TEST_F(DefaultTreeTest, TemplatesAreFoundByNumber)
{
    SetUpMember();
    // Starts at a value that no template has, so the check below shows that the call wrote to it.
    int32_t ref = -1;
    CComposedText* text = m_doc->GetComDocByIndex(2, ref);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(ref, 2);
    EXPECT_EQ(text->GetPathName(), PathOf("~T000002.MSG"));
    // The compose document reads the file's CR LF line ends as line breaks.
    std::string expected = MakeTemplateFileText(LoadString(24577));
    std::erase(expected, '\r');
    EXPECT_EQ(text->GetText(), expected);
    // Both ways of asking must return the same object, not two documents for one file.
    EXPECT_EQ(m_doc->GetComDocByIndex(6, ref), m_doc->GetComDoc(6, KIND_TEMPLATE));
    EXPECT_EQ(ref, 14);
    // The template list stays cached with one use however often it is asked.
    EXPECT_EQ(m_doc->GetCachedListCount(), 1u);
    EXPECT_EQ(m_doc->PeekCachedList("~MSGTMPL.WA0")->m_nUsers, 1);

    // Numbers just outside 1 to 7 give no document, and ref goes back to 0 instead of keeping the
    // 14 from the last successful call.
    EXPECT_EQ(m_doc->GetComDocByIndex(0, ref), nullptr);
    EXPECT_EQ(ref, 0);
    EXPECT_EQ(m_doc->GetComDocByIndex(8, ref), nullptr);
    EXPECT_EQ(ref, 0);
}

TEST(TemplateFileText, CutOnACharacterBoundaryAtItsBound)
{
    // The literal is split because a hex escape takes in all hex digits that follow it: "\x01a"
    // would be one character.
    EXPECT_EQ(MakeTemplateFileText("(a) b"), "\x01" "a\x02 b");
    // 598 single bytes and a double-byte character: the character does not fit.
    const std::string kanji = Sjis("漢");
    // The limit is 599 bytes. 598 + 2 is one too many, so the whole character is dropped and no
    // half of it is left. In the next check 597 + 2 fits exactly, and the "y" after it is lost.
    EXPECT_EQ(MakeTemplateFileText(std::string(598, 'x') + kanji), std::string(598, 'x'));
    EXPECT_EQ(MakeTemplateFileText(std::string(597, 'x') + kanji + "y"), std::string(597, 'x') + kanji);
    EXPECT_EQ(MakeTemplateFileText(std::string(700, 'x')).size(), 599u);
    // A "(" byte never stands as the trail byte of a character, so none is lost.
    EXPECT_EQ(MakeTemplateFileText(Sjis("（)")), Sjis("（") + "\x02");
}

TEST_F(DefaultTreeTest, PatternAcceleratorsAndColours)
{
    // Spoils one global colour before the set-up, so the comparison with the defaults below fails
    // if the set-up leaves the colours alone.
    GetTextColours().m_crFore[0] = 0x123456;
    SetUpMember();
    ASSERT_EQ(m_doc->GetPatterns().size(), 1u);
    EXPECT_EQ(m_doc->GetPatterns()[0]->m_strName, Sjis("標準の予約ﾊﾟﾀｰﾝ"));
    // A new member has one pattern, already selected by index 0, but with no reservations in it
    // yet.
    EXPECT_EQ(m_doc->GetPatterns()[0]->GetCount(), 0u);
    EXPECT_EQ(m_doc->GetPatternIndex(), 0);

    EXPECT_EQ(m_doc->m_nAccel, 3);
    ASSERT_NE(m_doc->GetDefaultAccelerator(), nullptr);
    // These entries come from AccelShell, which shows that the set-up loads its default table
    // through the shell services.
    ASSERT_EQ(m_doc->GetDefaultAccelerator()->m_entries.size(), 3u);
    EXPECT_EQ(m_doc->GetDefaultAccelerator()->m_entries[0].cmd, 32790);

    const TextColours& colours = GetTextColours();
    EXPECT_EQ(colours.m_crFore, DefaultTextColours().m_crFore);
    EXPECT_EQ(colours.m_crBack[19], 0xC0C0C0u);
    EXPECT_EQ(colours.m_bUnderline[5], 1u);
    EXPECT_EQ(colours.m_bUnderline[11], 0u);
}

}  // namespace
