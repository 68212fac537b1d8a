/*
 * Checks windows from inside the event stream of the application object. The filter sees a show
 * event, puts off the check by one turn of the event loop, and then Look compares the frame with
 * the screen, adds a line to the fault list if it sticks out, and saves a picture under a name not
 * yet used. Nothing fails here: the faults gather until someone reads them.
 */
#include "WindowWatcher.h"

#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include "GuiTestSupport.h"

namespace {

// Child widgets get show events too, and so do popups and tool tips; the type test leaves these
// out.
bool IsWatched(const QWidget* w)
{
    if (!w->isWindow())
        return false;
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool || type == Qt::Sheet;
}

QString PictureName(const QWidget& window)
{
    QString name = QString::fromLatin1(window.metaObject()->className());
    QString title = window.windowTitle();
    for (QChar& c : title)
        if (c == u'/' || c == u'\\' || c == u':' || c.isSpace() || c.unicode() < 0x20)
            c = u'_';
    // Titles that agree in their first 40 characters share one name within a class, so just the
    // first of them is pictured.
    if (!title.isEmpty())
        name += u'-' + title.left(40);
    return name + QStringLiteral(".png");
}

std::string Describe(const QWidget& window, const QRect& outer, const QRect& area)
{
    return QStringLiteral("%1 \"%2\" at %3,%4 %5x%6 is not inside the screen's %7x%8")
        .arg(QString::fromLatin1(window.metaObject()->className()), window.windowTitle())
        .arg(outer.x())
        .arg(outer.y())
        .arg(outer.width())
        .arg(outer.height())
        .arg(area.width())
        .arg(area.height())
        .toStdString();
}

}  // namespace

CWindowWatcher::CWindowWatcher(QObject* application) : QObject(application)
{
    application->installEventFilter(this);
}

bool CWindowWatcher::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (IsWatched(w)) {
            // After the window's own show handling placed it.
            QPointer<QWidget> window(w);
            // The window may be closed or deleted before the timer fires: the QPointer is null
            // then, and the watcher as context drops the call if it goes first.
            QTimer::singleShot(0, this, [this, window] {
                if (window && window->isVisible())
                    Look(window);
            });
        }
    }
    return QObject::eventFilter(watched, event);
}

void CWindowWatcher::Look(QWidget* window)
{
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    const QRect outer = window->frameGeometry();
    if (!area.contains(outer))
        m_faults.push_back(Describe(*window, outer, area));
    const QString name = PictureName(*window);
    if (m_pictured.contains(name))
        return;
    m_pictured.insert(name);
    window->grab().save(OutputPath(name.toUtf8().constData()));
}
