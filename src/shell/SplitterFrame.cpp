/*
 * Builds a browser window from views over one document and steers what they show. A chosen place
 * reaches OnPlaceSelected, which loads its list and hands it to ShowPlace; ShowMessage then sets
 * the mode the line getters go by: 0 nothing, 1 a stored text, 2 an entry being composed. The
 * window holds the loaded list until another replaces it or the window goes, and a compose
 * document must be detached while m_pList and m_nCurrent still name its entry. m_bNavigating keeps
 * moves made by the window itself out of the history, and m_bRebuilding hides the message and
 * attachment views from callers while panes change parents.
 */
#include "shell/SplitterFrame.h"

#include <QSplitter>

#include "framework/AppState.h"
#include "framework/Hints.h"
#include "framework/UiServices.h"
#include "framework/UpdateHint.h"
#include "framework/qt/MainFrameBase.h"
#include "mailtext/ComDoc.h"
#include "mailtext/TemplateFields.h"
#include "platform/Codepage.h"
#include "platform/Cp932.h"
#include "shell/EnclosureView.h"
#include "shell/MessageAttributes.h"
#include "shell/MsgFrame.h"
#include "shell/MsgView.h"
#include "shell/PlaceView.h"
#include "shell/ShellWindows.h"
#include "shell/SubView.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "store/ShellUtil.h"

namespace {

// Stands in a history entry for "the place only, no message"; GotoHistoryEntry then leaves the
// message selection alone.
constexpr uint32_t kNoEntry = 0xFFFFFFFF;
constexpr int kEnclosureHeight = 74;  // the attachment list's row below the message frame

// The layouts' default sizes of the two adjustable panes.
int DefaultSize(int layout, int which, int frameHeight)
{
    // which 0 is the first cell of the outer splitter, 1 the other adjustable pane. In layout 0
    // that is the place tree's width and the subject tree's height, so a frame 600 high gives 140
    // and 200. In layout 3 the first is the height of the row holding both trees and the second
    // the place tree's width in it.
    switch (layout) {
    case 0:
        return which == 0 ? 140 : frameHeight / 3;
    case 1:
        return which == 0 ? 140 : 100;
    case 2:
        return 100;
    default:
        return which == 0 ? 120 : 140;
    }
}

// Sizes every pane but the last from the list and gives the last one what remains. With two panes
// in a splitter 800 wide, {140} becomes 140 and 660. A pane the list does not reach gets 100, and
// a negative size counts as 0, which collapses the pane.
void SetFirstSizes(QSplitter* splitter, std::vector<int> first)
{
    const int count = splitter->count();
    const bool across = splitter->orientation() == Qt::Horizontal;
    int total = across ? splitter->width() : splitter->height();
    // A splitter without an extent of its own yet falls back on the sum of its panes' present
    // sizes.
    if (total <= 0) {
        total = 0;
        for (int s : splitter->sizes())
            total += s;
    }
    QList<int> sizes;
    int used = 0;
    for (int i = 0; i < count - 1; ++i) {
        const int s = i < static_cast<int>(first.size()) ? std::max(0, first[static_cast<size_t>(i)]) : 100;
        sizes << s;
        used += s;
    }
    // The last pane keeps at least 1 even when the others use up everything, so the sizes are
    // never all zero.
    sizes << std::max(1, total - used);
    splitter->setSizes(sizes);
}

}  // namespace

CSplitterFrame::CSplitterFrame(CKavDoc& doc, QWidget* parent) : CMyChildFrame(&doc, parent), m_doc(doc)
{
    // The size comes before the layout because the default pane sizes are worked out from
    // height(): layout 0 takes a third of these 600.
    resize(800, 600);
    BuildLayout();
    RegisterCommands();
    // The views join the document before their first update, so that hints sent while the first
    // place and message are shown can reach them.
    doc.AddView(m_pPlaceView);
    doc.AddView(m_pSubView);
    doc.AddView(m_pMsgView);
    m_pSubView->OnInitialUpdate();
    // The place tree's first selection shows a place; no history is kept for
    // the start.
    const int32_t firstMessage = GetBrowserDefaults().m_nMessageIndex;
    // The subject tree is set up before this, since the place tree's first selection fills it with
    // a list.
    m_pPlaceView->OnInitialUpdate();
    // Index 0 is the list's header, which ShowPlace shows anyway, so only 1 and above need
    // selecting.
    if (firstMessage >= 1)
        m_pSubView->SelectMessage(firstMessage);
    SetActivePane(GetBrowserDefaults().m_nActivePane);
    OnUpdateFrameTitle();
}

