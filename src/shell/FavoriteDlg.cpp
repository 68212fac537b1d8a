/*
 * Asks for the title of a new favorite. The caller puts a suggestion into m_strTitle and calls
 * Run; after an accepted dialog the same field holds the trimmed title, while a cancelled one
 * leaves it as it was.
 */
#include "shell/FavoriteDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "settings/SheetText.h"

namespace {

const HelpIdPair kHelpIds[] = {{CFavoriteDlg::IDC_TITLE, 2201}, {0, 0}};


// A function-local static, built on first use and shared by all dialogs; while it is empty, Run
// goes through DoModal.
CFavoriteDlg::Runner& TheRunner()
{
    static CFavoriteDlg::Runner runner;
    return runner;
}

}  // namespace

CFavoriteDlg::CFavoriteDlg(QWidget* parent) : CMyHelpDialog(IDD, parent)
{
    setWindowTitle(Tr("お気に入りに追加"));
    auto* form = new QFormLayout(this);
    form->addRow(new QLabel(Tr("選択されている場所が、[お気に入り] ﾒﾆｭｰに追加されます。"), this));
    m_pTitle = new QLineEdit(this);
    SetControlId(m_pTitle, IDC_TITLE);
    form->addRow(Tr("題名(&S):"), m_pTitle);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(Tr("ｷｬﾝｾﾙ"));
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CFavoriteDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CFavoriteDlg::reject);
}

const HelpIdPair* CFavoriteDlg::GetHelpIds() const
{
    return kHelpIds;
}

bool CFavoriteDlg::OnInitDialog()
{
    CMyHelpDialog::OnInitDialog();
    m_pTitle->setText(ScreenSjis(m_strTitle));
    m_pTitle->selectAll();
    m_pTitle->setFocus();
    // By the MFC convention false means that the focus has been set here, so the title stays
    // selected and typing replaces it.
    return false;
}

void CFavoriteDlg::accept()
{
    const std::string title = FromScreen(m_pTitle->text().trimmed());
    // A title of spaces only is trimmed to nothing; returning without the base call keeps the
    // dialog open.
    if (title.empty())
        return;
    m_strTitle = title;  // the place record cuts it to its field
    CMyHelpDialog::accept();
}

int CFavoriteDlg::Run()
{
    return TheRunner() ? TheRunner()(*this) : DoModal();
}

void CFavoriteDlg::SetRunner(Runner runner)
{
    TheRunner() = std::move(runner);
}
