#pragma once
// The base of the program's property and wizard pages. A page is a dialog
// without a frame inside its sheet: it finds its controls by control id, gives
// context help from its own table (F1, a right click, the help mode; no Help
// button on any page), and keeps its values in members that DoDataExchange
// moves into the controls when the page is first shown and back when it is
// left. Typed numbers and texts are checked there with the familiar messages
// ("%1 から %2 までの整数を入力してください。", "%1 文字以内で入力してください。"),
// and the page then stays with the focus on the offending control.

#include <QSpinBox>
#include <QString>
#include <cstdint>
#include <string>

#include "framework/qt/MyHelpDialog.h"

class CMyPropertySheet;
class QAbstractButton;
class QLineEdit;
class QPushButton;

// The "ﾘｾｯﾄ(&R)" button of the pages with defaults, served by one handler that
// calls the page's OnReset.
inline constexpr int IDC_RESET = 360;
inline constexpr uint32_t HELP_RESET = 0x1581;

// A spin box whose arrows stay within the page's bounds while typing may go
// past them, so that the page can say what the bounds are instead of quietly
// changing the member's number.
class CSpinEdit : public QSpinBox {
    Q_OBJECT
public:
    CSpinEdit(int low, int high, QWidget* parent = nullptr);
    int Low() const { return m_nLow; }
    int High() const { return m_nHigh; }
    QLineEdit* Edit() const { return lineEdit(); }  // the typed text
    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override;

private:
    int m_nLow, m_nHigh;
};

class CMyPropertyPage : public CMyHelpDialog {
    Q_OBJECT
public:
    // caption: the page's tab text (UTF-8), or empty for the template's.
    explicit CMyPropertyPage(uint32_t templateId, const char* caption = "");

    QString GetCaption() const { return m_strCaption; }
    void SetCaption(const QString& caption) { m_strCaption = caption; }
    CMyPropertySheet* GetSheet() const { return m_pSheet; }
    void SetSheet(CMyPropertySheet* sheet) { m_pSheet = sheet; }
    bool IsInitialised() const { return m_bInitialisedPage; }
    // Runs OnInitDialog once (the sheet calls it before the page first shows).
    void EnsureInitialised();

    // Reads the controls into the members (save) or shows the members; false
    // when a value was refused (its message shown).
    virtual bool DoDataExchange(bool save);
    virtual bool OnSetActive() { return true; }
    // false keeps the page (default: the exchange).
    virtual bool OnKillActive() { return DoDataExchange(true); }
    // 0 goes on to the next page, -1 stays, another value names the template
    // id of the page to go to.
    virtual int OnWizardNext() { return 0; }
    virtual int OnWizardBack() { return 0; }
    virtual bool OnWizardFinish() { return true; }
    // The sheet's Cancel (its button, Escape, closing the window) asks the active
    // page first; false keeps the sheet open.
    virtual bool OnQueryCancel() { return true; }
    // The sheet's OK, for every page that was shown.
    virtual void OnOK() {}
    virtual void OnReset() {}

protected:
    bool OnInitDialog() override;
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

    // The exchange's pieces; the Shift-JIS member limits count bytes.
    bool ExchangeText(QLineEdit* edit, std::string& value, bool save, size_t maxBytes = 0);
    bool ExchangeInt(CSpinEdit* edit, int32_t& value, bool save);
    void ExchangeCheck(QAbstractButton* box, bool& value, bool save);
    void ExchangeCheck(QAbstractButton* box, int32_t& value, bool save);
    // Refuses the value: the message, the focus on the control, false.
    bool Refuse(QWidget* control, const std::string& sjisMessage);
    // The page's reset button, wired to OnReset.
    QPushButton* MakeResetButton();

private:
    QString m_strCaption;
    CMyPropertySheet* m_pSheet = nullptr;
    bool m_bInitialisedPage = false;
};

// The check messages, Shift-JIS.
std::string RangeMessage(int low, int high);
std::string LengthMessage(size_t maxChars);

// The number typed into the spin box, within its bounds: empty with value
// set, else the message that says why not (value unchanged).
std::string TypedSpinValue(const CSpinEdit& edit, int32_t& value);
// A refused value as every page and dialog shows it: the message, then the
// focus on the control with its text selected.
void RefuseControl(QWidget* control, const std::string& sjisMessage);
