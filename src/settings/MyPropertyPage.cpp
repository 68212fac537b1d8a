/*
 * Gives the settings pages their loading, saving and input checks. The first show, or an earlier
 * call of EnsureInitialised, runs OnInitDialog, which ends by filling the controls with
 * DoDataExchange(false); DoDataExchange(true) copies them back. The Exchange helpers serve both
 * directions through their save flag and skip a null control. Bad input goes through Refuse, which
 * shows the message, focuses the control and returns false, so a page can return that result from
 * its own save.
 */
#include "settings/MyPropertyPage.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <algorithm>
#include <limits>

#include "framework/UiServices.h"
#include "platform/Codepage.h"
#include "settings/MyPropertySheet.h"
#include "settings/SheetText.h"

namespace {

// Typing may go this far past a page's bounds; the page then names them.
constexpr int kTypedLimit = 99999999;

}  // namespace

// The digits are the same bytes in code page 932, so only the Japanese parts need converting.
std::string RangeMessage(int low, int high)
{
    return std::to_string(low) + Utf8ToCp932(" から ") + std::to_string(high) +
           Utf8ToCp932(" までの整数を入力してください。");
}

std::string LengthMessage(size_t maxChars)
{
    return std::to_string(maxChars) + Utf8ToCp932(" 文字以内で入力してください。");
}

CSpinEdit::CSpinEdit(int low, int high, QWidget* parent) : QSpinBox(parent), m_nLow(low), m_nHigh(high)
{
    // The box itself takes far more than low to high, so a number out of bounds can be typed and
    // then be named in a message. For 1 to 100 its range is -99999999 to 99999999; TypedSpinValue
    // applies the real bounds.
    setRange(std::min(low, -kTypedLimit), std::max(high, kTypedLimit));
    setValue(low);
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
}

void CSpinEdit::stepBy(int steps)
{
    // Steps keep to the page's bounds: with 1 to 100, one step down from a typed 500 gives 100,
    // not 499.
    setValue(std::clamp(value() + steps, m_nLow, m_nHigh));
    selectAll();
}

QAbstractSpinBox::StepEnabled CSpinEdit::stepEnabled() const
{
    StepEnabled e = StepNone;
    // A value beyond one bound leaves only the arrow that leads back.
    if (value() < m_nHigh)
        e |= StepUpEnabled;
    if (value() > m_nLow)
        e |= StepDownEnabled;
    return e;
}

CMyPropertyPage::CMyPropertyPage(uint32_t templateId, const char* caption)
    : CMyHelpDialog(templateId, nullptr), m_strCaption(QString::fromUtf8(caption))
{
    // A page lives inside its sheet; the caption's help button is the sheet's.
    setWindowFlags(Qt::Widget);
    setModal(false);
}

void CMyPropertyPage::EnsureInitialised()
{
    if (m_bInitialisedPage)
        return;
    // Set before the call, so that a show event during initialisation does not start it again.
    m_bInitialisedPage = true;
    OnInitDialog();
}

bool CMyPropertyPage::OnInitDialog()
{
    // Set here too, for a direct call: the first show must not load the record again over what was
    // typed.
    m_bInitialisedPage = true;
    CMyHelpDialog::OnInitDialog();
    // Reaches the derived page's override, so a page must have its lists filled before it calls
    // this base method.
    DoDataExchange(false);
    return true;
}

void CMyPropertyPage::showEvent(QShowEvent* e)
{
    // The sheet may have initialised the page before it first showed.
    EnsureInitialised();
    QDialog::showEvent(e);
}

bool CMyPropertyPage::DoDataExchange(bool)
{
    return true;
}

void CMyPropertyPage::keyPressEvent(QKeyEvent* e)
{
    // Enter and Esc belong to the sheet (its OK or Next, and its Cancel).
    switch (e->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // An ignored key event travels on to the parent widget, which is how the sheet gets it.
        e->ignore();
        return;
    default:
        CMyHelpDialog::keyPressEvent(e);
    }
}

void RefuseControl(QWidget* control, const std::string& sjisMessage)
{
    SheetMessageText(sjisMessage, MB_ICONEXCLAMATION);
    if (control) {
        control->setFocus();
        // In a line edit or a spin box the whole entry is selected, so that the next typing
        // replaces it; other controls only get the focus.
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            edit->selectAll();
        else if (auto* spin = qobject_cast<QAbstractSpinBox*>(control))
            spin->selectAll();
    }
}

std::string TypedSpinValue(const CSpinEdit& edit, int32_t& value)
{
    bool ok = false;
    // Reads the text and not value(), because the spin box still holds a number when its text is
    // empty.
    const int typed = edit.cleanText().trimmed().toInt(&ok);
    if (!ok)
        return Utf8ToCp932("整数を入力してください。");
    if (typed < edit.Low() || typed > edit.High())
        return RangeMessage(edit.Low(), edit.High());
    // Written only after both tests, so a refused entry leaves the caller's value as it was.
    value = typed;
    return {};
}

bool CMyPropertyPage::Refuse(QWidget* control, const std::string& sjisMessage)
{
    RefuseControl(control, sjisMessage);
    return false;
}

bool CMyPropertyPage::ExchangeText(QLineEdit* edit, std::string& value, bool save, size_t maxBytes)
{
    if (!edit)
        return true;
    if (!save) {
        edit->setText(ScreenSjis(value));
        return true;
    }
    std::string typed = FromScreen(edit->text());
    // The limit counts bytes after conversion, and 0 means no limit. A refused text leaves value
    // unchanged.
    if (maxBytes > 0 && typed.size() > maxBytes)
        return Refuse(edit, LengthMessage(maxBytes));
    value = std::move(typed);
    return true;
}

bool CMyPropertyPage::ExchangeInt(CSpinEdit* edit, int32_t& value, bool save)
{
    if (!edit)
        return true;
    if (!save) {
        edit->setValue(value);
        return true;
    }
    const std::string refused = TypedSpinValue(*edit, value);
    return refused.empty() || Refuse(edit, refused);
}

void CMyPropertyPage::ExchangeCheck(QAbstractButton* box, bool& value, bool save)
{
    if (!box)
        return;
    if (save)
        value = box->isChecked();
    else
        box->setChecked(value);
}

void CMyPropertyPage::ExchangeCheck(QAbstractButton* box, int32_t& value, bool save)
{
    bool on = value != 0;
    // The bool overload does the exchange. On loading, any value but 0 shows as checked; on
    // saving, the result is exactly 0 or 1, so a stored 5 becomes 1.
    ExchangeCheck(box, on, save);
    if (save)
        value = on ? 1 : 0;
}

QPushButton* CMyPropertyPage::MakeResetButton()
{
    auto* button = new QPushButton(Tr("ﾘｾｯﾄ(&R)"), this);
    // Push buttons in a dialog are auto-default, so Enter could otherwise trigger the reset.
    button->setAutoDefault(false);
    SetControlId(button, IDC_RESET);
    connect(button, &QPushButton::clicked, this, [this] { OnReset(); });
    return button;
}
