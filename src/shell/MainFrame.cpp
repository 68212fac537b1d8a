/*
 * Runs the main window: it ties command IDs to actions, feeds the status panes, keeps the window's
 * placement in the profile and turns messages from the workers into view updates. Handlers that
 * need the document look it up when they run, because it can change or be absent. Work on the line
 * and the patrol goes to m_pLink, which also gets a document's messages before RelayHint does. The
 * connect timer only records tick counts and flags, and the pane's update handler turns them into
 * text. OnDocumentChanged brings the title, tool bars and jump menus into line with the current
 * document.
 */
#include "shell/MainFrame.h"

#include "framework/qt/ThemeIcon.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QWhatsThis>
#include <cstdio>

#include "framework/Hints.h"
#include "framework/MessageTable.h"
#include "framework/qt/CommonCommands.h"
#include "framework/qt/FramePlacement.h"
#include "framework/qt/TextView.h"
#include "platform/Codepage.h"
#include "platform/Profile.h"
#include "platform/Thread.h"
#include "res/StringTable.h"
#include "shell/DocumentLink.h"
#include "shell/MainMenu.h"
#include "shell/MemberKeys.h"
#include "shell/PatrolBar.h"
#include "shell/PropertiesWindow.h"
#include "store/JumpMenus.h"
#include "store/KavDoc.h"
#include "store/NoticeHints.h"
#include "store/ShellUtil.h"
#include "framework/AppState.h"

namespace {

// The size used when the profile holds no readable placement.
constexpr int kDefaultWidth = 900;
constexpr int kDefaultHeight = 640;
// The pane texts whose width the panes take.
const char kCaretSample[] = "00000行, 00桁";
const char kTimeSample[] = "000分00秒";

// The commands that the document's line and patrol carry out.
constexpr uint32_t kLinkCommands[] = {ID_COMM_AUTOPATROL, ID_COMM_CONFIRM_PATROL, ID_COMM_LOGIN_ONLY,
                                      ID_COMM_BREAK,      ID_COMM_SKIP,           ID_COMM_SEND_TEXT,
                                      ID_COMM_ABORT,      ID_COMM_NO_LOGOUT,      ID_COMM_FORUM_LIST,
                                      ID_FILE_LOG};

// The messages that answer 1 whether or not a document is open.
LRESULT DefaultResult(uint32_t message)
{
    switch (message) {
    case WM_KAV_SERIALNOTIFY:
    case WM_KAV_TAPICONNECTED:
    case WM_KAV_TAPIDROPPED:
    case WM_KAV_TAPIDEVICES:
    case WM_KAV_SOCKET:
        return 1;
    default:
        return 0;
    }
}

}  // namespace

CMainFrame::CMainFrame(CMessageQueue& queue, CDocumentLink& link)
    : CMainFrameBase(queue), m_pLink(&link), m_pProperties(std::make_unique<CPropertiesWindow>(*this))
{
    setObjectName(QStringLiteral("VeluminMainFrame"));
    // Every window, the child windows and dialogs too, carries the program's icon.
    QApplication::setWindowIcon(ProgramIcon());
    setWindowIcon(ProgramIcon());
    SetCommandTable(MainFrameCommands());
    BuildMenuBar(MainFrameMenus());
    // The samples are UTF-8 in the source, while pane texts are in code page 932.
    SetIndicators({{0, {}}, {ID_INDICATOR_CARET, Utf8ToCp932(kCaretSample)}, {ID_INDICATOR_TIME, Utf8ToCp932(kTimeSample)}});
    RegisterCommands();
    // The key table belongs to the document, so it is fetched through a callback instead of being
    // stored here. With no document or no table the callback gives null.
    new CMemberKeys(
        *this,
        [this]() -> const std::vector<AccelEntry>* {
            const CKavDoc* doc = GetDocument();
            const AccelTable* table = doc != nullptr ? doc->GetDefaultAccelerator() : nullptr;
            return table != nullptr ? &table->m_entries : nullptr;
        },
        [this](uint16_t command) { ExecuteCommand(command); });
    // The tick starts with the window, document or not; OnTimer ignores it while none is open.
    SetTimer(TIMER_COMM_TICK, COMM_TICK_MS);
    UpdateFrameTitle();
}

