/*
 * Runs a set of pages as a tabbed sheet or as a wizard, with m_nActive naming the one that is
 * shown. BuildFrame makes the tabs or the wizard buttons once, ShowPage brings a page up, and
 * SetActivePage first asks the page being left. Buttons and keys go through the Press methods,
 * which put their question to the active page before they move on or call EndDialog. SetWizardMode
 * has to come before the frame is built, since BuildFrame chooses its controls by it.
 */
#include "settings/MyPropertySheet.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include "framework/UiServices.h"
#include "settings/MyPropertyPage.h"
#include "settings/SheetText.h"

namespace {

CMyPropertySheet::Runner& TheRunner()
{
    static CMyPropertySheet::Runner runner;
    return runner;
}

QPushButton* MakeButton(const char* text, QWidget* parent)
{
    auto* button = new QPushButton(Tr(text), parent);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

CMyPropertySheet::CMyPropertySheet(const QString& caption, QWidget* parent, int startPage, uint32_t helpId)
    : CMyDialog(0, parent), m_strCaption(caption), m_nStartPage(startPage), m_nHelpId(helpId)
{
    setWindowTitle(caption);
    if (parent)
        setWindowIcon(parent->windowIcon());
}

CMyPropertySheet::~CMyPropertySheet() = default;

void CMyPropertySheet::SetRunner(Runner runner)
{
    TheRunner() = std::move(runner);
}

CMyPropertySheet::Runner CMyPropertySheet::GetRunner()
{
    return TheRunner();
}

bool CMyPropertySheet::HasRunner()
{
    return bool(TheRunner());
}

void CMyPropertySheet::AddPage(CMyPropertyPage* page)
{
    page->setParent(this, Qt::Widget);
    // A page first shows (and initialises) when it becomes the active one, not
    // with the sheet.
    page->hide();
    page->SetSheet(this);
    m_pages.push_back(page);
    // Width and height grow separately: pages of 400x300 and 300x350 give an area of 400x350.
    m_pageArea = m_pageArea.expandedTo(page->sizeHint());
    if (m_bBuilt) {
        m_pStack->setMinimumSize(m_pageArea);
        m_pStack->addWidget(page);
        if (m_pTabs)
            m_pTabs->addTab(page->GetCaption());
    }
}

void CMyPropertySheet::RemovePage(CMyPropertyPage* page)
{
    const int index = GetPageIndex(page);
    if (index < 0)
        return;
    m_pages.erase(m_pages.begin() + index);
    // The index follows its page: with page 2 active, removing page 0 makes it 1. A removed active
    // page is not asked through OnKillActive.
    if (index == m_nActive)
        m_nActive = -1;
    else if (index < m_nActive)
        --m_nActive;
    if (m_bBuilt) {
        // The tab bar selects a neighbour by itself when its current tab goes; the flag keeps that
        // from activating a page.
        m_bSwitching = true;
        m_pStack->removeWidget(page);
        if (m_pTabs)
            m_pTabs->removeTab(index);
        m_bSwitching = false;
    }
    page->hide();
    page->setParent(this, Qt::Widget);
    page->hide();
}

CMyPropertyPage* CMyPropertySheet::GetPage(int index) const
{
    return index >= 0 && index < GetPageCount() ? m_pages[size_t(index)] : nullptr;
}

int CMyPropertySheet::GetPageIndex(const CMyPropertyPage* page) const
{
    for (int i = 0; i < GetPageCount(); ++i)
        if (m_pages[size_t(i)] == page)
            return i;
    return -1;
}

int CMyPropertySheet::FindPageByTemplate(uint32_t templateId) const
{
    for (int i = 0; i < GetPageCount(); ++i)
        if (m_pages[size_t(i)]->GetTemplateId() == templateId)
            return i;
    return -1;
}

void CMyPropertySheet::BuildFrame()
{
    if (m_bBuilt)
        return;
    m_bBuilt = true;
    auto* layout = new QVBoxLayout(this);
    m_pStack = new QStackedWidget(this);
    m_pStack->setMinimumSize(m_pageArea);
    if (!m_bWizard) {
        m_pTabs = new QTabBar(this);
        m_pTabs->setExpanding(false);
        m_pTabs->setUsesScrollButtons(true);
        layout->addWidget(m_pTabs);
    }
    for (CMyPropertyPage* page : m_pages) {
        m_pStack->addWidget(page);
        if (m_pTabs)
            m_pTabs->addTab(page->GetCaption());
    }
    layout->addWidget(m_pStack, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    if (m_bWizard) {
        m_pBack = MakeButton("< 戻る(&B)", this);
        m_pNext = MakeButton("次へ(&N) >", this);
        m_pFinish = MakeButton("完了", this);
        buttons->addWidget(m_pBack);
        buttons->addWidget(m_pNext);
        buttons->addWidget(m_pFinish);
        connect(m_pBack, &QPushButton::clicked, this, &CMyPropertySheet::PressBack);
        connect(m_pNext, &QPushButton::clicked, this, &CMyPropertySheet::PressNext);
        connect(m_pFinish, &QPushButton::clicked, this, &CMyPropertySheet::PressFinish);
    } else {
        m_pOk = MakeButton("OK", this);
        m_pOk->setDefault(true);
        buttons->addWidget(m_pOk);
        connect(m_pOk, &QPushButton::clicked, this, &CMyPropertySheet::PressOk);
    }
    m_pCancel = MakeButton("ｷｬﾝｾﾙ", this);
    buttons->addWidget(m_pCancel);
    connect(m_pCancel, &QPushButton::clicked, this, &CMyPropertySheet::PressCancel);
    layout->addLayout(buttons);
    // Connected only now because the first addTab already emits currentChanged, which would
    // activate page 0 ahead of the start page.
    if (m_pTabs)
        connect(m_pTabs, &QTabBar::currentChanged, this, [this](int index) {
            if (m_bSwitching || index == m_nActive)
                return;
            if (!SetActivePage(index)) {
                // The page refused to be left: the tab goes back to it.
                m_bSwitching = true;
                m_pTabs->setCurrentIndex(m_nActive);
                m_bSwitching = false;
            }
        });
    // Flags set before the buttons existed were only stored, so they are applied here.
    SetWizardButtons(m_nWizardButtons);
}

bool CMyPropertySheet::OnInitDialog()
{
    BuildFrame();
    // A page activated before the sheet opened stays. Otherwise start page 5 of 3 pages becomes 2;
    // without pages the upper bound is 0, not the -1 that std::clamp does not allow, and ShowPage
    // returns.
    if (m_nActive < 0)
        ShowPage(std::clamp(m_nStartPage, 0, std::max(0, GetPageCount() - 1)));
    return true;
}

// Pages depend on this order. m_nActive is set first, as they set the wizard buttons only while
// they are the active page; EnsureInitialised comes before OnSetActive, which may use what
// OnInitDialog read; the title comes before OnSetActive, so that a page can replace it.
void CMyPropertySheet::ShowPage(int index)
{
    CMyPropertyPage* page = GetPage(index);
    if (!page)
        return;
    m_nActive = index;
    page->EnsureInitialised();
    m_pStack->setCurrentWidget(page);
    if (m_pTabs) {
        m_bSwitching = true;
        m_pTabs->setCurrentIndex(index);
        m_bSwitching = false;
    }
    UpdateTitle();
    page->OnSetActive();
    page->setFocus();
    if (QWidget* first = page->nextInFocusChain(); first && page->isAncestorOf(first))
        first->setFocus();
}

// The index is checked before the active page is asked, so a wrong one disturbs nothing. Choosing
// the active page again skips OnKillActive but still runs OnSetActive.
bool CMyPropertySheet::SetActivePage(int index)
{
    if (!m_bBuilt)
        BuildFrame();
    if (!GetPage(index))
        return false;
    if (CMyPropertyPage* current = GetActivePage(); current && index != m_nActive && !current->OnKillActive())
        return false;
    ShowPage(index);
    return true;
}

void CMyPropertySheet::UpdateTitle()
{
    // A wizard without a caption of its own shows its page's.
    const CMyPropertyPage* page = GetActivePage();
    setWindowTitle(m_bWizard && m_strCaption.isEmpty() && page ? page->GetCaption() : m_strCaption);
}

// Next and Finish are never offered together: 0x3 enables Back and Next and hides Finish, while
// 0x9 enables Back and shows Finish disabled. A disabled button is not made the default.
void CMyPropertySheet::SetWizardButtons(uint32_t flags)
{
    m_nWizardButtons = flags;
    if (!m_bWizard || !m_pBack)
        return;
    m_pBack->setEnabled(flags & PSWIZB_BACK);
    const bool finish = flags & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH);
    m_pNext->setVisible(!finish);
    m_pNext->setEnabled(flags & PSWIZB_NEXT);
    m_pFinish->setVisible(finish);
    m_pFinish->setEnabled(flags & PSWIZB_FINISH);
    QPushButton* preferred = finish ? m_pFinish : m_pNext;
    preferred->setDefault(preferred->isEnabled());
}

void CMyPropertySheet::CancelToClose()
{
    if (m_bCancelRelabelled)
        return;
    m_bCancelRelabelled = true;
    // The button has to exist to be relabelled, also before the sheet opens. Pressing it still
    // ends with IDCANCEL.
    if (!m_bBuilt)
        BuildFrame();
    m_pCancel->setText(Tr("閉じる"));
}

int CMyPropertySheet::DoModal()
{
    if (TheRunner())
        return TheRunner()(*this);
    return CMyDialog::DoModal();
}

// A negative result keeps the page: the answer -1, an unknown template id, or Back from page 0.
// Next from the last of 3 pages gives 3, which SetActivePage turns down.
int CMyPropertySheet::TargetIndex(int answer, int step) const
{
    if (answer == -1)
        return -1;
    if (answer == 0)
        return m_nActive + step;
    return FindPageByTemplate(uint32_t(answer));
}

void CMyPropertySheet::PressOk()
{
    CMyPropertyPage* page = GetActivePage();
    // Only the active page is asked, before any OnOK runs; the others were asked when
    // SetActivePage left them.
    if (page && !page->OnKillActive())
        return;
    for (CMyPropertyPage* p : m_pages)
        if (p->IsInitialised())
            p->OnOK();
    EndDialog(IDOK);
}

void CMyPropertySheet::PressCancel()
{
    if (CMyPropertyPage* page = GetActivePage(); page && !page->OnQueryCancel())
        return;
    EndDialog(IDCANCEL);
}

void CMyPropertySheet::closeEvent(QCloseEvent* e)
{
    // Closing the window does not pass through PressCancel, so the page is asked here too; an
    // ignored event keeps the window open.
    if (CMyPropertyPage* page = GetActivePage(); page && !page->OnQueryCancel()) {
        e->ignore();
        return;
    }
    CMyDialog::closeEvent(e);
}

void CMyPropertySheet::PressBack()
{
    CMyPropertyPage* page = GetActivePage();
    if (!page || !(m_nWizardButtons & PSWIZB_BACK))
        return;
    // SetActivePage runs OnKillActive after this answer, so a value refused there holds the page
    // on the way back as well.
    const int target = TargetIndex(page->OnWizardBack(), -1);
    if (target >= 0)
        SetActivePage(target);
}

void CMyPropertySheet::PressNext()
{
    CMyPropertyPage* page = GetActivePage();
    if (!page || !(m_nWizardButtons & PSWIZB_NEXT) || (m_nWizardButtons & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)))
        return;
    const int target = TargetIndex(page->OnWizardNext(), +1);
    // The sheet may have closed while OnWizardNext ran; no further page is activated then.
    if (target >= 0 && isVisible())
        SetActivePage(target);
}

void CMyPropertySheet::PressFinish()
{
    CMyPropertyPage* page = GetActivePage();
    if (!page || !(m_nWizardButtons & PSWIZB_FINISH))
        return;
    if (!page->OnKillActive() || !page->OnWizardFinish())
        return;
    EndDialog(ID_WIZFINISH);
}

void CMyPropertySheet::done(int result)
{
    // The page that was open when the sheet closed is where it opens next.
    if (m_nActive >= 0)
        m_nLastActive = m_nActive;
    CMyDialog::done(result);
}

void CMyPropertySheet::keyPressEvent(QKeyEvent* e)
{
    // The keypad's Enter carries KeypadModifier. Both keys are taken before QDialog sees them, as
    // its own Escape would reject without OnQueryCancel. In a wizard Enter does nothing while Next
    // is disabled, because PressNext checks the flags again.
    if (e->modifiers() == Qt::NoModifier || e->modifiers() == Qt::KeypadModifier) {
        switch (e->key()) {
        case Qt::Key_Escape:
            PressCancel();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!m_bWizard)
                PressOk();
            else if (m_nWizardButtons & PSWIZB_FINISH)
                PressFinish();
            else
                PressNext();
            return;
        default:
            break;
        }
    }
    CMyDialog::keyPressEvent(e);
}
