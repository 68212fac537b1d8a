#pragma once
// The document of one member (one user ID): everything the program keeps for
// that member while the data is open. The process holds at most one; the
// application object keeps it as its current document, and the views, the
// patrol thread, the line layer and the dialogs all reach the store through it.
//
// Layout. The members are grouped below as the rest of the program sees them;
// each group's operations live in a source file of its own, named
// KavDoc<Topic>.cpp (KavDoc.cpp: construction, opening, reset; KavDocLists.cpp:
// place lists, file names, counters and composed texts; KavDocPlaces.cpp: the
// place-tree operations by index; KavDocNewMember.cpp: a new member's set-up;
// KavDocFile.cpp: the document file; KavDocUpgrade.cpp: the upgrades of files
// of older versions). A later topic adds its members to its
// group here and its operations in its own file.
//
// Threads. Every member is used on the UI thread only, except the place tree,
// the contents cache and the cached lists (the patrol thread takes and gives
// back lists itself under m_csContents and the lists' own locks), the host
// block and the line block. Lock order: m_csContents before a list's array or
// body-file lock; the host block's and the line block's locks are taken alone.

#include "framework/Document.h"
#include "platform/FileTime.h"
#include "platform/Sync.h"
#include "platform/Thread.h"
#include "store/CommPort.h"
#include "store/DocConnection.h"
#include "store/ComposedText.h"
#include "store/Delete.h"
#include "store/AddrArray.h"
#include "store/Assist.h"
#include "store/DocPlaceholders.h"
#include "store/EventLog.h"
#include "store/HostSessionBlock.h"
#include "store/ItemArray.h"
#include "store/KavDocSettings.h"
#include "store/Maintenance.h"
#include "store/Reserve.h"
#include "store/ScrambledField.h"
#include "store/StoreDocument.h"
#include "store/TermRing.h"
#include "store/TrashOperation.h"
#include "store/TrashProgress.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

class IListFileStore;
class AccessPointRecord;
class CKavDoc;
struct DefinitionsSheetData;
struct ConfirmSheetData;
struct QueryDateRange;
struct ReservedEntryRecord;
struct ForumWizardData;
struct PatioWizardData;
struct UnknownPlaceWizardData;
class IPatrolRequests;
class CWorkerContext;

inline constexpr int RESERVE_KIND_COUNT = 25;        // reservation arrays, one per place kind 0 to 24
inline constexpr int TEMPLATE_SITUATION_COUNT = 14;  // composing situations with a default template
inline constexpr int PATROL_TIME_COUNT = 8;
inline constexpr int32_t TERM_LINES_DEFAULT = CTermRing::DEFAULT_TERM_LINES;
inline constexpr size_t USER_ID_MAX = 8;
inline constexpr size_t PASSWORD_MAX = 24;
inline constexpr uint32_t DOC_FILE_MARKER = 0xAAAAAAAAu;
inline constexpr uint32_t DOC_FILE_VERSION = 63;
inline constexpr uint32_t DOC_FILE_OLDEST_VERSION = 35;
// The counters hand out 1 to COUNTER_MAX; NO_FREE_NUMBER says the whole range is taken.
inline constexpr int32_t COUNTER_MAX = 999999;
inline constexpr int32_t NO_FREE_NUMBER = 0;
// Place-tree indexes of the fixed places of every member's tree.
inline constexpr int32_t PLACE_MAIL = 1;
inline constexpr int32_t PLACE_RECEIVED_MAIL = 2;
inline constexpr int32_t PLACE_SENT_MAIL = 3;
inline constexpr int32_t PLACE_TEMPLATES = 4;
inline constexpr int32_t PLACE_FORUMS = 5;
inline constexpr int32_t PLACE_PATIOS = 6;
inline constexpr int32_t PLACE_HOME_PARTIES = 7;

// The process-wide user folder string: the open member's folder followed by
// "/". Set on the UI thread when a document opens, before any worker starts.
const std::string& GetUserFolderString();
void SetUserFolderString(std::string folder);

// A message template's text as its file holds it: at most 599 bytes, cut on a
// character boundary, with the field brackets "(" and ")" as the bytes 0x01 and
// 0x02.
std::string MakeTemplateFileText(const std::string& source);

// The document class as the document templates create it (dynamically, never
// from an archive by class name).
struct CDocRuntimeClass {
    const char* m_lpszClassName;
    CKavDoc* (*m_pfnCreateObject)();
};

struct DocRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

class CKavDoc : public CDocument, public CKavDocSettings, public IStoreDocument {
public:
    static const CDocRuntimeClass classCKavDoc;
    static CKavDoc* CreateObject() { return new CKavDoc; }
    const CDocRuntimeClass* GetRuntimeClass() const { return &classCKavDoc; }

    CKavDoc();
    ~CKavDoc() override;

    // ---- Opening and reset (KavDoc.cpp)
    // Opens the member whose document file is path (".../<ID>/<ID>.KAV"). On false
    // the document is not open and not current; its creator deletes it.
    bool OnOpenDocument(const std::string& path) override;
    // Creates a document and opens it; none when the open failed.
    static std::unique_ptr<CKavDoc> OpenMemberDocument(const std::string& path);
    bool InitNewDocument(const std::string& path);
    void DeleteContents() override;
    const AccelTable* GetDefaultAccelerator() const { return m_hAccel.get(); }
    // Rebuilds m_hAccel from m_pAccel after the table changed.
    void RebuildAccelerators();
    // True when a greeting belongs to this open: saved in December, opened in
    // January of the next year.
    static bool IsNewYearGreetingDue(FileTime saved, FileTime now);

    // ---- What the store's records ask of the open document
    using CDocument::UpdateAllViews;
    // Sets or clears the place's has-unread flag; the views hear of it at once on
    // the UI thread, through the main window from any other.
    void SetPlaceUnread(CItem* place, bool on) override;
    // On the UI thread only; the hint object stays the caller's.
    // TODO(patrol notices): a worker's hints are dropped until the notices
    // to the main window carry them.
    void UpdateAllViews(int32_t hint, CUpdateHint* pHint) override;
    int32_t GetPatrolNumber() const override { return m_nPatrol; }
    int32_t GetRecentPatrolCount() const override { return m_nNewPatrols; }
    bool IsUiThread() const { return std::this_thread::get_id() == m_uiThread; }

    // ---- The document file (KavDocFile.cpp; upgrades of older files in KavDocUpgrade.cpp)
    // Writes the current format or reads any format from the oldest readable
    // version on. A damaged file throws CArchiveException; the store may then
    // be half filled, and the caller resets it.
    void Serialize(CArchive& ar) override;
    // Writes the document's bytes to a new file beside path, flushed, and renames
    // it into place, so a failed write leaves the previous file as it was. With
    // backups > 0, the previous file is kept as NAME.BK1 and older backups move
    // up to NAME.BK<backups> first. false when the file could not be written
    // (the caller tells the member).
    bool SaveDocumentFile(const std::string& path, int backups = 0);
    // The ordinary save (before and after a patrol, the save command, closing):
    // the cached lists and composed texts, then the document file. The three
    // backups rotate at the first save of a file in this run only, so that
    // NAME.BK1 holds the file as the run found it and the older ones the runs
    // before, however often the run saves. false when the document file could
    // not be written.
    bool OnSaveDocument(const std::string& path);
    // The closing step: false (saying nothing) while a patrol or the line keeps
    // the document busy, else the closing chores and the save.
    bool SaveModified() override;
    // The same; with mayRefuse off (nobody can answer) the member's Cancel of
    // the auto-delete question does not keep the document open.
    // WasCloseRefused then says whether false meant a refusal, not a failed save.
    bool SaveOnClose(bool mayRefuse);
    bool WasCloseRefused() const { return m_bCloseRefused; }
    // True while nothing keeps the document from closing.
    bool CanCloseNow() const;