CMainFrame::~CMainFrame()
{
    // closeEvent stops only the tick, so a break still pending is dropped here.
    KillTimer(TIMER_COMM_TICK);
    KillTimer(TIMER_BREAK);
}

CKavDoc* CMainFrame::GetDocument() const
{
    return GetApp().GetCurrentDoc();
}


// ---- Commands ----

void CMainFrame::RegisterCommands()
{
    const auto needDoc = [this](CCmdUI& cmdUI) { cmdUI.Enable(GetDocument() != nullptr); };

    OnCommand(ID_FILE_SAVE_ALL, [this] {
        if (CKavDoc* doc = GetDocument()) {
            // The document is saved under its own path, and a failure is reported if there is a UI
            // service to show it.
            if (!doc->OnSaveDocument(doc->GetPathName()))
                if (CUiServices* ui = GetApp().m_pUiServices)
                    ui->MessageBox(28731, MB_ICONEXCLAMATION, 0, doc->GetPathName());
        }
    });
    OnUpdateCommand(ID_FILE_SAVE_ALL, needDoc);
    // Goes through closeEvent, so the close query can still refuse and the placement is saved.
    OnCommand(ID_APP_EXIT, [this] { close(); });
    OnCommand(ID_FILE_PROPERTIES, [this] { m_pProperties->Show(); });
    OnCommand(ID_FILE_ADDRBOOK, [this] { ShowAddressBook(); });
    OnUpdateCommand(ID_FILE_ADDRBOOK, [this](CCmdUI& ui) { ui.Enable(GetDocument() != nullptr); });
    OnUpdateCommand(ID_FILE_PROPERTIES, needDoc);
    OnCommand(ID_CONTEXT_HELP, [] { QWhatsThis::enterWhatsThisMode(); });
    // The sorts move entries between lists: not while a patrol works on them.
    for (const uint32_t id : {ID_EDIT_SORT_RECEIVED, ID_EDIT_SORT_SENT}) {
        OnCommand(id, [this, id] {
            CKavDoc* doc = GetDocument();
            // The update handler below disables the command, but a patrol can start after that
            // state was set, so the test is repeated at the moment of the sort.
            if (doc == nullptr || IsAutoPatrolRunning())
                return;
            // Qt stacks override cursors: each one set needs its restore, or the wait cursor
            // stays.
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            doc->SortAllMail(id == ID_EDIT_SORT_RECEIVED);
            QGuiApplication::restoreOverrideCursor();
        });
        OnUpdateCommand(id, [this](CCmdUI& cmdUI) { cmdUI.Enable(GetDocument() != nullptr && !IsAutoPatrolRunning()); });
    }

    OnCommandRange(ID_COMM_PRIORITY_ALL, ID_COMM_PRIORITY_A, [this](uint32_t id) {
        CKavDoc* doc = GetDocument();
        // A negative filter marks an ID in the range that stands for no priority; it is ignored
        // here and disabled below. Choosing the filter already in force does not mark the document
        // as modified.
        const int32_t filter = PriorityOfCommand(id);
        if (doc && filter >= 0 && doc->m_nPriorityFilter != filter) {
            doc->m_nPriorityFilter = filter;
            doc->SetModifiedFlag();
        }
    });
    OnUpdateCommandRange(ID_COMM_PRIORITY_ALL, ID_COMM_PRIORITY_A, [this](CCmdUI& cmdUI) {
        CKavDoc* doc = GetDocument();
        const int32_t filter = PriorityOfCommand(cmdUI.m_nID);
        cmdUI.Enable(doc != nullptr && filter >= 0);
        cmdUI.SetRadio(doc != nullptr && filter >= 0 && doc->m_nPriorityFilter == filter);
    });

    for (uint32_t id : kLinkCommands)
        RegisterLinkCommand(id);
    RegisterBarCommands();
    RegisterQueryCommands();
    RegisterDropDownCommands();
    RegisterViewCommands();

    OnCommand(ID_PATROL_END, [this] {
        if (CKavDoc* doc = GetDocument())
            m_pLink->OnPatrolThreadEnd(*doc);
    });

    // The caret of the active text view that shows something.
    OnUpdateCommand(ID_INDICATOR_CARET, [this](CCmdUI& cmdUI) {
        // The cast gives null for a view of another type and also when no view is active.
        auto* view = dynamic_cast<CTextView*>(GetActiveView());
        if (view == nullptr || !view->HasText()) {
            cmdUI.Enable(false);
            return;
        }
        const TextPoint caret = view->GetCaretPos();
        char text[48];
        std::snprintf(text, sizeof text, "%5d", caret.line + 1);
        char column[16];
        std::snprintf(column, sizeof column, "%2d", caret.column + 1);
        cmdUI.Enable(true);
        cmdUI.SetText(std::string(text) + Utf8ToCp932("行, ") + column + Utf8ToCp932("桁"));
    });
    OnUpdateCommand(ID_INDICATOR_TIME, [this](CCmdUI& cmdUI) {
        if (m_bConnectRunning) {
            cmdUI.Enable(true);
            // Unsigned 32-bit subtraction stays right when the tick counter wraps: a start at
            // 4294966296 and a present count of 4000 give 5000 ms, shown as 5 seconds.
            cmdUI.SetText(FormatConnectTime((GetTickCount32() - m_nConnectStart) / 1000));
        } else if (m_bConnectStopped) {
            // After a stop the pane goes on showing how long the last connection took, until the
            // next start.
            cmdUI.Enable(true);
            cmdUI.SetText(FormatConnectTime((m_nConnectStop - m_nConnectStart) / 1000));
        } else {
            cmdUI.Enable(false);
        }
    });
}