CSplitterFrame::~CSplitterFrame()
{
    // The order matters: detaching writes the line count into the list, and the subject tree must
    // let go of the list's entries before the document may release them.
    DetachComDoc();
    if (m_pList != nullptr) {
        m_pSubView->ClearTree();
        m_doc.ReleaseContents(m_pList);
        m_pList = nullptr;
    }
}

void CSplitterFrame::BuildLayout()
{
    const BrowserDefaults& defaults = GetBrowserDefaults();
    // A layout outside 0 to 3 becomes 0, so the default branch of the switch below stands for
    // layout 3 alone.
    m_nLayout = defaults.m_nLayout >= 0 && defaults.m_nLayout <= 3 ? defaults.m_nLayout : 0;
    m_pPlaceView = new CPlaceView(m_doc, this);
    m_pSubView = new CSubView(m_doc, this);
    m_pMsgView = new CMsgView(this);
    m_pMsgFrame = new CMsgFrame(m_pMsgView, dynamic_cast<CMainFrameBase*>(GetApp().GetMainWnd()));
    // Layouts 0 and 1 divide the window left and right first, layouts 2 and 3 top and bottom.
    const bool acrossFirst = m_nLayout <= 1;
    m_pPrimary = new QSplitter(acrossFirst ? Qt::Horizontal : Qt::Vertical);
    m_pPrimary->setChildrenCollapsible(true);
    switch (m_nLayout) {
    // Place tree on the left; subject tree above the message on the right.
    case 0:
        m_pNested = new QSplitter(Qt::Vertical);
        m_pPrimary->addWidget(m_pPlaceView);
        m_pPrimary->addWidget(m_pNested);
        m_pNested->addWidget(m_pSubView);
        m_pNested->addWidget(m_pMsgFrame);
        break;
    // Both trees stacked on the left, the message over the full height on the right.
    case 1:
        m_pNested = new QSplitter(Qt::Vertical);
        m_pPrimary->addWidget(m_pNested);
        m_pPrimary->addWidget(m_pMsgFrame);
        m_pNested->addWidget(m_pPlaceView);
        m_pNested->addWidget(m_pSubView);
        break;
    // Three rows in one splitter. m_pNested stays null here, so code that uses it must test the
    // layout or the pointer first.
    case 2:
        m_pPrimary->addWidget(m_pPlaceView);
        m_pPrimary->addWidget(m_pSubView);
        m_pPrimary->addWidget(m_pMsgFrame);
        break;
    // Both trees side by side on top, the message below them.
    default:
        m_pNested = new QSplitter(Qt::Horizontal);
        m_pPrimary->addWidget(m_pNested);
        m_pPrimary->addWidget(m_pMsgFrame);
        m_pNested->addWidget(m_pPlaceView);
        m_pNested->addWidget(m_pSubView);
        break;
    }
    // A pane may be made as small as the member drags it (the zoom's rule
    // on small panes depends on it).
    for (QWidget* pane : {static_cast<QWidget*>(m_pPlaceView), static_cast<QWidget*>(m_pSubView),
                          static_cast<QWidget*>(m_pMsgFrame), static_cast<QWidget*>(m_pNested)})
        if (pane != nullptr)
            pane->setMinimumSize(1, 1);
    // The adjustable panes keep their size when the window grows.
    m_pPrimary->setStretchFactor(m_pPrimary->count() - 1, 1);
    if (m_pNested != nullptr) {
        m_pNested->setChildrenCollapsible(true);
        m_pNested->setStretchFactor(1, 1);
    }
    setWidget(m_pPrimary);
    // Filled even when the window opens zoomed, so that the first OnZoom has sizes to go back to.
    // A negative stored size means none was kept and is replaced by the layout's default.
    m_nRemembered = {defaults.m_nPaneA, defaults.m_nPaneB};
    for (int i = 0; i < 2; ++i)
        if (m_nRemembered[static_cast<size_t>(i)] < 0)
            m_nRemembered[static_cast<size_t>(i)] = DefaultSize(m_nLayout, i, height());
    if (defaults.m_bZoomed)
        SetPaneSizes(0, 0);
    else
        SetPaneSizes(m_nRemembered[0], m_nRemembered[1]);
}