    // ---- New items written offline (KavDocNewItems.cpp)
    // A new message, comment or file in the place's list (held by the caller),
    // below the answered entry (0: a new thread). The new index, or -1.
    int32_t NewMessage(CItemArray* list, int32_t answered, int32_t place, int32_t& templateUsed);
    // A new template at the top of the template folder; its index, or -1.
    int32_t NewTemplate();
    // A new mail (binary or text) in the sent-mail place, or in the current sent
    // folder when no recipients are given; its index there, or -1.
    int32_t NewMail(bool binary, const std::string& recipients, const std::string& title, int32_t current);
    // A reply (or a mail to the poster) to an entry of a place, in the sent-mail
    // place, with a shortcut to it below the answered entry; its index, or -1.
    int32_t NewReplyMail(bool binary, int32_t place, int32_t answered, bool toPoster, int32_t& templateUsed,
                         const std::string& recipients);
    int32_t NewForwardMail(int32_t place, int32_t forwarded);
    // A message shortcut below the answered entry, and the answer's links to it.
    void AddReplyShortcut(CItemArray* answeredList, int32_t answeredPlace, uint32_t answerUid, int32_t answered,
                          CItemArray* answerList, uint32_t answerPlaceUid, const std::string& title, bool notify);
    int32_t AddReplyMail(CItemArray& sent, CItemArray& list, bool binary, int32_t place, int32_t answered,
                         bool toPoster, int32_t& templateUsed, const std::string& recipients);
    // Records the clean close the next open looks for; writes no file.
    void OnCloseDocument() override;
    // Reads path through Serialize; false (after its message) when it cannot,
    // with the document reset.
    bool LoadDocumentFile(const std::string& path);
    // The same, and when the file is damaged the newest of NAME.BK1..BK3 that
    // reads is offered in its place; false when none is taken.
    bool LoadDocumentOrBackup(const std::string& path);
    static constexpr int DOCUMENT_BACKUPS = 3;
private:
    // The file whose backups this run has rotated already.
    std::string m_strBackupsRotated;
public:
    // The version of the file last read (DOC_FILE_VERSION after a save).
    uint32_t GetLoadedFileVersion() const { return m_nFileVersion; }

    // ---- A new member (KavDocNewMember.cpp)
    void SetUpNewMember();
    // Adds an unknown place (kind 20) with the next "~U" code as the last child of
    // parent and gives it path; its index, or -1 when no code is free.
    int32_t AddUnknownPlace(int32_t parent, const char* title, const std::string& path);

    // ---- The line (forwarded to the connection object, store/DocConnection.h;
    // the patrol layer's CDocConnection does the work, src/patrol/KavDocLine.cpp)
    // The serial port and its reader thread, the send path shared by the patrol
    // and the terminal, received bytes on their way to the engine, online state,
    // hang-up and break. UI thread only; the reader thread shares only the line
    // block (CommPort). Without a connection object the line is offline: sends
    // fail, nothing opens and nothing is started.
    static constexpr uint32_t OUTPUT_ROOM_TIMEOUT_MS = 5000;  // as long as one write may take

    // Opens the access point's port and starts its reader (true at once when a
    // port or socket is open already); false after its message or event-log entry.
    bool OpenDirectPort(const AccessPointRecord& ap);
    // Ends the reader thread (which closes the port) and joins it.
    void StopReaderThread();
    // true when all were written.
    bool SendBytes(const void* data, size_t n);
    // An empty text sends nothing and succeeds.
    bool SendString(const char* text);
    // Waits until the output queue has room for n more bytes; false when the time
    // passed or the line was aborted first.
    bool WaitForOutputRoom(size_t n, uint32_t timeoutMs = OUTPUT_ROOM_TIMEOUT_MS);
    // The carrier notice of a serial line.
    void SetOnline(bool carrier);
    void GoOffline();
    void HangUp(bool force);
    // Asks (when online), then hangs up and cancels the patrol; false when the
    // member declined.
    bool Disconnect();
    void SendBreak();
    void EndBreak();  // the break timer fired
    bool CanSendBreak() const;
    // The main window's one-second timer.
    void OnCommTimer();
    // The current access point's Line, or -1 when there is none.
    int32_t GetLineKind() const;
    // True when the carrier-detect line cannot tell that the call is up or down:
    // the access point says the modem keeps it on ("CdAlwaysOn"), or the device
    // reports no modem lines at all (a pseudo-terminal, some adapters). Online
    // then follows the modem's "CONNECT" answer and a hang-up ends the line at once.
    bool IsCarrierIgnored() const;
    bool IsOnline() const;
    // WM_KAV_SERIALNOTIFY (lParam SERIAL_*); always lets the reader run again.
    int OnSerialNotify(int32_t code);

    // What the line layer asks of windows and of parts built elsewhere. Each may
    // be empty: then nothing happens (the conversion passes the bytes through).
    struct LineHooks {
        std::function<void()> startBreakTimer;    // the main window's 600 ms break timer, once
        std::function<void()> startConnectTimer;  // the main window's connect timer
        std::function<void()> stopConnectTimer;
        std::function<void()> openRawLog;
        std::function<void()> closeRawLog;
        std::function<void()> caretTick;  // the terminal's caret hint, when one is pending
        // The receive conversion: text for the engine (at most cap bytes) from the line's bytes.
        std::function<size_t(char* out, size_t cap, const char* in, size_t n)> convertReceived;
        // Whether a patrol thread exists: only then does received text go to the
        // engine. Empty: always (the block drops text once a patrol has ended).
        std::function<bool()> patrolRunning;
        // The received text as the text-send dialog sees it, when one is open.
        std::function<void(const char* text, size_t n)> textSendReceived;
        std::function<void()> tapiHangUp;  // the telephony interface's hang-up
        // The main window's patrol bar: shown when a patrol starts; hidden when
        // it ends, giving whether it was visible (-1 when the window could not
        // tell).
        std::function<void()> showPatrolBar;
        // The member's terminal windows: shown (made when there is none), or
        // all minimised while a patrol runs.
        std::function<void()> showTerminal;
        std::function<void()> minimizeTerminals;
        std::function<int32_t(bool stopAnimation)> hidePatrolBar;
    };
    LineHooks m_lineHooks;
    // The line's flags the store and the windows read (the rest of the line's
    // state is the connection object's).
    bool m_bTapiClosing = false;
    int32_t m_nTransferMode = 0;        // CommPort::TRANSFER_MODE_BINARY while a transfer runs

    // ---- Place lists, file names, counters (KavDocLists.cpp)
    static std::string MakeContentsName(const char* baseName, int32_t kind, int32_t number, uint32_t flags);
    std::string MakeContentsPath(const char* baseName, int32_t kind, int32_t number, uint32_t flags) const override;
    std::string MakeDataPath(std::string_view fileName) const;
    static bool HasContentsList(int32_t kind);

