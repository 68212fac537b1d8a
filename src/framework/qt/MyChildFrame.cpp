/*
 * Manages how child windows of the multiple-document area are numbered, titled, shown and placed.
 * Each frame enters a process-wide list when constructed and leaves it when destroyed, and both
 * moments renumber the frames that share its document. ActivateFrame chooses between a pending
 * replay placement and the shared show state, which OnWindowStateChanged keeps up to date from
 * visible windows. Move and resize events record the normal rectangle that GetPlacement reports
 * and SetPlacement restores.
 */
#include "framework/qt/MyChildFrame.h"

#include <QMdiArea>
#include <algorithm>

#include "framework/Document.h"
#include "platform/Codepage.h"

int32_t CMyChildFrame::s_nNextShowState = SW_SHOWNORMAL;
bool CMyChildFrame::s_bReplay = false;
FramePlacement CMyChildFrame::s_nextPlacement{0, {}};

namespace {

// Every frame in the order made; frames add and remove themselves.
std::vector<CMyChildFrame*>& AllFrames()
{
    // A static inside the function is created on first use, so the list does not depend on the
    // order in which other statics are initialised.
    static std::vector<CMyChildFrame*> frames;
    return frames;
}

}  // namespace

CMyChildFrame::CMyChildFrame(CDocument* document, QWidget* parent) : QMdiSubWindow(parent), m_pDocument(document)
{
    setAttribute(Qt::WA_DeleteOnClose);
    AllFrames().push_back(this);
    connect(this, &QMdiSubWindow::windowStateChanged, this, &CMyChildFrame::OnWindowStateChanged);
    // Needs this frame in the list already. During construction the virtual title call on this
    // frame reaches this class's version, not a subclass's.
    UpdateFrameCounts(m_pDocument);
}

CMyChildFrame::~CMyChildFrame()
{
    // The area's own teardown changes the window's state after this part is gone.
    disconnect(this, &QMdiSubWindow::windowStateChanged, this, &CMyChildFrame::OnWindowStateChanged);
    auto& frames = AllFrames();
    // The frame leaves the list before the recount, so the remaining ones close the gap: of
    // windows 1, 2 and 3, closing 2 leaves 1 and 2.
    frames.erase(std::remove(frames.begin(), frames.end(), this), frames.end());
    UpdateFrameCounts(m_pDocument);
}

std::vector<CMyChildFrame*> CMyChildFrame::FramesOf(const CDocument* document)
{
    std::vector<CMyChildFrame*> out;
    for (CMyChildFrame* frame : AllFrames())
        if (document == nullptr || frame->m_pDocument == document)
            out.push_back(frame);
    return out;
}

std::vector<CMyChildFrame*> CMyChildFrame::FramesInChildOrder(QMdiArea& area)
{
    // The area lists its windows back to front.
    std::vector<CMyChildFrame*> out;
    const QList<QMdiSubWindow*> stack = area.subWindowList(QMdiArea::StackingOrder);
    // Walks the list from its end to get front first; subwindows of other classes are left out.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if (auto* frame = qobject_cast<CMyChildFrame*>(*it))
            out.push_back(frame);
    return out;
}

void CMyChildFrame::UpdateFrameCounts(const CDocument* document)
{
    const std::vector<CMyChildFrame*> frames = FramesOf(document);
    // A single window starts at 0 and stays there; with two or more the numbers run from 1 in the
    // order the frames were made.
    int32_t number = frames.size() > 1 ? 1 : 0;
    for (CMyChildFrame* frame : frames) {
        frame->m_nWindow = number;
        if (number > 0)
            ++number;
        frame->OnUpdateFrameTitle();
    }
}

void CMyChildFrame::OnUpdateFrameTitle()
{
    QString title = m_pDocument ? QString::fromStdString(Cp932ToUtf8(m_pDocument->GetTitle())) : QString();
    // A document titled "Log" shows "Log:2" in its second window and plain "Log" while it has just
    // one.
    if (m_nWindow > 0)
        title += QStringLiteral(":%1").arg(m_nWindow);
    setWindowTitle(title);
}

// ---- Showing ----

void CMyChildFrame::ShowWith(int32_t showCmd)
{
    if (showCmd == SW_SHOWMAXIMIZED)
        showMaximized();
    else if (IsMinimisedShow(showCmd))
        showMinimized();
    else
        showNormal();
}

void CMyChildFrame::ActivateFrame(int32_t showCmd)
{
    if (s_bReplay && s_nextPlacement.showCmd != 0) {
        // Copied and cleared before use, so one placement serves one frame only. The showCmd
        // argument plays no part on this path.
        const FramePlacement placement = s_nextPlacement;
        s_nextPlacement = FramePlacement{0, {}};
        SetPlacement(placement);
    } else {
        if (!m_bShownOnce)
            if (QMdiArea* area = mdiArea())
                if (const QSize first = FirstSize(area->viewport()->size()); first.isValid())
                    resize(first.boundedTo(area->viewport()->size()));
        ShowWith(showCmd == -1 ? s_nNextShowState : showCmd);
    }
    m_bShownOnce = true;
    if (QMdiArea* area = mdiArea())
        area->setActiveSubWindow(this);
}

void CMyChildFrame::OnWindowStateChanged(Qt::WindowStates, Qt::WindowStates newState)
{
    // A window changed while hidden (being set up) says nothing of the member's habit.
    if (!isVisible())
        return;
    // Minimising leaves the shared state as it was, so new windows do not open minimised because
    // of it.
    if (newState & Qt::WindowMinimized)
        return;
    s_nNextShowState = (newState & Qt::WindowMaximized) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
}

// ---- Placement ----

void CMyChildFrame::RememberNormalGeometry()
{
    // Rectangles that come with the maximised or minimised state are not recorded, so m_normal
    // keeps the last ordinary one.
    if (!(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)) && !isMaximized() && !isMinimized())
        m_normal = geometry();
}

void CMyChildFrame::moveEvent(QMoveEvent* event)
{
    QMdiSubWindow::moveEvent(event);
    RememberNormalGeometry();
}

void CMyChildFrame::resizeEvent(QResizeEvent* event)
{
    QMdiSubWindow::resizeEvent(event);
    RememberNormalGeometry();
}

FramePlacement CMyChildFrame::GetPlacement() const
{
    FramePlacement placement;
    placement.showCmd = isMaximized() ? SW_SHOWMAXIMIZED : isMinimized() ? SW_SHOWMINIMIZED : SW_SHOWNORMAL;
    // Before a normal rectangle has been recorded, the current geometry stands in for it.
    placement.normal = m_normal.isValid() ? m_normal : geometry();
    return placement;
}

void CMyChildFrame::SetPlacement(const FramePlacement& placement)
{
    QRect normal = placement.normal;
    // A window that would lie wholly outside the area comes back at its size at
    // the area's origin.
    if (QMdiArea* area = mdiArea())
        if (!area->viewport()->rect().intersects(normal))
            normal.moveTopLeft(QPoint(0, 0));
    // The rectangle has to be applied in the normal state, so that it becomes the one the window
    // returns to after being maximised or minimised.
    if (isMaximized() || isMinimized())
        showNormal();
    setGeometry(normal);
    // Set directly because Qt holds back move and resize events while a widget is hidden, and
    // ShowWith may maximise the window before they arrive.
    m_normal = normal;
    ShowWith(placement.showCmd);
}
