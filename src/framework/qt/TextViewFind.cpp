// Finding a text in a text view's lines, forwards or backwards.

#include <QPointer>
#include <QScrollBar>
#include <algorithm>

#include "framework/AppState.h"
#include "framework/UiServices.h"
#include "framework/qt/FindDialog.h"
#include "framework/qt/FramePlacement.h"
#include "framework/qt/MyChildFrame.h"
#include "framework/qt/TextView.h"
#include "platform/Cp932.h"

namespace {

// A line is searched in a copy of at most this many bytes.
constexpr size_t kSearchedBytes = 95;

char FoldAscii(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool MatchesAt(const std::string& line, size_t at, const std::string& text, bool matchCase)
{
    // The size test comes first and keeps the reads inside the line. A match may not start on a
    // trail byte, or the second half of one character could pair with the first half of the next.
    if (at + text.size() > line.size() || Cp932ByteTypeAt(line, at) == CP932_TRAIL)
        return false;
    const std::string_view candidate(line.data() + at, text.size());
    return matchCase ? candidate == text : SameTextNoCase(candidate, text);
}

CMyChildFrame* FrameOf(QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (auto* frame = dynamic_cast<CMyChildFrame*>(w))
            return frame;
    return nullptr;
}

}  // namespace

TextFindState& GetTextFindState()
{
    static TextFindState state;
    return state;
}

bool SameTextNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Classifying a alone is enough: where b has a lead byte and a has a single byte, the
        // bytes differ anyway. A lead byte with nothing after it falls to the plain comparison,
        // since FoldAscii leaves it unchanged.
        if (Cp932ByteTypeAt(a, i) == CP932_LEAD && i + 1 < a.size()) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1])
                return false;
            ++i;
        } else if (FoldAscii(a[i]) != FoldAscii(b[i])) {
            return false;
        }
    }
    return true;
}

std::string CTextView::GetFindInitialText() const
{
    // A selection with nothing in it gives an empty text, not the last one searched.
    if (!HasSelection())
        return GetTextFindState().lastText;
    TextPoint from, to;
    GetOrderedSelection(from, to);
    const std::string line = GetLine(from.line);
    const size_t start = std::min(line.size(), static_cast<size_t>(from.column));
    const size_t end = from.line == to.line ? std::min(line.size(), static_cast<size_t>(to.column)) : line.size();
    return end > start ? line.substr(start, end - start) : std::string();
}

