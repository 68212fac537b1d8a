// The fixed-pitch text view: its grid of cells with mixed half- and
// full-width text, the caret at character boundaries, attribute runs with
// their colours, the selection, control bytes, scrolling by line, page, thumb
// and wheel (smooth paging in steps), the Japanese font it draws with and a
// picture of it that a check on missing-glyph boxes guards.

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QScrollBar>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "framework/qt/FontMapping.h"
#include "framework/qt/TextLayout.h"
#include "framework/qt/TextView.h"
#include "framework/qt/TextViewSettings.h"
#include "platform/Codepage.h"
#include "shell/WrappedTextLayout.h"
#include "store/ProcessSettings.h"

namespace {

// Lines held by the test, with runs the test gives per line.
class LinesView : public CTextView {
public:
    std::vector<std::string> lines;
    std::vector<AttributeRuns> runs;  // by line; ParseLineAttributes finds the line by its text

    std::string GetLine(int line) const override
    {
        return line >= 0 && line < static_cast<int>(lines.size()) ? lines[static_cast<size_t>(line)] : std::string();
    }
    int GetLineCount() const override { return static_cast<int>(lines.size()); }
    void ParseLineAttributes(const std::string& line, AttributeRuns& out) const override
    {
        for (size_t i = 0; i < lines.size() && i < runs.size(); ++i)
            if (GetExpandedLine(static_cast<int>(i)) == line)
                out = runs[i];
    }
};

class TextView : public testing::Test {
protected:
    void SetUp() override
    {
        GetTextViewSettings() = TextViewSettings();
        GetTextViewSettings().screenFont = TextViewSettings::DefaultScreenFont();
        GetTextViewSettings().attributes = TextViewSettings::DefaultAttributes();
        CreateSharedFonts();
    }
    void TearDown() override { SetUp(); }

    static int Cell() { return GetTextViewFonts().cellWidth; }
    static int LineHeight() { return GetTextViewFonts().lineHeight; }

    // A view of rows × 81 columns of text area.
    void Show(LinesView& view, int rows)
    {
        view.resize(90 * Cell(), rows * LineHeight() + 40);
        view.show();
        RunEventsFor(20);
        view.UpdateScrollSizes();
    }

    // The colour at the top of a cell, above the glyphs of the test's letters
    // and the underline: the cell's background.
    static QColor BackAt(const QImage& image, const CTextView& view, int column, int line)
    {
        const QPoint p = view.TextToClient({column, line});
        return image.pixelColor(p.x() + Cell() / 2, p.y() + 1);
    }

    // The font draws every half-width character one advance wide.
    static bool IsMonospaced(const QFont& font)
    {
        const QFontMetrics m(font);
        return m.horizontalAdvance(QLatin1Char('i')) == m.horizontalAdvance(QLatin1Char('W')) &&
               m.horizontalAdvance(QLatin1Char('.')) == m.horizontalAdvance(QLatin1Char('M'));
    }

    // Whether any pixel of the colour is inside the cells.
    static bool HasColourIn(const QImage& image, const CTextView& view, int from, int to, int line, const QColor& c)
    {
        const QPoint p = view.TextToClient({from, line});
        for (int y = p.y(); y < p.y() + GetTextViewFonts().fontHeight; ++y)
            for (int x = p.x(); x < p.x() + (to - from) * Cell(); ++x)
                if (image.pixelColor(x, y) == c)
                    return true;
        return false;
    }

    static QImage Picture(CTextView& view)
    {
        RunEventsFor(20);
        return view.viewport()->grab().toImage();
    }
};

TEST_F(TextView, TheScreenFontIsAMonospacedJapaneseFontWithFullWidthCharactersTwoCellsWide)
{
    const QFont& font = GetTextViewFonts().normal;
    const QFontInfo info(font);
    EXPECT_TRUE(QFontDatabase::writingSystems(info.family()).contains(QFontDatabase::Japanese)) << info.family().toStdString();
    EXPECT_TRUE(IsMonospaced(font)) << info.family().toStdString();
    const QFontMetrics metrics(font);
    EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("漢")), 2 * Cell());
    EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("ｱ")), Cell());
    // Twelve points, whatever the screen's density: the desktop's scaling applies.
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 12.0);
}

