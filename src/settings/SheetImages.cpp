#include "settings/SheetImages.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <array>
#include <map>

#include "store/ItemKinds.h"

QIcon PlaceKindIcon(int32_t kind)
{
    const bool folderLike = kind == KIND_FORUM || kind == KIND_ROOT || kind == KIND_CONFERENCE_FOLDER ||
                            kind == KIND_LIBRARY_FOLDER || kind == KIND_MAIL_FOLDER;
    return QApplication::style()->standardIcon(folderLike ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
}

QIcon ReserveDefinitionIcon(int32_t icon)
{
    // The marks the trees show beside a reserved place: a coloured disc each,
    // the later ones with a white centre so that 13 stay apart.
    static const std::array<QColor, 7> colours{QColor(0xd0, 0x20, 0x20), QColor(0x20, 0x80, 0x20),
                                               QColor(0x20, 0x40, 0xc0), QColor(0xe0, 0x90, 0x10),
                                               QColor(0x80, 0x20, 0xa0), QColor(0x10, 0x90, 0xa0),
                                               QColor(0x60, 0x60, 0x60)};
    static std::map<int32_t, QIcon> cache;
    if (auto found = cache.find(icon); found != cache.end())
        return found->second;
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const size_t i = static_cast<size_t>(icon < 0 ? 0 : icon);
    p.setPen(Qt::NoPen);
    p.setBrush(colours[i % colours.size()]);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    if (i >= colours.size()) {
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(5.5, 5.5, 5, 5));
    }
    p.end();
    return cache.emplace(icon, QIcon(pixmap)).first->second;
}

QIcon TemplateIcon()
{
    return QApplication::style()->standardIcon(QStyle::SP_FileDialogDetailedView);
}