    int32_t NewMessageFileNumber();
    int32_t NewTemplateFileNumber();
    int32_t NewMailFolderNumber();
    int32_t NewClippingFileNumber();
    int32_t NewForumFileNumber();
    int32_t NewTrashPlaceFileNumber();

    bool ContentsFileExists(int32_t index) const;
    CItemArray* LoadContents(CItem* place, bool log);
    CItemArray* LoadContentsByIndex(int32_t index, bool log);
    CItemArray* LoadTemplateList();
    CItemArray* LoadContents2(CItem* place);
    CItemArray* LoadContentsAt(int32_t index);
    void ReleaseContents(CItemArray* list);
    bool SaveContents(CItemArray* list);
    // Writes every modified cached list; lists that nobody holds any more (kept
    // after a failed write) are dropped once written. False when a write failed.
    bool SaveAllContents();
    // How the list files are read and written (not owned); none restores the default.
    void SetListFileStore(IListFileStore* store);
    size_t GetCachedListCount() const;
    // The cached list of a list-file name, or none (no use is added).
    CItemArray* PeekCachedList(const std::string& name) const;

    // Composed texts (UI thread only). None while no compose document maker
    // is installed (see store/ComposedText.h).
    CComposedText* GetComDoc(int32_t number, int32_t kind);
    CComposedText* GetComDocByIndex(int32_t templateNumber, int32_t& ref);
    void DeleteComDoc(int32_t number, int32_t kind);
    // Saves every cached composed text; false when one could not be saved.
    bool SaveComDocs();
    // Wraps every cached composed text again (after the wrap settings changed).
    void RecalcComDocs();
    // The place-tree index and list index of the message a composed item answers
    // or forwards (the unique ids of its place and of itself are in the item's
    // m_nRef2 and m_nRef); false when either is gone.
    bool FindItemByUids(int32_t& place, int32_t& entry, const CItem& item);

    // ---- Place-tree operations (KavDocPlaces.cpp): thin forwards to the place
    // tree for the patrol and the windows. An index that is not a place gives
    // none, -1 or an empty text, and setters do nothing.
    int32_t GetItemCount() const { return m_pPlaceTree->GetCount(); }
    CItem* GetItem(int32_t index) const;
    int32_t GetFirstChild(int32_t index) const;  // of -1: 0 for a non-empty tree
    int32_t GetNextSibling(int32_t index) const;
    int32_t GetItemParent(int32_t index) const;
    const char* GetItemName(int32_t index) const;
    void SetItemName(int32_t index, const char* title);  // marks the tree modified
    const char* GetItemFileName(int32_t index) const;
    int32_t GetItemKind(int32_t index) const;
    int32_t GetItemNumber(int32_t index) const;
    int32_t GetItemId(int32_t index) const;  // m_nRef2
    uint32_t GetItemUid(int32_t index) const;
    int32_t GetPlaceReservationId(int32_t index) const;
    void SetPlaceReservationId(int32_t index, int32_t id);
    void SetItemTime(int32_t index, FileTime time);
    void UnhidePlace(int32_t index);
    // The first place below the electronic-mail folder, depth first, whose m_nRef2
    // is the value (mail folders keep their "~M" number there); none when absent.
    CItem* FindItemById(int32_t value) const;
    // Stored by one of the last m_nNewPatrols patrols up to the current one.
    bool IsItemNew(int32_t index) const;
    // The member's handle at a place: the enclosing forum's for rooms, libraries
    // and sent mail, the parent's for patio rooms, else (or when that is empty) the
    // service root's.
    std::string GetPlaceHandle(int32_t index) const;
    // A forum (kind -4) comes with its standard rooms; a home party gets its flags,
    // text and path. The new index, or -1.
    int32_t InsertItem(int32_t parent, const char* code, const char* title, int32_t kind, const char* id,
                       int32_t number);
    // A mail folder titled "新しいﾒｰﾙ ﾌｫﾙﾀﾞ" with the next "~M" code, its number in
    // m_nRef2; the new index, or -1 when no number is free.
    int32_t NewMailFolder(int32_t parent);
    // A shortcut to the place below the parent (a favorites folder), with the
    // title; the new index, or -1 (KavDocShortcuts.cpp).
    int32_t CreateShortcut(int32_t parent, int32_t place, const char* title);
    // The tree index of the place a shortcut leads to, or -1.
    int32_t ResolveShortcut(const CItem* shortcut) override;
    // A folder may be made below the root, a folder or a favorites folder,
    // never below the fixed mail places (KavDocFolders.cpp).
    bool CanCreateFolderAt(int32_t index) const;
    // The electronic mail or a folder below it.
    bool IsInMailArea(int32_t index) const;

    // ---- Inserting places (KavDocInsert.cpp): the insert-place wizards' ends.
    // A forum, patio, home party or unknown place may go below a folder or the
    // service root, never below the mail places and never during a patrol.
    bool CanInsertPlaceAt(int32_t index) const;
    // Each runs its wizard (IPlaceWizards) and inserts on Finish: the new index,
    // or -1 when the wizard was cancelled, the parent refuses places, or no code
    // is free.
    int32_t InsertForum(int32_t parent);
    int32_t InsertPatio(int32_t parent, bool homeParty);
    int32_t InsertUnknownPlace(int32_t parent, const char* go);
    // The insertions themselves, also for the new-user wizard's forums.
    int32_t InsertForumPlace(int32_t parent, const ForumWizardData& forum);
    int32_t InsertPatioPlace(int32_t parent, const PatioWizardData& patio);
    int32_t InsertUnknownPlacePlace(int32_t parent, const UnknownPlaceWizardData& place);
    // The main window's inserts at the default places (the forum, patio and
    // home-party folders, the root for an unknown place), only with
    // m_bInsertAtDefault on and when the default place takes places.
    int32_t OnInsertForum();
    int32_t OnInsertPatio();
    int32_t OnInsertHomeParty();
    int32_t OnInsertUnknownPlace();
    // The wizards' duplicate checks.
    bool HasPlaceWithPath(const std::string& path) const;
    bool HasPlaceWithCode(int32_t kind, const std::string& code) const;

    // ---- Reservation definitions and patterns (KavDocReserve.cpp)
    // The definition a place carries; none in the trash, for 0 or -1, or when its
    // kind's array has no such id.
    CReserve* GetItemReservation(const CItem* item) const;
    // The current pattern becomes what the places carry now.
    void SaveReservationState();
    // Every place takes what the current pattern says (0 where it says nothing).
    void ApplyReservationPattern();
    // The command line's pattern request: false (with status text 28733) when no
    // pattern has the name.
    bool SelectPatternByName(const std::string& name);
    void OnDefinitions();
    // Runs the definitions sheet on copies and takes them back on OK; the result.
    int DoDefinitionsSheet(int32_t page, int32_t kind);

