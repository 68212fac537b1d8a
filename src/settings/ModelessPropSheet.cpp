/*
 * Turns the current selection into a set of property tabs. SetSelection derives a type from the
 * cursor, LookupKind maps it to a main page, a tab text and a bit set of extra pages, and
 * WantedPages expands that into an ordered page list. The pages are then loaded, and the tabs are
 * rebuilt only if the list differs from the one shown, or for a maintenance place. Page objects
 * are made once in the constructor and reused for every selection, so switching only adds and
 * removes tabs. The stored selection is shared state: page choice, the loads and the browser hooks
 * read it, so it must be set before them.
 */
#include "settings/ModelessPropSheet.h"

#include <QApplication>
#include <QLabel>
#include <algorithm>
#include <cstring>

#include "framework/AppState.h"
#include "framework/UiServices.h"
#include "platform/Codepage.h"
#include "settings/ItemPage.h"
#include "settings/ItemPageFactory.h"
#include "settings/PropComposedPages.h"
#include "settings/SheetText.h"
#include "store/ItemArray.h"
#include "store/KavDoc.h"

namespace {

// The sheet made last; null before the first one and after that one is destroyed.
CModelessPropSheet* g_current = nullptr;

constexpr uint32_t kReservationGroup = PROPSET_PLACE_RESERVE | PROPSET_SUBJECT_RESERVE | PROPSET_DELETE |
                                       PROPSET_STATUS | PROPSET_PATIO_SETUP | PROPSET_ACCEPT | PROPSET_REJECT;
// The sum is 0x10d, so a place whose whole set is 0x10d is left with its main page alone once it
// is in the trash.
constexpr uint32_t kTrashDropped = PROPSET_PLACE_RESERVE | PROPSET_DELETE | PROPSET_TEMPLATES | PROPSET_ATTR;
// Conference rooms and clipping folders above this number are closed.
constexpr int32_t kOpenRoomLast = 20;
constexpr uint32_t IDS_NOT_IN_THIS_VERSION = 30301;
constexpr uint32_t kNaplpsFlag = 0x800;
constexpr uint32_t kJpegFlag = 0x1000;

// Null counts as not in the trash, so SetSelection can pass the owner of a selection that has no
// list.
bool InTrash(const CItem* item)
{
    return item != nullptr && (item->m_dwFlags & ITEM_IN_TRASH) != 0;
}

// Null counts as not banned, which lets LookupKind ask before it knows whether there is an item.
bool Banned(const CItem* item)
{
    return item != nullptr && (item->m_dwFlags & PLACE_PATROL_BAN) != 0;
}

// Stands for a main page that this version does not have: the member sees
// which properties are missing rather than an empty window.
class CPropPending : public CItemPage {
public:
    // The label starts empty; SetTopic fills it each time this page stands in, because one object
    // serves every such kind.
    CPropPending() { m_pText = AddText(""); }
    void Load(const PropSelection&, CKavDoc&) override {}
    void SetTopic(const QString& tab)
    {
        m_pText->setText(tab + Tr("のﾌﾟﾛﾊﾟﾃｨ ﾍﾟｰｼﾞはこの版にはありません"));
    }

private:
    QLabel* m_pText;
};

}  // namespace

CModelessPropSheet::CModelessPropSheet(QWidget* host) : CMyModelessSheet(host)
{
    // The array index is the enum value, which GetItemPage relies on. An entry can be null, so
    // code that takes a page from the array has to test it.
    for (size_t i = 0; i < PROP_PAGE_COUNT; ++i)
        m_pages[i] = MakeItemPage(static_cast<PropPage>(i));
    m_pPending = new CPropPending;
    // Every page is the sheet's child from the start, shown or not, and goes
    // with the sheet.
    for (CItemPage* page : m_pages)
        if (page) {
            AddPage(page);
            RemovePage(page);
        }
    AddPage(m_pPending);
    RemovePage(m_pPending);
    // The window starts on the page for no selection. m_shown must match the tabs from here on,
    // since SetSelection compares against it to decide on a rebuild.
    m_pMainPage = GetItemPage(PropPage::None);
    if (m_pMainPage) {
        AddPage(m_pMainPage);
        m_shown = {m_pMainPage};
    }
    g_current = this;
}

