// The main window's toolbars and its patrol status bar: made, kept in the
// profile across runs, and the commands that show and change them.

#include <QApplication>
#include <QEvent>
#include <QWindowStateChangeEvent>

#include "framework/CmdTarget.h"
#include "framework/MessageTable.h"
#include "patrol/PatrolNotices.h"
#include "platform/Codepage.h"
#include "platform/Profile.h"
#include "shell/FlatToolBar.h"
#include "shell/MainFrame.h"
#include "shell/MainMenu.h"
#include "shell/PatrolBar.h"
#include "shell/ToolBarButtons.h"
#include "shell/ToolBarCustomizeDlg.h"
#include "shell/ToolBarListDlg.h"
#include "store/ItemArray.h"
#include "store/KavDoc.h"

namespace {

// Serves both as the version stored in the profile and as the one given to saveState and
// restoreState. After a change of this number, LoadToolBars makes the default toolbars instead of
// reading a set stored under the old one.
constexpr int kControlBarsVersion = 10;
constexpr const char* kSettings = "Settings";
constexpr const char* kToolBarSection = "ToolBar";

// Makes the profile's entry names: "Title" and 2 give "Title2".
std::string Numbered(const char* name, int i)
{
    return name + std::to_string(i);
}

}  // namespace

CFlatToolBar* CMainFrame::GetToolBar(int index) const
{
    // An index out of range, such as -1 for no selection, gives null, and the callers here that
    // take an index from outside then do nothing.
    return index >= 0 && index < GetToolBarCount() ? m_toolBars[static_cast<size_t>(index)] : nullptr;
}

int CMainFrame::CreateToolBar(const QString& title, const std::vector<int>& buttons)
{
    if (GetToolBarCount() >= kMaxToolBars)
        return -1;
    auto* bar = new CFlatToolBar(*this);
    const int index = GetToolBarCount();
    // The control id follows from the index the bar is about to get. A bar that fails here has not
    // reached the window or the list, so it is deleted by hand.
    if (!bar->Create(kFirstToolBarId + static_cast<uint32_t>(index), title, buttons, true)) {
        delete bar;
        return -1;
    }
    addToolBar(Qt::TopToolBarArea, bar);
    m_toolBars.push_back(bar);
    return index;
}

void CMainFrame::DeleteToolBar(int index)
{
    CFlatToolBar* bar = GetToolBar(index);
    if (!bar)
        return;
    bar->hide();
    removeToolBar(bar);
    delete bar;
    // The list holds plain pointers, so the entry has to go along with the bar.
    m_toolBars.erase(m_toolBars.begin() + index);
    // Keeps each control id equal to the first id plus the index. When bar 1 of 0 to 2 is deleted,
    // the former bar 2 becomes bar 1 and takes its id; an index remembered from before may now
    // mean another bar.
    for (size_t i = 0; i < m_toolBars.size(); ++i)
        m_toolBars[i]->SetControlId(kFirstToolBarId + static_cast<uint32_t>(i));
}

// Adds to whatever toolbars exist, which is why ResetToolBars empties the list first. On a failure
// the bars already made stay.
int CMainFrame::CreateDefaultToolBars()
{
    for (const PredefinedToolBar& predefined : PredefinedToolBars()) {
        const int index = CreateToolBar(QString::fromUtf8(predefined.title), predefined.buttons);
        if (index < 0)
            return -1;
        m_toolBars[static_cast<size_t>(index)]->setVisible(predefined.shown);
    }
    return 0;
}

void CMainFrame::ResetToolBars()
{
    // Deleting from the end means that no remaining bar moves or changes its id.
    while (GetToolBarCount() > 0)
        DeleteToolBar(GetToolBarCount() - 1);
    CreateDefaultToolBars();
}

