/*
 * Builds the modeless find dialog and keeps at most one reachable through a shared guarded
 * pointer. Open creates the dialog or reuses the live one, then installs the search callback; each
 * press of the find button hands that callback the text and options as they stand at that moment.
 * Text is UTF-8 inside Qt and code page 932 outside, converted on the way in and out.
 */
#include "framework/qt/FindDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include "platform/Codepage.h"

namespace {

// The QPointer turns null by itself when the dialog, which deletes itself on close, is destroyed;
// the next Open then builds a new one.
QPointer<CFindDialog>& OpenDialog()
{
    static QPointer<CFindDialog> dialog;
    return dialog;
}

}  // namespace

CFindDialog::CFindDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QString::fromUtf8("検索"));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    m_pText = new QLineEdit(this);
    m_pUp = new QRadioButton(QString::fromUtf8("上へ(&U)"), this);
    m_pDown = new QRadioButton(QString::fromUtf8("下へ(&D)"), this);
    m_pCase = new QCheckBox(QString::fromUtf8("大文字と小文字を区別する(&C)"), this);
    auto* direction = new QGroupBox(QString::fromUtf8("検索する方向"), this);
    // The layout makes the group box the parent of both radio buttons, and buttons with one parent
    // exclude each other, which SetDown relies on.
    auto* directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(m_pUp);
    directionLayout->addWidget(m_pDown);
    auto* next = new QPushButton(QString::fromUtf8("次を検索(&F)"), this);
    next->setDefault(true);
    auto* cancel = new QPushButton(QString::fromUtf8("ｷｬﾝｾﾙ"), this);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QString::fromUtf8("検索する文字列(&N):"), this), 0, 0);
    grid->addWidget(m_pText, 0, 1);
    grid->addWidget(next, 0, 2);
    grid->addWidget(m_pCase, 1, 0, 1, 1);
    grid->addWidget(direction, 1, 1);
    grid->addWidget(cancel, 1, 2);
    connect(next, &QPushButton::clicked, this, [this] { FindNextClicked(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
    connect(m_pText, &QLineEdit::textChanged, next, [next](const QString& t) { next->setEnabled(!t.isEmpty()); });
}

CFindDialog* CFindDialog::GetOpen()
{
    return OpenDialog().data();
}

CFindDialog* CFindDialog::Open(QWidget* parent, const std::string& initialText, bool down, bool matchCase, FindFn find)
{
    CFindDialog* dialog = OpenDialog().data();
    if (!dialog) {
        dialog = new CFindDialog(parent);
        OpenDialog() = dialog;
        dialog->SetText(QString::fromStdString(Cp932ToUtf8(initialText)));
        dialog->SetDown(down);
        dialog->m_pCase->setChecked(matchCase);
    }
    // A reused dialog keeps its text, direction and case setting; only the callback is replaced,
    // so the next press goes to the newest caller's search.
    dialog->m_find = std::move(find);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

void CFindDialog::SetText(const QString& text)
{
    m_pText->setText(text);
    m_pText->selectAll();
}

void CFindDialog::SetDown(bool down)
{
    (down ? m_pDown : m_pUp)->setChecked(true);
}

void CFindDialog::FindNextClicked()
{
    const std::string text = Utf8ToCp932(m_pText->text().toStdString());
    // Direct callers bypass the button's enabled state, so an empty text is stopped here too.
    if (!text.empty() && m_find)
        m_find(text, m_pDown->isChecked(), m_pCase->isChecked());
}
