/*
 * Lets the user choose one forum and holds the choice in m_strCode and m_strName. OnInitDialog
 * reads the entries once, and FillList turns them into rows by filter and sort column. A selected
 * row and the other-forum dialog both end in ShowChoice, which shows the description and has the
 * sheet enable Next once there is a code. OnWizardNext then refuses a forum the current document
 * already has. Rows refer to m_entries by index, so the entries must not change while rows exist.
 */
#include "settings/NewForum.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>

#include "framework/AppState.h"
#include "framework/UiServices.h"
#include "settings/MyPropertySheet.h"
#include "settings/OtherForumDlg.h"
#include "settings/SheetText.h"
#include "store/KavDoc.h"

namespace {

const HelpIdPair kHelpIds[] = {{CNewForum::IDC_LIST, 0x521},
                               {CNewForum::IDC_OTHER, 0x522},
                               {CNewForum::IDC_FILTER, 0x523},
                               {CNewForum::IDC_DESCRIPTION, 0x524},
                               {0, 0}};

// The numbers follow the list's header; a column other than 1 or 2 counts as the name.
const std::string& Column(const ForumListEntry& e, int column)
{
    return column == 1 ? e.m_strCode : column == 2 ? e.m_strCategory : e.m_strName;
}

}  // namespace

CNewForum::CNewForum() : CMyPropertyPage(IDD, "ﾌｫｰﾗﾑの挿入")
{
    auto* grid = new QGridLayout(this);
    auto* filterLabel = new QLabel(Tr("次の文字列を含むﾌｫｰﾗﾑを表示します(&F)"), this);
    m_pFilter = new QLineEdit(this);
    SetControlId(m_pFilter, IDC_FILTER);
    filterLabel->setBuddy(m_pFilter);
    m_pList = new QTreeWidget(this);
    SetControlId(m_pList, IDC_LIST);
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setHeaderLabels({Tr("名称"), Tr("略名"), Tr("種類")});
    m_pList->setColumnWidth(0, 216);
    m_pList->setColumnWidth(1, 72);
    m_pList->setColumnWidth(2, 174);
    // A tree widget's header does not report clicks by default, and SortBy depends on them.
    m_pList->header()->setSectionsClickable(true);
    m_pList->setMinimumSize(480, 200);
    auto* descriptionLabel = new QLabel(Tr("説明(&E):"), this);
    m_pDescription = new QLineEdit(this);
    m_pDescription->setReadOnly(true);
    SetControlId(m_pDescription, IDC_DESCRIPTION);
    descriptionLabel->setBuddy(m_pDescription);
    m_pMissingList = new QLabel(this);
    m_pMissingList->setWordWrap(true);
    m_pMissingList->hide();
    m_pOther = new QPushButton(Tr("その他(&O)..."), this);
    m_pOther->setAutoDefault(false);
    SetControlId(m_pOther, IDC_OTHER);
    grid->addWidget(filterLabel, 0, 0, 1, 2);
    grid->addWidget(m_pFilter, 1, 0, 1, 2);
    grid->addWidget(m_pList, 2, 0, 1, 2);
    grid->addWidget(descriptionLabel, 3, 0);
    grid->addWidget(m_pDescription, 3, 1);
    grid->addWidget(m_pMissingList, 4, 0, 1, 2);
    grid->addWidget(m_pOther, 5, 1, Qt::AlignRight);
    // The delay runs from the first change: typing at 0, 100 and 250 ms gives one refill at 300 ms
    // with the whole text, and a change at 350 ms starts the next wait.
    m_filterTimer.setSingleShot(true);
    m_filterTimer.setInterval(kFilterDelayMs);
    connect(&m_filterTimer, &QTimer::timeout, this, &CNewForum::OnFilterTimer);
    connect(m_pFilter, &QLineEdit::textChanged, this, [this] {
        // Later changes do not restart a running timer.
        if (!m_filterTimer.isActive())
            m_filterTimer.start();
    });
    connect(m_pList, &QTreeWidget::itemSelectionChanged, this, &CNewForum::OnSelectionChanged);
    connect(m_pList->header(), &QHeaderView::sectionClicked, this, &CNewForum::SortBy);
    // The first click has already selected the row, so the code is set unless the list gave none.
    connect(m_pList, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (!m_strCode.empty() && GetSheet())
            GetSheet()->PressNext();
    });
    connect(m_pOther, &QPushButton::clicked, this, &CNewForum::OnOtherForum);
}

const HelpIdPair* CNewForum::GetHelpIds() const
{
    return kHelpIds;
}

bool CNewForum::OnInitDialog()
{
    CMyPropertyPage::OnInitDialog();
    const CKavDoc* doc = GetApp().GetCurrentDoc();
    const std::string path =
        ChooseForumListFile(doc ? GetUserFolderString() : std::string(), GetApp().GetModulePath());
    // Set before the sheet calls OnSetActive, which offers Back by it. A failed read still goes on
    // to FillList, and the other-forum button stays usable.
    m_bListMissing = !ReadForumList(path, m_entries);
    if (m_bListMissing && m_bNewUser) {
        m_pMissingList->setText(Tr("ﾌｫｰﾗﾑの一覧 %1 がありません。[その他] でﾌｫｰﾗﾑの名称と略名を入力して"
                                   "挿入するか、[戻る] でﾌｫｰﾗﾑを追加せずに進んでください。")
                                    .arg(PathOnScreen(path)));
        m_pMissingList->show();
    } else if (m_bListMissing) {
        SheetMessage(28689, MB_ICONEXCLAMATION, FromScreen(PathOnScreen(path)));
    }
    FillList();
    return true;
}

