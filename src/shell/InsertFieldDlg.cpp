/*
 * Lets the user pick a field kind from a list and, for dates and times, a format whose result is
 * shown live. A change of row refills the format box and redraws the sample, while a change of the
 * format text redraws the sample alone. The row number is itself the field kind, so the list must
 * keep the order of the FIELD_ constants. The choice is copied into m_nKind and m_strFormat on OK,
 * so callers read it after the dialog ends with IDOK.
 */
#include "shell/InsertFieldDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "framework/UiServices.h"
#include "mailtext/TemplateFields.h"
#include "platform/Codepage.h"
#include "res/StringTable.h"
#include "store/DateTime.h"

namespace {

const HelpIdPair kHelpIds[] = {{IDC_FIELD_KINDS, 2701}, {IDC_FIELD_SAMPLE, 2702}, {IDC_FIELD_FORMAT, 2703}, {0, 0}};

// The pictures offered beside the standard forms. The desktop has no list of
// the locale's pictures to ask, so the program offers those of the Japanese
// locale that its dates are written in.
const char* const kDatePictures[] = {"標準の短い形式", "標準の長い形式", "yyyy/MM/dd", "yyyy/M/d", "yy/MM/dd",
                                     "yy/M/d", "yyyy-MM-dd", "yyyy'年'M'月'd'日'", "yyyy'年'MM'月'dd'日'"};
const char* const kTimePictures[] = {"標準", "H:mm:ss", "HH:mm:ss", "H:mm", "tt h:mm:ss", "tt hh:mm:ss"};

// Program strings are in code page 932 and widgets hold Unicode, so text is converted here on its
// way to a control and by Utf8ToCp932 on its way back.
QString Screen(const std::string& sjis) { return QString::fromStdString(Cp932ToUtf8(sjis)); }

}  // namespace

CInsertFieldDlg::CInsertFieldDlg(QWidget* parent) : CMyHelpDialog(IDD_INSERT_FIELD, parent)
{
    setWindowTitle(QString::fromUtf8("ﾌｨｰﾙﾄﾞの挿入"));
    // Read once, so the sample stays at one moment while the user compares formats.
    m_ftNow = GetLocalFileTime();
    m_pKinds = new QListWidget(this);
    SetControlId(m_pKinds, IDC_FIELD_KINDS);
    m_pKinds->setUpdatesEnabled(false);
    for (int kind = 0; kind < TEMPLATE_FIELD_KINDS; ++kind)
        m_pKinds->addItem(Screen(LoadString(FIELD_NAME_STRING_BASE + static_cast<uint32_t>(kind))));
    m_pKinds->setUpdatesEnabled(true);
    m_pSample = new QLineEdit(this);
    SetControlId(m_pSample, IDC_FIELD_SAMPLE);
    m_pSample->setReadOnly(true);
    m_pFormat = new QComboBox(this);
    SetControlId(m_pFormat, IDC_FIELD_FORMAT);
    m_pFormat->setEditable(true);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QString::fromUtf8("ｷｬﾝｾﾙ"), QDialogButtonBox::RejectRole);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QString::fromUtf8("種類(&K):"), this));
    layout->addWidget(m_pKinds, 1);
    layout->addWidget(new QLabel(QString::fromUtf8("ｻﾝﾌﾟﾙ(&S):"), this));
    layout->addWidget(m_pSample);
    layout->addWidget(new QLabel(QString::fromUtf8("ﾌｫｰﾏｯﾄ(&F):"), this));
    layout->addWidget(m_pFormat);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { EndDialog(IDCANCEL); });
    connect(m_pKinds, &QListWidget::currentRowChanged, this, [this] { OnKindChanged(); });
    connect(m_pKinds, &QListWidget::itemDoubleClicked, this, [this] { OnOK(); });
    connect(m_pFormat, &QComboBox::currentTextChanged, this, [this] { ShowSample(); });
    // Comes after the connects: the change from no row to row 0 runs OnKindChanged, which fills
    // the format box and the sample for the first time.
    m_pKinds->setCurrentRow(0);
}

const HelpIdPair* CInsertFieldDlg::GetHelpIds() const
{
    return kHelpIds;
}

int CInsertFieldDlg::FormatStyleOf(int kind) const
{
    switch (kind) {
    case FIELD_CREATION_DATE:
    case FIELD_PARTNER_DATE:
        return FFT_DATE;
    case FIELD_CREATION_TIME:
    case FIELD_PARTNER_TIME:
        return FFT_TIME;
    // A negative style means the kind takes no format; a current row of -1, when nothing is
    // selected, ends here too.
    default:
        return -1;
    }
}

void CInsertFieldDlg::OnKindChanged()
{
    const int style = FormatStyleOf(m_pKinds->currentRow());
    // Clearing and refilling the box changes its text, and each change would run ShowSample on a
    // half-built list. The signals are held back, and the sample is drawn once at the end.
    const QSignalBlocker quiet(m_pFormat);
    m_pFormat->clear();
    m_pFormat->setEnabled(style >= 0);
    if (style < 0) {
        m_pSample->clear();
        return;
    }
    if (style == FFT_DATE)
        for (const char* picture : kDatePictures)
            m_pFormat->addItem(QString::fromUtf8(picture));
    else
        for (const char* picture : kTimePictures)
            m_pFormat->addItem(QString::fromUtf8(picture));
    m_pFormat->setCurrentIndex(0);
    ShowSample();
}

void CInsertFieldDlg::ShowSample()
{
    const int style = FormatStyleOf(m_pKinds->currentRow());
    if (style < 0) {
        m_pSample->clear();
        return;
    }
    // A standard form is passed on by its displayed name, just like a picture; an emptied box
    // passes null instead of an empty picture.
    const std::string format = Utf8ToCp932(m_pFormat->currentText().toStdString());
    m_pSample->setText(Screen(FormatFileTimeString(style, m_ftNow, format.empty() ? nullptr : format.c_str())));
}

void CInsertFieldDlg::OnOK()
{
    const int kind = m_pKinds->currentRow();
    // With no row selected, OK does nothing and the dialog stays open.
    if (kind < 0)
        return;
    m_nKind = kind;
    m_strFormat = FormatStyleOf(kind) >= 0 ? Utf8ToCp932(m_pFormat->currentText().toStdString()) : std::string();
    EndDialog(IDOK);
}