QSplitter* CSplitterFrame::SplitterOfA() const
{
    return m_pPrimary;
}

QSplitter* CSplitterFrame::SplitterOfB() const
{
    // In layout 2 both adjustable panes are cells of the one splitter; in the others the second
    // lies in the nested splitter.
    return m_nLayout == 2 ? m_pPrimary : m_pNested;
}

// The first number is the outer splitter's first cell; the second is that splitter's second cell
// in layout 2, else the nested splitter's first. A collapsed pane reads as 0, which is what
// IsZoomed and OnZoom go by.
std::pair<int, int> CSplitterFrame::GetPaneSizes() const
{
    const QList<int> a = m_pPrimary->sizes();
    if (m_nLayout == 2)
        return {a.value(0), a.value(1)};
    return {a.value(0), m_pNested->sizes().value(0)};
}

void CSplitterFrame::SetPaneSizes(int a, int b)
{
    if (m_nLayout == 2) {
        SetFirstSizes(m_pPrimary, {a, b});
        return;
    }
    // The nested splitter first, then the one that holds it.
    SetFirstSizes(m_pNested, {b});
    SetFirstSizes(m_pPrimary, {a});
}

bool CSplitterFrame::IsZoomed() const
{
    const auto [a, b] = GetPaneSizes();
    return a == 0 && b == 0;
}

// Switches between the message pane alone and all panes. From 140 and 200 the pair is remembered
// and both become 0; the next call brings 140 and 200 back.
void CSplitterFrame::OnZoom()
{
    const auto [a, b] = GetPaneSizes();
    if (a != 0) {
        // A pair with a pane of 20 or less is not remembered: zooming from 15 and 200 still
        // collapses both, but the way back leads to the older pair.
        if (a > 20 && b > 20)
            m_nRemembered = {a, b};
        SetPaneSizes(0, 0);
    } else if (b != 0) {
        // The first pane was already dragged shut, so only the rest is collapsed and the
        // remembered pair stays as it was.
        SetPaneSizes(0, 0);
    } else {
        SetPaneSizes(m_nRemembered[0], m_nRemembered[1]);
    }
}

int CSplitterFrame::GetActivePane() const
{
    // QWidget::focusWidget gives the child that last took the focus within this window, so the
    // answer holds while another window is active. Focus outside the four views, such as in the
    // message frame's bars, gives 0.
    const QWidget* focus = focusWidget();
    if (focus == nullptr)
        return 0;
    if (focus == m_pPlaceView || m_pPlaceView->isAncestorOf(focus))
        return 1;
    if (focus == m_pSubView || m_pSubView->isAncestorOf(focus))
        return 2;
    if (focus == m_pMsgView || m_pMsgView->isAncestorOf(focus))
        return 3;
    if (m_pEnclosureView != nullptr && (focus == m_pEnclosureView || m_pEnclosureView->isAncestorOf(focus)))
        return 4;
    return 0;
}

// Panes are numbered as in GetActivePane. Pane 4 without an attachment list, or a number outside 1
// to 4, leaves the focus where it is.
void CSplitterFrame::SetActivePane(int pane)
{
    QWidget* target = pane == 1 ? static_cast<QWidget*>(m_pPlaceView)
                      : pane == 2 ? static_cast<QWidget*>(m_pSubView)
                      : pane == 3 ? static_cast<QWidget*>(m_pMsgView)
                      : pane == 4 ? static_cast<QWidget*>(m_pEnclosureView)
                                  : nullptr;
    if (target != nullptr)
        target->setFocus(Qt::OtherFocusReason);
}