void CMainFrame::RegisterLinkCommand(uint32_t id)
{
    // The ID is captured by value because the handler outlives the loop that registers it, and it
    // tells the link which command was given.
    OnCommand(id, [this, id] {
        if (CKavDoc* doc = GetDocument())
            m_pLink->OnDocCommand(*doc, id);
    });
    OnUpdateCommand(id, [this](CCmdUI& cmdUI) {
        if (CKavDoc* doc = GetDocument())
            m_pLink->OnUpdateDocCommand(*doc, cmdUI);
        else
            cmdUI.Enable(false);
    });
}

// ---- Status panes and timers ----

std::string CMainFrame::FormatConnectTime(uint32_t seconds)
{
    // Minutes are not carried over into hours: 3725 seconds give " 62分05秒". From 1000 minutes on,
    // the text grows wider than the pane's sample.
    char text[32];
    std::snprintf(text, sizeof text, "%3u", seconds / 60);
    char rest[16];
    std::snprintf(rest, sizeof rest, "%02u", seconds % 60);
    return std::string(text) + Utf8ToCp932("分") + rest + Utf8ToCp932("秒");
}

void CMainFrame::StartConnectTimer()
{
    m_nConnectStart = GetTickCount32();
    m_nConnectStop = 0;
    m_bConnectRunning = true;
    m_bConnectStopped = false;
    // The pane's text is set by its update handler, so an idle pass is requested to show the
    // change.
    RequestIdle();
}

void CMainFrame::StopConnectTimer()
{
    // A second stop would move the stop time and lengthen the connection shown in the pane.
    if (!m_bConnectRunning)
        return;
    m_bConnectRunning = false;
    m_bConnectStopped = true;
    m_nConnectStop = GetTickCount32();
    RequestIdle();
}

void CMainFrame::StartBreakTimer()
{
    SetTimer(TIMER_BREAK, BREAK_TIMER_MS);
}

