/*
 * Puts one terminal view into a child window, moves it to the newest line, and sets a title that
 * ends in ":2" for window number 2.
 */
#include "shell/TermFrame.h"

#include "shell/TermView.h"
#include "store/KavDoc.h"

CTermFrame::CTermFrame(CKavDoc& document, QWidget* parent)
    : CMyChildFrame(&document, parent), m_pView(new CTermView(document))
{
    setWidget(m_pView);
    m_pView->UpdateAndFollow();
    OnUpdateFrameTitle();
}

void CTermFrame::OnUpdateFrameTitle()
{
    QString title = QString::fromUtf8("ﾀｰﾐﾅﾙ");
    if (GetWindowNumber() > 0)
        title += QStringLiteral(":%1").arg(GetWindowNumber());
    setWindowTitle(title);
}
