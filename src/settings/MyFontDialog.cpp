/*
 * Lets the member pick a face, a size and a script and turns them back into a stored font record.
 * The constructor loads the controls from the record; after that each change of face or size runs
 * CheckControls, and the sample follows only while both are valid. OnOK repeats the check and
 * rebuilds m_font from ChosenFont and the script. ChosenFont converts the texts without testing
 * them, so it must follow a successful check. ChooseFont writes to the caller's record only after
 * IDOK.
 */
#include "settings/MyFontDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWhatsThis>

#include "framework/UiServices.h"
#include "settings/LogFont.h"
#include "settings/MyPropertyPage.h"
#include "settings/SheetText.h"

namespace {

// A label carries the help id of the control it names.
const HelpIdPair kHelpIds[] = {{CMyFontDialog::IDC_FACE_LABEL, 2301},   {CMyFontDialog::IDC_FACE, 2301},
                               {CMyFontDialog::IDC_SIZE_LABEL, 2302},   {CMyFontDialog::IDC_SIZE, 2302},
                               {CMyFontDialog::IDC_SAMPLE, 2303},       {CMyFontDialog::IDC_SCRIPT_LABEL, 2304},
                               {CMyFontDialog::IDC_SCRIPT, 2304},       {0, 0}};

constexpr uint8_t kCharsetAnsi = 0;

// The scripts a record may name, with the character set it stores.
struct Script {
    uint8_t charset;
    const char* name;
};
constexpr Script kScripts[] = {{FONT_CHARSET_SHIFTJIS, "日本語"}, {kCharsetAnsi, "欧文"}, {FONT_CHARSET_DEFAULT, "既定"}};

// Built on first use and empty until SetRunner fills it; one runner serves all dialogs.
CMyFontDialog::Runner& FontRunner()
{
    static CMyFontDialog::Runner runner;
    return runner;
}

// The buddy is what makes the mnemonic in the label's text move the focus to the control.
QLabel* Label(QWidget* parent, int id, const char* text, QWidget* buddy)
{
    auto* label = new QLabel(Tr(text), parent);
    CMyDialog::SetControlId(label, id);
    label->setBuddy(buddy);
    return label;
}

}  // namespace

