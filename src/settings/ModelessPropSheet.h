#pragma once
// The Properties window: a modeless sheet that shows and edits whatever the
// member last selected (a place of the place tree, an entry of a place's list,
// the terminal, the event log, or nothing). Every view with a selection hands
// it in through SetSelection; the window picks the main page and the extra
// pages of the item's kind, rebuilds its tabs only when that set changed,
// loads every page from the item and refreshes the active one. The pages
// write each change into the item at once (there is no OK step).
//
// The window exists once per main window; while it does not, the views have
// nothing to tell (Current() is null).

#include <QPointer>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "settings/MyModelessSheet.h"

class CItem;
class CItemArray;
class CItemPage;
class CKavDoc;
struct AttachmentRecord;
struct ItemCursor;

// The item pages, in the order the window makes them.
enum class PropPage : int {
    None, Mes, Folder, Forum, ForumMes, ForumLib, File, Write, HP, MailRead, MailWrite, ReservePlace,
    ReserveSub, ForumAnn, ForumBbs, ForumMesMain, ForumLibMain, FolderSub, Sent, WriteMes, Root, Term,
    EventLog, Template, MailReceived, PlaceTemplate, MailFuzai, ForwardMail, PlaceBill3M, ReserveForumMes,
    PlaceAnNew, SendBinMail, BinMailSent, UploadFile, HpSep, FavorRoot, Shortcut, SubjectShortcut,
    MailFolder, MailSDL, SubjectSDL, TemplateMes, WriteEnclosure, ReadEnclosure, FileDown,
    MailReceivedDetail, PlaceClipMain, PlaceClip, Advanced, PlaceBbs, WriteBbs, UnknownPlace, SpecialMail,
    Trash, Delete, Status, Guest, PatioSetup, Accept, PlaceSom, AcceptAssist, Reject, InfoFolder, Attr,
    Count
};
inline constexpr size_t PROP_PAGE_COUNT = static_cast<size_t>(PropPage::Count);

// The selection kinds of an ItemCursor, and the window's types of the
// selections that are not items (256 plus the kind).
inline constexpr int32_t SELECTION_NOTHING = 0;
inline constexpr int32_t SELECTION_ITEM = 1;
inline constexpr int32_t SELECTION_TERMINAL = 2;
inline constexpr int32_t SELECTION_EVENTLOG = 3;
inline constexpr int32_t PROP_TYPE_NOTHING = 256;
inline constexpr int32_t PROP_TYPE_TERMINAL = 258;
inline constexpr int32_t PROP_TYPE_EVENTLOG = 259;

// The extra-page sets of a kind.
inline constexpr uint32_t PROPSET_PLACE_RESERVE = 0x1;
inline constexpr uint32_t PROPSET_SUBJECT_RESERVE = 0x2;
inline constexpr uint32_t PROPSET_DELETE = 0x4;
inline constexpr uint32_t PROPSET_TEMPLATES = 0x8;
inline constexpr uint32_t PROPSET_STATUS = 0x10;
inline constexpr uint32_t PROPSET_PATIO_SETUP = 0x20;
inline constexpr uint32_t PROPSET_ACCEPT = 0x40;
inline constexpr uint32_t PROPSET_REJECT = 0x80;
inline constexpr uint32_t PROPSET_ATTR = 0x100;

// What the window keeps of the selection; the pages read it at each edit.
struct PropSelection {
    int32_t type = PROP_TYPE_NOTHING;
    int32_t index = -1;           // tree index of a place, list index of an entry
    CItemArray* list = nullptr;   // the entry's place list; none for a place
    CItem* item = nullptr;
    QPointer<QWidget> browser;    // the browser frame a subject tree sent the entry from
};

class CModelessPropSheet : public CMyModelessSheet {
    Q_OBJECT
public:
    // host: the Properties frame.
    explicit CModelessPropSheet(QWidget* host);
    ~CModelessPropSheet() override;

    // The main window's Properties window, or none while it was not made.
    static CModelessPropSheet* Current();

    // The document the pages edit: the application's current one.
    CKavDoc* GetDocument() const;

    void SetSelection(const ItemCursor& selection, QWidget* browser = nullptr);
    // An address from the address book for the recipients of the main page;
    // false (and a beep) when the main page takes none.
    bool InsertAddress(const std::string& address);
    void RemoveAllPages();
    // The browser frame of the selection shows its current message again (a
    // page changed what the message view shows); the shell says how.
    using RebroadcastHook = std::function<void(QWidget* browser)>;
    void SetRebroadcastHook(RebroadcastHook hook) { m_rebroadcast = std::move(hook); }
    void RebroadcastMessage();
    // The attachment records of the message the selection's browser frame
    // shows (the frame's own, not owned), or none; the shell says how.
    using AttachmentsHook = std::function<const std::vector<AttachmentRecord>*(QWidget* browser)>;
    void SetAttachmentsHook(AttachmentsHook hook) { m_attachments = std::move(hook); }
    const std::vector<AttachmentRecord>* BrowserAttachments() const;

    const PropSelection& GetSelection() const { return m_sel; }
    int32_t GetType() const { return m_sel.type; }
    CItemPage* GetMainPage() const { return m_pMainPage; }
    // The page object (made with the window), or none for a page this version
    // does not have.
    CItemPage* GetItemPage(PropPage page) const { return m_pages[static_cast<size_t>(page)]; }
    // The tab text of the current kind (empty when it has none).
    QString GetTabText() const { return m_strTabText; }

    // The kind table: the main page (Count for none), the tab text (UTF-8,
    // null for none) and the extra-page set of a type, for the item given.
    struct KindRow {
        PropPage main = PropPage::Count;
        const char* tab = nullptr;
        uint32_t set = 0;
    };
    KindRow LookupKind(int32_t type, const CItem* item, const CItemArray* list) const;

private:
    std::vector<CItemPage*> WantedPages(const KindRow& row, int32_t type) const;
    void AddEntryPages(int32_t type, std::vector<CItemPage*>& pages) const;
    void Rebuild(const std::vector<CItemPage*>& pages);
    void SetCaption(const KindRow& row);
    CItemPage* MainPageFor(const KindRow& row) const;
    void NoteMissingPage(const KindRow& row);

    std::array<CItemPage*, PROP_PAGE_COUNT> m_pages{};
    // Stands for a main page that this version does not have.
    CItemPage* m_pPending = nullptr;
    PropSelection m_sel;
    CItemPage* m_pMainPage = nullptr;
    std::vector<CItemPage*> m_shown;
    QString m_strTabText;
    std::array<bool, PROP_PAGE_COUNT> m_bMissingNoted{};
    RebroadcastHook m_rebroadcast;
    AttachmentsHook m_attachments;
};
