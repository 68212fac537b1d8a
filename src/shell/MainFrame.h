#pragma once
// The program's main window: the menus and status panes of the commands, the
// one-second timer of the document, and the one window that the workers of the
// connection and the patrol talk to. Their requests and notices arrive here on
// the UI thread and become calls on the current document or update hints.
//
// Escape in the main window hides the query result window, else the
// Properties window.

#include <QIcon>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/MessageTable.h"
#include "framework/qt/MainFrameBase.h"

class CAddrbookFrame;
class CDocumentLink;
class CJumpMenus;
class QMenu;
struct JumpMenuItem;
class CFlatToolBar;
class CHintObject;
class CKavDoc;
class CPatrolBar;
class CPropertiesWindow;
class CQueryFrame;

inline constexpr uint32_t TIMER_BREAK = 2;
inline constexpr uint32_t TIMER_COMM_TICK = 3;
inline constexpr uint32_t BREAK_TIMER_MS = 600;
inline constexpr uint32_t COMM_TICK_MS = 1000;
// The stored placement: the 44 bytes of a window placement record.
inline constexpr size_t PLACEMENT_BYTES = 44;

class CMainFrame : public CMainFrameBase {
    Q_OBJECT
public:
    // link: the document's line and patrol (not owned; outlives the frame).
    CMainFrame(CMessageQueue& queue, CDocumentLink& link);
    ~CMainFrame() override;

    // The current document (none while no member's data is open).
    CKavDoc* GetDocument() const;
    void SetDocumentLink(CDocumentLink& link) { m_pLink = &link; }
    CDocumentLink& GetDocumentLink() const { return *m_pLink; }

    // Message pane.
    void SetStatusTextId(uint32_t stringId) { SetMessageTextId(stringId); }
    void SetStatusText(const std::string& sjis) { SetMessageText(sjis); }
    // The connection time pane.
    void StartConnectTimer();
    void StopConnectTimer();
    void StartBreakTimer();
    // The line was connected at some time since the window was made.
    bool HasConnected() const { return m_bConnectRunning || m_bConnectStopped; }

    // Placement: the stored one from "Settings"/"MainFrame" (a minimised one
    // shows normally), else the default size; and back into the profile.
    void RestorePlacement();
    void SavePlacement() const;
    // The 44-byte record of a placement and back; false for a record of
    // another size.
    static std::vector<uint8_t> MakePlacement(const QRect& normal, int showCmd);
    static bool ReadPlacement(const std::vector<uint8_t>& bytes, QRect& normal, int& showCmd);

    // The title: the program's name and, with a document, its user ID.
    void UpdateFrameTitle();
    // Called after a document was opened or closed.
    void OnDocumentChanged();

    // Another instance asks whether the ID (as offered) is open here.
    bool IsUserIdOpen(const std::string& offered) const;
    void ComeToFront();

    // Asked before the window closes (the application's saving); false keeps
    // it open.
    using CloseQuery = std::function<bool()>;
    void SetCloseQuery(CloseQuery query) { m_closeQuery = std::move(query); }

    // The Properties window (made by its command).
    CPropertiesWindow& GetPropertiesWindow() const { return *m_pProperties; }

    // The address book window (MainFrameAddrbook.cpp): made once for the
    // document and brought to the front; null without a document. It goes
    // when the member closes it, and with its document.
    CAddrbookFrame* ShowAddressBook();
    CAddrbookFrame* GetAddressBook() const;
    void CloseAddressBook();
    // To the address book window, when there is one.
    void AddSender(const std::string& name, const std::string& address);
    // The names to the Properties window's recipients; false when it has no
    // page that writes a mail.
    bool InsertAddressToProperties(const std::string& names);
    // A new mail reservation to the recipients in the document's browser window.
    void NewMailTo(const std::string& recipients);

    // The query result window (MainFrameQuery.cpp): made when first shown,
    // its list refilled when asked, shown without taking the focus and
    // brought to the front, the query highlight on.
    void ShowQueryResults(bool refill);
    void HideQueryResults();
    // Its list anew, when the window exists.
    void RefreshQueryResults();
    // Escape in the main window: true when a visible window was hidden.
    bool HideQueryResultsIfVisible();
    CQueryFrame* GetQueryFrame() const { return m_pQueryFrame; }