CMyFontDialog::CMyFontDialog(const LogFontBytes& font, bool fixedOnly, QWidget* parent)
    : CMyHelpDialog(IDD, parent),
      m_font(font),
      m_bFixedOnly(fixedOnly),
      m_pFace(new QFontComboBox(this)),
      m_pSize(new QComboBox(this)),
      m_pScript(new QComboBox(this)),
      m_pSample(new QLabel(QStringLiteral("AaBbYyZz"), this))
{
    setWindowTitle(Tr("ﾌｫﾝﾄの指定"));
    SetControlId(m_pFace, IDC_FACE);
    SetControlId(m_pSize, IDC_SIZE);
    SetControlId(m_pSample, IDC_SAMPLE);
    SetControlId(m_pScript, IDC_SCRIPT);
    if (fixedOnly)
        m_pFace->setFontFilters(QFontComboBox::MonospacedFonts);
    m_pSize->setEditable(true);
    for (int points : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        m_pSize->addItem(QString::number(points));
    for (const Script& s : kScripts)
        m_pScript->addItem(Tr(s.name), s.charset);

    const QFont initial = FontFromLogFont(font);
    m_pFace->setCurrentFont(initial);
    // Set as text too, so that a face missing from the list still shows by name; OK refuses it
    // unless the system has it.
    m_pFace->setEditText(initial.family());
    // The size is shown in whole points: 10.5 appears as 11, and OK then stores 11.
    m_pSize->setEditText(QString::number(qRound(initial.pointSizeF())));
    const int script = m_pScript->findData(CharsetOfLogFont(font));
    // A character set outside kScripts selects the first entry, and OK then stores that entry's
    // character set.
    m_pScript->setCurrentIndex(script >= 0 ? script : 0);

    auto* grid = new QGridLayout;
    grid->addWidget(Label(this, IDC_FACE_LABEL, "ﾌｫﾝﾄ名(&F):", m_pFace), 0, 0);
    grid->addWidget(m_pFace, 1, 0);
    grid->addWidget(Label(this, IDC_SIZE_LABEL, "ｻｲｽﾞ(&S):", m_pSize), 0, 1);
    grid->addWidget(m_pSize, 1, 1);
    auto* sampleBox = new QGroupBox(Tr("ｻﾝﾌﾟﾙ"), this);
    auto* sampleLayout = new QVBoxLayout(sampleBox);
    m_pSample->setAlignment(Qt::AlignCenter);
    m_pSample->setMinimumSize(180, 56);
    sampleLayout->addWidget(m_pSample);
    grid->addWidget(sampleBox, 2, 0, 1, 2);
    grid->addWidget(Label(this, IDC_SCRIPT_LABEL, "書体の種類(&R):", m_pScript), 3, 0);
    grid->addWidget(m_pScript, 4, 0);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(Tr("ｷｬﾝｾﾙ"));
    // A button with the help role neither accepts nor rejects, so the dialog stays open while the
    // member picks a control to ask about.
    QPushButton* help = buttons->addButton(Tr("ﾍﾙﾌﾟ(&H)"), QDialogButtonBox::HelpRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &CMyFontDialog::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { QWhatsThis::enterWhatsThisMode(); });
    auto* outer = new QHBoxLayout(this);
    outer->addLayout(grid, 1);
    outer->addWidget(buttons);

    // Connected only after the controls are loaded, so no update runs on half-set values; the call
    // below draws the first sample. The script box is not connected, as ChosenFont does not use
    // it.
    connect(m_pFace, &QFontComboBox::currentFontChanged, this, &CMyFontDialog::UpdateSample);
    connect(m_pSize, &QComboBox::currentTextChanged, this, &CMyFontDialog::UpdateSample);
    UpdateSample();
}

const HelpIdPair* CMyFontDialog::GetHelpIds() const
{
    return kHelpIds;
}

void CMyFontDialog::UpdateSample()
{
    // A face or size being typed leaves the last good sample.
    QWidget* offending = nullptr;
    // The control reported is ignored here: an unfinished entry is normal while typing and gets no
    // message.
    if (CheckControls(offending).empty())
        m_pSample->setFont(ChosenFont());
}

std::string CMyFontDialog::CheckControls(QWidget*& offending) const
{
    const QString face = m_pFace->currentText().trimmed();
    // The face is checked first, so when both entries are wrong the message is about the face. The
    // name must match an installed family exactly, including case.
    if (face.isEmpty() || !QFontDatabase::families().contains(face)) {
        offending = m_pFace;
        return FromScreen(Tr("その名前のﾌｫﾝﾄはありません。"));
    }
    bool ok = false;
    // toInt takes whole numbers only, so 10.5 and an empty text fail just as 0 does and get the
    // same range message.
    const int points = m_pSize->currentText().trimmed().toInt(&ok);
    if (!ok || points < MIN_POINTS || points > MAX_POINTS) {
        offending = m_pSize;
        return RangeMessage(MIN_POINTS, MAX_POINTS);
    }
    return {};
}

QFont CMyFontDialog::ChosenFont() const
{
    QFont font = FontFromLogFont(m_font);  // the style the dialog does not offer stays
    font.setFamily(m_pFace->currentText().trimmed());
    font.setPointSize(m_pSize->currentText().trimmed().toInt());
    return font;
}

void CMyFontDialog::OnOK()
{
    QWidget* offending = nullptr;
    const std::string refused = CheckControls(offending);
    if (!refused.empty()) {
        RefuseControl(offending, refused);
        return;
    }
    // A QFont carries no character set, so the script goes to the record beside it.
    const auto charset = static_cast<uint8_t>(m_pScript->currentData().toUInt());
    m_font = LogFontFromFont(ChosenFont(), charset, m_bFixedOnly);
    accept();
}

void CMyFontDialog::SetRunner(Runner runner)
{
    FontRunner() = std::move(runner);
}

int CMyFontDialog::Run()
{
    // A runner's result stands in for that of DoModal, so it must be IDOK for ChooseFont to take
    // the font.
    return FontRunner() ? FontRunner()(*this) : DoModal();
}

bool ChooseFont(QWidget* parent, LogFontBytes& font, bool fixedOnly)
{
    CMyFontDialog dialog(font, fixedOnly, parent);
    if (dialog.Run() != IDOK)
        return false;
    font = dialog.GetLogFont();
    return true;
}