void CMainFrame::LoadToolBars()
{
    if (!m_bToolBarsNotLoaded || isMinimized())
        return;
    // Cleared before the work, so the loading is tried once even if it fails. From here on
    // WriteToolBars writes too.
    m_bToolBarsNotLoaded = false;
    CProfile& profile = CProfile::Instance();
    // A missing version counts as the current one; the count then decides whether there is a
    // stored set.
    const int version = profile.GetProfileInt(kSettings, "ControlBarsVersion", kControlBarsVersion);
    const ProfileKey key = profile.OpenSection(kToolBarSection);
    const int count = key.GetInt("ToolBarsCount", -1);
    // A count of 0 is a valid set without toolbars, while a missing count reads as -1 and leads to
    // the defaults.
    const bool restore = version == kControlBarsVersion && count >= 0 && count <= kMaxToolBars;
    bool made = true;
    if (restore) {
        for (int i = 0; i < count && made; ++i) {
            std::vector<uint8_t> state;
            key.GetBinary(Numbered("State", i), state);
            const std::string title = key.GetString(Numbered("Title", i), "");
            // The first bar that cannot be made ends the loop, and the function then returns
            // without a patrol bar.
            made = CreateToolBar(QString::fromStdString(Cp932ToUtf8(title)), UnpackToolBarButtons(state)) >= 0;
        }
    } else {
        made = CreateDefaultToolBars() == 0;
    }
    if (!made)
        return;
    // restoreState arranges only bars that already exist, so the patrol bar is made before it as
    // well.
    CreatePatrolBar();
    std::vector<uint8_t> docking;
    // The stored docking is applied only to toolbars that came from the same profile, not to the
    // default ones.
    if (restore && profile.GetProfileBinary(kSettings, "ControlBars", docking))
        restoreState(QByteArray(reinterpret_cast<const char*>(docking.data()), static_cast<qsizetype>(docking.size())),
                     kControlBarsVersion);
}

void CMainFrame::SaveToolBars()
{
    // Nothing is lost by skipping a minimised window, because changeEvent wrote the layout when it
    // was minimised.
    if (!isMinimized())
        WriteToolBars();
}

void CMainFrame::WriteToolBars()
{
    // Before the first load there is nothing of the member's to keep, and
    // writing would put an empty set in place of the saved one.
    if (m_bToolBarsNotLoaded)
        return;
    CProfile& profile = CProfile::Instance();
    const QByteArray docking = saveState(kControlBarsVersion);
    const ProfileKey settings = profile.OpenSection(kSettings);
    const ProfileKey key = profile.OpenSection(kToolBarSection);
    CProfileBatch batch(key);
    settings.SetBinary("ControlBars", docking.constData(), static_cast<size_t>(docking.size()));
    settings.SetInt("ControlBarsVersion", kControlBarsVersion);
    // Loading reads only the entries below this count. After a change from four bars to three, a
    // leftover "Title3" or "State3" is not read.
    key.SetInt("ToolBarsCount", GetToolBarCount());
    for (int i = 0; i < GetToolBarCount(); ++i) {
        const CFlatToolBar* bar = m_toolBars[static_cast<size_t>(i)];
        const std::vector<uint8_t> state = PackToolBarButtons(bar->GetButtons());
        key.SetString(Numbered("Title", i), Utf8ToCp932(bar->windowTitle().toStdString()));
        key.SetBinary(Numbered("State", i), state.data(), state.size());
    }
}

void CMainFrame::ShowToolBarList()
{
    CToolBarListDlg dialog(*this, this);
    if (dialog.DoModal() == IDC_TOOLBAR_CUSTOMIZE)
        CustomizeToolBar(dialog.GetSelected());
}

void CMainFrame::CustomizeToolBar(int index)
{
    // The list dialog may hand over an index that matches no bar; no dialog opens then.
    CFlatToolBar* bar = GetToolBar(index);
    if (!bar)
        return;
    CToolBarCustomizeDlg dialog(*this, *bar, this);
    dialog.DoModal();
    bar->update();
}

// ---- The patrol status bar ----

void CMainFrame::CreatePatrolBar()
{
    if (m_pPatrolBar)
        return;
    m_pPatrolBar = new CPatrolBar(*this);
    addToolBar(Qt::TopToolBarArea, m_pPatrolBar);
    // Hidden until a patrol, the view command or the restored layout shows it.
    m_pPatrolBar->hide();
}

