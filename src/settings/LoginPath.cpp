/*
 * Edits the login root in a one-page modal sheet. The path moves from the caller's string to the
 * page and the edit field, and returns only after the page's check succeeds and the sheet ends
 * with OK.
 */
#include "settings/LoginPath.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "framework/UiServices.h"
#include "res/StringTable.h"
#include "settings/MyPropertySheet.h"
#include "settings/SheetPaths.h"
#include "settings/SheetText.h"

namespace {

constexpr int kPathChars = 259;
const char* const kPathLabel = "ﾛｸﾞｲﾝ ﾊﾟｽ(&P):";

const HelpIdPair kHelpIds[] = {{CLoginPath::IDC_PATH, 0x50AE}, {CLoginPath::IDC_BROWSE, 0x50AF}, {0, 0}};

}  // namespace

QLineEdit* AddLoginPathRow(CMyDialog* page, QBoxLayout* layout, int labelId, int editId, int browseId)
{
    auto* label = new QLabel(Tr(kPathLabel), page);
    CMyDialog::SetControlId(label, labelId);
    auto* edit = new QLineEdit(page);
    edit->setMaxLength(kPathChars);
    CMyDialog::SetControlId(edit, editId);
    label->setBuddy(edit);
    auto* browse = new QPushButton(QStringLiteral("..."), page);
    browse->setAutoDefault(false);
    CMyDialog::SetControlId(browse, browseId);
    // The page is the connection's context, so the connection ends with it.
    QObject::connect(browse, &QPushButton::clicked, page, [page, edit] {
        // The title reuses the label text without its mnemonic. An empty result leaves the typed
        // path alone.
        const QString chosen = BrowseForFolder(page, Tr(kPathLabel).remove(QStringLiteral("(&P)")), edit->text());
        if (!chosen.isEmpty())
            edit->setText(chosen);
    });
    auto* row = new QHBoxLayout;
    row->addWidget(edit, 1);
    row->addWidget(browse);
    layout->addWidget(label);
    layout->addLayout(row);
    return edit;
}

// "/data//" becomes "/data", while "/" stays, since the last character is never removed.
std::string LoginPathRoot(std::string checked)
{
    while (checked.size() > 1 && checked.back() == '/')
        checked.pop_back();
    return checked;
}

CLoginPath::CLoginPath() : CMyPropertyPage(IDD, "ﾊﾟｽ")
{
    auto* layout = new QVBoxLayout(this);
    m_pPath = AddLoginPathRow(this, layout, IDC_PATH_LABEL, IDC_PATH, IDC_BROWSE);
    m_pPath->setMinimumWidth(320);
    layout->addStretch(1);
}

const HelpIdPair* CLoginPath::GetHelpIds() const
{
    return kHelpIds;
}

bool CLoginPath::DoDataExchange(bool save)
{
    if (save)
        m_strPath = PathFromScreen(m_pPath->text().trimmed());
    else
        m_pPath->setText(PathOnScreen(m_strPath));
    return true;
}

bool CLoginPath::OnKillActive()
{
    if (!DoDataExchange(true))
        return false;
    // The check works on a copy because it may change the path; a refused path leaves m_strPath as
    // typed, with the text selected for retyping.
    std::string checked = m_strPath;
    if (!ValidateSheetPath(checked, VALIDATE_ASK)) {
        m_pPath->setFocus();
        m_pPath->selectAll();
        return false;
    }
    m_strPath = LoginPathRoot(checked);
    return true;
}

bool RunLoginPathSheet(QWidget* parent, std::string& basePath)
{
    CMyPropertySheet sheet(TrId(1062), parent);
    auto* page = new CLoginPath;
    // Has to be set before DoModal, since the page fills its edit field from it.
    page->m_strPath = basePath;
    sheet.AddPage(page);
    if (sheet.DoModal() != IDOK)
        return false;
    // The page is read while the sheet still exists. On any result but OK, basePath is untouched.
    basePath = page->m_strPath;
    return true;
}