    // ---- Reservation patterns (KavDocPatterns.cpp) and the password change
    // (KavDocPassword.cpp)
    // "予約ﾊﾟﾀｰﾝ": the pattern dialog (IDocSheets); ignored while another of the
    // document's exclusive dialogs runs (store/DocDialogBusy.h).
    void OnReservationPatterns();
    // The pattern at index becomes the current one: the places' reservations go
    // into the pattern left, the chosen one is applied. Nothing for the current
    // index or one out of range.
    void SelectReservationPattern(int32_t index);
    // A new empty pattern, or a copy of the one at index (after the current one
    // took the places' reservations), at the end; its index, -1 when none.
    int32_t AddReservationPattern();
    int32_t CopyReservationPattern(int32_t index);
    // The current pattern goes, unless it is the only one; the one then current
    // is applied. False when refused.
    bool DeleteReservationPattern();
    void RenameReservationPattern(int32_t index, const std::string& name);
    // "ﾊﾟｽﾜｰﾄﾞの変更": the member's service password, reserved for the next
    // patrol or, when the member changed it at the service already, taken at
    // once (store/PasswordChange.h). Ignored like the pattern dialog, and while
    // a patrol runs.
    void OnChangePassword();

    // ---- Maintenance records and place-tree functions (KavDocMaintenance.cpp)
    // Records are used on the UI thread only: the patrol reaches them through the
    // record messages sent to the main window (DispatchRecordMessage). A null key
    // always names the own-patio block. Entries handed to Update/Add belong to the
    // document from the call on (they must come from new), also when nothing keeps
    // them. IDs and names of entries are cut to 8 and 18 bytes on a character
    // boundary before they are compared or kept.
    static constexpr uint32_t FORUM_MAINTAINED = 0x80000;  // a forum's place flag: it has a record
    MaintenanceRecord* LookupMaintenanceRecord(const char* key) const;
    void FreeMaintenanceRecords();
    void FreeMaintenanceRecordArrays(MaintenanceRecord* record);
    // KAV_COMM_CREATERECORD (lParam the forum's tree index): marks the forum as
    // maintained, makes its record and its maintenance node. An index that is not
    // a forum of the tree does nothing.
    void CreateMaintenanceRecord(int32_t forum);
    // Drops the forum's record and deletes its maintenance node with everything
    // below it; false when the forum has no record or the node is still in use.
    bool RemoveMaintenanceRecord(int32_t forum);
    // WM_KAV_RECORDUPDATE (wParam key, lParam applicant): the answer for the host,
    // 0 undecided, 1 approve with the welcome mail, 2 approve, other refuse.
    int32_t UpdateMaintenanceRecord(const char* key, MaintenanceEntry* applicant);
    // WM_KAV_RECORDADD (wParam key, lParam entry): appends a refused ID; a null
    // entry empties the refused-ID list.
    void AddMaintenanceEntry(const char* key, MaintenanceEntry* entry);
    // WM_KAV_RECORDFIND2 / WM_KAV_RECORDFIND1 (wParam key, lParam pos; value 2 / 1):
    // the next refused-ID entry from *pos with that value, *pos then one past it;
    // none (and *pos at the end) when there is no more. The entry stays the
    // document's and is valid until the record next changes.
    MaintenanceEntry* FindMaintenanceEntry(const char* key, int32_t* pos, int32_t value);
    // The main window's handling of WM_KAV_RECORDUPDATE to WM_KAV_RECORDPASSWORD;
    // with no document open the entry that came with the message is freed and the
    // result is 0. WM_KAV_RECORDPASSWORD (wParam key, lParam a string) copies the
    // record's current maintenance password (a null key: the own patio's): 1 when
    // there is one. Any other
    // message: 0.
    static LRESULT DispatchRecordMessage(CKavDoc* doc, uint32_t message, WPARAM wParam, LPARAM lParam);

    // Tree indexes; -1 for none or for an index outside the tree.
    int32_t FindForumOf(int32_t place) const;  // the place or its nearest forum above; never the root
    int32_t FindForumOfItem(const CItem* item) const;
    int32_t FindOwningForum(int32_t place) const;  // by the fixed shapes of a forum's subtree
    // The first number from 21 to 259 that nothing below the place's parent
    // carries; NO_FREE_NUMBER when all are taken or the place is none.
    int32_t FindFreeChildNumber(int32_t place) const;
    int32_t FindChildByNumber(int32_t place, int32_t number) const;  // at any depth
    bool IsInTrash(int32_t place) const;
    bool GetNoLogout() const;
    void ToggleNoLogout();
    bool GetGetForumList() const;
    void ToggleGetForumList();
    // Whether the one- or two-byte character is one of the quote marks.
    bool ContainsChar(std::string_view ch) const;
    // Every message view lays out its message bars again.
    void RefreshMessageViews();
    // Moves the files of downloaded entries that lie in the download folder to
    // newFolder; called before the new folder is stored.
    void MoveDownloadedFiles(const std::string& newFolder);
    bool MoveEntryFile(CItem* entry, const std::string& newFolder) const;

    // ---- Store services for the patrol (KavDocPatrolServices.cpp)
    // The cursor's item from its tree index, and the handle to use there: the
    // member's handle in the enclosing forum or patio, else the service root's.
    void ResolvePatrolCursor(ItemCursor& cursor) const;
    // KAV_COMM_REMOVERESERVATION: the entry at the cursor's index of its list goes,
    // with its composed text and the message shortcut it points to.
    void RemoveReservation(const ItemCursor& cursor);
    void RemoveListItem(CItemArray* list, int32_t index, bool views, bool deleteText, bool linked);
    bool FindItemByUids(const CItem* entry, int32_t* place, int32_t* found);
    // A mail folder holds a received mail with this host identifier; that mail
    // is marked seen in the list being read.
    bool FindMailInFolders(const char* identifier);
    // Mails of the mail folders not seen in the last list are gone from the host.
    void ResetReceivedMailState();
    void HoldMailFolderLists();
    void ReleaseMailFolderLists();
    int32_t FindWeeklyNews() const;

    // ---- Entry moves (KavDocEntryMoves.cpp)
    // The entry with its body (and, unless withoutChildren, its direct children)
    // into dst, whose body file is open; the shortcuts that point at it follow.
    // The new index in dst, or -1 (a message shortcut, or a shortcut child that
    // has children or news of its own: nothing changes).
    int32_t MoveEntry(CItemArray* src, int32_t index, CItemArray* dst, uint32_t placeUid, bool views,
                      bool withoutChildren);
    int32_t MoveEntryToPlace(CItemArray* src, int32_t index, int32_t place, bool views);
    // From one place's list to another's; -1 for the same place or a list that
    // cannot be had.
    int32_t MoveItems(int32_t fromPlace, int32_t index, int32_t toPlace);
    // ---- The mail assistant's sort (KavDocMailSort.cpp)
    // Each received (sent) mail, only those of the current patrol when asked,
    // into the mail folder of the first enabled rule that matches it.
    void SortReceivedMail(bool onlyThisPatrol);
    void SortSentMail(bool onlyThisPatrol);
    // The menu's sort over all mail, the mail folders' lists held meanwhile.
    void SortAllMail(bool received);
    // The mail folder below the electronic mail with that number, or -1.
    int32_t FindSortDestination(int32_t number) const;
    template <typename Decide>
    void SortMailPlace(int32_t place, bool onlyThisPatrol, Decide&& decide);
    // The entry's message-shortcut children, then the entry (never the header).
    void RemoveEntryWithShortcuts(CItemArray* list, int32_t index, bool views, bool deleteText, bool linked);
    // A message shortcut names its target by the unique ids of the place
    // (m_nNumber) and of the entry (m_nOffset).
    bool FindItemByIds(const CItem* shortcut, int32_t* place, int32_t* entry) override;
    // Removes the place's list with its files; the list object goes too.
    void DeleteMessageList(CItemArray* list);

