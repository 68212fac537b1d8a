/*
 * Lays out the row of the patrol bar and keeps its texts, counter and turning mark up to date as
 * the patrol reports. Each label holds its whole text in a property; what it displays is cut from
 * that when the text is set and again after a resize, and the getters read the property. The abort
 * button only sends a command to the main frame. The mark is driven by a timer, and a resource ID
 * of 0 means that none is playing.
 */
#include "shell/PatrolBar.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <algorithm>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include "framework/qt/MainFrameBase.h"
#include "shell/MainMenu.h"

namespace {

// Twelve frames of 100 ms make one turn in 1.2 seconds.
constexpr int kFrames = 12;
constexpr int kFrameMs = 100;
constexpr int kAnimationSize = 24;
constexpr int kTipLimit = 80;
// The label's whole text, of which it shows what fits.
constexpr const char* kWholeText = "veluminWholeText";

}  // namespace

CPatrolAnimation::CPatrolAnimation(QWidget* parent) : QWidget(parent), m_pTimer(new QTimer(this))
{
    connect(m_pTimer, &QTimer::timeout, this, [this] {
        m_nFrame = (m_nFrame + 1) % kFrames;
        update();
    });
}

QSize CPatrolAnimation::sizeHint() const
{
    return {kAnimationSize, kAnimationSize};
}

void CPatrolAnimation::Play(uint32_t resourceId)
{
    m_nPlaying = resourceId;
    m_nFrame = 0;
    m_pTimer->start(kFrameMs);
    update();
}

void CPatrolAnimation::Stop()
{
    // With the ID at 0 paintEvent draws nothing, so the update that follows wipes the mark away.
    m_nPlaying = 0;
    m_pTimer->stop();
    update();
}