void CMainFrame::ShowPatrolBar()
{
    if (!m_pPatrolBar)
        return;
    // A request replaces an earlier one that is still waiting, so only the last one counts at the
    // restore.
    if (isMinimized()) {
        m_nPatrolBarRequest = 1;
        return;
    }
    // A row of its own: beside a toolbar its texts would be squeezed.
    if (toolBarArea(m_pPatrolBar) != Qt::NoToolBarArea && !toolBarBreak(m_pPatrolBar))
        insertToolBarBreak(m_pPatrolBar);
    // Cleared before the bar shows, so that it does not appear with the progress of an earlier
    // patrol.
    m_pPatrolBar->ClearProgress();
    m_pPatrolBar->show();
    m_pPatrolBar->UpdateCaption();
}

int32_t CMainFrame::HidePatrolBar(bool stopAnimation)
{
    if (!m_pPatrolBar)
        return -1;
    // Comes before the minimised test, so the animation stops at once even when the hiding has to
    // wait.
    if (stopAnimation)
        m_pPatrolBar->StopAnimation();
    if (isMinimized()) {
        m_nPatrolBarRequest = 0;
        return -1;
    }
    // isVisibleTo asks whether the bar would show if the main window did, so a hidden main window
    // does not make the bar count as hidden.
    const bool wasVisible = m_pPatrolBar->isVisibleTo(this);
    m_pPatrolBar->hide();
    return wasVisible ? 1 : 0;
}

void CMainFrame::OnPatrolProgress(Code counts, UniqueId place)
{
    CKavDoc* doc = GetDocument();
    if (!m_pPatrolBar || doc == nullptr)
        return;
    int32_t done = 0;
    int32_t due = 0;
    // The message carries both counts packed in one value.
    UnpackPatrolProgress(counts.value, done, due);
    QString title;
    const CItemArray* tree = doc->GetPlaceTree();
    // A place of 0, or one no longer in the tree, leaves the title empty; the counts are still
    // shown.
    if (const int32_t index = tree && place.value != 0 ? tree->FindByUniqueID(place.value) : -1; index >= 0)
        title = QString::fromStdString(Cp932ToUtf8(tree->GetTitle(index)));
    m_pPatrolBar->SetProgress(done, due, title);
}

void CMainFrame::SetPatrolBarText(const std::string& sjis)
{
    if (m_pPatrolBar)
        m_pPatrolBar->SetText(QString::fromStdString(Cp932ToUtf8(sjis)));
}

void CMainFrame::ApplyPendingBarRequests()
{
    if (m_pPatrolBar && m_nPatrolBarRequest >= 0)
        m_pPatrolBar->setVisible(m_nPatrolBarRequest == 1);
    // The request is used up here, so a later restore does not repeat it over a change the member
    // has made since.
    m_nPatrolBarRequest = -1;
}

void CMainFrame::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        // The old state is needed because this event also comes for maximising; only going into or
        // out of the minimised state matters below.
        const bool wasMinimized = change->oldState() & Qt::WindowMinimized;
        // WriteToolBars is called directly because the window already reports itself minimised,
        // and SaveToolBars would do nothing.
        if (isMinimized() && !wasMinimized) {
            // The layout as the member left it, not the minimised one.
            WriteToolBars();
        } else if (!isMinimized() && wasMinimized) {
            // Makes up for a loading that was put off while the window was minimised; once the
            // toolbars are loaded the call does nothing.
            if (GetDocument())
                LoadToolBars();
            ApplyPendingBarRequests();
        }
    }
    CMainFrameBase::changeEvent(event);
}

void CMainFrame::RegisterBarCommands()
{
    OnCommand(ID_VIEW_TOOLBARS, [this] { ShowToolBarList(); });
    // Unavailable until the first loading, as a list changed before it would not be written.
    OnUpdateCommand(ID_VIEW_TOOLBARS, [this](CCmdUI& cmdUI) { cmdUI.Enable(!m_bToolBarsNotLoaded); });
    OnCommand(ID_VIEW_PATROL_STATUS, [this] {
        if (m_pPatrolBar)
            m_pPatrolBar->setVisible(!m_pPatrolBar->isVisibleTo(this));
    });
    OnUpdateCommand(ID_VIEW_PATROL_STATUS, [this](CCmdUI& cmdUI) {
        cmdUI.Enable(m_pPatrolBar != nullptr);
        cmdUI.SetCheck(m_pPatrolBar && m_pPatrolBar->isVisibleTo(this) ? 1 : 0);
    });
}