    // ---- Read marks of subtrees (KavDocReadMarks.cpp)
    // Every entry of the place and of every place below it read; or their new
    // entries (by the new-message definition) unread again.
    void MarkAllRead(int32_t index);
    void MarkNewUnread(int32_t index);

    // ---- Trash (KavDocTrash.cpp): copies of places in the trash, and the
    // delete, move-to-trash and restore of entries and places. UI thread only.
    int32_t GetTrashIndex() const;
    bool IsTrashEmpty() const;
    void EmptyTrash();
    // The command "ごみ箱を空にする": its update (no patrol, something in the
    // trash) and the command, which asks first.
    bool CanEmptyTrash() const;
    void OnEmptyTrash();
    int32_t CopyPlaceChainToTrash(CItem* place);
    int32_t GetTrashPlace(int32_t parentCopy, CItem* place);
    int32_t RestorePlaceChain(CItem* copy);
    int32_t RestorePlace(int32_t parent, CItem* copy);
    // Asks what the operation needs asked, then carries it out; false when the
    // member declined, a patrol runs, or the operation failed.
    bool DeleteItems(CItemArray* list, int32_t index, int32_t mode, int32_t ops, int32_t days, bool quiet,
                     bool thread);
    // Carries the operation out without questions. The whole list (SELECT_ONE
    // at index 0) goes with its files when done; *removed then says so, and the
    // caller's use of it is gone with it.
    // An interruptible one refuses to start while a Cancel of a job that could
    // not stop is pending. Unless quiet it runs behind the progress dialog.
    bool DoDeleteItems(CItemArray* list, EntryOperation op, bool interruptible, bool quiet,
                       bool* removed = nullptr);
    // The entries chosen by the operation, on the list (its use held by the
    // caller), reporting to the dialog when there is one. From the UI thread or
    // the progress dialog's worker; false when cancelled or the target failed.
    bool ApplyToEntries(CItemArray* list, const EntryOperation& op, ITrashProgress* dlg = nullptr);
    // The progress dialog's job, on its worker (or at once without a dialog).
    bool TrashThreadProc(const TrashProgressRequest& request, ITrashProgress* dlg);
    // A place with everything below it, children first; false at the first
    // place that could not be carried (it and what is left stay).
    bool DeletePlaceTree(int32_t place, int32_t ops);
    bool DeletePlace(int32_t place, int32_t ops, bool interruptible = true);
    bool AskForOneEntry(const CItemArray& list, EntryOperation& op);
    bool AskForMarkedEntries(const CItemArray& list, EntryOperation& op);
    bool RunListOperation(CItemArray* list, const EntryOperation& op, bool interruptible, bool quiet);

    // ---- Auto-delete (KavDocAutoDelete.cpp)
    // The rule that applies to the place: none when auto-delete is off, the
    // place is in the trash, or its rule (or its kind's default) names none.
    const CDelete* GetAutoDeleteRule(const CItem* place) const;
    bool CanAutoDeletePlace(CItem* place);
    // Carries out the place's rule. *askOnce asks the member before the first
    // place that has entries (unless quiet); false when declined or failed.
    bool AutoDeletePlace(CItem* place, bool* askOnce, bool quiet, ITrashProgress* dlg);
    // Before the last save: the run over every place when it is due; false
    // refuses the close. With mayRefuse off (nobody can answer) Cancel acts
    // as No.
    bool AutoDeleteOnClose(bool mayRefuse = true);
    // Every place of the tree; the progress dialog's job in auto-delete mode.
    bool RunAutoDelete(ITrashProgress* dlg);
    // The rows of a place's rule combo box: "(通常)" id 0, "(なし)" id -1,
    // then the rules in order.
    int32_t RuleComboPosToId(int32_t pos) const;
    int32_t RuleIdToComboPos(int32_t id) const;

    // ---- Pre-patrol checks (KavDocMailChecks.cpp, KavDocReservationChecks.cpp)
    // What the patrol is about to send is checked while the member is still at
    // the keyboard; a failed check shows its message, takes the member to the
    // place or entry and answers false.
    static constexpr size_t RESOLVED_ADDRESSES_SIZE = 20000;  // the output buffer, its end byte included
    static constexpr int RESOLVE_INVALID = -1;     // a recipient that is no address
    static constexpr int RESOLVE_TOO_LONG = -2;    // the list or its resolved text does not fit
    static constexpr int RESOLVE_SAME_NAME = -3;   // a name used twice in the address book
    // The recipient list ("," between names) with address-book names replaced by
    // their addresses, "," between them; the RECIPIENT_* flag word of the
    // addresses, or a RESOLVE_* code (out is then empty). WM_KAV_RESOLVEADDR's
    // form writes into a buffer of RESOLVED_ADDRESSES_SIZE bytes.
    int ResolveMailAddresses(std::string& out, std::string_view list) const;
    int ResolveMailAddresses(char* out, const char* list) const;
    // The reserved mail of the received- and sent-mail places: recipients,
    // titles, files, sizes; sets the host block's long-mail flag for a plain
    // mail that the mail phase must send in steps.
    bool CheckOutgoingMail();
    // The other reservations from the forum folder on: the own patio's pending
    // changes, forums' short names and passwords, and every reserved entry.
    bool CheckReservationsBeforePatrol();
    // The browser goes to the place (tree index) and its entry (-1: the place
    // itself), opening the Properties window when asked; nothing without a
    // browser (store/DocBrowser.h).
    void ShowPlace(int32_t place, int32_t entry, bool properties, bool firstUnread = false);
    // One record per reserved entry of every place, each holding a use of its
    // list, and the giving back of those uses.
    void CollectReservedMessages(std::vector<ReservedEntryRecord>& records);
    void FreeReservedMessageList(std::vector<ReservedEntryRecord>& records);
    // "予約確認してから自動巡回" (F5): the save, the checks, the reservation
    // confirmation (IDocSheets), then what it ended with: the patrol, a jump to
    // a place or message, or nothing. Nothing while a patrol runs.
    void OnConfirmAndPatrol();

    // ---- The mail assistant's sheet (KavDocMailAssistant.cpp)
    // "ﾒｰﾙ ｱｼｽﾀﾝﾄ": both rule lists edited on copies (IDocSheets); OK replaces
    // the document's. A request while the sheet is open is ignored; the result
    // is the sheet's, or IDCANCEL then.
    int OnMailAssistant();

