#include "shell/EventLogFrame.h"

#include <algorithm>

#include "platform/Codepage.h"
#include "shell/EventLogView.h"
#include "store/KavDoc.h"

CEventLogFrame::CEventLogFrame(CKavDoc& document, QWidget* parent)
    : CMyChildFrame(&document, parent), m_pView(new CEventLogView(document))
{
    setWidget(m_pView);
    m_pView->OnInitialUpdate();
    OnUpdateFrameTitle();
}

std::string CEventLogFrame::TitleText()
{
    return Utf8ToCp932("ｲﾍﾞﾝﾄ ﾛｸﾞ");
}

void CEventLogFrame::OnUpdateFrameTitle()
{
    QString title = QString::fromStdString(Cp932ToUtf8(TitleText()));
    if (GetWindowNumber() > 0)
        title += QStringLiteral(":%1").arg(GetWindowNumber());
    setWindowTitle(title);
}

// Wide enough for both columns, as tall as half the area: the log is read
// beside the browser, not behind it.
QSize CEventLogFrame::FirstSize(const QSize& area) const
{
    const QMargins frame = contentsMargins();
    const int width = m_pView->ColumnsWidth() + frame.left() + frame.right() + 24;
    return {width, std::max(area.height() / 2, 200)};
}
