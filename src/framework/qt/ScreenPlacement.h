#pragma once
// Where a window opens: on the screen a person sees, whatever its parent's
// position and the window's own size. A dialog, sheet or wizard is made no
// larger than the screen's available area (less the window manager's frame),
// centred on its parent's window (on the screen without one), and moved inside
// the available area where that would run off it.

#include <QMargins>
#include <QRect>
#include <QSize>
#include <QWidget>

// The frame a window manager puts around a window: the real one once the
// window has been shown, else a typical title bar and border.
QMargins WindowFrameMargins(const QWidget& window);
// The available area of the screen the window (or its parent) is on.
QRect AvailableScreenArea(const QWidget& window, const QWidget* parent);
// What a window's own area may take of it: the area less the frame.
QSize RoomForWindow(const QWidget& window, const QWidget* parent);
// Sizes the window within the room (from its own size hint, or from its size
// when it was sized on purpose) and moves it as above.
void PlaceOnScreen(QWidget& window, const QWidget* parent, bool sizedOnPurpose);
inline void PlaceOnScreen(QWidget& window, const QWidget* parent)
{
    PlaceOnScreen(window, parent, window.testAttribute(Qt::WA_Resized));
}
// The outer rectangle (frame included) of a window of the given size centred
// on the centre and kept inside the area.
QRect CentredInside(QSize outer, QPoint centre, const QRect& area);