    // ---- The address book (KavDocAddrBook.cpp)
    // Each change marks the document modified and tells the views with a
    // CUpdateHint (first: the folder concerned, index: the entry or -1):
    // HINT_ADDR_ADDED, HINT_ADDR_CHANGED (fields), HINT_ADDR_REBUILT (entries
    // removed or moved; views build themselves again).
    // An address or a folder (fields.m_nKind) as the last child of the folder;
    // its index, or -1 when parent is no folder. The name is made unique.
    int32_t AddAddrEntry(CView* sender, int32_t parent, const CAddr& fields);
    // The five texts as given (the name is not made unique).
    bool SetAddrFields(CView* sender, int32_t index, const CAddr& fields);
    // Not the root, and no folder that holds entries.
    bool CanRemoveAddrEntry(int32_t index) const;
    // Removes all of them, or none when one may not go.
    bool RemoveAddrEntries(CView* sender, const std::vector<int32_t>& indexes);
    // The two entries' contents change places; the links stay.
    bool SwapAddrEntries(CView* sender, int32_t a, int32_t b);
    // The addresses become the last children of the folder, in the order of
    // their indexes from the highest down; false (nothing moved) when one is
    // not an address or folder no folder.
    bool MoveAddrEntries(CView* sender, const std::vector<int32_t>& indexes, int32_t folder);
    // The CSV file's lines as addresses under the root: how many, or -1 when
    // the file could not be read. Writing every address: false when it could not.
    int ImportAddrBook(CView* sender, const std::string& path);
    bool ExportAddrBook(const std::string& path) const;

    // ---- The file check (KavDocFileCheck.cpp)
    // "ﾌｧｲﾙのﾁｪｯｸ": the check's wizard (IDocSheets); nothing while another
    // guarded sheet is open.
    void OnFileCheck();
    // The check, on the wizard's worker: the place tree, then the list of every
    // place, asking the member about each finding and repairing an unreadable
    // list on the member's word. The number of findings, or -1 when it was
    // stopped (by the member or the context's cancel); *repaired counts the
    // repairs. With log, CHKFILE.LOG in the member's folder is written anew.
    int CheckFiles(CWorkerContext& context, bool log, int* repaired);
    // Rebuilds the list of the place at index from its body file: the list file
    // is deleted and the body file moved to a new "VLM" file in the temporary
    // folder, whose path goes to tempPath. 0 rebuilt, -1 moved but not rebuilt,
    // -2 no body file moved.
    int RewriteMessageFile(int32_t index, std::string& tempPath);
    // Appends the text and CR LF to the check log of the last logging check; a
    // log that cannot be opened costs only the line.
    void WriteCheckLog(std::string_view text);
    // The same with the string id's text, text going in for %1 when given.
    void WriteCheckLogMessage(uint32_t id, std::string_view text = {});
    // The progress page's start on the UI thread: the views hold still (bulk)
    // and the event log notes the start.
    void BeginFileCheck();
    // The closing page's report of the outcome (event log, check log); the text
    // the page shows, or empty for its own words (nothing was found).
    std::string ReportFileCheckOutcome(int found, int repaired, bool log);
    std::string m_strCheckLog;  // the check log's path, once a check logged
    // The log import into one place (store/LogImporter.h): the messages of the
    // captured log at path into the list of the place at index; false when the
    // file could not be read to its end, or no importer is installed.
    bool ImportLogMail(const std::string& path, int32_t index);
    // The log import's option: conference messages end only at their end marks
    // (a blank and a backspace). The import wizard sets it.
    int32_t m_nImportOption = 0;
    // The import wizard's last mode and recycle option, offered again next time.
    int32_t m_nImportMode = 0;
    int32_t m_bImportRecycle = 0;
    // "ｲﾝﾎﾟｰﾄ": the import wizard (IDocSheets) at the place (-1 none), offering the
    // import into that place alone when canOnePlace, and a new room under the
    // conference folder (-1 none).
    void DoImport(int32_t place, bool canOnePlace, int32_t folder);

    // ---- Accessors
    CItemArray* GetPlaceTree() const { return m_pPlaceTree.get(); }
    CReserveArray* GetReserveArray(int kind) const
    {
        return kind >= 0 && kind < RESERVE_KIND_COUNT ? m_pReserve[static_cast<size_t>(kind)].get() : nullptr;
    }
    std::vector<std::unique_ptr<CRsrvPat>>& GetPatterns() { return m_pPatterns; }
    int32_t GetPatternIndex() const { return m_nPattern; }
    CDeleteArray* GetDeleteRules() const { return m_pDeleteRules.get(); }
    std::vector<std::unique_ptr<CAssist>>& GetReceiveRules() { return m_pReceiveRules; }
    std::vector<std::unique_ptr<CAssistSend>>& GetSendRules() { return m_pSendRules; }
    CAddrArray* GetAddrBook() const { return m_pAddrBook.get(); }
    CEventLog& GetEventLog() { return m_EventLog; }
    void AddEventLog(uint32_t id) { m_EventLog.AddEventLog(id); }
    void AddEventLogFormat(uint32_t id, const std::string& arg) override { m_EventLog.AddEventLogFormat(id, arg); }
    CMaintenanceMap& GetMaintenanceMap() { return m_mapMaintenance; }
    HostSessionBlock& GetHostSession() { return *m_pHostSession; }
    const HostSessionBlock& GetHostSession() const { return *m_pHostSession; }
    CommPort& GetCommPort() { return *m_pCommPort; }
    const FieldKey* GetFieldKey() const { return m_fieldKey ? &*m_fieldKey : nullptr; }
    // The key of the member's secret fields; opening a member sets it from the
    // member's key file.
    void SetFieldKey(const FieldKey& key) { m_fieldKey = key; }

    // ---- Store
    std::unique_ptr<CItemArray> m_pPlaceTree;
    // Open place lists by list-file name; owned here, shared by use count.
    std::map<std::string, std::unique_ptr<CItemArray>> m_mapContents;
    mutable CCriticalSection m_csContents;
    // By file number (1 to 999,999).
    std::map<int32_t, std::unique_ptr<CComposedText>> m_mapMessageDocs;   // "~C%06d.MSG"
    std::map<int32_t, std::unique_ptr<CComposedText>> m_mapTemplateDocs;  // "~T%06d.MSG"
    int32_t m_nLastMessageFile = 0;
    int32_t m_nLastTemplateFile = 0;
    int32_t m_nLastMailFolderFile = 0;
    int32_t m_nLastClipFolderFile = 0;
    int32_t m_nLastUnknownPlaceFile = 0;
    int32_t m_nLastTrashFile = 0;
    int32_t m_nReservedCounter1 = 0;  // carried by the document file unchanged
    int32_t m_nReservedCounter2 = 0;
    std::array<int32_t, 3> m_nReservedValues{};  // values 53 to 55 of the file, carried unchanged

    // ---- Reservations, rules and records
    std::array<std::unique_ptr<CReserveArray>, RESERVE_KIND_COUNT> m_pReserve;
    std::vector<std::unique_ptr<CRsrvPat>> m_pPatterns;
    int32_t m_nPattern = 0;
    std::unique_ptr<CDeleteArray> m_pDeleteRules;
    std::vector<std::unique_ptr<CAssist>> m_pReceiveRules;
    std::vector<std::unique_ptr<CAssistSend>> m_pSendRules;
    std::unique_ptr<CAddrArray> m_pAddrBook;
    CMaintenanceMap m_mapMaintenance;
    OwnPatioMaintenance m_OwnMaintenance;
    std::array<int32_t, TEMPLATE_SITUATION_COUNT> m_nDefaultTemplate{};
    std::array<int32_t, TEMPLATE_SITUATION_COUNT> m_bTemplateShowProps{};
    std::array<int32_t, AUTO_DELETE_KIND_COUNT> m_nDefaultDeleteRule{};