void CNewForum::FillList()
{
    m_pList->setUpdatesEnabled(false);
    m_pList->clear();
    // Folding both sides makes ASCII letters match in either case. The name and the code are
    // searched, not the category.
    const std::string filter = UpperAscii(m_strFilter);
    std::vector<int> rows;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const ForumListEntry& e = m_entries[i];
        if (filter.empty() || UpperAscii(e.m_strName).find(filter) != std::string::npos ||
            UpperAscii(e.m_strCode).find(filter) != std::string::npos)
            rows.push_back(int(i));
    }
    // Rows start in the order of the entries and the sort is stable, so forums of the same
    // category keep that order among themselves.
    std::stable_sort(rows.begin(), rows.end(), [this](int a, int b) {
        return Column(m_entries[size_t(a)], m_nSortColumn) < Column(m_entries[size_t(b)], m_nSortColumn);
    });
    for (int i : rows) {
        const ForumListEntry& e = m_entries[size_t(i)];
        auto* item = new QTreeWidgetItem(m_pList, {ScreenSjis(e.m_strName), ScreenSjis(e.m_strCode),
                                                   ScreenSjis(e.m_strCategory)});
        // The row's place says nothing about its entry after filtering and sorting: entry 5 may be
        // shown first and still carries 5.
        item->setData(0, Qt::UserRole, i);
    }
    m_pList->setUpdatesEnabled(true);
}

void CNewForum::SortBy(int column)
{
    // A second click on the same column sorts the same way again, not in reverse.
    m_nSortColumn = column;
    FillList();
}

void CNewForum::OnFilterTimer()
{
    // A direct call also drops a pending timeout, which would only fill the list again.
    m_filterTimer.stop();
    m_strFilter = UpperAscii(FromScreen(m_pFilter->text()));
    FillList();
}

// Needs m_strCode and m_strName set beforehand. Without a description it makes one from them:
// "Games" and "FGAME" give "Games  (FGAME)". With no code the text stays empty.
void CNewForum::ShowChoice(const std::string& description)
{
    m_strDescription = !description.empty() || m_strCode.empty()
                           ? description
                           : m_strName + "  (" + m_strCode + ")";
    m_pDescription->setText(ScreenSjis(m_strDescription));
    UpdateButtons(m_bBackOffered);
}

void CNewForum::OnSelectionChanged()
{
    const QList<QTreeWidgetItem*> selected = m_pList->selectedItems();
    std::string description;
    if (selected.isEmpty()) {
        m_strCode.clear();
        m_strName.clear();
    } else {
        const ForumListEntry& e = m_entries[size_t(selected.first()->data(0, Qt::UserRole).toInt())];
        m_strCode = e.m_strCode;
        m_strName = e.m_strName;
        description = e.m_strDescription;
    }
    ShowChoice(description);
}

// The flags belong to the sheet, so a page that is not active must leave them alone.
void CNewForum::UpdateButtons(bool withBack)
{
    if (GetSheet() && GetSheet()->GetActivePage() == this)
        GetSheet()->SetWizardButtons((m_strCode.empty() ? 0 : PSWIZB_NEXT) | (withBack ? PSWIZB_BACK : 0));
}

// m_bReset asks for one fresh start and is used up here. Back is decided before it is cleared and
// kept in m_bBackOffered, since later selections set the buttons again.
bool CNewForum::OnSetActive()
{
    // Without a list a new member may go back and leave the forums out.
    m_bBackOffered = m_bReset || (m_bNewUser && m_bListMissing);
    if (m_bReset) {
        m_strFilter.clear();
        m_strCode.clear();
        m_strName.clear();
        m_strDescription.clear();
        // Blocked so that clearing the text does not start the filter timer; the list is filled
        // directly below.
        m_pFilter->blockSignals(true);
        m_pFilter->clear();
        m_pFilter->blockSignals(false);
        m_pDescription->clear();
        FillList();
    }
    UpdateButtons(m_bBackOffered);
    m_bReset = false;
    return true;
}

int CNewForum::OnWizardNext()
{
    if (m_strCode.empty())
        return -1;
    const CKavDoc* doc = GetApp().GetCurrentDoc();
    if (doc && doc->HasPlaceWithPath(m_strCode)) {
        SheetMessage(1046, MB_ICONEXCLAMATION);
        return -1;
    }
    return 0;
}

bool CNewForum::TakeOtherForum(const std::string& code, const std::string& name)
{
    // Checked before anything changes, so a refusal leaves the earlier choice standing.
    const CKavDoc* doc = GetApp().GetCurrentDoc();
    if (doc && doc->HasPlaceWithPath(code)) {
        SheetMessage(1046, MB_ICONEXCLAMATION);
        return false;
    }
    // Must come before the assignments: it makes OnSelectionChanged run at once, which empties
    // m_strCode and m_strName.
    m_pList->clearSelection();
    m_strCode = code;
    m_strName = name;
    ShowChoice({});
    return true;
}

void CNewForum::OnOtherForum()
{
    COtherForumDlg dialog(this);
    if (dialog.DoModal() == IDOK)
        TakeOtherForum(dialog.m_strCode, dialog.m_strName);
}