CModelessPropSheet::~CModelessPropSheet()
{
    // A newer sheet may already have replaced the pointer; clearing it without this test would
    // hide that sheet from Current().
    if (g_current == this)
        g_current = nullptr;
}

CModelessPropSheet* CModelessPropSheet::Current()
{
    return g_current;
}

// Asked anew at each call, not cached, so a change of document is followed. The result can be
// null, and the callers here test for it.
CKavDoc* CModelessPropSheet::GetDocument() const
{
    return GetApp().GetCurrentDoc();
}

void CModelessPropSheet::RemoveAllPages()
{
    // Runs from the last tab down, so a removal does not shift the indexes still to be visited.
    for (int i = GetPageCount() - 1; i >= 0; --i)
        RemovePage(GetPage(i));
    // With the list empty, the next SetSelection finds a difference and puts the tabs back.
    m_shown.clear();
}

// ---- The kind table

CModelessPropSheet::KindRow CModelessPropSheet::LookupKind(int32_t type, const CItem* item,
                                                           const CItemArray* list) const
{
    // The hexadecimal sets are sums of the PROPSET bits: 0x105 is place reservation (0x1), delete
    // (0x4) and attributes (0x100), and 0x10d adds templates (0x8). A banned place keeps the
    // attributes page only.
    const uint32_t ban = Banned(item) ? PROPSET_ATTR : 0x105;
    const int32_t number = item ? item->m_nNumber : 0;
    switch (type) {
    case PROP_TYPE_NOTHING: return {PropPage::None, nullptr, 0};
    case PROP_TYPE_TERMINAL: return {PropPage::Term, "ﾀｰﾐﾅﾙ", 0};
    case PROP_TYPE_EVENTLOG: return {PropPage::EventLog, "ｲﾍﾞﾝﾄ ﾛｸﾞ", 0};
    case KIND_TRASH: return {PropPage::Trash, "ごみ箱", 0};
    case KIND_POST_OFFLINE: return {PropPage::WriteBbs, "発言", PROPSET_SUBJECT_RESERVE};
    case KIND_SEND_STATUS: return {PropPage::SubjectSDL, "送信状況", PROPSET_SUBJECT_RESERVE};
    case KIND_MESSAGE_SHORTCUT: return {PropPage::SubjectShortcut, "ﾒｯｾｰｼﾞ ｼｮｰﾄｶｯﾄ", 0};
    case KIND_SHORTCUT: return {PropPage::Shortcut, "ｼｮｰﾄｶｯﾄ", PROPSET_ATTR};
    case KIND_FAVORITES: return {PropPage::FavorRoot, "お気に入り", PROPSET_ATTR};
    case KIND_UPLOAD_FILE: return {PropPage::UploadFile, "ｱｯﾌﾟﾛｰﾄﾞ予約ﾌｧｲﾙ", PROPSET_SUBJECT_RESERVE};
    case KIND_FORWARDED_BINARY_MAIL: return {PropPage::BinMailSent, "転送済みﾊﾞｲﾅﾘ ﾒｰﾙ", PROPSET_STATUS};
    case KIND_BINARY_MAIL: return {PropPage::SendBinMail, "ﾊﾞｲﾅﾘ送信ﾒｰﾙ", PROPSET_SUBJECT_RESERVE};
    case KIND_SENT_MAIL_2: return {PropPage::Sent, "転送済みﾒｰﾙ", PROPSET_STATUS};
    case KIND_FORWARD_MAIL: return {PropPage::ForwardMail, "転送ﾒｰﾙ", PROPSET_SUBJECT_RESERVE};
    case KIND_ABSENCE_NOTICE: return {PropPage::MailFuzai, "不在通知", 0};
    case KIND_RECEIVED_MAIL: return {PropPage::MailReceived, "受信ﾒｰﾙ", PROPSET_SUBJECT_RESERVE};
    case KIND_TEMPLATE: return {PropPage::Template, "ﾒｯｾｰｼﾞのﾃﾝﾌﾟﾚｰﾄ", 0};
    case KIND_ROOT: return {PropPage::Root, "KAVEX SERVE", PROPSET_DELETE};
    case KIND_POST: return {PropPage::WriteMes, "発言", PROPSET_SUBJECT_RESERVE};
    case KIND_SENT_MAIL: return {PropPage::Sent, "送信済みﾒｰﾙ", PROPSET_STATUS};
    case KIND_MAIL_TO_SEND: return {PropPage::Write, "送信ﾒｰﾙ", PROPSET_SUBJECT_RESERVE};
    case KIND_FORUM: return {PropPage::Forum, "ﾌｫｰﾗﾑ", 0x104};
    // The number that counts is the owning room's, not the message's: in room 20 the reservation
    // page is offered, in room 21 it is not. A message without an owner counts as open.
    case KIND_MESSAGE: {
        const CItem* owner = list ? list->GetOwner() : nullptr;
        const bool open = owner == nullptr || owner->m_nNumber <= kOpenRoomLast;
        return {PropPage::Mes, "ﾒｯｾｰｼﾞ", open ? PROPSET_SUBJECT_RESERVE : 0u};
    }
    case KIND_LIST_HEADER: return {PropPage::FolderSub, "ﾌｫﾙﾀﾞ", 0};
    case KIND_FOLDER: return {PropPage::Folder, "ﾌｫﾙﾀﾞ", PROPSET_ATTR};
    case KIND_HOME_PARTY: return {PropPage::HP, "ﾎｰﾑ ﾊﾟｰﾃｨｰ", 0x10d};
    case KIND_PATIO: {
        // The patio is the member's own when its code equals the session's user ID exactly, case
        // included. That adds the templates page (0x10d instead of 0x105); without a document or
        // item, or in the trash, it counts as someone else's.
        CKavDoc* doc = GetDocument();
        const bool own = doc != nullptr && item != nullptr && !InTrash(item) &&
                         std::strcmp(item->m_szCode, doc->GetHostSession().m_szUserID) == 0;
        return {PropPage::HP, "ﾊﾟﾃｨｵ", own ? 0x10du : 0x105u};
    }
    case KIND_CONFERENCE_FOLDER: return {PropPage::ForumMesMain, "電子会議ﾌｫﾙﾀﾞ", ban};
    case KIND_LIBRARY_FOLDER: return {PropPage::ForumLibMain, "ﾗｲﾌﾞﾗﾘ ﾌｫﾙﾀﾞ", ban};
    case KIND_ANNOUNCEMENTS: return {PropPage::ForumAnn, "お知らせ", ban};
    case KIND_FORUM_BOARD: return {PropPage::ForumBbs, "掲示板", Banned(item) ? PROPSET_ATTR : 0x10du};
    case KIND_CONFERENCE_ROOM:
    case KIND_PATIO_ROOM:
        return {PropPage::ForumMes, "電子会議", number > kOpenRoomLast ? PROPSET_ATTR : 0x10du};
    case KIND_LIBRARY: return {PropPage::ForumLib, "ﾗｲﾌﾞﾗﾘ", 0x10d};
    case KIND_RECEIVED_MAIL_FOLDER: return {PropPage::MailRead, "受信ﾒｰﾙ ﾌｫﾙﾀﾞ", 0x10d};
    case KIND_SENT_MAIL_FOLDER: return {PropPage::MailWrite, "送信ﾒｰﾙ ﾌｫﾙﾀﾞ", 0x10c};
    case KIND_TEMPLATE_FOLDER: return {PropPage::PlaceTemplate, "ﾃﾝﾌﾟﾚｰﾄ ﾌｫﾙﾀﾞ", PROPSET_ATTR};
    case KIND_BILLING: return {PropPage::PlaceBill3M, "利用料金明細（過去3ヶ月）", 0x105};
    case KIND_WEEKLY_NOTICES: return {PropPage::PlaceAnNew, "今週のお知らせ", 0x105};
    case KIND_MAIL_FOLDER: return {PropPage::MailFolder, "ﾒｰﾙ ﾌｫﾙﾀﾞ", 0x10c};
    case KIND_MAIL_SEND_RECORD: return {PropPage::MailSDL, "ﾒｰﾙ送信簿", 0x105};
    case KIND_CLIPPING: return {PropPage::PlaceClipMain, "ｸﾘｯﾋﾟﾝｸﾞ ｻｰﾋﾞｽ", 0x101};
    case KIND_CLIPPING_FOLDER:
        return {PropPage::PlaceClip, "ｸﾘｯﾋﾟﾝｸﾞ ﾌｫﾙﾀﾞ", number > kOpenRoomLast ? 0u : 0x105u};
    case KIND_BOARD: return {PropPage::PlaceBbs, "掲示板", 0x10d};
    case KIND_UNKNOWN_PLACE: return {PropPage::UnknownPlace, "未知の場所", ban};
    case KIND_MAIL_TO_ID: return {PropPage::SpecialMail, "特定ID宛ﾒｰﾙ送信", ban};
    // The ban is tested first and overrides the number. Otherwise number 1 adds the accept pages
    // (0x145 is 0x105 plus 0x40) and number 2 the reject page (0x185 is 0x105 plus 0x80).
    case KIND_OWNER_LIST: {
        const uint32_t set = Banned(item) ? PROPSET_ATTR : number == 1 ? 0x145u : number == 2 ? 0x185u : 0x105u;
        return {PropPage::Guest, "状況", set};
    }
    case KIND_OWNER_MESSAGE: return {PropPage::InfoFolder, "ﾒｯｾｰｼﾞ", Banned(item) ? PROPSET_ATTR : 0x10du};
    case KIND_MAINTENANCE: {
        CKavDoc* doc = GetDocument();
        // A maintenance place inside a forum gets attributes only; elsewhere 0x120 adds the patio
        // setup page.
        const bool inForum = doc != nullptr && doc->FindForumOfItem(item) >= 0;
        return {PropPage::PlaceSom, "保守", inForum ? PROPSET_ATTR : 0x120u};
    }
    default:
        // The kinds without properties of their own (and selections of no
        // known kind) show that there are none.
        return {PropPage::None, nullptr, 0};
    }
}