// Makes this window's state the defaults by way of the same value list that GetBrowserState
// returns.
void CSplitterFrame::SaveSettings()
{
    BrowserDefaults& d = GetBrowserDefaults();
    const std::vector<int32_t> values = GetBrowserState();
    const bool hidden = d.m_place.m_bShowHidden;
    TakeBrowserStateValues(values, d);
    d.m_place.m_bShowHidden = hidden;  // the window's own choice, not a default
}

std::vector<int32_t> CSplitterFrame::GetBrowserState() const
{
    // Starts from the defaults, so settings this window does not hold itself pass through
    // unchanged.
    BrowserDefaults state = GetBrowserDefaults();
    auto [a, b] = GetPaneSizes();
    state.m_bZoomed = a == 0 && b == 0;
    // A zoomed window reports the flag together with the sizes to return to, not 0 and 0. Zoomed
    // from 140 and 200 it yields 140 and 200 with the flag set, and BuildLayout takes them as its
    // remembered pair.
    if (state.m_bZoomed) {
        a = m_nRemembered[0];
        b = m_nRemembered[1];
    }
    state.m_nLayout = m_nLayout;
    state.m_nPaneA = a;
    state.m_nPaneB = b;
    state.m_nPlaceIndex = m_pPlaceView->GetSelectedIndex();
    state.m_nMessageIndex = m_pSubView->GetSelectedIndex();
    state.m_nActivePane = GetActivePane();
    state.m_place = m_pPlaceView->GetOptions();
    state.m_subject = m_pSubView->GetOptions();
    state.m_bHeaderBar = m_pMsgFrame->IsHeaderBarVisible();
    state.m_bToolbar = m_pMsgFrame->IsToolBarVisible();
    return BrowserStateValues(state);
}

void CSplitterFrame::OnUpdateFrameTitle()
{
    // Place names are held in CP932 and converted for Qt. An empty name gets a fixed title, and a
    // window number above 0 is appended, as in "name:2".
    QString title = QString::fromStdString(Cp932ToUtf8(m_pPlaceView ? m_pPlaceView->GetSelectedName() : ""));
    if (title.isEmpty())
        title = QString::fromStdString(Cp932ToUtf8(Utf8ToCp932("ﾌﾞﾗｳｻﾞ")));
    if (GetWindowNumber() > 0)
        title += QStringLiteral(":%1").arg(GetWindowNumber());
    setWindowTitle(title);
}

void CSplitterFrame::RegisterCommands()
{
    RegisterExportCommand();
    OnCommand(ID_PANE_PLACES, [this] { SetActivePane(1); });
    OnCommand(ID_PANE_SUBJECTS, [this] { SetActivePane(2); });
    OnCommand(ID_PANE_MESSAGE, [this] { SetActivePane(3); });
    OnCommand(ID_PANE_ENCLOSURE, [this] { SetActivePane(4); });
    OnCommand(ID_MSG_HEADER_BAR, [this] { m_pMsgFrame->ToggleHeaderBar(); });
    OnUpdateCommand(ID_MSG_HEADER_BAR, [this](CCmdUI& ui) { ui.SetCheck(m_pMsgFrame->IsHeaderBarVisible() ? 1 : 0); });
    OnCommand(ID_MSG_TOOLBAR, [this] { m_pMsgFrame->ToggleToolBar(); });
    OnUpdateCommand(ID_MSG_TOOLBAR, [this](CCmdUI& ui) { ui.SetCheck(m_pMsgFrame->IsToolBarVisible() ? 1 : 0); });
    OnCommand(ID_MSG_TOOLBAR_CUSTOMIZE, [this] { m_pMsgFrame->CustomizeToolBar(&m_doc); });
    OnCommand(ID_VIEW_ZOOM, [this] { OnZoom(); });
    OnCommand(ID_BROWSER_SETTINGS, [this] { OnBrowserSettings(); });
    OnUpdateCommand(ID_VIEW_ZOOM, [this](CCmdUI& ui) { ui.SetCheck(IsZoomed() ? 1 : 0); });
    OnCommand(ID_GO_SERVICE_ROOT, [this] { m_pPlaceView->SelectItem(0); });
    OnCommand(ID_HISTORY_BACK, [this] { GoBack(); });
    OnUpdateCommand(ID_HISTORY_BACK, [this](CCmdUI& ui) { ui.Enable(m_history.CanGoBack()); });
    OnCommand(ID_HISTORY_FORWARD, [this] { GoForward(); });
    OnUpdateCommand(ID_HISTORY_FORWARD, [this](CCmdUI& ui) { ui.Enable(m_history.CanGoForward()); });
    RegisterDisplayToggles();
    RegisterNavigationCommands();
    RegisterReadOnCommands();
    RegisterFindCommands();
    RegisterEntryCommands();
    RegisterImportCommand();
    RegisterJumpCommands();
    RegisterPlaceCommands();
}

