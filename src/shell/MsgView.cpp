#include "shell/MsgView.h"

#include "shell/SplitterFrame.h"

CMsgView::CMsgView(CSplitterFrame* frame, QWidget* parent) : CTextView(parent), m_pFrame(frame)
{
    SetPageMode(true);
    SetSelectable(true);
    SetWidthInColumns(0);
}

std::string CMsgView::GetLine(int line) const
{
    return m_pFrame->GetMessageLine(line);
}

int CMsgView::GetLineCount() const
{
    return m_pFrame->GetMessageLineCount();
}

bool CMsgView::HasText() const
{
    return m_pFrame->GetMode() != 0;
}

TextPoint CMsgView::ClampPosition(int column, int line) const
{
    if (m_pFrame->GetMode() == 0)
        return {0, 0};
    return CTextView::ClampPosition(column, line);
}

void CMsgView::ParseLineAttributes(const std::string& line, AttributeRuns& runs) const
{
    m_pFrame->FindLineAttributes(line, runs);
}

bool CMsgView::IsTemplateLine(int line) const
{
    return m_pFrame->IsTemplateLine(line);
}

void CMsgView::UpdateCaret(int firstLine)
{
    ClearSelection();
    SetWidthInColumns(m_pFrame->GetMode() != 0 ? TEXT_DEFAULT_WIDTH : 0);
    UpdateScrollSizes();
    ScrollTo(0, 0);
    SetCaretPos({0, firstLine});
    viewport()->update();
}
