#include "shell/FlatToolBar.h"

#include <QAction>
#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QToolButton>

#include "framework/qt/MainFrameBase.h"
#include "platform/Codepage.h"
#include "shell/ToolBarButtons.h"

namespace {

constexpr int kImageWidth = 16;
constexpr int kImageHeight = 15;

// The common small images by their strip position, where the style has one.
QStyle::StandardPixmap StandardPixmapOf(int index)
{
    switch (index) {
    case 5: return QStyle::SP_TrashIcon;
    case 6: return QStyle::SP_FileIcon;
    case 7: return QStyle::SP_DialogOpenButton;
    case 8: return QStyle::SP_DialogSaveButton;
    case 10: return QStyle::SP_FileDialogDetailedView;
    case 11: return QStyle::SP_DialogHelpButton;
    case 3: return QStyle::SP_ArrowBack;
    case 4: return QStyle::SP_ArrowForward;
    default: return QStyle::SP_CustomBase;
    }
}

// The program draws its own pictures: a tile whose colour follows the strip
// position, with a mark, so that neighbouring buttons are told apart.
QPixmap DrawnImage(int position)
{
    QPixmap pixmap(kImageWidth, kImageHeight);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor tile = QColor::fromHsv((position * 47) % 360, 150, 200);
    p.setBrush(tile);
    p.setPen(tile.darker(150));
    p.drawRoundedRect(QRectF(1.5, 1.5, kImageWidth - 3, kImageHeight - 3), 3, 3);
    p.setPen(QPen(Qt::white, 1.5));
    const int marks = position % 4 + 1;
    for (int i = 0; i < marks; ++i)
        p.drawLine(QPointF(4, 4.5 + 2 * i), QPointF(kImageWidth - 4, 4.5 + 2 * i));
    return pixmap;
}

// "ﾌﾟﾛﾊﾟﾃｨ(&R)" and "検索(&F)..." become "ﾌﾟﾛﾊﾟﾃｨ" and "検索". None of these bytes
// can be the second byte of a double-byte character.
std::string WithoutMnemonic(const std::string& label)
{
    std::string out;
    for (size_t i = 0; i < label.size(); ++i) {
        if (label.compare(i, 2, "(&") == 0) {
            const size_t close = label.find(')', i);
            if (close != std::string::npos) {
                i = close;
                continue;
            }
        }
        if (label[i] == '&')
            continue;
        out += label[i];
    }
    while (!out.empty() && (out.back() == '.' || out.back() == ' '))
        out.pop_back();
    return out;
}

}  // namespace

CFlatToolBar::CFlatToolBar(CMainFrameBase& frame) : QToolBar(&frame), m_frame(frame)
{
    setIconSize(QSize(kImageWidth, kImageHeight));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
}

bool CFlatToolBar::Create(uint32_t controlId, const QString& title, const std::vector<int>& buttons, bool adjustable)
{
    for (int b : buttons)
        if (b != kToolBarSeparator && (b < 0 || b >= kToolBarButtonCount))
            return false;
    m_bAdjustable = adjustable;
    setMovable(adjustable);
    setFloatable(adjustable);
    setAllowedAreas(adjustable ? Qt::AllToolBarAreas : Qt::TopToolBarArea);
    SetControlId(controlId);
    setWindowTitle(title);
    SetButtons(buttons);
    return true;
}

void CFlatToolBar::SetControlId(uint32_t id)
{
    m_nControlId = id;
    // The docking state knows a toolbar by this name.
    setObjectName(QStringLiteral("ToolBar%1").arg(id));
}

void CFlatToolBar::SetButtons(const std::vector<int>& buttons)
{
    clear();
    m_buttons.clear();
    for (int b : buttons) {
        if (b == kToolBarSeparator) {
            addSeparator();
        } else if (b >= 0 && b < kToolBarButtonCount) {
            QAction* action = m_frame.GetAction(GetToolBarButton(b).id);
            if (action->icon().isNull())
                action->setIcon(ButtonIcon(b));
            if (action->text().isEmpty())
                action->setText(ButtonText(b));
            addAction(action);
        } else {
            continue;
        }
        m_buttons.push_back(b);
    }
    m_frame.RequestIdle();
}

uint32_t CFlatToolBar::CommandAt(const QPoint& globalPos) const
{
    if (!isVisible())
        return 0;
    for (QAction* action : actions()) {
        QWidget* w = widgetForAction(action);
        if (w && w->isVisible() && w->rect().contains(w->mapFromGlobal(globalPos)))
            return action->property("veluminCommand").toUInt();
    }
    return 0;
}

bool CFlatToolBar::ButtonCorner(uint32_t id, QPoint& globalPos) const
{
    for (QAction* action : actions()) {
        if (action->property("veluminCommand").toUInt() != id)
            continue;
        if (QWidget* w = widgetForAction(action); w && w->isVisible()) {
            globalPos = w->mapToGlobal(w->rect().bottomLeft());
            return true;
        }
    }
    return false;
}

QIcon CFlatToolBar::ButtonIcon(int index)
{
    const ToolBarButton& button = GetToolBarButton(index);
    if (button.source == ButtonImageSource::Standard) {
        const QStyle::StandardPixmap sp = StandardPixmapOf(button.index);
        if (sp != QStyle::SP_CustomBase)
            if (QStyle* style = QApplication::style())
                return style->standardIcon(sp);
    }
    return QIcon(DrawnImage(ButtonStripPosition(button)));
}

QString CFlatToolBar::ButtonText(int index) const
{
    const uint32_t id = GetToolBarButton(index).id;
    if (const CommandInfo* info = m_frame.GetCommandTable().Find(id)) {
        const std::string label = WithoutMnemonic(MenuTextLabel(info->text));
        if (!label.empty())
            return QString::fromStdString(Cp932ToUtf8(label));
    }
    return QStringLiteral("%1").arg(id);
}
