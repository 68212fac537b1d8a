#include "shell/PatrolBar.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include "framework/qt/MainFrameBase.h"
#include "shell/MainMenu.h"

namespace {

constexpr int kFrames = 12;
constexpr int kFrameMs = 100;
constexpr int kAnimationSize = 24;
constexpr int kTipLimit = 80;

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
    p.setPen(QPen(colour.lighter(160), 3));
    p.drawEllipse(box);
    p.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap));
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
    m_pText = new QLabel(body);
    m_pText->setObjectName(QStringLiteral("PatrolText%1").arg(IDC_PATROL_TEXT));
    m_pText->setMinimumWidth(240);
    m_pAbort = new QToolButton(body);
    m_pAbort->setObjectName(QStringLiteral("PatrolAbort%1").arg(IDC_PATROL_ABORT));
    m_pAbort->setAutoRaise(true);
    m_pAbort->setIcon(style()->standardIcon(QStyle::SP_BrowserStop));
    m_pAbort->setToolTip(AbortTip());
    connect(m_pAbort, &QToolButton::clicked, this, [this] { m_frame.ExecuteCommand(ID_COMM_ABORT); });
    layout->addWidget(m_pAnimation);
    layout->addWidget(m_pText, 1);
    layout->addWidget(m_pAbort);
    addWidget(body);
    m_strCaption = QString::fromUtf8("巡回中");
    UpdateCaption();
}

void CPatrolBar::SetAnimation(uint32_t resourceId)
{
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
    m_pText->setText(text);
}

QString CPatrolBar::GetText() const
{
    return m_pText->text();
}

QString CPatrolBar::AbortTip() const
{
    QString tip = QString::fromUtf8("巡回中止");
    if (const CommandInfo* info = m_frame.GetCommandTable().Find(ID_COMM_ABORT); info && !info->accelerator.empty())
        tip += QStringLiteral(" (") + QString::fromStdString(info->accelerator) + QStringLiteral(")");
    return tip.left(kTipLimit);
}