TEST(FontMapping, FacesOfTheOtherSystemMapToInstalledJapaneseFontsAndRecordsRoundTrip)
{
    struct Case {
        const char* face;
        bool fixed;
    };
    for (const Case& c : {Case{"FixedSys", true}, Case{"ＭＳ ゴシック", true}, Case{"ＭＳ Ｐゴシック", false},
                          Case{"ＭＳ 明朝", false}, Case{"NoSuchFace", true}}) {
        const QString family = MapFaceName(Sjis(c.face), c.fixed);
        EXPECT_TRUE(QFontDatabase::hasFamily(family)) << c.face;
        EXPECT_TRUE(QFontDatabase::writingSystems(family).contains(QFontDatabase::Japanese)) << c.face;
        const QFontMetrics m{QFont(family)};
        if (c.fixed) {
            EXPECT_EQ(m.horizontalAdvance(QLatin1Char('i')), m.horizontalAdvance(QLatin1Char('W'))) << c.face;
        }
    }
    LogFont font = TextViewSettings::DefaultPrinterFont();
    font.weight = 700;
    uint8_t bytes[LOGFONT_RECORD_BYTES];
    WriteLogFont(font, bytes);
    bool ok = false;
    EXPECT_EQ(ReadLogFont(bytes, sizeof bytes, &ok), font);
    EXPECT_TRUE(ok);
    // A face without its end is damage: the defaults, and said so.
    std::fill(bytes + 28, bytes + 60, 'A');
    ReadLogFont(bytes, sizeof bytes, &ok);
    EXPECT_FALSE(ok);
    ReadLogFont(bytes, 59, &ok);
    EXPECT_FALSE(ok);
}

TEST_F(TextView, LineSpacingAddsTenthsOfTheFontHeight)
{
    const int fontHeight = GetTextViewFonts().fontHeight;
    EXPECT_EQ(LineHeight(), fontHeight);
    GetTextViewSettings().lineSpace = 10;
    CreateSharedFonts();
    EXPECT_EQ(LineHeight(), 2 * fontHeight);
    GetTextViewSettings().lineSpace = 5;
    CreateSharedFonts();
    EXPECT_EQ(LineHeight(), fontHeight + fontHeight * 5 / 10);
}

TEST_F(TextView, CellsAndTheCaretFollowTheColumnBoundariesOfMixedWidthText)
{
    LinesView view;
    // a, あ (two bytes), ｱ (one byte), b, 漢 (two bytes): columns 0, 1-2, 3, 4, 5-6.
    view.lines = {Sjis("aあｱb漢"), "x"};
    Show(view, 5);
    // The margin stands before column 0; every column is one cell.
    EXPECT_EQ(view.TextToClient({0, 0}), QPoint(Cell(), 0));
    EXPECT_EQ(view.TextToClient({5, 1}), QPoint(6 * Cell(), LineHeight()));

    struct Case {
        int column;
        int caret;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 1}, Case{3, 3}, Case{4, 4}, Case{5, 5}, Case{6, 5},
                          Case{7, 7}, Case{30, 7}}) {
        view.SetCaretPos({c.column, 0});
        EXPECT_EQ(view.GetCaretPos(), (TextPoint{c.caret, 0})) << c.column;
    }
    // A click goes to the nearer cell boundary, and never inside a character.
    for (const Case& c : {Case{1, 1}, Case{2, 1}, Case{3, 3}, Case{6, 5}}) {
        const QPoint left = view.TextToClient({c.column, 0});
        const TextPoint hit = view.ClientToText(left + QPoint(Cell() / 2 - 1, 2));
        EXPECT_EQ(hit.column, c.column);
        view.SetCaretPos(hit);
        EXPECT_EQ(view.GetCaretPos().column, c.caret) << c.column;
    }
    // A line past the end goes to the line after the last, at column 0.
    view.SetCaretPos({4, 9});
    EXPECT_EQ(view.GetCaretPos(), (TextPoint{0, 2}));

    // Each full-width character fills exactly its two cells.
    view.setFocus();
    const QImage image = Picture(view);
    const auto inkColumns = [&](int column) {
        const QPoint p = view.TextToClient({column, 0});
        int ink = 0;
        for (int y = p.y(); y < p.y() + GetTextViewFonts().fontHeight; ++y)
            for (int x = p.x(); x < p.x() + Cell(); ++x)
                ink += image.pixelColor(x, y).lightness() < 128;
        return ink;
    };
    EXPECT_GT(inkColumns(1), 0);
    EXPECT_GT(inkColumns(2), 0);
    EXPECT_GT(inkColumns(5), 0);
    EXPECT_GT(inkColumns(6), 0);
}