    // ---- Event log (entries and limit) and windows
    CEventLog m_EventLog{*this};
    std::list<std::unique_ptr<FrameState>> m_listFrameStates;
    // The records of the windows open now, asked for at every save once the
    // shell has windows for the document; until then m_listFrameStates is saved.
    std::function<std::vector<FrameState>()> m_frameStateSource;
    int32_t m_bOpenDefaultWindows = 0;
    int32_t m_bShowPatrolBar = 1;
    int32_t m_bLastCloseClean = 1;
    DocRect m_rcSearchWindow;
    // The last open page of the definitions, customise and mail-assistant sheets.
    int32_t m_nDefinitionsPage = 0;
    int32_t m_nCustomizePage = 0;
    int32_t m_nAssistPage = 0;

    // ---- Search
    std::list<std::string> m_listSearchWords;  // newest first
    std::string m_strSearch;
    std::string m_strSearchUpper;
    std::array<int32_t, 3> m_bSearchOptions{1, 0, 0};
    int32_t m_bSearchActive = 0;
    std::vector<std::pair<int32_t, int32_t>> m_arrSearchResults;
    CEvent m_hSearchStop{true, false};
    // The rest of the query (KavDocQuery.cpp, store/Query.h): kept for the
    // session, not in the document file.
    int32_t m_nQueryPlace = 0;  // the start place's tree index
    int32_t m_nQueryDateMode = 0;
    FileTime m_ftQueryFrom = 0;
    FileTime m_ftQueryTo = 0;
    int32_t m_nQueryMonths = 1;
    int32_t m_nQueryDays = 1;
    int32_t m_nQueryKind = -1;  // never chosen: the first kind
    // The test of one entry: its kind, its time against from and to (a
    // QueryDateRange), then the text in its title and, unless subjectsOnly,
    // in its body or composed text. Also the browser's find across messages.
    bool EntryMatchesQuery(int32_t index, CItemArray* list, const std::string& text, bool matchCase,
                           bool subjectsOnly, int32_t dateMode, FileTime from, FileTime to, int32_t kind);
    // A new query's text: the stop event cleared, the highlight on, the text at
    // the head of the recent words (an equal one, case aside, goes), the
    // results emptied.
    void RememberQuery(const std::string& text);
    // The search on the query thread from m_nQueryPlace with the stored
    // settings, the results appended to m_arrSearchResults (which nobody else
    // touches until it ends); a QueryOutcome.
    int RunQuery();
    int RunQueryAt(FileTime now);

    // ---- Keyboard
    std::vector<AccelEntry> m_pAccel;
    int32_t m_nAccel = 0;
    std::unique_ptr<AccelTable> m_hAccel;

    // ---- Terminal (the line layer writes the text; the document owns the ring,
    // whose line count, row and column are the document file's values)
    CTermRing m_TermRing;
    int32_t m_bTermInputDuringPatrol = 0;

    // ---- Patrol record
    int32_t m_nPatrol = 1;
    std::array<FileTime, PATROL_TIME_COUNT> m_ftPatrols{};
    int32_t m_nNewPatrols = 0;
    FileTime m_ftSaved = 0;
    FileTime m_ftLineCut = 0;
    FileTime m_ftLastLogin = 0;
    FileTime m_ftFirstPatrol = 0;
    FileTime m_ftAutoDelete = 0;
    bool m_bCloseRefused = false;  // the last SaveOnClose was refused by the member
    FileTime m_ftReserved4 = 0;  // carried by the document file unchanged
    FileTime m_ftReserved6 = 0;
    int32_t m_bMailPhaseMark = 0;
    int32_t m_nPriorityFilter = 2;

    // ---- Line and host blocks (the patrol and the line layer add their thread,
    // the current access point and their run-time state beside these)
    std::unique_ptr<CommPort> m_pCommPort;
    std::unique_ptr<HostSessionBlock> m_pHostSession;

    // ---- Telnet connection (forwarded to the connection object; the work is in
    // src/patrol/KavDocTelnet.cpp)
    // The LINE_TELNET line: the look-ups of the access point's host and port, the
    // non-blocking connect, the option negotiation, the socket's part of the
    // receive and send paths, its close and the clean-up. UI thread only; the
    // look-ups and the socket report through the main window (WM_KAV_HOSTRESOLVED,
    // WM_KAV_SERVRESOLVED, WM_KAV_SOCKET), whose relay calls the handlers below.
    // The patrol thread asks with KAV_COMM_RESOLVEHOST, KAV_COMM_CONNECTTELNET,
    // KAV_COMM_RECONNECT and KAV_COMM_CLEANUPWINSOCK and waits on the host block's
    // m_hResolvedEvent and m_hDataEvent; failures set the status word.
    //
    // True when the address and the port are both known (m_hResolvedEvent is then
    // set) or their look-ups are under way.
    bool ResolveTelnetHost(const std::string& host, const std::string& service);
    // The look-ups' notices: lParam as PackLookupResult gives it (TelnetLine.h).
    void OnHostResolved(WPARAM handle, LPARAM value);
    void OnServiceResolved(WPARAM handle, LPARAM value);
    // True when the connect is under way; its outcome comes as a socket notice.
    bool ConnectTelnet(const AccessPointRecord* ap);
    // Closes the socket and connects again to the resolved address.
    bool Reconnect();
    // WM_KAV_SOCKET: the notices of the document's current socket only.
    LRESULT OnSocketNotice(WPARAM socket, LPARAM notice);
    // Cancels the look-ups, closes the socket, wakes a patrol waiting for the
    // resolution.
    void CleanupWinsock();
    bool IsWinsockStarted() const;
    // The receive filter for one received byte: 0 data, 1 part of a command
    // (dropped), 2 the data byte 0xFF. Every byte is data unless the line is telnet.
    int TelnetFilter(uint8_t b);
    // The current access point's line is LINE_TELNET.
    bool IsTelnetLine() const;
    // The resolved socket address (network order); 0 while unknown.
    uint32_t GetTelnetAddress() const;
    uint16_t GetTelnetPort() const;

    // ---- B-Plus transfers (forwarded; the work is in src/patrol/KavDocTransfer.cpp)
    // Hands the line to the transfer thread (the host's ENQ ended a block and was
    // answered); its end comes as XFER_END.
    void StartBinaryTransfer();
    // WM_KAV_XFERNOTIFY (wParam XFER_..., lParam as the code says).
    intptr_t OnTransferNotify(uintptr_t code, intptr_t value);

