/*
 * Turns a message box request into a modal QMessageBox, and the finished box back into an answer
 * such as IDYES. BuildMessageBox stores each button's id as a property on the button and AnswerOf
 * reads it back after exec, so both depend on the same property name. CloseAnswer serves both: it
 * picks the escape button while the box is built and the fallback answer once it has ended. The F1
 * filter is added only for requests with a help id.
 */
#include "framework/qt/QtUiServices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QKeyEvent>
#include <QThread>

#include "framework/qt/HelpSystem.h"
#include "platform/Codepage.h"

namespace {

const char kIdProperty[] = "veluminId";

QString ToScreen(const std::string& sjis)
{
    return QString::fromStdString(Cp932ToUtf8(sjis));
}

// The system's own button words, as the program's boxes have always shown them.
struct ButtonText {
    int id;
    QMessageBox::ButtonRole role;
    const char* utf8;
};
// ButtonFor falls back to the first entry, so OK has to stay at the top.
const ButtonText kButtons[] = {
    {IDOK, QMessageBox::AcceptRole, "OK"},
    {IDCANCEL, QMessageBox::RejectRole, "キャンセル"},
    {IDABORT, QMessageBox::RejectRole, "中止(&A)"},
    {IDRETRY, QMessageBox::AcceptRole, "再試行(&R)"},
    {IDIGNORE, QMessageBox::AcceptRole, "無視(&I)"},
    {IDYES, QMessageBox::YesRole, "はい(&Y)"},
    {IDNO, QMessageBox::NoRole, "いいえ(&N)"},
};

const ButtonText& ButtonFor(int id)
{
    for (const ButtonText& b : kButtons)
        if (b.id == id)
            return b;
    // An id without an entry gets the OK wording, while BuildMessageBox still stores the id it
    // asked for.
    return kButtons[0];
}

QMessageBox::Icon IconOf(uint32_t style)
{
    switch (style & MB_ICONMASK) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// The answer when the box is closed without a button: Cancel, or for a box
// with a single button that button; a Yes/No box cannot be closed that way.
int CloseAnswer(uint32_t style)
{
    const std::vector<int> buttons = MessageBoxButtons(style);
    for (int id : buttons)
        if (id == IDCANCEL)
            return IDCANCEL;
    // With Yes and No alone the result is 0, which matches no button in the table, so no escape
    // button is set.
    return buttons.size() == 1 ? buttons.front() : 0;
}

// F1 anywhere in the box (the buttons pass the key on) shows the box's topic.
class HelpKeyFilter : public QObject {
public:
    // The box is the filter's parent and deletes it, so DoMessageBox keeps no pointer to it.
    HelpKeyFilter(CHelpSystem* help, uint32_t helpId, QMessageBox* box)
        : QObject(box), m_pHelp(help), m_nHelpId(helpId), m_pBox(box)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F1 &&
            static_cast<QKeyEvent*>(e)->modifiers() == Qt::NoModifier) {
            m_pHelp->ShowPopup(m_nHelpId, m_pBox);
            // True ends the event here; the box does not handle F1 a second time.
            return true;
        }
        return QObject::eventFilter(watched, e);
    }

private:
    CHelpSystem* m_pHelp;
    uint32_t m_nHelpId;
    QMessageBox* m_pBox;
};

}  // namespace

CQtUiServices::CQtUiServices(CMessageQueue& uiQueue, QWidget* owner, CHelpSystem* help)
    : CUiServices(uiQueue), m_owner(owner), m_pHelp(help ? help : &CHelpSystem::Global())
{
}

void CQtUiServices::Beep()
{
    // Off the UI thread the beep is queued to qApp's thread, and the caller goes on without
    // waiting for it.
    if (QThread::currentThread() == qApp->thread())
        QApplication::beep();
    else
        QMetaObject::invokeMethod(qApp, [] { QApplication::beep(); }, Qt::QueuedConnection);
}

std::unique_ptr<QMessageBox> CQtUiServices::BuildMessageBox(const MessageBoxRequest& request, QWidget* parent)
{
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(ToScreen(request.caption));
    box->setText(ToScreen(request.text));
    box->setTextFormat(Qt::PlainText);  // a file name with '<' is not markup
    box->setIcon(IconOf(request.style));
    const int defaultId = MessageBoxDefaultButton(request.style);
    const int closeId = CloseAnswer(request.style);
    for (int id : MessageBoxButtons(request.style)) {
        const ButtonText& b = ButtonFor(id);
        QAbstractButton* button = box->addButton(QString::fromUtf8(b.utf8), b.role);
        button->setProperty(kIdProperty, id);
        if (id == defaultId)
            box->setDefaultButton(qobject_cast<QPushButton*>(button));
        if (id == closeId)
            box->setEscapeButton(button);
    }
    return box;
}

int CQtUiServices::AnswerOf(const QMessageBox& box, const MessageBoxRequest& request)
{
    if (const QAbstractButton* button = box.clickedButton()) {
        const QVariant id = button->property(kIdProperty);
        if (id.isValid())
            return id.toInt();
    }
    // Without a clicked button that carries an id, a Yes/No box has no close answer either, so its
    // default button's id is returned rather than 0.
    const int closeId = CloseAnswer(request.style);
    return closeId != 0 ? closeId : MessageBoxDefaultButton(request.style);
}

int CQtUiServices::DoMessageBox(const MessageBoxRequest& request)
{
    // m_owner is a QPointer: once the window is destroyed it reads as null and the box opens
    // without a parent.
    std::unique_ptr<QMessageBox> box = BuildMessageBox(request, m_owner);
    if (request.helpId != 0)
        box->installEventFilter(new HelpKeyFilter(m_pHelp, request.helpId, box.get()));
    // The hook has to come before exec, which does not return until the box has ended.
    if (m_boxHook)
        m_boxHook(*box);
    box->exec();
    return AnswerOf(*box, request);
}