// ---- What is shown

void CSplitterFrame::OnPlaceSelected(int32_t index)
{
    // A place chosen while the window walks its history is not the member's
    // choice: no entry is picked and nothing is recorded.
    const bool byMember = !m_bNavigating;
    // The old list is kept until ShowPlace is done, because ShowPlace still commits an open edit
    // into it and clears the tree that shows it. Only then is it released.
    CItemArray* previous = m_pList;
    CItemArray* list = m_doc.LoadContentsByIndex(index, false);
    // Silences the history while the list's header is shown on the way, so that the place does not
    // leave an entry before the unread message is picked.
    if (byMember)
        m_bNavigating = true;
    ShowPlace(list);
    if (previous != nullptr)
        m_doc.ReleaseContents(previous);
    if (byMember) {
        m_bNavigating = false;
        m_pSubView->GotoFirstOrNextUnread();
        // With nothing above the header selected, the place itself is recorded here, since the
        // header shown above left no history entry.
        if (m_pSubView->GetSelectedIndex() <= 0)
            PushHistory();
    }
}

// Expects m_pList still to be the old list: the compose document commits into it, and the tree is
// emptied before the pointer changes. The old list is not released here; that is the caller's
// part. A null list is allowed and leaves an empty message pane.
void CSplitterFrame::ShowPlace(CItemArray* list)
{
    HideEnclosurePane();
    DetachComDoc();
    m_pSubView->ClearTree();
    m_pList = list;
    m_pSubView->ShowList(list);
    ShowMessage(0);
    OnUpdateFrameTitle();
}

bool CSplitterFrame::ShowListOrNew()
{
    if (m_pList != nullptr)
        return true;
    // A room never patrolled has no list yet: an empty one takes the entry.
    CItemArray* list = m_doc.LoadContentsAt(m_pPlaceView->GetSelectedIndex());
    if (list == nullptr)
        return false;
    ShowPlace(list);
    return true;
}

// Decides how an entry is shown: 2 for one still being composed, 1 for a text to read, 0 for
// nothing. An index without an entry gives 0, so a result of 2 also promises that GetItem finds
// the entry.
int CSplitterFrame::ModeOf(const CItemArray& list, int32_t index)
{
    if (!HasEntry(&list, index))
        return 0;
    const int32_t kind = list.GetKind(index);
    switch (kind) {
    case KIND_MAIL_TO_SEND:
    case KIND_POST:
    case KIND_TEMPLATE:
    case KIND_UPLOAD_FILE:
    case KIND_POST_OFFLINE:
        return 2;
    case KIND_FORWARD_MAIL:
        // A forwarded mail can be edited until its forwarded flag is set; from then on it is only
        // read.
        return (list.GetFlags(index) & ITEM_FORWARDED) != 0 ? 1 : 2;
    case KIND_LIST_HEADER:
        // Only a header at index 0 with a count above zero has a text to show.
        return index == 0 && list.GetNewCount(0) > 0 ? 1 : (index == 0 ? 0 : 0);
    case KIND_BINARY_MAIL:
        return 0;
    default:
        // The count is the entry's number of text lines, the same value CommitEdit stores; zero
        // leaves nothing to lay out.
        return list.GetNewCount(index) == 0 ? 0 : 1;
    }
}

