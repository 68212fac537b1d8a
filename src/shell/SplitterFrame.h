#pragma once
// The browser window: the place tree, the subject tree of the chosen place
// and the message pane, in one of four layouts, over the member's document.
// It holds what its message pane shows (the place's list, the entry, its
// lines or its compose document) and the history of entries shown.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/qt/MyChildFrame.h"
#include "shell/BrowserDefaults.h"
#include "shell/BrowserHistory.h"
#include "shell/MessageLineBuffer.h"
#include "store/AttachmentRecord.h"

class QAction;
class QMenu;
class QSplitter;
class CKavDoc;
class CItemArray;
class CItem;
class CComDoc;
class CPlaceView;
class CSubView;
class CMsgView;
class CMsgFrame;
class CEnclosureView;
class CBrowserDisplaySheet;
struct AttributeRuns;
struct SubjectPaneOptions;
struct PlacePaneOptions;
struct ServiceLinkTarget;

inline constexpr uint32_t ID_PANE_PLACES = 32990;
inline constexpr uint32_t ID_PANE_SUBJECTS = 32991;
inline constexpr uint32_t ID_PANE_MESSAGE = 32992;
inline constexpr uint32_t ID_PANE_ENCLOSURE = 32993;
inline constexpr uint32_t ID_VIEW_ZOOM = 32927;
inline constexpr uint32_t ID_GO_SERVICE_ROOT = 32909;
inline constexpr uint32_t ID_HISTORY_FORWARD = 32920;
inline constexpr uint32_t ID_HISTORY_BACK = 32921;
inline constexpr uint32_t ID_MOVE_TO_FIRST = 35072;
inline constexpr uint32_t ID_MOVE_TO_LAST = 36095;
inline constexpr uint32_t ID_SAVE_ATTACHMENT_FIRST = 36096;
inline constexpr uint32_t ID_SAVE_ATTACHMENT_LAST = 36127;
inline constexpr uint32_t ID_OPEN_ATTACHMENT_FIRST = 36352;
inline constexpr uint32_t ID_OPEN_ATTACHMENT_LAST = 36383;
inline constexpr uint32_t ID_BROWSER_SETTINGS = 32864;

class CSplitterFrame : public CMyChildFrame {
    Q_OBJECT
public:
    explicit CSplitterFrame(CKavDoc& doc, QWidget* parent = nullptr);
    ~CSplitterFrame() override;

    int32_t GetFrameKind() const override { return FRAME_KIND_BROWSER; }
    void OnUpdateFrameTitle() override;

    CKavDoc& GetKavDoc() const { return m_doc; }
    CPlaceView* GetPlaceView() const { return m_pPlaceView; }
    CSubView* GetSubView() const { return m_pSubView; }
    CMsgView* GetMsgView() const { return m_bRebuilding ? nullptr : m_pMsgView; }
    CMsgFrame* GetMsgFrame() const { return m_pMsgFrame; }
    // The attachment list below the message frame; null while it is hidden.
    CEnclosureView* GetEnclosureView() const { return m_bRebuilding ? nullptr : m_pEnclosureView; }
    int32_t GetLayout() const { return m_nLayout; }
    int GetActivePane() const;
    void SetActivePane(int pane);
    CItemArray* GetCurrentPlace() const { return m_pList; }

    // ---- Layout and state
    // The two adjustable panes' sizes (the layout's cells).
    std::pair<int, int> GetPaneSizes() const;
    void SetPaneSizes(int a, int b);
    std::pair<int, int> GetRememberedSizes() const { return {m_nRemembered[0], m_nRemembered[1]}; }
    void OnZoom();
    bool IsZoomed() const;
    // The browser display sheet over this window (BrowserSettings.cpp).
    void OnBrowserSettings();
    void SaveSettings();
    std::vector<int32_t> GetBrowserState() const;