TEST_F(TextView, RunsColoursUnderlineSelectionAndTheCaretLine)
{
    LinesView view;
    view.lines = {"plain yellow under red", "second line here", "third"};
    AttributeRuns runs;
    runs.Add(6, ATTR_HIGHLIGHT_FIRST);       // "yellow": yellow background
    runs.Add(13, ATTR_URL);                  // "under": blue, underlined
    runs.Add(19, ATTR_HIGHLIGHT_FIRST + 4);  // "red": red text
    runs.Add(22, -1);
    view.runs = {runs};
    Show(view, 6);
    const auto& attrs = GetTextViewSettings().attributes;
    QImage image = Picture(view);
    EXPECT_EQ(BackAt(image, view, 1, 0), attrs[ATTR_NORMAL].back);
    EXPECT_EQ(BackAt(image, view, 8, 0), attrs[ATTR_HIGHLIGHT_FIRST].back);
    EXPECT_EQ(BackAt(image, view, 14, 0), attrs[ATTR_URL].back);
    EXPECT_TRUE(HasColourIn(image, view, 13, 18, 0, attrs[ATTR_URL].text));
    EXPECT_TRUE(HasColourIn(image, view, 19, 22, 0, attrs[ATTR_HIGHLIGHT_FIRST + 4].text));
    EXPECT_FALSE(HasColourIn(image, view, 0, 5, 0, attrs[ATTR_HIGHLIGHT_FIRST + 4].text));
    // The underline runs under every cell of the run, blanks included.
    const QPoint under = view.TextToClient({13, 0});
    bool underlined = false;
    for (int y = under.y() + GetTextViewFonts().ascent; y < under.y() + GetTextViewFonts().fontHeight; ++y)
        underlined = underlined || image.pixelColor(under.x() + 1, y) == attrs[ATTR_URL].text;
    EXPECT_TRUE(underlined);

    // The selection is drawn over the runs in its own colours, across lines.
    view.SetSelection({8, 0}, {3, 1});
    image = Picture(view);
    EXPECT_EQ(BackAt(image, view, 9, 0), attrs[ATTR_SELECTION].back);
    EXPECT_EQ(BackAt(image, view, 1, 1), attrs[ATTR_SELECTION].back);
    EXPECT_EQ(BackAt(image, view, 5, 1), attrs[ATTR_NORMAL].back);
    EXPECT_EQ(BackAt(image, view, 2, 0), attrs[ATTR_NORMAL].back);

    // A selectable view with the focus draws the caret's line in its colour.
    view.ClearSelection();
    view.SetSelectable(true);
    view.activateWindow();
    view.setFocus();
    view.SetCaretPos({2, 2});
    ASSERT_TRUE(RunEventsUntil([&] { return view.hasFocus(); }, 2000));
    image = Picture(view);
    EXPECT_TRUE(image.save(OutputPath("textview-attributes.png")));
    EXPECT_TRUE(HasColourIn(image, view, 0, 5, 2, attrs[ATTR_CARET_LINE].text));
    EXPECT_FALSE(HasColourIn(image, view, 0, 5, 1, attrs[ATTR_CARET_LINE].text));
}