void CMainFrame::OnTimer(uint32_t id)
{
    CKavDoc* doc = GetDocument();
    if (id == TIMER_COMM_TICK) {
        if (doc)
            m_pLink->OnCommTimer(*doc);
    } else if (id == TIMER_BREAK) {
        // Stopped first, document or not, so that it fires once for each break and a timer started
        // again from within EndBreak is not killed.
        KillTimer(TIMER_BREAK);
        if (doc)
            m_pLink->EndBreak(*doc);
    }
}

// ---- Placement and title ----

std::vector<uint8_t> CMainFrame::MakePlacement(const QRect& normal, int showCmd)
{
    return MakeFramePlacementBytes({showCmd, normal});
}

bool CMainFrame::ReadPlacement(const std::vector<uint8_t>& bytes, QRect& normal, int& showCmd)
{
    FramePlacement placement;
    // The outputs are written only after a successful read, so the caller's defaults survive bytes
    // that cannot be read.
    if (!ReadFramePlacementBytes(bytes, placement))
        return false;
    normal = placement.normal;
    showCmd = placement.showCmd;
    return true;
}

void CMainFrame::RestorePlacement()
{
    std::vector<uint8_t> bytes;
    QRect normal;
    int showCmd = SW_SHOWNORMAL;
    if (CProfile::Instance().GetProfileBinary("Settings", "MainFrame", bytes) && ReadPlacement(bytes, normal, showCmd)) {
        // A window closed while minimised comes back in its normal state, not minimised again.
        if (IsMinimisedShow(showCmd))
            showCmd = SW_SHOWNORMAL;
        // A window placed off every screen comes back at its size on the first.
        bool visible = false;
        // Any overlap with a screen's available area is enough, so a window that is partly outside
        // keeps its place.
        for (QScreen* screen : QGuiApplication::screens())
            visible = visible || screen->availableGeometry().intersects(normal);
        if (!visible)
            normal.moveTopLeft(QPoint(0, 0));
        // Set before the window is shown, so that a maximised one has this rectangle to return to.
        setGeometry(normal);
    } else {
        resize(kDefaultWidth, kDefaultHeight);
    }
    if (showCmd == SW_SHOWMAXIMIZED)
        showMaximized();
    else
        show();
}

void CMainFrame::SavePlacement() const
{
    const int showCmd = isMaximized() ? SW_SHOWMAXIMIZED : isMinimized() ? SW_SHOWMINIMIZED : SW_SHOWNORMAL;
    // The normal geometry is the rectangle from before maximising or minimising. Where Qt has no
    // valid one, the present geometry is stored.
    const std::vector<uint8_t> bytes = MakePlacement(normalGeometry().isValid() ? normalGeometry() : geometry(), showCmd);
    CProfile::Instance().WriteProfileBinary("Settings", "MainFrame", bytes.data(), bytes.size());
}

void CMainFrame::UpdateFrameTitle()
{
    QString title = QString::fromStdString(Cp932ToUtf8(LoadString(2)));
    if (CKavDoc* doc = GetDocument()) {
        const std::string id(doc->GetHostSession().m_szUserID);
        title += QStringLiteral(" - ") + QString::fromStdString(Cp932ToUtf8(id));
    }
    setWindowTitle(title);
}

void CMainFrame::OnDocumentChanged()
{
    // The menus and the document pointer are dropped together, so that neither refers to the
    // former document.
    m_pJumpMenus.reset();
    m_pJumpDoc = nullptr;
    UpdateFrameTitle();
    DropQueryFrameOfOtherDocument();
    if (GetDocument())
        LoadToolBars();
    RequestIdle();
}

bool CMainFrame::IsUserIdOpen(const std::string& offered) const
{
    CKavDoc* doc = GetDocument();
    // The offered text is cut to USER_ID_MAX before the comparison. Lengths must then agree and
    // ASCII case is ignored: with ABCD open, "abcd" matches and "abc" does not. An empty text
    // matches nothing.
    const std::string name = offered.substr(0, USER_ID_MAX);
    if (doc == nullptr || name.empty())
        return false;
    const std::string id(doc->GetHostSession().m_szUserID);
    if (id.size() != name.size())
        return false;
    for (size_t i = 0; i < id.size(); ++i) {
        // Folds a to z alone, so the result does not depend on the locale.
        const auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
        if (up(id[i]) != up(name[i]))
            return false;
    }
    return true;
}