    // ---- What is shown
    // The place tree chose a place (by the member: the subject tree then
    // picks the first unread entry).
    void OnPlaceSelected(int32_t index);
    void ShowPlace(CItemArray* list);
    // The shown list, made empty and shown when the selected place has none
    // yet (a room never patrolled); false when the place cannot have one.
    bool ShowListOrNew();
    void ShowMessage(int32_t index);
    // The current message to every view again (HINT_MESSAGE_CHANGED, then
    // HINT_MESSAGE_SELECTED): after the Properties window changed what it shows.
    void BroadcastCurrentMessage();
    int GetMode() const { return m_nMode; }
    int32_t GetCurrentIndex() const { return m_nCurrent; }
    CItem* GetCurrentMessageRecord() const;
    // The attachments of the shown mail, still encoded.
    const std::vector<AttachmentRecord>& GetAttachments() const { return m_attachments; }
    // The attachment list changed the shown entry: every view is told and the
    // entry is shown anew.
    void RefreshCurrentMessage();

    // ---- The attachment split of the message cell
    bool HasEnclosures() const;
    void UpdateEnclosurePane();
    void ShowEnclosurePane();
    void HideEnclosurePane();
    CComDoc* GetComDoc() const { return m_pComDoc; }
    // The edited text's line count becomes the entry's.
    void CommitEdit();
    // The compose document let its template go: the entry follows.
    void ReloadEditedText();
    std::string GetMessageLine(int line) const;
    int GetMessageLineCount() const;
    bool IsTemplateLine(int line) const;
    void FindLineAttributes(const std::string& line, AttributeRuns& runs) const;

    // ---- Links from the message pane (BrowserLinks.cpp)
    // What following a service link came to.
    enum LinkResult { LINK_NOT_SHOWN = 0, LINK_DONE = 1, LINK_NOT_FOUND = 2, LINK_MESSAGE_MISSING = 3 };
    // The place (and message) a service link's path names, shown in this
    // window or, when the member wants new windows, in a new one.
    int ResolveLink(const std::string& path);
    // The link followed; one to a room the tree does not hold opens the forum
    // around it, one to no known place is offered as an unknown place. True
    // when a place was shown.
    bool OpenLink(const std::string& path);
    // A link to no known place: after the member agreed, the unknown-place
    // wizard with the link's path as its GO command; the new place is selected.
    bool OfferUnknownPlace(const std::string& path);
    // What opens a new browser window on the document (the program's window
    // list); none: everything is shown in this window.
    using BrowserOpener = std::function<CSplitterFrame*(CKavDoc& doc)>;
    static void SetBrowserOpener(BrowserOpener opener);
    // This window, or a new one when the member does not keep to one browser.
    CSplitterFrame* WindowForNewView();
    // The entry of that number in the shown place.
    bool GotoNumber(int32_t number);
    // A step that is not built yet says so in the event log.
    void NoteNotBuilt(const char* utf8);