    // ---- The connection object (store/DocConnection.h)
    // The one made by the installed maker when the document was made; none
    // without a maker. Replacing it is for the patrol layer (and tests).
    IDocConnection* GetConnection() const { return m_pConnection.get(); }
    void SetConnection(std::unique_ptr<IDocConnection> connection);

public:

private:
    // Marks the document modified and broadcasts the address-book hint.
    void AddrBookChanged(CView* sender, int32_t hint, int32_t parent, int32_t index);
    // The query's steps (KavDocQuery.cpp).
    int SearchQueryPlace(int32_t index, const QueryDateRange& range, int32_t& steps);
    bool SearchQueryList(CItemArray& list, uint32_t placeUid, const QueryDateRange& range);
    bool FindLinkedEntry(uint32_t placeUid, uint32_t entryUid, int32_t* place, int32_t* entry);
    void TakeDefinitionsSheet(DefinitionsSheetData& data, const CItemArray* templates);
    void FillConfirmSheet(ConfirmSheetData& data);
    void TakeConfirmSheet(const ConfirmSheetData& data);
    void FreeContentsCaches();
    // The document file's parts (KavDocFile.cpp).
    void StoreDocumentFile(CArchive& ar);
    void LoadDocumentBlocks(CArchive& ar, uint32_t version);
    void SerializeCommonBlocks(CArchive& ar, uint32_t version);
    void SerializeValues(CArchive& ar);
    void SerializeFrameStates(CArchive& ar);
    void SerializeAccelerators(CArchive& ar);
    void ReadDocumentProfile();
    void WriteDocumentProfile() const;
    void ReadOldIdentities(CArchive& ar);
    enum DocumentLoad { DOCUMENT_LOADED, DOCUMENT_REFUSED, DOCUMENT_DAMAGED };
    // Without a message for a damaged file; problem names the file (and the link
    // check's code) for the one the caller shows.
    DocumentLoad ReadDocumentFile(const std::string& path, std::string& problem);
    // Asks whether the password entered becomes the member's when the file's
    // password cannot be read with the key; false when the member declines.
    bool SetPasswordAgain(const std::string& userID);
    // Upgrades of older files (KavDocUpgrade.cpp), by where they run in the load.
    void UpgradePlaceTree(uint32_t version);
    void UpgradeDefinitions(uint32_t version);
    void UpgradeAfterDeleteRules(uint32_t version);
    // The service guide's places under the folder (the new member's set-up and
    // the upgrade of older files share them).
    void AddServiceGuidePlaces(int32_t guide);
    // Steps of the open, each false after its message.
    bool CheckDataRoot(const std::string& root);
    bool OpenNewMember(const std::string& folder, const std::string& path, const std::string& userID);
    bool OpenExistingMember(const std::string& path, const std::string& userID);
    void AfterOpen();
    // TEMPORARY stand-ins for steps that are built elsewhere later.
    void PostNotice(const std::string& title, const std::string& text);  // into the received mail
    void CheckSettingsFolders();                                          // download and log folders
    // The file check's steps (KavDocFileCheck.cpp): one place's list, the
    // findings (0 or 1) or -1 to stop; the repair of an unreadable list and the
    // member's word to go on, false to stop.
    int CheckPlaceFiles(int32_t index, bool log, int& repaired);
    bool RepairPlaceList(int32_t index, bool log, int& repaired);

    // Counters.
    int32_t NextFreeNumber(int32_t& counter, const char* format);
    // Place lists.
    enum class MissingList { Refuse, MakeEmpty };
    CItemArray* LoadList(CItem* place, bool log, MissingList missing);
    // Saves under the cache lock; on a failure the path is left in failedPath, and
    // firstFailure says whether the list's last write had succeeded.
    bool SaveContentsLocked(const std::string& name, CItemArray* list, std::string& failedPath,
                            bool* firstFailure = nullptr);
    std::map<std::string, std::unique_ptr<CItemArray>>::iterator FindCacheEntryLocked(const CItemArray* list);
    void ReportWriteFailure(const std::string& path, bool askMember);
    IListFileStore& ListFiles() const;
    CItemArray* FindCachedLocked(const std::string& name) const;

    IListFileStore* m_pListFiles = nullptr;
    // One loader per list-file name at a time: a second loader of the same list
    // waits for the first and then finds the list in the cache, so no stale read
    // can enter the cache after a newer save of the same list.
    std::map<std::string, std::shared_ptr<CCriticalSection>> m_mapLoading;
    // Lists whose last write failed: the member is told once per list, not at
    // every release of it.
    std::set<std::string> m_setUnsavedLists;
    std::optional<FieldKey> m_fieldKey;
    bool m_bPasswordUnreadable = false;  // the file's password block did not open with the key
    uint32_t m_nFileVersion = DOC_FILE_VERSION;
    const std::thread::id m_uiThread = std::this_thread::get_id();  // the thread that made the document

    // ---- Connect and patrol (forwarded to the connection object; the work is in
    // src/patrol/KavDocPatrol.cpp, the patrol thread's own side is CAutoPatrol in
    // src/patrol/Connect.cpp and AutoPatrolRun.cpp; the store's steps around a
    // patrol are in KavDocConnection.cpp). The last block of the class: it sets
    // its own access.
public:
    // UI thread only. The patrol thread reaches the document through the host
    // block, the requests and the few members named below as its own.
    //
    // A full patrol from the menu, the toolbar or the command line; nothing
    // while a patrol, its thread or a dial-up hang-up is in progress.
    void StartPatrolIfIdle();
    // Offline: a login-only patrol. Online or dialling: disconnects.
    void OnLoginOnly();
    // ID_PATROL_END: joins the thread (serving sends meanwhile), saves and ends
    // the patrol state.
    void OnPatrolThreadEnd();
    // Before the document goes: a running patrol is cancelled and joined (serving
    // sends meanwhile), so it never outlives what it uses.
    void EndPatrolForClose();
    void AbortPatrol();
    void OnSkip();
    bool CanStartPatrol() const;
    bool CanSkip() const;
    bool IsAutoPatrol() const;
    bool HasPatrolThread() const { return m_pPatrolThread != nullptr; }
    // The exit code of the last patrol thread: its final status word.
    int32_t GetLastPatrolResult() const { return m_nLastPatrolResult; }

    // The connect step's next access point (KAV_COMM_NEXTAP), with the seconds to
    // wait before trying it (0: give up).
    int NextAccessPoint();
    // Handlers of the connect requests whose lines are not built yet: each says
    // so in the event log and answers failure (the dial-up one answers success
    // when there is nothing to dial). The telnet ones are in "Telnet connection".
    int DialTapi();
    int DialRas();
    // Patrol thread: counts a patrol and records its time.
    void RecordPatrolTime();

    // The store's steps around a patrol (KavDocConnection.cpp).
    // The patrol starts and ends with the ordinary save; false (after its
    // message) when the document file could not be written.
    bool SaveBeforeAndAfterPatrol();
    // The checks before a full patrol are with the pre-patrol checks above.

    // The requests object the patrol thread sends through (not owned); none
    // means the main window's requests.
    IPatrolRequests* m_pPatrolRequests = nullptr;
    std::unique_ptr<CThread> m_pPatrolThread;
    std::atomic<int32_t> m_nPatrolThreadResult{0};
    // The patrol thread has posted its end (ID_PATROL_END).
    std::atomic<bool> m_bPatrolThreadEnded{false};
    int32_t m_nLastPatrolResult = 0;

private:
    // Last of the members: it goes (joining a running transfer) before the line
    // block and the host block it works on.
    std::unique_ptr<IDocConnection> m_pConnection;
};

// The file check's worker body: the check on the document, its findings as the
// result and the repairs as the second result of WM_KAV_WORKDONE.
WPARAM FileCheckThreadProc(CKavDoc& doc, CWorkerContext& context, bool log);

// The query thread's body: CKavDoc::RunQuery, its outcome the result of
// WM_KAV_WORKDONE; the worker's cancel event is the document's m_hSearchStop.
WPARAM QueryThreadProc(CKavDoc& doc, CWorkerContext& context);