CItemPage* CModelessPropSheet::MainPageFor(const KindRow& row) const
{
    // Count lies one past the end of the page array, so it must be caught before GetItemPage
    // indexes with it. The result is never null, because the pending page fills in.
    CItemPage* page = row.main == PropPage::Count ? nullptr : GetItemPage(row.main);
    return page ? page : m_pPending;
}

std::vector<CItemPage*> CModelessPropSheet::WantedPages(const KindRow& row, int32_t type) const
{
    // The order of the calls below is the tab order, and the main page must stay first because
    // SetSelection takes it from the front. A home party with set 0x10d gives HP, ReservePlace,
    // ReserveForumMes, HpSep, TemplateMes, Delete and Attr, less those whose page object is null.
    std::vector<CItemPage*> pages{MainPageFor(row)};
    const auto add = [&](PropPage page) {
        if (CItemPage* p = GetItemPage(page))
            pages.push_back(p);
    };
    const uint32_t set = row.set;
    if (set & PROPSET_PLACE_RESERVE) {
        add(PropPage::ReservePlace);
        if (type == KIND_CONFERENCE_ROOM || type == KIND_PATIO_ROOM || type == KIND_HOME_PARTY)
            add(PropPage::ReserveForumMes);
        if (type == KIND_HOME_PARTY)
            add(PropPage::HpSep);
    }
    if (set & PROPSET_SUBJECT_RESERVE)
        add(PropPage::ReserveSub);
    if (set & PROPSET_TEMPLATES)
        add(PropPage::TemplateMes);
    if (set & PROPSET_PATIO_SETUP)
        add(PropPage::PatioSetup);
    if (set & PROPSET_ACCEPT) {
        add(PropPage::Accept);
        add(PropPage::AcceptAssist);
    }
    if (set & PROPSET_REJECT)
        add(PropPage::Reject);
    // Read from m_sel and not from a parameter, so the new selection must be stored before this
    // method is called.
    const bool forwarded = m_sel.item != nullptr && (m_sel.item->m_dwFlags & ITEM_FORWARDED) != 0;
    if (type == KIND_MAIL_TO_SEND || type == KIND_POST || type == KIND_POST_OFFLINE ||
        (type == KIND_FORWARD_MAIL && !forwarded))
        add(PropPage::WriteEnclosure);
    if (set & PROPSET_DELETE)
        add(PropPage::Delete);
    if (set & PROPSET_STATUS)
        add(PropPage::Status);
    if (set & PROPSET_ATTR)
        add(PropPage::Attr);
    AddEntryPages(type, pages);
    return pages;
}