TEST_F(TextView, FieldBoundsShowAsBracketsControlBytesInvertedTabsAsBlanks)
{
    LinesView a, b;
    a.lines = {"\x01name\x02"};
    b.lines = {"[name]"};
    Show(a, 3);
    Show(b, 3);
    EXPECT_EQ(Picture(a), Picture(b));

    LinesView c;
    c.lines = {"x\x1by", "a\tb"};
    Show(c, 3);
    const QImage image = Picture(c);
    // ESC takes its cell in the inverted colours.
    EXPECT_EQ(BackAt(image, c, 1, 0), GetTextViewSettings().attributes[ATTR_NORMAL].text);
    EXPECT_EQ(BackAt(image, c, 0, 0), GetTextViewSettings().attributes[ATTR_NORMAL].back);
    EXPECT_EQ(c.GetExpandedLine(1), std::string("a       b"));
    GetTextViewSettings().tabWidth = 4;
    EXPECT_EQ(c.GetExpandedLine(1), std::string("a   b"));
}

TEST_F(TextView, ScrollsByLinePageThumbAndToTheEnds)
{
    LinesView view;
    for (int i = 0; i < 100; ++i)
        view.lines.push_back("line " + std::to_string(i));
    Show(view, 10);
    ASSERT_TRUE(view.IsVerticalBarShown());
    const int rows = view.GetVisibleRows();
    ASSERT_GT(rows, 5);
    view.ScrollVert(SB_LINEDOWN);
    EXPECT_EQ(view.FirstVisibleLine(), 1);
    view.ScrollVert(SB_PAGEDOWN);
    EXPECT_EQ(view.FirstVisibleLine(), 1 + rows);
    view.ScrollVert(SB_PAGEUP);
    view.ScrollVert(SB_LINEUP);
    view.ScrollVert(SB_LINEUP);
    EXPECT_EQ(view.FirstVisibleLine(), 0);
    view.verticalScrollBar()->setSliderPosition(40);
    view.ScrollVert(SB_THUMBTRACK);
    EXPECT_EQ(view.FirstVisibleLine(), 40);
    // Without page mode the last line stays at the bottom.
    view.ScrollVert(SB_BOTTOM);
    EXPECT_EQ(view.FirstVisibleLine(), 100 - rows);
    EXPECT_FALSE(view.IsNotAtEnd());
    view.ScrollVert(SB_TOP);
    EXPECT_EQ(view.FirstVisibleLine(), 0);
    EXPECT_TRUE(view.IsNotAtEnd());

    // In page mode the last line may scroll to the top.
    view.SetPageMode(true);
    view.UpdateScrollSizes();
    view.ScrollVert(SB_BOTTOM);
    EXPECT_EQ(view.FirstVisibleLine(), 99);
}

TEST_F(TextView, SmoothPagingMovesInStepsOfThreeLines)
{
    GetTextViewSettings().smoothScroll = true;
    LinesView view;
    for (int i = 0; i < 100; ++i)
        view.lines.push_back("line " + std::to_string(i));
    view.SetPageMode(true);
    Show(view, 10);
    const int rows = view.GetVisibleRows();
    view.ScrollVert(SB_PAGEDOWN);
    EXPECT_EQ(view.FirstVisibleLine(), rows);
    // Steps of three while they stay short of the target, then the rest.
    EXPECT_EQ(view.GetSmoothSteps(), (rows - 1) / 3 + 1);
    view.ScrollVert(SB_LINEDOWN);
    EXPECT_EQ(view.GetSmoothSteps(), 0);
    // Without page mode a page goes in one move.
    view.SetPageMode(false);
    view.UpdateScrollSizes();
    view.ScrollVert(SB_PAGEDOWN);
    EXPECT_EQ(view.GetSmoothSteps(), 0);
}