    // ---- Walks to another entry (BrowserNavigation.cpp). Each ends on what
    // it found, or says in the event log that nothing was found, with a beep,
    // and (where the walk may give up) back on the entry it started from.
    void OnNextMessage() { WalkEntries(true); }
    void OnPrevMessage() { WalkEntries(false); }
    void GotoNextUnreadOrNew(bool newMode);
    void OnPrevNew();
    void OnNextMarked() { WalkFlagged(true, true); }
    void OnPrevMarked() { WalkFlagged(false, true); }
    void OnNextComposed() { WalkFlagged(true, false); }
    void OnPrevComposed() { WalkFlagged(false, false); }
    void OnNextReservedPlace() { WalkReservedPlace(true); }
    void OnPrevReservedPlace() { WalkReservedPlace(false); }
    // The read-on steps (BrowserReadOn.cpp): a page of the text, else the walk.
    void OnNextUnreadScroll();
    void OnNextNewScroll();
    void OnBackScroll();
    // The message pane's middle button; false when it is not for the window.
    bool OnMiddleButton(Qt::KeyboardModifiers modifiers);
    // The entry of that number in the shown room, else (after the member
    // agreed, or without asking) a reservation to read or download it
    // (BrowserReservations.cpp); false when nothing was shown or reserved.
    bool ReserveDownload(int32_t number, bool withoutAsking);
    // ---- Jumps by room and number (BrowserJump.cpp)
    bool CanJump() const;
    bool CanReserveDownload() const;
    // The jump sheet: a room and message number of the current forum.
    void OnJump();
    // The download reservation sheet: a library and file number.
    void OnReserveDownloadCmd();
    // A library reference of a message ("DL#3-12"): the file reserved for
    // download; false when nothing was shown or reserved.
    bool OpenLibraryReference(const std::string& text);
    // ---- Commands on the selected place (BrowserPlaceCommands.cpp)
    bool CanRebuild() const;
    // The favorites dialog, then a shortcut in the favorites: its index, or -1.
    int32_t OnAddToFavorites();
    // After the member agreed, the list made anew from the message file.
    void OnRebuild();
    // ---- Find across messages and the query (BrowserFind.cpp)
    // The find dialog, its searches going to this window.
    void OnEditFind();
    // Keeps the text, the way and the case rule as the find state, looks for
    // the text from the shown message on and turns the find highlight on.
    void OnFindNext(const std::string& text, bool forward, bool matchCase);
    void OnFindNextCmd();
    void OnFindPrevCmd();
    // The query from the selected place with the message view's selection.
    void OnQuery();
    // ---- Commands on the shown place and entry (BrowserEntryCommands.cpp)
    bool CanInsertComment() const;
    bool CanInsertPost() const;
    bool CanReply() const;
    bool CanForwardMail() const;
    bool CanMakeUnread() const;
    bool CanBackToInbox() const;
    // A new mail (newMail) or a reply to the subject tree's entry, shown in
    // this window; address: a mail to that address.
    void InsertReservation(bool newMail, bool binary, const std::string& address);
    void InsertMessageReservation(bool comment);
    // The quote of the answered text into the new reservation shown here, when
    // the template it was made with (or the document, without one) says so.
    void InsertQuote(const std::string& quote, int32_t templateUsed);
    void OnForwardMail();
    void OnNewTemplate();
    void OnToggleMark();
    void OnInvertMarks();
    void OnClearMarks();
    void OnMakeUnread();
    void OnBackToInbox();
    // The export wizard over the shown place (BrowserExport.cpp).
    bool CanExport() const;
    void OnExport();
    // 1 received mail, 2 sent or forwarded mail, 0 no mail.
    static int ClassifyMailKind(int32_t kind);

    // ---- Popups filled as they open, and attachments (BrowserPopups.cpp)
    // Every popup of the menu whose first item is a placeholder of the move-to
    // folders or of the attachments gets its items.
    void FillEntryPopups(QMenu& menu);
    // The mail folders under the electronic mail (folders as popups) before
    // the placeholder, which goes; "(なし)" when there is none.
    void FillMoveToMenu(QMenu& popup, QAction* placeholder);
    void OnMoveToFolder(uint32_t id);
    // The shown mail's attachment records as items from the first id on.
    void FillAttachmentMenu(QMenu& popup, QAction* placeholder, uint32_t firstId);
    void OnSaveAttachment(uint32_t id);
    void OnOpenAttachment(uint32_t id);
    bool CanAddAttachment() const;
    // A file the member chooses joins the files the composed entry carries.
    void AddAttachment();