// The pages of what an entry holds: its attachments, its file, its header,
// and in advanced mode its stored data.
void CModelessPropSheet::AddEntryPages(int32_t type, std::vector<CItemPage*>& pages) const
{
    const auto add = [&](PropPage page, bool wanted) {
        if (CItemPage* p = GetItemPage(page); p && wanted)
            pages.push_back(p);
    };
    const CItem* item = m_sel.item;
    const CItem* owner = m_sel.list ? m_sel.list->GetOwner() : nullptr;
    const bool file = type >= KIND_LIBRARY_FILE_FIRST && type <= KIND_LIBRARY_FILE_LAST;
    // Mail with one of these flags gets the file download page in place of the enclosure and
    // detail pages; the conditions below keep the two groups apart.
    const bool binaryMail = type == KIND_RECEIVED_MAIL && item != nullptr &&
                            (item->m_dwFlags & (ITEM_BINARY | kNaplpsFlag | kJpegFlag)) != 0;
    const bool roomMessage = type == KIND_MESSAGE && owner != nullptr &&
                             (owner->m_nKind == KIND_CONFERENCE_ROOM || owner->m_nKind == KIND_PATIO_ROOM ||
                              owner->m_nKind == KIND_HOME_PARTY);
    add(PropPage::ReadEnclosure, roomMessage || (type == KIND_RECEIVED_MAIL && !binaryMail) ||
                                     type == KIND_SENT_MAIL || type == KIND_SENT_MAIL_2);
    add(PropPage::FileDown, binaryMail || file);
    add(PropPage::MailReceivedDetail, type == KIND_RECEIVED_MAIL && !binaryMail);
    const bool advanced = type == KIND_MESSAGE || file || type == KIND_SENT_MAIL || type == KIND_RECEIVED_MAIL ||
                          type == KIND_ABSENCE_NOTICE || type == KIND_SENT_MAIL_2;
    add(PropPage::Advanced, advanced && GetApp().m_bAdvancedMode);
}