TEST_F(TextView, TheWheelScrollsByWholeNotchesAndNotWithShiftOrCtrl)
{
    GetTextViewSettings().wheelLines = 3;
    LinesView view;
    for (int i = 0; i < 100; ++i)
        view.lines.push_back("line " + std::to_string(i));
    Show(view, 10);
    view.ScrollTo(0, 20);
    view.OnWheelDelta(60);
    EXPECT_EQ(view.FirstVisibleLine(), 20);
    view.OnWheelDelta(60);
    EXPECT_EQ(view.FirstVisibleLine(), 17);
    view.OnWheelDelta(-240);
    EXPECT_EQ(view.FirstVisibleLine(), 23);
    // A page per notch.
    GetTextViewSettings().wheelLines = -1;
    view.OnWheelDelta(-120);
    EXPECT_EQ(view.FirstVisibleLine(), 23 + view.GetVisibleRows());

    const auto wheel = [&](Qt::KeyboardModifiers modifiers) {
        const QPointF at(50, 50);
        QWheelEvent event(at, view.mapToGlobal(at.toPoint()), QPoint(), QPoint(0, 120), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view.viewport(), &event);
    };
    GetTextViewSettings().wheelLines = 3;
    const int before = view.FirstVisibleLine();
    wheel(Qt::ShiftModifier);
    wheel(Qt::ControlModifier);
    EXPECT_EQ(view.FirstVisibleLine(), before);
    wheel(Qt::NoModifier);
    EXPECT_EQ(view.FirstVisibleLine(), before - 3);
}

// ---- Japanese text, a picture of it, and no missing-glyph boxes ----

// The font's own missing-glyph box as the view would draw it in one cell pair.
QImage MissingGlyphCell(const QSize& size)
{
    const TextViewFonts& f = GetTextViewFonts();
    QImage image(size, QImage::Format_ARGB32);
    image.fill(GetTextViewSettings().attributes[ATTR_NORMAL].back);
    QPainter p(&image);
    QRawFont raw = QRawFont::fromFont(f.normal);
    QGlyphRun run;
    run.setRawFont(raw);
    run.setGlyphIndexes({0});
    run.setPositions({QPointF(0, f.ascent)});
    p.setPen(GetTextViewSettings().attributes[ATTR_NORMAL].text);
    p.drawGlyphRun(QPointF(0, 0), run);
    return image;
}

TEST_F(TextView, JapaneseTextIsDrawnWithRealGlyphsNotMissingGlyphBoxes)
{
    LinesView view;
    view.lines = {Sjis("ﾒｰﾙ 受信しました。　漢字とカナ"), Sjis("日本語の会議室 #123 ﾌｫｰﾗﾑ"), Sjis("ＡＢＣ　全角英字")};
    Show(view, 5);
    view.resize(60 * Cell(), 5 * LineHeight());
    const QImage image = Picture(view);
    EXPECT_TRUE(image.save(OutputPath("textview-japanese.png")));

    const QSize pair(2 * Cell(), GetTextViewFonts().fontHeight);
    const QImage missing = MissingGlyphCell(pair);
    // The box itself has ink, so a cell drawn as one would match it.
    EXPECT_GT(DrawnShare(missing), 0.02);
    int checked = 0;
    for (int line = 0; line < view.GetLineCount(); ++line) {
        const std::string text = view.GetLine(line);
        for (size_t at = 0; at < text.size();) {
            const bool wide = IsSjisLeadByte(text[at]);
            const size_t length = wide ? 2 : 1;
            const bool blank = text.compare(at, length, Sjis("　")) == 0 || text[at] == ' ';
            if (!blank) {
                const QPoint p = view.TextToClient({static_cast<int>(at), line});
                const QImage cell = image.copy(QRect(p, QSize(static_cast<int>(length) * Cell(), pair.height())));
                const QImage box = missing.copy(QRect(QPoint(0, 0), cell.size()));
                EXPECT_NE(cell, box) << "a missing-glyph box at line " << line << " column " << at;
                EXPECT_GT(DrawnShare(cell), 0.01) << "nothing drawn at line " << line << " column " << at;
                ++checked;
            }
            at += length;
        }
    }
    EXPECT_GT(checked, 30);
    // The font itself has the characters, so no fallback is needed for them.
    const QRawFont raw = QRawFont::fromFont(GetTextViewFonts().normal);
    for (const char* c : {"受", "漢", "ﾒ", "ﾌ", "Ａ", "。"})
        EXPECT_TRUE(raw.supportsCharacter(QString::fromUtf8(c).at(0))) << c;
}

