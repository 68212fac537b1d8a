/*
 * Checks that recorded edits of a compose document can be undone and redone exactly, with
 * double-byte text, long deletions and the modified flag. The short tests follow a few edits by
 * hand. The long one lets RandomEditor act on a document, keeps the text after each recorded
 * action, then walks the whole history back and forward again, comparing text and flag at each
 * step.
 */
#include "ComDocFixture.h"

#include <random>

#define HIRA_A "\x82\xA0"
// The second byte is also the ASCII letter A, so code that walks the text byte by byte would cut
// or misread this character.
#define KA_A "\x83\x41"

namespace {

using UndoTest = ComDocFixture;

TEST_F(UndoTest, TypedCharactersUndoOneByOneAndTypingEmptiesRedo)
{
    CComDoc doc;
    OpenWith(doc, "");
    ViewPoint caret{0, 0};
    // A double-byte character is one value with its first byte low: 0xA082 becomes the bytes 82
    // A0.
    for (uint32_t ch : {uint32_t('a'), 0xA082u, uint32_t('c')})
        caret = doc.InsertChar(caret, ch);
    EXPECT_EQ(AllText(doc), "a" HIRA_A "c");
    doc.UndoRedo(false);
    EXPECT_EQ(AllText(doc), "a" HIRA_A);
    doc.UndoRedo(false);
    doc.UndoRedo(false);
    EXPECT_EQ(AllText(doc), "");
    EXPECT_FALSE(doc.UndoRedo(false).has_value());
    doc.UndoRedo(true);
    doc.UndoRedo(true);
    EXPECT_EQ(AllText(doc), "a" HIRA_A);
    // Column 3 is the end of the line, as the double-byte character takes two columns. The undone
    // c is still waiting for redo, and typing has to drop it.
    doc.InsertChar({3, 0}, 'z');
    EXPECT_EQ(doc.GetRedoCount(), 0u);
    EXPECT_EQ(AllText(doc), "a" HIRA_A "z");
}

TEST_F(UndoTest, LongDeletedTextComesBackWhole)
{
    std::string text;
    for (int i = 0; i < 4000; ++i)
        text += "line " HIRA_A KA_A "\n";  // 40,000 bytes
    CComDoc doc;
    OpenWith(doc, text);
    doc.DeleteRange({0, 0}, {0, doc.GetLineCount() - 1});
    EXPECT_EQ(AllText(doc), "");
    doc.UndoRedo(false);
    EXPECT_EQ(AllText(doc), text);
}

TEST_F(UndoTest, ModifiedFlagFollowsTheSave)
{
    CComDoc doc;
    OpenWith(doc, "x");
    doc.InsertChar({1, 0}, 'a');
    ASSERT_TRUE(doc.DoFileSave());
    EXPECT_FALSE(doc.IsModified());
    doc.InsertChar({2, 0}, 'b');
    EXPECT_TRUE(doc.IsModified());
    doc.UndoRedo(false);  // back to the saved text
    EXPECT_FALSE(doc.IsModified());
    // The save keeps the history, so undo can go past it; x now differs from the saved xa and the
    // flag comes on again.
    doc.UndoRedo(false);  // before the save
    EXPECT_TRUE(doc.IsModified());
    doc.UndoRedo(true);
    EXPECT_FALSE(doc.IsModified());
    doc.UndoRedo(true);
    EXPECT_TRUE(doc.IsModified());
}

// ---- Long random edit sequences

class RandomEditor {
public:
    RandomEditor(CComDoc& doc, uint32_t seed) : m_doc(doc), m_rng(seed) {}