// Drops what was shown, chooses the mode for the new entry and fills either the line buffer or the
// compose document. The attachment pane, header and caret follow once that content is settled.
void CSplitterFrame::ShowMessage(int32_t index)
{
    m_lines.Clear();
    m_attachments.clear();
    int firstLine = 0;
    if (m_pList == nullptr) {
        m_nCurrent = -1;
        m_nMode = 0;
    } else {
        // Must come before m_nCurrent changes, because the commit writes to the current entry.
        // Going from composed entry 3 to entry 5, the line count has to land in 3.
        DetachComDoc();
        m_nCurrent = index;
        m_nMode = ModeOf(*m_pList, index);
        if (m_nMode == 2) {
            const CItem& entry = *m_pList->GetItem(index);
            m_pComDoc = CComDoc::From(m_doc.GetComDoc(entry.m_nNumber, entry.m_nKind));
            // Without a compose document the entry is shown as empty rather than left in mode 2
            // with nothing behind it.
            if (m_pComDoc == nullptr)
                m_nMode = 0;
            else {
                // The template is set around the text before the message view is attached; the
                // line returned puts the caret at the start of the text.
                firstLine = SetupTemplateFields();
                m_pComDoc->AttachView(m_pMsgView);
            }
        } else if (m_nMode == 1) {
            // Fetching the text also fills m_attachments, which HasEnclosures looks at further on.
            m_lines.LayText(m_pList->GetMailText(index, m_attachments));
            const bool wasRead = m_pList->IsRead(index);
            m_pList->MarkRead(index);
            // The views are told only when the mark really changed, so showing a read entry again
            // sends no hints.
            if (!wasRead && m_pList->IsRead(index)) {
                // The entry and every place above it may have lost their
                // unread mark.
                CUpdateHint hint(m_pList->GetOwner(), index, 0);
                m_doc.UpdateAllViews(nullptr, HINT_ITEM_STATE, &hint);
                m_doc.UpdateAllViews(nullptr, HINT_PLACE_ICON_ONLY, nullptr);
            }
        }
    }
    UpdateEnclosurePane();
    m_pMsgFrame->SetHeader(GetCurrentMessageRecord());
    m_pMsgView->UpdateCaret(firstLine);
    // Records nothing while m_bNavigating is set, so a walk through the history does not add to
    // it.
    PushHistory();
}

void CSplitterFrame::BroadcastCurrentMessage()
{
    CUpdateHint hint(m_pList ? m_pList->GetOwner() : nullptr, m_nCurrent, 0);
    m_doc.UpdateAllViews(nullptr, HINT_MESSAGE_CHANGED, &hint);
    m_doc.UpdateAllViews(nullptr, HINT_MESSAGE_SELECTED, &hint);
}

void CSplitterFrame::RefreshCurrentMessage()
{
    if (m_pList == nullptr || !HasEntry(m_pList, m_nCurrent))
        return;
    // The other views hear of the change first; showing the entry again then reads its text and
    // attachments anew.
    BroadcastCurrentMessage();
    // The subject tree does not show a changed entry anew by itself yet.
    ShowMessage(m_nCurrent);
}

// ---- The attachment split

bool CSplitterFrame::HasEnclosures() const
{
    if (!m_attachments.empty())
        return true;
    // A mail without encoded attachments can still have files: its path must be filled and its
    // kind must be one the attachment list can show.
    const CItem* entry = GetCurrentMessageRecord();
    if (entry == nullptr || entry->m_strPath.empty())
        return false;
    return CEnclosureView::IsReceivedFiles(entry) || CEnclosureView::IsComposed(entry) ||
           CEnclosureView::IsBinaryMail(entry);
}

// Brings the pane in line with the shown entry: it is closed, refilled in place or opened.
// Refilling keeps the height the member gave it.
void CSplitterFrame::UpdateEnclosurePane()
{
    if (!HasEnclosures())
        HideEnclosurePane();
    else if (m_pEnclosureView != nullptr)
        m_pEnclosureView->Refill();
    else
        ShowEnclosurePane();
}