// ---- The selection

void CModelessPropSheet::SetSelection(const ItemCursor& selection, QWidget* browser)
{
    PropSelection sel;
    sel.browser = browser;
    const bool isItem = selection.m_nSelectionKind == SELECTION_ITEM && selection.m_pItem != nullptr;
    // A terminal selection has kind 2 and becomes 256 + 2 = 258. An item selection with a null
    // pointer becomes 257, none of the three window types, and its index, list and item stay at
    // their empty defaults.
    sel.type = isItem ? selection.m_pItem->m_nKind : PROP_TYPE_NOTHING + selection.m_nSelectionKind;
    if (isItem) {
        sel.index = selection.m_nIndex;
        sel.list = selection.m_pList;
        sel.item = selection.m_pItem;
    }
    KindRow row = LookupKind(sel.type, sel.item, sel.list);
    // What lies in the trash keeps only what shows it.
    const CItem* owner = sel.list ? sel.list->GetOwner() : nullptr;
    // Only one branch runs. An entry in a trashed list loses just the reservation page; otherwise
    // the item's own trash flag strips the place pages. Status, accept and reject bits survive
    // both.
    if ((row.set & PROPSET_SUBJECT_RESERVE) && InTrash(owner))
        row.set &= ~PROPSET_SUBJECT_RESERVE;
    else if ((row.set & (kTrashDropped)) && InTrash(sel.item))
        row.set &= ~kTrashDropped;
    // Must come before WantedPages and the loads, which depend on the new selection.
    m_sel = sel;

    const std::vector<CItemPage*> pages = WantedPages(row, sel.type);
    // The set of pages decides, not only the main page and its groups: a
    // home party after a patio keeps no tab it should not have.
    const bool rebuild = pages != m_shown || sel.type == KIND_MAINTENANCE;
    m_strTabText = row.tab ? Tr(row.tab) : QString();
    // Needs m_strTabText from the line above, for both the page text and the log entry.
    if (pages.front() == m_pPending)
        NoteMissingPage(row);
    // The pages are loaded before they become tabs, so a rebuild never shows the previous item's
    // data. GetMainPage still returns the old main page during these calls.
    if (CKavDoc* doc = GetDocument())
        for (CItemPage* page : pages)
            page->Load(m_sel, *doc);
    if (rebuild)
        Rebuild(pages);
    m_pMainPage = pages.front();
    // Comes after the rebuild, since only then is the active page one of the new set.
    if (CItemPage* active = dynamic_cast<CItemPage*>(GetActivePage()))
        active->Refresh();
    SetCaption(row);
}

