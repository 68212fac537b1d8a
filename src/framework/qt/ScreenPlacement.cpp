#include "framework/qt/ScreenPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace {

// Before the first show nothing tells the frame; a title bar of 30 pixels
// and borders of 4 are what common window managers draw.
constexpr QMargins kTypicalFrame(4, 30, 4, 4);
// A title bar's buttons and icon, beside the title; the bar's font may be a
// little larger than the window's.
constexpr int kTitleBarExtra = 140;

QScreen* ScreenOf(const QWidget& window, const QWidget* parent)
{
    if (parent != nullptr)
        if (QScreen* s = parent->window()->screen())
            return s;
    if (QScreen* s = window.screen())
        return s;
    return QGuiApplication::primaryScreen();
}

}  // namespace

QMargins WindowFrameMargins(const QWidget& window)
{
    if (window.testAttribute(Qt::WA_WState_Created) && window.isVisible()) {
        const QRect outer = window.frameGeometry();
        const QRect inner = window.geometry();
        const QMargins real(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                            outer.bottom() - inner.bottom());
        if (real != QMargins())
            return real;
    }
    return kTypicalFrame;
}

QRect AvailableScreenArea(const QWidget& window, const QWidget* parent)
{
    QScreen* screen = ScreenOf(window, parent);
    return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

QSize RoomForWindow(const QWidget& window, const QWidget* parent)
{
    const QMargins frame = WindowFrameMargins(window);
    const QSize area = AvailableScreenArea(window, parent).size();
    return area.shrunkBy(frame);
}

QRect CentredInside(QSize outer, QPoint centre, const QRect& area)
{
    QRect r(QPoint(0, 0), outer);
    r.moveCenter(centre);
    // Right and bottom first: a window larger than the area keeps its
    // top-left corner, with the title bar, on the screen.
    if (r.right() > area.right())
        r.moveRight(area.right());
    if (r.bottom() > area.bottom())
        r.moveBottom(area.bottom());
    if (r.left() < area.left())
        r.moveLeft(area.left());
    if (r.top() < area.top())
        r.moveTop(area.top());
    return r;
}

void PlaceOnScreen(QWidget& window, const QWidget* parent, bool sizedOnPurpose)
{
    const QRect area = AvailableScreenArea(window, parent);
    const QMargins frame = WindowFrameMargins(window);
    const QSize room = area.size().shrunkBy(frame);
    QSize size = sizedOnPurpose ? window.size() : window.sizeHint().expandedTo(window.minimumSizeHint());
    // A window narrower than its title has the title cut by the window
    // manager ("その他の... の挿入").
    const int titled = window.fontMetrics().horizontalAdvance(window.windowTitle()) * 6 / 5 + kTitleBarExtra;
    if (!window.windowTitle().isEmpty() && !sizedOnPurpose)
        size.setWidth(std::max(size.width(), titled));
    size = size.boundedTo(room).expandedTo(window.minimumSize()).boundedTo(window.maximumSize());
    window.resize(size);
    const QPoint centre = parent != nullptr ? parent->window()->frameGeometry().center() : area.center();
    const QRect outer = CentredInside(size.grownBy(frame), centre, area);
    window.move(outer.topLeft());
}