// The message frame moves into a splitter of its own with the attachment list
// below it; the message view stays as it is, with its text and caret.
void CSplitterFrame::ShowEnclosurePane()
{
    // Does nothing when the split is already there or the message frame does not sit in a
    // splitter.
    auto* cell = qobject_cast<QSplitter*>(m_pMsgFrame->parentWidget());
    if (m_pEnclosureSplit != nullptr || cell == nullptr)
        return;
    // Focus and height are read first, because moving the frame to another parent can lose both.
    const int pane = GetActivePane();
    const int height = m_pMsgFrame->height();
    m_bRebuilding = true;
    m_pEnclosureSplit = new QSplitter(Qt::Vertical);
    // QSplitter keeps a child's stretch factor in its size policy, so copying the policy lets the
    // new splitter grow with the window as the message frame did.
    m_pEnclosureSplit->setSizePolicy(m_pMsgFrame->sizePolicy());
    m_pEnclosureSplit->setMinimumSize(1, 1);
    m_pEnclosureSplit->setChildrenCollapsible(true);
    cell->replaceWidget(cell->indexOf(m_pMsgFrame), m_pEnclosureSplit);
    m_pEnclosureView = new CEnclosureView(this);
    m_pEnclosureView->setMinimumSize(1, 1);
    m_pEnclosureSplit->addWidget(m_pMsgFrame);
    m_pEnclosureSplit->addWidget(m_pEnclosureView);
    m_pEnclosureSplit->setStretchFactor(0, 1);
    // Qt hides a widget whose parent changes, so the frame is shown again.
    m_pMsgFrame->show();
    // A frame 400 high is divided into 326 and 74; one lower than the list's row still leaves the
    // message 1.
    m_pEnclosureSplit->setSizes({std::max(1, height - kEnclosureHeight), kEnclosureHeight});
    m_bRebuilding = false;
    m_pEnclosureView->Refill();
    SetActivePane(pane);
}

void CSplitterFrame::HideEnclosurePane()
{
    if (m_pEnclosureSplit == nullptr)
        return;
    const int pane = GetActivePane();
    auto* cell = qobject_cast<QSplitter*>(m_pEnclosureSplit->parentWidget());
    m_bRebuilding = true;
    // The message frame goes back into the cell before the splitter is deleted, otherwise it would
    // be deleted along with it as its child.
    if (cell != nullptr)
        cell->replaceWidget(cell->indexOf(m_pEnclosureSplit), m_pMsgFrame);
    m_pMsgFrame->show();
    // The list may be the one asking (a delete that took its last name): it
    // goes once its handler has returned.
    m_pEnclosureSplit->hide();
    m_pEnclosureSplit->deleteLater();
    // Cleared at once although the widgets live a little longer, so that GetEnclosureView gives
    // null and a new split can be made straight away.
    m_pEnclosureSplit = nullptr;
    m_pEnclosureView = nullptr;
    m_bRebuilding = false;
    // The focus of the vanished attachment list passes to the message view.
    SetActivePane(pane == 4 ? 3 : pane);
}

CItem* CSplitterFrame::GetCurrentMessageRecord() const
{
    return m_pList != nullptr && HasEntry(m_pList, m_nCurrent) ? m_pList->GetItem(m_nCurrent) : nullptr;
}

// Needs a compose document and a valid current entry; ShowMessage calls it only when it has both.
int32_t CSplitterFrame::SetupTemplateFields()
{
    ItemCursor cursor;
    cursor.m_nIndex = m_nCurrent;
    cursor.m_pItem = m_pList->GetItem(m_nCurrent);
    cursor.m_pList = m_pList;
    const std::string handle = m_doc.GetPlaceHandle(m_pPlaceView->GetSelectedIndex());
    // The handle is cut to fit the cursor's buffer, leaving its last byte unwritten.
    handle.copy(cursor.m_szHandle, Cp932CutLength(handle, sizeof cursor.m_szHandle - 1));
    return AttachTemplateFields(m_doc, cursor, m_pComDoc);
}

void CSplitterFrame::CommitEdit()
{
    if (m_pComDoc == nullptr || m_pList == nullptr || !HasEntry(m_pList, m_nCurrent))
        return;
    // Marked modified only when it changed, so that looking at a composed
    // entry does not make its list be written again.
    if (m_pList->GetNewCount(m_nCurrent) != m_pComDoc->GetLineCount())
        m_pList->SetNewCount(m_nCurrent, m_pComDoc->GetLineCount());
}