    // ---- History
    void PushHistory();
    bool GotoHistoryEntry(const HistoryEntry& entry);
    void GoBack();
    void GoForward();
    const BrowserHistory& GetHistory() const { return m_history; }

private:
    void BuildLayout();
    QSplitter* SplitterOfA() const;
    QSplitter* SplitterOfB() const;
    int CellOfA() const { return 0; }
    int CellOfB() const { return 0; }
    void RegisterCommands();
    // The display toggles of the context menus (BrowserToggles.cpp).
    void RegisterDisplayToggles();
    void RegisterEntryCommands();
    // The import wizard from this window (BrowserImportCommand.cpp).
    void RegisterImportCommand();
    void OnImport();
    void RegisterExportCommand();
    void RegisterJumpCommands();
    int32_t SelectedPlaceKind() const;
    bool AskJumpNumbers(uint32_t caption, bool library, int32_t& room, int32_t& number);
    bool JumpToRoom(int32_t room, bool library);
    bool GoToNumberInRoom(int32_t room, int32_t number, bool library);
    void RegisterPlaceCommands();
    int ShowLinkTarget(const ServiceLinkTarget& target, const std::string& path);
    void ReportLinkNotFound(const std::string& path);
    const CItem* SelectedPlace() const;
    bool IsSelectedPlaceInTrash() const;
    // The shown entry's kind when one above the header is shown, else 0.
    int32_t ShownKind() const;
    // The subject tree's selected entry above the header, or -1.
    int32_t SubjectSelection() const;
    // "ｱﾄﾞﾚｽ帳に追加" (BrowserAddrBook.cpp).
    bool CanAddToAddressBook() const;
    void OnAddToAddressBook();
    void ShowNewReservation(int32_t place, int32_t index, int pane);
    void SetSubjectOptions(const SubjectPaneOptions& options, uint32_t changedBy);
    void SetPlaceOptions(const PlacePaneOptions& options);
    void TakeBrowserSettings(const CBrowserDisplaySheet& sheet);
    void DetachComDoc();
    // The shown mail's class when it may move to a mail folder now, else 0.
    int MovableMailClass() const;
    int AddFolderItems(QMenu& popup, QAction* before, int32_t parent, bool enabled);
    // The shown composed entry's template around its text; the caret's first line.
    int32_t SetupTemplateFields();
    void RegisterNavigationCommands();
    void RegisterReadOnCommands();
    void RegisterFindCommands();
    bool MessageContains(int32_t index, const std::string& text, bool matchCase);
    bool FindInShownMessage(const std::string& text, bool forward, bool matchCase);
    int32_t FindEntryInPlace(int32_t from, const std::string& text, bool forward, bool matchCase);
    void FindInMessages(bool forward, bool matchCase);
    bool FindAcrossPlaces(const std::string& text, bool forward, bool matchCase);
    void AnnounceEntry(int32_t hint, int32_t index);
    HistoryEntry CurrentPosition() const;
    bool WalkPlace(bool forward, int mode);
    bool AskMoveOn(bool ask, uint32_t question) const;
    void FinishWalk();
    void ReportWalkFailed(uint32_t id, const HistoryEntry* start);
    bool PlaceHas(uint32_t flag) const;
    void WalkEntries(bool forward);
    void WalkFlagged(bool forward, bool marked);
    void WalkReservedPlace(bool forward);
    static int ModeOf(const CItemArray& list, int32_t index);

    CKavDoc& m_doc;
    QSplitter* m_pPrimary = nullptr;
    QSplitter* m_pNested = nullptr;
    CPlaceView* m_pPlaceView = nullptr;
    CSubView* m_pSubView = nullptr;
    CMsgView* m_pMsgView = nullptr;
    CMsgFrame* m_pMsgFrame = nullptr;
    QSplitter* m_pEnclosureSplit = nullptr;
    CEnclosureView* m_pEnclosureView = nullptr;
    std::vector<AttachmentRecord> m_attachments;
    CItemArray* m_pList = nullptr;
    MessageLineBuffer m_lines;
    CComDoc* m_pComDoc = nullptr;
    std::vector<int32_t> m_moveToPlaces;  // the place behind each move-to item
    int m_nMode = 0;
    bool m_bNavigating = false;
    BrowserHistory m_history;
    std::array<int, 2> m_nRemembered{100, 100};
    bool m_bRebuilding = false;
    int32_t m_nCurrent = -1;
    int32_t m_nLayout = 0;
};