void CMainFrame::ComeToFront()
{
    // Raising a minimised window would not bring it into view, so it is restored first.
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

// ---- Closing ----

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // Asked before anything is saved or stopped, so a refused close leaves the window working and
    // its tick running.
    if (m_closeQuery && !m_closeQuery()) {
        event->ignore();
        return;
    }
    // A window can get more than one close event; the first accepted one decides what is stored.
    if (!m_bPlacementSaved) {
        SavePlacement();
        SaveToolBars();
        m_bPlacementSaved = true;
    }
    KillTimer(TIMER_COMM_TICK);
    event->accept();
}

// Escape before any window of the main window sees it: it hides the query
// results or the Properties window when one is shown, else it goes on.
bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const auto* widget = qobject_cast<QWidget*>(watched);
        // The window test leaves Escape to dialogs and other top-level windows. The two calls that
        // do the hiding stand last, so they run only when the other tests have passed. If the
        // query results were hidden, the Properties window stays until the next Escape. Returning
        // true keeps the key from the focused widget.
        if (key->key() == Qt::Key_Escape && (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) == 0 &&
            widget != nullptr && widget->window() == this &&
            (HideQueryResultsIfVisible() || m_pProperties->HideIfVisible()))
            return true;
    }
    return CMainFrameBase::eventFilter(watched, event);
}

// ---- The workers' messages ----

void CMainFrame::Broadcast(CKavDoc& doc, int32_t hint, CHintObject* object)
{
    // A null sender means that no view is left out of the update.
    doc.UpdateAllViews(nullptr, hint, object);
}