void CModelessPropSheet::NoteMissingPage(const KindRow& row)
{
    // The cast holds because the constructor puts nothing but a CPropPending in this member.
    static_cast<CPropPending*>(m_pPending)->SetTopic(m_strTabText);
    // Once per kind of page and window: moving through such items is no news.
    const auto page = static_cast<size_t>(row.main);
    CKavDoc* doc = GetDocument();
    // The range test also covers Count, which would index past the flags. Without a document the
    // flag stays unset, so the note is still written once there is one.
    if (doc == nullptr || page >= PROP_PAGE_COUNT || m_bMissingNoted[page])
        return;
    m_bMissingNoted[page] = true;
    doc->AddEventLogFormat(IDS_NOT_IN_THIS_VERSION, Utf8ToCp932(m_strTabText.toStdString() + "のﾌﾟﾛﾊﾟﾃｨ"));
}

void CModelessPropSheet::Rebuild(const std::vector<CItemPage*>& pages)
{
    // Read before the sheet is disabled and its pages removed, because both can take the focus
    // away from the widget that has it.
    const bool hadFocus = isAncestorOf(QApplication::focusWidget());
    setUpdatesEnabled(false);
    setEnabled(false);
    // This empties m_shown, so the caller must pass a separate list, never m_shown itself.
    RemoveAllPages();
    for (CItemPage* page : pages)
        AddPage(page);
    m_shown = pages;
    SetActivePage(0);
    setEnabled(true);
    setUpdatesEnabled(true);
    update();
    if (hadFocus && GetActivePage())
        GetActivePage()->setFocus();
}

void CModelessPropSheet::SetCaption(const KindRow& row)
{
    // The title goes on the top-level window that holds the sheet. A kind without tab text gets
    // the bare word for properties.
    const QString caption = row.tab ? Tr(row.tab) + Tr("のﾌﾟﾛﾊﾟﾃｨ") : Tr("ﾌﾟﾛﾊﾟﾃｨ");
    window()->setWindowTitle(caption);
}

void CModelessPropSheet::RebroadcastMessage()
{
    // The browser pointer turns null by itself when the frame is destroyed, so a selection that
    // outlives its frame does nothing here.
    if (m_rebroadcast && m_sel.browser)
        m_rebroadcast(m_sel.browser);
}

const std::vector<AttachmentRecord>* CModelessPropSheet::BrowserAttachments() const
{
    return m_attachments && m_sel.browser ? m_attachments(m_sel.browser) : nullptr;
}

bool CModelessPropSheet::InsertAddress(const std::string& address)
{
    auto* page = dynamic_cast<CPropComposed*>(m_pMainPage);
    // The null test has to come first: GetItemPage can return null too, and two nulls would
    // compare equal. Being a CPropComposed is not enough; the main page must be one of these
    // three.
    const bool takes = page != nullptr && (page == GetItemPage(PropPage::Write) ||
                                           page == GetItemPage(PropPage::ForwardMail) ||
                                           page == GetItemPage(PropPage::SendBinMail));
    if (!takes) {
        if (CUiServices* ui = GetApp().m_pUiServices)
            ui->Beep();
        return false;
    }
    window()->show();
    // The address goes to the main page, so that tab is brought forward if the member is on
    // another one.
    if (GetActivePage() != page)
        SetActivePage(GetPageIndex(page));
    // False can also come from the page itself, and then without the beep above.
    return page->AddAddress(address);
}
