/*
 * Builds the version dialog from the program's icon, its name and version, a note and an OK
 * button. The icon sits on a button that paints itself, and its size formula and its painting must
 * agree on the shadow and inset widths. Nothing is connected to that button, so clicking it has no
 * effect here.
 */
#include "shell/VersionDlg.h"

#include "framework/qt/ThemeIcon.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "framework/UiServices.h"
#include "platform/Codepage.h"
#include "res/StringTable.h"
#include "shell/MainFrame.h"

#ifndef VELUMIN_VERSION
// Used only when the build defines no version. A build's own value must be a string literal too,
// as QStringLiteral takes nothing else.
#define VELUMIN_VERSION "0.1.0"
#endif

CIconButton::CIconButton(QIcon icon, QWidget* parent) : QAbstractButton(parent), m_icon(std::move(icon))
{
    setFocusPolicy(Qt::NoFocus);
    // What lies under the button shows through the icon's transparent parts.
    setAttribute(Qt::WA_NoSystemBackground);
    setFixedSize(sizeHint());
}

QSize CIconButton::sizeHint() const
{
    const int icon = style()->pixelMetric(QStyle::PM_LargeIconSize, nullptr, this);
    // The 8 is the shadow of 4 plus an inset of 2 on both sides. A 32-pixel icon gives 72, which
    // leaves 64, twice the icon, for the picture.
    return {2 * icon + 8, 2 * icon + 8};
}

void CIconButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect all = rect();
    // At 72 pixels the frame covers 0 to 67 and the shadow strips 68 to 71, both starting 4 pixels
    // in so that the shadow looks offset.
    const QRect frame(0, 0, all.width() - kShadow, all.height() - kShadow);
    p.fillRect(QRect(kShadow, frame.bottom() + 1, all.width() - kShadow, kShadow), Qt::darkGray);
    p.fillRect(QRect(frame.right() + 1, kShadow, kShadow, all.height() - kShadow), Qt::darkGray);
    p.setPen(Qt::black);
    // A one-pixel pen draws a rectangle one pixel larger than its size, hence the -1 to stay
    // inside the frame.
    p.drawRect(frame.adjusted(0, 0, -1, -1));
    const QRect inner = frame.adjusted(kInset, kInset, -kInset, -kInset);
    m_icon.paint(&p, inner);
}

QString CVersionDlg::VersionText()
{
    // The name comes from the string table in code page 932 and is converted before the version is
    // added.
    return QString::fromStdString(Cp932ToUtf8(LoadString(2))) + QStringLiteral(" Version ") +
           QStringLiteral(VELUMIN_VERSION);
}

CVersionDlg::CVersionDlg(QWidget* parent) : CMyDialog(IDD, parent)
{
    setWindowTitle(QString::fromUtf8("ﾊﾞｰｼﾞｮﾝ情報"));
    auto* icon = new CIconButton(ProgramIcon(), this);
    SetControlId(icon, IDC_ICON);
    auto* name = new QLabel(VersionText(), this);
    QFont big = name->font();
    big.setBold(true);
    name->setFont(big);
    auto* note = new QLabel(QString::fromUtf8("KAVEX SERVE 用 通信ｿﾌﾄ\nCopyright (C) Duvarn"), this);
    auto* texts = new QVBoxLayout;
    texts->addWidget(name);
    texts->addWidget(note);
    texts->addStretch();
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    SetControlId(ok, IDOK);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { EndDialog(IDOK); });
    auto* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addLayout(texts, 1);
    row->addWidget(ok, 0, Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
}