// The shell's own notices and the store's; the patrol's are relayed before
// these (CPatrolLink) and never reach here.
bool CMainFrame::RelayHint(CKavDoc& doc, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    const auto placeIndex = [&](int32_t hint, int32_t index) {
        CItemArray* tree = doc.GetPlaceTree();
        // An index outside the tree still sends the hint, with a null place and the index as it
        // came.
        CItem* place = index >= 0 && index < tree->GetCount() ? tree->GetItem(index) : nullptr;
        // The hint object lives on the stack, so a view must use it during the call and not keep
        // the pointer.
        CUpdateHint object(place, index);
        Broadcast(doc, hint, &object);
    };
    switch (message) {
    case WM_KAV_ITEMRENAMED:
        BroadcastEntryHint(doc, HINT_ITEM_CHANGED, ReadW<WM_KAV_ITEMRENAMED>(wParam),
                           ReadL<WM_KAV_ITEMRENAMED>(lParam), 0);
        Broadcast(doc, HINT_ITEM_HEADER);
        return true;
    case WM_KAV_ITEMEDITED:
        // Renaming and editing share one hint; the last argument, 0 for a rename and 1 for an
        // edit, tells them apart.
        BroadcastEntryHint(doc, HINT_ITEM_CHANGED, ReadW<WM_KAV_ITEMEDITED>(wParam), ReadL<WM_KAV_ITEMEDITED>(lParam),
                           1);
        Broadcast(doc, HINT_ITEM_HEADER);
        return true;
    case WM_KAV_ITEMSTATE:
        BroadcastEntryHint(doc, HINT_ITEM_STATE, ReadW<WM_KAV_ITEMSTATE>(wParam), ReadL<WM_KAV_ITEMSTATE>(lParam), 0);
        return true;
    case WM_KAV_ITEMRESERVED:
        // Shares its hint with WM_KAV_ITEMSTATE, again told apart by the last argument.
        BroadcastEntryHint(doc, HINT_ITEM_STATE, ReadW<WM_KAV_ITEMRESERVED>(wParam),
                           ReadL<WM_KAV_ITEMRESERVED>(lParam), 1);
        return true;
    case WM_KAV_LISTITEMEDITED:
        BroadcastEntryHint(doc, HINT_LISTITEM_EDITED, ReadW<WM_KAV_LISTITEMEDITED>(wParam),
                           ReadL<WM_KAV_LISTITEMEDITED>(lParam), 1);
        return true;
    case WM_KAV_PLACELOADED: {
        CUpdateHint object(ReadW<WM_KAV_PLACELOADED>(wParam).value, -1, 0);
        Broadcast(doc, HINT_PLACE_RELOADED, &object);
        return true;
    }
    case WM_KAV_SELECTITEM:
        BroadcastPlaceRecordHint(doc,
                                 ReadL<WM_KAV_SELECTITEM>(lParam).value == 0 ? HINT_LIST_REPLACED
                                                                             : HINT_LIST_REPLACED_SELECT,
                                 ReadW<WM_KAV_SELECTITEM>(wParam));
        return true;
    case WM_KAV_PLACEUNREAD:
        placeIndex(HINT_PLACE_UNREAD, ReadW<WM_KAV_PLACEUNREAD>(wParam).value);
        return true;
    case WM_KAV_PATROLCOUNT:
        Broadcast(doc, HINT_REDRAW_MARKS);
        return true;
    // If no terminal hook is set, nothing happens, yet the message counts as handled.
    case WM_KAV_STAYONLINE:
        // The member goes on at the terminal.
        if (doc.m_lineHooks.showTerminal)
            doc.m_lineHooks.showTerminal();
        return true;
    case WM_KAV_MAILSORT: {
        // The patrol waits in its send: the sort is over before it goes on.
        const intptr_t mask = ReadW<WM_KAV_MAILSORT>(wParam).value;
        // The bits are independent: 3 sorts both lists, the received mail first, and 0 sorts
        // neither.
        if ((mask & 1) != 0)
            doc.SortReceivedMail(true);
        if ((mask & 2) != 0)
            doc.SortSentMail(true);
        return true;
    }
    case WM_KAV_LISTRELOAD:
        // A reload of no place in particular redraws the counters of all.
        if (const UniqueId place = ReadW<WM_KAV_LISTRELOAD>(wParam); place.value != 0)
            BroadcastPlaceHint(doc, HINT_LIST_COUNTS, place);
        else
            Broadcast(doc, HINT_LIST_COUNTS);
        return true;
    default:
        // Tells OnMessage that the message is not one of these, so that it falls back to
        // DefaultResult.
        return false;
    }
}

LRESULT CMainFrame::OnMessage(uint32_t message, WPARAM wParam, LPARAM lParam)
{
    // This message and the next two concern the window and not the document, so they are answered
    // before the document is looked up and work with none open.
    if (message == WM_KAV_PATROLSTEP) {
        if (m_pPatrolBar)
            m_pPatrolBar->SetAnimation(static_cast<uint32_t>(ReadW<WM_KAV_PATROLSTEP>(wParam).value));
        return 0;
    }
    if (message == WM_KAV_PATROLPROGRESS) {
        OnPatrolProgress(ReadW<WM_KAV_PATROLPROGRESS>(wParam), ReadL<WM_KAV_PATROLPROGRESS>(lParam));
        return 0;
    }
    if (message == WM_KAV_CLOSEVIEW) {
        OnCloseView();
        return 0;
    }
    CKavDoc* doc = GetDocument();
    // A worker can still send while no document is open. It gets the default answer, which is 1
    // for WM_KAV_SOCKET, for example.
    if (doc == nullptr)
        return DefaultResult(message);
    LRESULT result = 0;
    // The link goes first and sets its own result, which is returned unchanged. What it does not
    // take goes to RelayHint, whose messages answer 0.
    if (m_pLink->RelayMessage(*doc, message, wParam, lParam, result))
        return result;
    if (RelayHint(*doc, message, wParam, lParam))
        return 0;
    // A message that neither of them took gets the same answer as it would without a document.
    return DefaultResult(message);
}