bool CTextView::FindText(const std::string& text, bool down, bool matchCase, bool fromSelection)
{
    // The frame comes forward before the search, so this happens on a miss too.
    if (CMyChildFrame* frame = FrameOf(this))
        frame->ActivateFrame(frame->isMinimized() ? SW_RESTORE : -1);
    const int n = static_cast<int>(text.size());
    const int count = GetLineCount();
    if (n == 0 || count == 0)
        return false;
    const int step = down ? 1 : -1;

    // Where to start: just past a selection that is this text, else from what
    // is in view.
    TextPoint from, to;
    GetOrderedSelection(from, to);
    const bool selectionIsText = HasSelection() && from.line == to.line &&
                                 GetFindInitialText().size() == text.size() &&
                                 (matchCase ? GetFindInitialText() == text : SameTextNoCase(GetFindInitialText(), text));
    const int firstVisible = FirstVisibleLine();
    // A selection scrolled out of view is passed over unless fromSelection asks for it, so the
    // search starts where the user is looking.
    const bool selectionInView = HasSelection() && from.line >= firstVisible && from.line < firstVisible + GetVisibleRows();
    int line = 0;
    int column = 0;
    // A 3-byte hit at column 10 continues at 13 going down and at 7 going up, so overlapping hits
    // are skipped. Going up from a hit at column 2 gives -1, and the search begins on the line
    // above.
    if ((fromSelection || selectionInView) && selectionIsText) {
        line = from.line;
        column = from.column + step * n;
    } else if (!fromSelection) {
        // While the window is not at the text's end, a downward search starts at its first row and
        // an upward one at the line just below it. Otherwise an upward search starts from the last
        // line.
        if (IsNotAtEnd())
            line = down ? firstVisible : std::min(count - 1, firstVisible + GetVisibleRows());
        else
            line = down ? (IsVerticalBarShown() ? firstVisible : 0) : count - 1;
        column = 0;
        if (!down)
            column = std::max(0, static_cast<int>(std::min(GetLine(line).size(), kSearchedBytes)) - n);
    } else {
        line = down ? 0 : count - 1;
    }
    line = std::clamp(line, 0, count - 1);

    // Gives the column of the hit or -1. The rightmost column where the text still fits is last:
    // 15 for 5 bytes in a line of 20. The start is pulled into range, so the loop below can pass
    // kSearchedBytes to mean the line's end.
    const auto search = [&](int lineIndex, int startColumn) -> int {
        std::string copy = GetLine(lineIndex);
        copy.resize(std::min(copy.size(), kSearchedBytes));
        const int last = static_cast<int>(copy.size()) - n;
        if (last < 0)
            return -1;
        if (down) {
            for (int c = std::max(0, startColumn); c <= last; ++c)
                if (MatchesAt(copy, static_cast<size_t>(c), text, matchCase))
                    return c;
        } else {
            for (int c = std::min(startColumn, last); c >= 0; --c)
                if (MatchesAt(copy, static_cast<size_t>(c), text, matchCase))
                    return c;
        }
        return -1;
    };

    int found = -1;
    int foundLine = line;
    if (column >= 0 && column < TEXT_RIGHT_EDGE - n)
        found = search(line, column);
    // The search stops at the first or last line and does not wrap around.
    for (int l = line + step; found < 0 && l >= 0 && l < count; l += step) {
        found = search(l, down ? 0 : static_cast<int>(kSearchedBytes));
        foundLine = l;
    }
    if (found < 0)
        return false;
    ClearSelection();
    SetSelection({found, foundLine}, {found + n, foundLine});
    if (foundLine != line)
        ShowFoundText();
    return true;
}

void CTextView::ShowFoundText()
{
    TextPoint from, to;
    GetOrderedSelection(from, to);
    const int first = FirstVisibleLine();
    if (from.line >= first && from.line < first + std::max(1, GetVisibleRows())) {
        InvalidateRange(from, to);
        return;
    }
    const int maximum = verticalScrollBar()->maximum();
    const int target = std::clamp(from.line - GetVisibleRows() / 2, 0, maximum);
    verticalScrollBar()->setValue(target);
    // FindText reads this through IsNotAtEnd when it picks its next starting line.
    m_bNotAtEnd = target < maximum;
    UpdateCaretPos();
    viewport()->update();
}

bool CTextView::FindNext(const std::string& text, bool down, bool matchCase)
{
    // The state is kept before the search, so a text that is not found is remembered as well.
    TextFindState& state = GetTextFindState();
    state.lastText = text;
    state.down = down;
    state.matchCase = matchCase;
    if (FindText(text, down, matchCase))
        return true;
    ReportNotFound();
    return false;
}

void CTextView::ReportNotFound()
{
    if (CUiServices* ui = GetApp().m_pUiServices)
        ui->Beep();
}

void CTextView::OnEditFind()
{
    if (window()->isMinimized())
        return;
    if (CMyChildFrame* frame = FrameOf(this); frame && frame->isMinimized())
        return;
    const TextFindState& state = GetTextFindState();
    // The dialog's callback can outlive the view; QPointer turns null when the view is destroyed,
    // and a search then does nothing.
    QPointer<CTextView> view(this);
    CFindDialog::Open(window(), GetFindInitialText(), state.down, state.matchCase,
                      [view](const std::string& text, bool down, bool matchCase) {
                          if (view)
                              view->FindNext(text, down, matchCase);
                      });
}