// ShowMessage is not used here, because it would detach the compose document in the middle of the
// edit.
void CSplitterFrame::ReloadEditedText()
{
    if (m_pList == nullptr || !HasEntry(m_pList, m_nCurrent))
        return;
    m_pList->SetTemplate(m_nCurrent, 0);
    // Changed, not selected again: the edit that let the template go goes on.
    CUpdateHint hint(m_pList->GetOwner(), m_nCurrent, 0);
    m_doc.UpdateAllViews(nullptr, HINT_MESSAGE_CHANGED, &hint);
}

// May be called at any time: without a compose document it does nothing. The commit comes first
// because it reads the line count from the document about to be let go.
void CSplitterFrame::DetachComDoc()
{
    if (m_pComDoc == nullptr)
        return;
    CommitEdit();
    m_pComDoc->DetachView(m_pMsgView, m_pComDoc->m_bLocked);
    m_pComDoc = nullptr;
}

// Answers from the source the mode names and must agree with GetMessageLineCount; in mode 0 each
// line is empty and the count is 0.
std::string CSplitterFrame::GetMessageLine(int line) const
{
    if (m_nMode == 1)
        return m_lines.GetLine(line);
    if (m_nMode == 2 && m_pComDoc != nullptr)
        return m_pComDoc->GetExpandedLine(0, line);
    return {};
}

int CSplitterFrame::GetMessageLineCount() const
{
    if (m_nMode == 1)
        return m_lines.GetLineCount();
    if (m_nMode == 2 && m_pComDoc != nullptr)
        return m_pComDoc->GetLineCount();
    return 0;
}

bool CSplitterFrame::IsTemplateLine(int line) const
{
    return m_nMode == 2 && m_pComDoc != nullptr && m_pComDoc->IsInTemplateLines(line);
}

void CSplitterFrame::FindLineAttributes(const std::string& line, AttributeRuns& runs) const
{
    // The settings are asked of the document on each call, so a change to them shows the next time
    // lines are drawn.
    FindMessageAttributes(line, MessageAttributeSettingsOf(m_doc), runs);
}

void CSplitterFrame::NoteNotBuilt(const char* utf8)
{
    m_doc.AddEventLogFormat(IDS_NOT_IN_THIS_VERSION, Utf8ToCp932(utf8));
}

// ---- History

HistoryEntry CSplitterFrame::CurrentPosition() const
{
    HistoryEntry entry;
    // Unique ids are kept instead of indexes, so the position can be looked up again after entries
    // or places have moved.
    entry.m_nPlaceUid = m_doc.GetItemUid(m_pPlaceView->GetSelectedIndex());
    entry.m_nEntryUid = m_pList != nullptr && HasEntry(m_pList, m_nCurrent) ? m_pList->GetUniqueID(m_nCurrent)
                                                                           : kNoEntry;
    return entry;
}

void CSplitterFrame::PushHistory()
{
    if (m_bNavigating)
        return;
    m_history.Push(CurrentPosition());
}

// Shows a recorded position without recording it again. False when the place is gone or could not
// be selected; a message that is gone still counts as success and leaves the place shown.
bool CSplitterFrame::GotoHistoryEntry(const HistoryEntry& entry)
{
    const int32_t place = m_doc.GetPlaceTree()->FindByUniqueID(entry.m_nPlaceUid);
    if (place < 0)
        return false;
    // While this is set, OnPlaceSelected neither picks an unread entry nor clears the flag, so it
    // still holds when the message is selected below.
    m_bNavigating = true;
    bool ok = true;
    // Selecting the place is left out when it is already shown, so its list is not loaded anew for
    // a step between two of its messages.
    if (m_pPlaceView->GetSelectedIndex() != place)
        ok = m_pPlaceView->SelectItem(place);
    if (ok && entry.m_nEntryUid != kNoEntry && m_pList != nullptr) {
        const int32_t index = m_pList->FindByUniqueID(entry.m_nEntryUid);
        if (index >= 0)
            m_pSubView->SelectMessage(index);
    }
    m_bNavigating = false;
    return ok;
}

void CSplitterFrame::GoBack()
{
    // The callback's result tells the history whether the entry could be shown.
    m_history.GoBack([this](const HistoryEntry& e) { return GotoHistoryEntry(e); });
}

void CSplitterFrame::GoForward()
{
    m_history.GoForward([this](const HistoryEntry& e) { return GotoHistoryEntry(e); });
}
