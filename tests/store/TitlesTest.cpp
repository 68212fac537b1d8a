#include "ItemTestUtil.h"
#include "ReadingTestUtil.h"

#include "platform/Codepage.h"
#include "store/TextUtil.h"

#include <gtest/gtest.h>

namespace {

struct TitleList : ReadingList {
    int32_t Add(const std::string& title, int32_t parent = 0, int32_t kind = KIND_MESSAGE)
    {
        const int32_t i = list.InsertItem(parent, 1, 0, "", "", kind, 0);
        // Past the setter, so that a test can give a title of any length up to the field.
        std::memset(list.GetItem(i)->m_szTitle, 0, sizeof list.GetItem(i)->m_szTitle);
        std::memcpy(list.GetItem(i)->m_szTitle, title.data(), std::min(title.size(), size_t{63}));
        return i;
    }
};

// A text ends whole when it holds no double-byte character cut in half.
bool EndsOnACharacter(const std::string& s)
{
    return s.empty() || GetDBCSByteType(static_cast<int>(s.size()) - 1, s) != 1;
}

TEST(Titles, ReplyTitles)
{
    struct Case {
        std::string title;
        bool plain, numbered;
        std::string expected;
        int answer;
    };
    const std::string jp20 = Utf8ToCp932("会議室の議題についての質問と回答の一覧です");  // 21 characters, 42 bytes
    const std::string t61(61, 'x'), t60(60, 'y'), t62(62, 'z'), t63(63, 'w');
    const Case cases[] = {
        // numbered
        {"abc", false, true, "RE:abc", 1},
        {"RE:abc", false, true, "RE^2:abc", 0},
        {"RE^2:abc", false, true, "RE^3:abc", 0},
        {"Re*4:abc", false, true, "RE^5:abc", 0},
        {"re^9:abc", false, true, "RE^10:abc", 0},
        {"RE:RE^3:abc", false, true, "RE^5:abc", 0},
        {"RE:re*3:abc", false, true, "RE^5:abc", 0},
        {"RE^12", false, true, "RE:RE^12", 1},           // digits without their ":"
        {"RE^:abc", false, true, "RE:RE^:abc", 1},       // no digit
        {"Re:abc", false, true, "RE:Re:abc", 1},         // only "RE:" itself is renumbered
        {"RE^99999999999999:a", false, true, "RE^1000000000:a", 0},  // saturated, never overflows
        {"", false, true, "", 1},
        // not numbered, not plain
        {"RE^3:abc", false, false, "RE:abc", 0},
        {"re*3:abc", false, false, "RE:abc", 0},
        {"RE:RE^3:abc", false, false, "RE:RE^3:abc", 1},
        {"RE:abc", false, false, "RE:abc", 1},
        {"abc", false, false, "RE:abc", 1},
        // plain: the prefix is only added
        {"abc", true, false, "RE:abc", 1},
        {"RE:abc", true, false, "RE:abc", 1},
        {"RE^3:abc", true, false, "RE:RE^3:abc", 1},
        // lengths: prefixed below 61 bytes, renumbered below 63, then cut to 40
        {t60, false, true, ("RE:" + t60).substr(0, 40), 1},
        {t61, false, true, t61.substr(0, 40), 1},
        {"RE:" + t62.substr(3), false, true, ("RE^2:" + t62.substr(3)).substr(0, 40), 0},
        {"RE:" + t63.substr(3), false, true, ("RE:" + t63.substr(3)).substr(0, 40), 1},
        // double-byte edges: the cut never leaves a lead byte at the end
        {jp20, false, true, "RE:" + jp20.substr(0, 36), 1},
        {"RE^2:" + jp20, false, true, "RE^3:" + jp20.substr(0, 34), 0},
        {"x" + jp20, false, true, "RE:x" + jp20.substr(0, 36), 1},
        {Utf8ToCp932("表示"), false, true, "RE:" + Utf8ToCp932("表示"), 1},  // trail bytes 0x5C, 0xA6
    };
    for (const Case& c : cases) {
        TitleList f;
        const int32_t i = f.Add(c.title);
        char out[CItemArray::REPLY_TITLE_SIZE];
        std::memset(out, 'X', sizeof out);
        EXPECT_EQ(f.list.MakeReplyTitle(out, i, c.plain, c.numbered), c.answer) << c.title;
        const std::string got(out, strnlen(out, sizeof out));
        EXPECT_LT(got.size(), sizeof out) << c.title;
        EXPECT_EQ(got, c.expected) << c.title << " plain " << c.plain << " numbered " << c.numbered;
        EXPECT_TRUE(EndsOnACharacter(got)) << c.title;
    }
}

TEST(Titles, ForwardTitles)
{
    const std::string jp = Utf8ToCp932("転送するメールの件名がとても長い場合の例です");  // 44 bytes
    const std::string t60(60, 'a'), t61(61, 'b');
    const std::pair<std::string, std::string> cases[] = {
        {"abc", "abc"},  // 3 bytes: left alone
        {"abcd", "FW:abcd"},
        {"FW:abcd", "FW:abcd"},
        {"Fw:abcd", "FW:Fw:abcd"},  // the test is case-sensitive
        {"", ""},
        {t60, ("FW:" + t60).substr(0, 40)},
        {t61, t61.substr(0, 40)},
        {jp, "FW:" + jp.substr(0, 36)},
    };
    for (const auto& [title, expected] : cases) {
        TitleList f;
        const int32_t i = f.Add(title);
        char out[CItemArray::REPLY_TITLE_SIZE];
        f.list.MakeForwardTitle(out, i);
        EXPECT_EQ(std::string(out), expected) << title;
        EXPECT_TRUE(EndsOnACharacter(out)) << title;
    }
}

TEST(Titles, RenamingAThreadGivesTheCommentsTheReplyTitle)
{
    TitleList f;
    const int32_t top = f.Add("old");
    const int32_t first = f.Add("RE:old", top);
    const int32_t deep = f.Add("RE:old", first);
    const int32_t second = f.Add("RE^2:old", top);
    const int32_t post = f.Add("my post", top, KIND_POST);  // other kinds stay, with what is below them
    const int32_t belowPost = f.Add("RE:my post", post);
    f.list.m_bModified = 0;
    f.list.RenameRecursive(top, "new", true);
    EXPECT_EQ(FieldText(f.list.GetItem(top)->m_szTitle), "new");
    EXPECT_EQ(FieldText(f.list.GetItem(first)->m_szTitle), "RE:new");
    EXPECT_EQ(FieldText(f.list.GetItem(deep)->m_szTitle), "RE:new");
    EXPECT_EQ(FieldText(f.list.GetItem(second)->m_szTitle), "RE:new");
    EXPECT_EQ(FieldText(f.list.GetItem(post)->m_szTitle), "my post");
    EXPECT_EQ(FieldText(f.list.GetItem(belowPost)->m_szTitle), "RE:my post");
    EXPECT_EQ(f.list.m_bModified, 1);

    // A fixed title stays; its comments take the title that was handed down.
    f.list.GetItem(first)->m_dwFlags |= ITEM_TITLE_FIXED;
    f.list.RenameRecursive(top, "third", false);
    EXPECT_EQ(FieldText(f.list.GetItem(top)->m_szTitle), "third");
    EXPECT_EQ(FieldText(f.list.GetItem(first)->m_szTitle), "RE:new");
    EXPECT_EQ(FieldText(f.list.GetItem(deep)->m_szTitle), "third");

    // A fixed top builds the reply title from its title as it stands.
    f.list.GetItem(top)->m_dwFlags |= ITEM_TITLE_FIXED;
    f.list.RenameRecursive(top, "fourth", true);
    EXPECT_EQ(FieldText(f.list.GetItem(top)->m_szTitle), "third");
    EXPECT_EQ(FieldText(f.list.GetItem(second)->m_szTitle), "RE:third");
}

TEST(Titles, RenamingADamagedThreadWhoseLinksLoopEnds)
{
    TitleList f;
    const int32_t top = f.Add("a");
    const int32_t child = f.Add("RE:a", top);
    f.list.GetItem(child)->m_nChild = top;  // loops back
    f.list.RenameRecursive(top, "b", true);
    EXPECT_EQ(FieldText(f.list.GetItem(child)->m_szTitle), "RE:b");
}

}  // namespace