TEST_F(TextView, OnAScreenOfTwiceThePixelDensityTheGridKeepsItsCellsAndDrawsFinerGlyphs)
{
    LinesView view;
    view.lines = {Sjis("漢字とｶﾅ abc")};
    Show(view, 3);
    const QSize logical = view.viewport()->size();
    QPixmap dense(logical * 2);
    dense.setDevicePixelRatio(2.0);
    dense.fill(Qt::white);
    view.viewport()->render(&dense);
    const QImage image = dense.toImage();
    ASSERT_EQ(image.size(), logical * 2);
    // The same cells in logical units: the first character fills the device
    // pixels of its two cells.
    const QPoint p = view.TextToClient({0, 0}) * 2;
    const QImage cell = image.copy(QRect(p, QSize(4 * Cell(), 2 * GetTextViewFonts().fontHeight)));
    EXPECT_GT(DrawnShare(cell), 0.02);
    const QImage plain = Picture(view);
    const QImage one = plain.copy(QRect(view.TextToClient({0, 0}), QSize(2 * Cell(), GetTextViewFonts().fontHeight)));
    // Finer: the dense cell is not the plain one scaled up.
    EXPECT_NE(cell, one.scaled(cell.size()).convertToFormat(cell.format()));
}

// ---- The layout from the member's wrap settings ----

TEST_F(TextView, AWrappedLayoutShowsParagraphsInLinesOfTheWrapWidth)
{
    CProcessSettings& ps = GetProcessSettings();
    const CProcessSettings saved = ps;
    ps.m_nWrapWidth = 20;
    std::string wide;
    for (int i = 0; i < 25; ++i)
        wide += "あ";
    CWrappedTextLayout layout;
    layout.SetText(Sjis(("短い行\r\n" + wide + "\nend\r\n").c_str()));
    EXPECT_EQ(layout.GetParagraphCount(), 3);
    ASSERT_GE(layout.GetLineCount(), 5);
    EXPECT_EQ(layout.GetLine(0), Sjis("短い行"));
    std::string joined;
    for (int line = 1; line < layout.GetLineCount() - 1; ++line) {
        EXPECT_LE(layout.GetLine(line).size(), 20u) << line;
        joined += layout.GetLine(line);
    }
    EXPECT_EQ(joined, Sjis(wide.c_str()));
    EXPECT_EQ(layout.GetLine(layout.GetLineCount() - 1), "end");

    // The view shows the layout's lines; a narrower width rewraps.
    CLayoutTextView view;
    view.SetLayout(&layout);
    EXPECT_EQ(view.GetLineCount(), layout.GetLineCount());
    const int lines = layout.GetLineCount();
    ps.m_nWrapWidth = 10;
    layout.Rewrap();
    EXPECT_GT(layout.GetLineCount(), lines);
    view.SetLayout(nullptr);
    ps = saved;
}

}  // namespace