    // The connection time pane's text for the seconds ("%3u分%02u秒"), Shift-JIS.
    static std::string FormatConnectTime(uint32_t seconds);

    // Toolbars (MainFrameToolBars.cpp): toolbar i has the control id
    // 0x8800 + i. Loading runs once, when the window is not minimised; saving
    // does nothing while it is.
    int GetToolBarCount() const { return static_cast<int>(m_toolBars.size()); }
    CFlatToolBar* GetToolBar(int index) const;
    int CreateToolBar(const QString& title, const std::vector<int>& buttons);  // its index, -1 when refused
    void DeleteToolBar(int index);
    int CreateDefaultToolBars();  // 0, or -1 when one could not be made
    void ResetToolBars();
    void LoadToolBars();
    void SaveToolBars();
    void ShowToolBarList();
    void CustomizeToolBar(int index);

    // The patrol status bar. Requests made while the window is minimised are
    // applied when it is restored.
    CPatrolBar* GetPatrolBar() const { return m_pPatrolBar; }
    void ShowPatrolBar();
    int32_t HidePatrolBar(bool stopAnimation);  // the previous visibility, -1 when minimised
    void SetPatrolBarText(const std::string& sjis);
    // WM_KAV_PATROLPROGRESS: the places done of the places due, and the place.
    void OnPatrolProgress(Code counts, UniqueId place);

    // The drop-down buttons' menus (MainFrameDropDowns.cpp): the menu of a
    // drop-down command, built from the document; it opens only under the
    // button the cursor is on.
    std::vector<JumpMenuItem> DropDownItems(uint32_t id);
    std::unique_ptr<QMenu> BuildDropDownMenu(uint32_t id);
    void OnDropDown(uint32_t id);

protected:
    void changeEvent(QEvent* event) override;
    void OnTimer(uint32_t id) override;
    LRESULT OnMessage(uint32_t message, WPARAM wParam, LPARAM lParam) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RegisterCommands();
    void RegisterLinkCommand(uint32_t id);
    void RegisterQueryCommands();
    void RegisterDropDownCommands();
    void RegisterViewCommands();
    bool DropDownCorner(uint32_t id, QPoint& corner) const;
    void OrganizeFavorites();
    void DropQueryFrameOfOtherDocument();
    // The shell's own messages and the store's that become update hints.
    bool RelayHint(CKavDoc& doc, uint32_t message, WPARAM wParam, LPARAM lParam);
    // A browser's new layout: the active window gives way to a new browser
    // window in its place (MainFrameCloseView.cpp).
    void OnCloseView();
    void Broadcast(CKavDoc& doc, int32_t hint, CHintObject* object = nullptr);
    void RegisterBarCommands();
    void CreatePatrolBar();
    void WriteToolBars();
    void ApplyPendingBarRequests();

    CDocumentLink* m_pLink;
    std::unique_ptr<CPropertiesWindow> m_pProperties;
    QPointer<CAddrbookFrame> m_pAddrbook;
    CQueryFrame* m_pQueryFrame = nullptr;  // a child window, made on first use
    std::unique_ptr<CJumpMenus> m_pJumpMenus;  // the drop-down menu built last, over m_pJumpDoc
    CKavDoc* m_pJumpDoc = nullptr;
    CloseQuery m_closeQuery;
    uint32_t m_nConnectStart = 0;
    uint32_t m_nConnectStop = 0;
    bool m_bConnectRunning = false;
    bool m_bConnectStopped = false;  // a connection ended and its duration is kept
    bool m_bPlacementSaved = false;

    std::vector<CFlatToolBar*> m_toolBars;
    bool m_bToolBarsNotLoaded = true;
    CPatrolBar* m_pPatrolBar = nullptr;
    int m_nPatrolBarRequest = -1;  // 1 show, 0 hide at the next restore; -1 none
};
