// The program's pictures: every toolbar button, place kind, entry picture,
// overlay and reservation mark has one of its own set, whatever icon theme the
// desktop has, and the buttons' pictures differ from each other. The whole set goes into one picture for a
// person to look at.

#include <QApplication>
#include <QDirIterator>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "framework/qt/ThemeIcon.h"
#include "settings/SheetImages.h"
#include "shell/ToolBarButtons.h"
#include "shell/ToolBarIcons.h"
#include "store/ItemKinds.h"

namespace {

QImage Picture(const QIcon& icon)
{
    return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The share of pixels that are not see-through.
double Covered(const QImage& image)
{
    int covered = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            covered += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return image.isNull() ? 0 : double(covered) / (image.width() * image.height());
}

TEST(IconSet, EveryToolbarButtonHasAPictureOfItsOwnSetAndTheyDiffer)
{
    QSet<QByteArray> distinct;
    for (int i = 0; i < kToolBarButtonCount; ++i) {
        const uint32_t id = GetToolBarButton(i).id;
        SCOPED_TRACE(id);
        const char* name = ToolBarIconName(id);
        ASSERT_NE(name, nullptr);
        EXPECT_TRUE(HasOwnIcon(QString::fromLatin1(name))) << name;
        const QImage own = Picture(OwnIcon(QString::fromLatin1(name)));
        EXPECT_GT(Covered(own), 0.1) << name;
        distinct.insert(QByteArray(reinterpret_cast<const char*>(own.constBits()), int(own.sizeInBytes())));
    }
    // A few commands share a picture with a near relative (post, and the
    // composed-messages menu); the rest are told apart at a glance.
    EXPECT_GE(distinct.size(), kToolBarButtonCount - 5);
    // The windows' icon is the program's own.
    EXPECT_GT(Covered(Picture(ProgramIcon())), 0.5);
}

TEST(IconSet, EveryPlaceKindEntryPictureAndMarkIsDrawn)
{
    for (int32_t kind = KIND_MIN; kind <= KIND_MAX; ++kind)
        EXPECT_GT(Covered(Picture(PlaceKindIcon(kind))), 0.1) << "kind " << kind;
    for (int image = 0; image < 39; ++image)
        EXPECT_GT(Covered(Picture(ItemImageIcon(image))), 0.02) << "item image " << image;
    for (int32_t mark = 0; mark < 13; ++mark)
        EXPECT_GT(Covered(Picture(ReserveDefinitionIcon(mark))), 0.1) << "mark " << mark;
    // An overlay adds to the picture it lies on.
    const QIcon forum = PlaceKindIcon(KIND_FORUM);
    for (int overlay = 1; overlay <= 2; ++overlay)
        EXPECT_NE(Picture(PlaceOverlayIcon(forum, overlay)), Picture(forum)) << "place overlay " << overlay;
    const QIcon entry = ItemImageIcon(4);
    for (int overlay = 1; overlay <= 4; ++overlay)
        EXPECT_NE(Picture(ItemOverlayIcon(entry, overlay)), Picture(entry)) << "entry overlay " << overlay;
}

TEST(IconSet, TheWholeSetInOnePicture)
{
    QStringList names;
    for (QDirIterator it(QStringLiteral(":/icons")); it.hasNext();)
        names << it.next();
    names.sort();
    ASSERT_GT(names.size(), 150);
    constexpr int kCell = 40;
    constexpr int kColumns = 16;
    QImage sheet(kColumns * kCell, int((names.size() + kColumns - 1) / kColumns) * kCell, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    for (int i = 0; i < names.size(); ++i) {
        const QRect cell((i % kColumns) * kCell, (i / kColumns) * kCell, kCell, kCell);
        QIcon(names[i]).paint(&p, QRect(cell.x() + 4, cell.y() + 4, 32, 32));
    }
    p.end();
    EXPECT_TRUE(sheet.save(OutputPath("icons.png")));
}

}  // namespace
