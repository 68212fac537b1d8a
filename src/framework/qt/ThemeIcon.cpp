#include "framework/qt/ThemeIcon.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPixmap>

// The set lives in a static library: nothing would keep its resources in the
// program unless they are asked for by name.
void LoadOwnIconsOnce()
{
    Q_INIT_RESOURCE(icons);
}

namespace {

void LoadOwnIcons()
{
    static const bool loaded = (LoadOwnIconsOnce(), true);
    (void)loaded;
}

QString OwnPath(const QString& name)
{
    LoadOwnIcons();
    return QStringLiteral(":/icons/") + name + QStringLiteral(".svg");
}

// Icons are asked for on every paint of a tree row: each name is looked up
// once. The UI thread alone draws, and alone asks.
QHash<QString, QIcon>& Cache()
{
    static QHash<QString, QIcon> cache;
    return cache;
}

}  // namespace

bool HasOwnIcon(const QString& name)
{
    return QFile::exists(OwnPath(name));
}

QIcon OwnIcon(const QString& name)
{
    return HasOwnIcon(name) ? QIcon(OwnPath(name)) : QIcon();
}

QIcon ThemeIcon(const QString& name)
{
    QHash<QString, QIcon>& cache = Cache();
    if (auto found = cache.constFind(name); found != cache.constEnd())
        return *found;
    // The program's own names are never the theme's to draw.
    const bool own = name.startsWith(QLatin1String("velumin"));
    QIcon icon = !own && QIcon::hasThemeIcon(name) ? QIcon::fromTheme(name) : OwnIcon(name);
    cache.insert(name, icon);
    return icon;
}

QIcon WithOverlay(const QIcon& base, const QString& overlay)
{
    const QString key = QStringLiteral("%1+%2").arg(base.cacheKey()).arg(overlay);
    QHash<QString, QIcon>& cache = Cache();
    if (auto found = cache.constFind(key); found != cache.constEnd())
        return *found;
    QPixmap pixmap = base.pixmap(16, 16);
    if (pixmap.isNull()) {
        pixmap = QPixmap(16, 16);
        pixmap.fill(Qt::transparent);
    }
    QPainter painter(&pixmap);
    OwnIcon(overlay).paint(&painter, QRect(0, 0, 16, 16));
    painter.end();
    QIcon icon(pixmap);
    cache.insert(key, icon);
    return icon;
}

QIcon ProgramIcon()
{
    return OwnIcon(QStringLiteral("velumin"));
}