    // One user action at random points.
    void Act()
    {
        switch (Pick(10)) {
        case 0:
        case 1: {
            static const uint32_t chars[] = {'a', ' ', '\t', '\n', 0xA082, 0x4183, '>', 'Z'};
            m_doc.InsertChar(Point(), chars[Pick(std::size(chars))]);
            break;
        }
        case 2: m_doc.Backspace(Point()); break;
        case 3: m_doc.DeleteChar(Point()); break;
        case 4: m_doc.DeleteRange(Point(), Point()); break;
        case 5: m_doc.InsertTextBlock(Point(), Block(), false); break;
        case 6: {
            ViewPoint start = Point();
            m_doc.IndentLines(start, Point());
            break;
        }
        case 7: {
            ViewPoint start = Point();
            m_doc.UnindentLines(start, Point());
            break;
        }
        case 8: {
            ViewPoint s = Point(), e = Point();
            if (e.m_nLine < s.m_nLine || (e.m_nLine == s.m_nLine && e.m_nColumn < s.m_nColumn))
                std::swap(s, e);
            // Arguments are evaluated before the call, so the text is copied before MoveText
            // changes anything. The target may lie inside the moved range.
            m_doc.MoveText(Point(), m_doc.CopyRangeToGlobal(s, e, false), s, e);
            break;
        }
        default: m_doc.InsertField(static_cast<int>(Pick(19)), Pick(2) ? "" : "yyyy", Point()); break;
        }
    }

private:
    size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(m_rng); }
    ViewPoint Point()
    {
        // Points may lie outside the text: with 5 lines the line runs from 0 to 6, and the column
        // goes up to 89 however short the line is.
        return {static_cast<int32_t>(Pick(90)), static_cast<int32_t>(Pick(static_cast<size_t>(m_doc.GetLineCount()) + 2))};
    }
    std::string Block()
    {
        static const char* const pieces[] = {"ab", HIRA_A, KA_A, "\r\n", "\t", "  "};
        std::string out;
        for (size_t n = Pick(8); n > 0; --n)
            out += Pick(7) == 6 ? std::string(90, 'w') : std::string(pieces[Pick(std::size(pieces))]);
        return out;
    }

    CComDoc& m_doc;
    std::mt19937 m_rng;
};

TEST_F(UndoTest, RandomEditsUndoToTheStartAndRedoToTheEnd)
{
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        CComDoc doc;
        OpenWith(doc, "first line\n\tsecond " HIRA_A "\n" + std::string(150, 'x') + "\n> quoted\n");
        RandomEditor editor(doc, seed);
        // The text before each step, and after the last; where the last save was.
        std::vector<std::string> texts{AllText(doc)};
        size_t saved = 0;
        for (int i = 0; i < 1500; ++i) {
            // Each recorded action must add exactly one record, so that texts[k] is the text after
            // k records. Two records for one action would put the walk back out of step.
            const size_t before = doc.GetUndoCount();
            editor.Act();
            if (doc.GetUndoCount() != before)
                texts.push_back(AllText(doc));
            else
                ASSERT_EQ(AllText(doc), texts.back()) << "an action without a record changed the text";
            // Saves at 0, 97, 194 and so on up to 1455; saved keeps the place of the last one that
            // succeeded.
            if (i % 97 == 0 && doc.DoFileSave())
                saved = texts.size() - 1;
        }
        ASSERT_GT(texts.size(), 750u);
        for (size_t k = texts.size() - 1; k > 0; --k) {
            ASSERT_TRUE(doc.UndoRedo(false).has_value());
            ASSERT_EQ(AllText(doc), texts[k - 1]) << "undo to step " << k - 1;
            // The flag is off at the saved step alone, even if another step happens to have the
            // same text.
            ASSERT_EQ(doc.IsModified(), k - 1 != saved) << "undo to step " << k - 1;
        }
        EXPECT_EQ(doc.GetUndoCount(), 0u);
        for (size_t k = 1; k < texts.size(); ++k) {
            ASSERT_TRUE(doc.UndoRedo(true).has_value());
            ASSERT_EQ(AllText(doc), texts[k]) << "redo to step " << k;
            ASSERT_EQ(doc.IsModified(), k != saved) << "redo to step " << k;
        }
        EXPECT_EQ(doc.GetRedoCount(), 0u);
    }
}

}  // namespace