void CPatrolAnimation::paintEvent(QPaintEvent*)
{
    if (m_nPlaying == 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(3, 3, -3, -3);
    // Each step turns in a colour of its own.
    const QColor colour = QColor::fromHsv(static_cast<int>(m_nPlaying * 37 % 360), 180, 210);
    // The hue is derived from the ID: 182 gives 254 and 183 gives 291. The full ring is drawn in a
    // lighter shade, and the arc goes over it.
    p.setPen(QPen(colour.lighter(160), 3));
    p.drawEllipse(box);
    p.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, counterclockwise, so the minus sign turns
    // the mark clockwise. Frame 3 starts at -3 * 16 * 360 / 12 = -1440, which is -90 degrees; the
    // arc spans a quarter circle.
    p.drawArc(box, -m_nFrame * 16 * 360 / kFrames, 16 * 90);
}

CPatrolBar::CPatrolBar(CMainFrameBase& frame) : QToolBar(&frame), m_frame(frame)
{
    setObjectName(QStringLiteral("PatrolBar"));
    setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    auto* body = new QWidget(this);
    auto* layout = new QHBoxLayout(body);
    layout->setContentsMargins(2, 0, 2, 0);
    m_pAnimation = new CPatrolAnimation(body);
    m_pAnimation->setObjectName(QStringLiteral("PatrolAnimation%1").arg(IDC_PATROL_ANIMATION));
    // The bar takes a row of its own and its texts the width of it; a text
    // longer than that ends in "..." with the whole of it as the tip.
    body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_pText = new QLabel(body);
    m_pText->setObjectName(QStringLiteral("PatrolText%1").arg(IDC_PATROL_TEXT));
    m_pText->setMinimumWidth(240);
    // The label's text does not count towards the layout's width, so a long status line cannot
    // widen the bar. The minimum width keeps a part of it readable.
    m_pText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_pProgress = new QProgressBar(body);
    m_pProgress->setObjectName(QStringLiteral("PatrolProgress"));
    m_pProgress->setFormat(QString::fromUtf8("%v / %m か所"));
    // The width is fixed for four digits on each side, so the labels beside it do not shift as the
    // numbers grow.
    m_pProgress->setFixedWidth(m_pProgress->fontMetrics().horizontalAdvance(QString::fromUtf8("0000 / 0000 か所")) + 24);
    m_pProgress->hide();
    m_pPlace = new QLabel(body);
    m_pPlace->setObjectName(QStringLiteral("PatrolPlace"));
    m_pPlace->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_pPlace->setMinimumWidth(120);
    m_pPlace->hide();
    m_pAbort = new QToolButton(body);
    m_pAbort->setObjectName(QStringLiteral("PatrolAbort%1").arg(IDC_PATROL_ABORT));
    m_pAbort->setAutoRaise(true);
    m_pAbort->setIcon(style()->standardIcon(QStyle::SP_BrowserStop));
    m_pAbort->setToolTip(AbortTip());
    connect(m_pAbort, &QToolButton::clicked, this, [this] { m_frame.ExecuteCommand(ID_COMM_ABORT); });
    layout->addWidget(m_pAnimation);
    layout->addWidget(m_pProgress);
    layout->addWidget(m_pPlace, 1);
    layout->addWidget(m_pText, 3);
    layout->addWidget(m_pAbort);
    addWidget(body);
    m_strCaption = QString::fromUtf8("巡回中");
    UpdateCaption();
}

void CPatrolBar::SetAnimation(uint32_t resourceId)
{
    // A step that is reported again must not set its mark back to the first frame. After
    // StopAnimation the ID is 0, so the same step can start anew.
    if (resourceId == m_pAnimation->GetPlaying())
        return;
    m_pAnimation->Stop();
    m_pAnimation->Play(resourceId);
    const char* caption = resourceId == AVI_CONNECTING  ? "接続中"
                          : resourceId == AVI_LOGGING_IN ? "ﾛｸﾞｲﾝ中"
                                                         : "巡回中";
    m_strCaption = QString::fromUtf8(caption);
    UpdateCaption();
}

void CPatrolBar::StopAnimation()
{
    m_pAnimation->Stop();
}

uint32_t CPatrolBar::GetAnimation() const
{
    return m_pAnimation->GetPlaying();
}

void CPatrolBar::UpdateCaption()
{
    // The title is what a floating bar's frame shows.
    setWindowTitle(m_strCaption);
    if (!m_frame.isMinimized())
        m_frame.update();
}

void CPatrolBar::SetText(const QString& text)
{
    SetElided(m_pText, text);
}

QString CPatrolBar::GetText() const
{
    // The label's own text may have been shortened, so it cannot serve here.
    return m_pText->property(kWholeText).toString();
}

void CPatrolBar::SetProgress(int done, int due, const QString& place)
{
    if (due <= 0) {
        ClearProgress();
        return;
    }
    m_pProgress->setRange(0, due);
    // A count beyond the total shows as full: 7 of 5 becomes 5.
    m_pProgress->setValue(std::clamp(done, 0, due));
    m_pProgress->show();
    SetElided(m_pPlace, place);
    m_pPlace->setVisible(!place.isEmpty());
}

void CPatrolBar::ClearProgress()
{
    m_pProgress->hide();
    m_pProgress->reset();
    SetElided(m_pPlace, QString());
    m_pPlace->hide();
}

QString CPatrolBar::GetPlace() const
{
    return m_pPlace->property(kWholeText).toString();
}

void CPatrolBar::SetElided(QLabel* label, const QString& text)
{
    // The property has to be set first, because ElideToWidth takes the text from it.
    label->setProperty(kWholeText, text);
    label->setToolTip(text);
    ElideToWidth(label);
}

void CPatrolBar::ElideToWidth(QLabel* label)
{
    const QString whole = label->property(kWholeText).toString();
    // A label that is still narrower than its minimum is cut as if it had that width.
    const int width = std::max(label->width(), label->minimumWidth());
    label->setText(label->fontMetrics().elidedText(whole, Qt::ElideRight, width));
}

void CPatrolBar::resizeEvent(QResizeEvent* event)
{
    QToolBar::resizeEvent(event);
    // The labels have their new widths once the layout ran.
    QTimer::singleShot(0, this, [this] {
        // The cut starts from the whole text each time, so a wider bar brings back what a narrow
        // one had hidden.
        ElideToWidth(m_pText);
        ElideToWidth(m_pPlace);
    });
}

QString CPatrolBar::AbortTip() const
{
    QString tip = QString::fromUtf8("巡回中止");
    // The tip names the keys only if the command is in the table and has an accelerator.
    if (const CommandInfo* info = m_frame.GetCommandTable().Find(ID_COMM_ABORT); info && !info->accelerator.empty())
        tip += QStringLiteral(" (") + QString::fromStdString(info->accelerator) + QStringLiteral(")");
    return tip.left(kTipLimit);
}
