// The browser's commands on the shown place and entry: new reservations,
// marks and the unread state, and moving a mail back to the received mail.
// Each works on what the window shows and changes the store through the
// document; the views follow through its hints.

#include "shell/SplitterFrame.h"

#include "framework/CmdTarget.h"
#include "framework/Hints.h"
#include "framework/UpdateHint.h"
#include "framework/qt/CommonCommands.h"
#include "shell/BrowserCommands.h"
#include "shell/MsgView.h"
#include "shell/PlaceView.h"
#include "shell/SubView.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "store/ShellUtil.h"
#include "store/TemplateItems.h"

#include <cstring>

namespace {

constexpr uint32_t ID_ADD_ATTACHMENT = 32977;
constexpr uint32_t ID_INSERT_COMMENT = 32785;
// A received mail shown with its header lines: its MIME parts listed, or forwarded.
constexpr uint32_t MAIL_HEADER_FORMS = ITEM_MIME_PARTS | ITEM_FORWARDED;
constexpr uint32_t ID_INSERT_POST = 32872;
constexpr uint32_t ID_NEW_MAIL = 32786;
constexpr uint32_t ID_NEW_BINARY_MAIL = 32915;
constexpr uint32_t ID_REPLY_MAIL = 32988;
constexpr uint32_t ID_REPLY_BINARY_MAIL = 33010;
constexpr uint32_t ID_FORWARD_MAIL = 32883;
constexpr uint32_t ID_NEW_TEMPLATE = 32844;
constexpr uint32_t ID_TOGGLE_MARK = 32912;
constexpr uint32_t ID_INVERT_MARKS = 33018;
constexpr uint32_t ID_CLEAR_MARKS = 36887;
constexpr uint32_t ID_MAKE_UNREAD = 36886;
constexpr uint32_t ID_BACK_TO_INBOX = 32954;

bool IsFileKind(int32_t kind)
{
    return kind >= KIND_LIBRARY_FILE_FIRST && kind <= KIND_LIBRARY_FILE_LAST;
}

}  // namespace

// Returns 1 for received mail, 2 for the sent and forwarded kinds and 0 for what is not mail.
// CanBackToInbox asks only whether the result is 0.
int CSplitterFrame::ClassifyMailKind(int32_t kind)
{
    switch (kind) {
    case KIND_RECEIVED_MAIL:
        return 1;
    case KIND_SENT_MAIL:
    case KIND_SENT_MAIL_2:
    case KIND_FORWARD_MAIL:
    case KIND_FORWARDED_BINARY_MAIL:
        return 2;
    default:
        return 0;
    }
}

// ---- What the commands look at

const CItem* CSplitterFrame::SelectedPlace() const
{
    // Index 0 and a missing selection both give null, so callers need a single test.
    const int32_t place = m_pPlaceView->GetSelectedIndex();
    return place >= 1 ? m_doc.GetItem(place) : nullptr;
}

bool CSplitterFrame::IsSelectedPlaceInTrash() const
{
    // No selected place also gives false. A caller that needs a place has to test for it
    // separately, as CanReply does.
    const CItem* place = SelectedPlace();
    return place != nullptr && (place->m_dwFlags & ITEM_IN_TRASH) != 0;
}

// 0 means that no entry is shown. Any other result also proves that m_pList is set and m_nCurrent
// is a valid index of at least 1, and callers rely on this when they use both without further
// tests.
int32_t CSplitterFrame::ShownKind() const
{
    return m_pList != nullptr && HasEntry(m_pList, m_nCurrent) && m_nCurrent >= 1 ? m_pList->GetKind(m_nCurrent) : 0;
}

// The entry selected in the subject pane, which can differ from m_nCurrent, the shown one. A
// result other than -1 proves that m_pList is set, so callers may read the entry directly.
int32_t CSplitterFrame::SubjectSelection() const
{
    const int32_t index = m_pSubView->GetSelectedIndex();
    return m_pList != nullptr && index >= 1 && HasEntry(m_pList, index) ? index : -1;
}

bool CSplitterFrame::CanInsertComment() const
{
    const CItem* place = SelectedPlace();
    if (place == nullptr || IsSelectedPlaceInTrash() || ShownKind() != KIND_MESSAGE)
        return false;
    // Conference rooms accept comments up to number 20: room 20 passes, room 21 does not. Patio
    // rooms have no such bound.
    return (place->m_nKind == KIND_CONFERENCE_ROOM && place->m_nNumber <= 20) || place->m_nKind == KIND_PATIO_ROOM;
}

bool CSplitterFrame::CanInsertPost() const
{
    const CItem* place = SelectedPlace();
    if (place == nullptr || IsSelectedPlaceInTrash())
        return false;
    switch (place->m_nKind) {
    case KIND_CONFERENCE_ROOM:
        return place->m_nNumber <= 20;
    case KIND_PATIO_ROOM:
    case KIND_LIBRARY:
    case KIND_FORUM_BOARD:
    case KIND_BOARD:
    case KIND_OWNER_MESSAGE:
        return true;
    case KIND_PATIO:
        // A patio accepts a post only when its code equals the session's user ID, compared byte
        // for byte and so with regard to case.
        return std::strcmp(place->m_szCode, m_doc.GetHostSession().m_szUserID) == 0;
    default:
        break;
    }
    // These places depend on the forum they lie in: posting needs FORUM_MAINTAINED on the forum's
    // own entry, and a place without a forum is refused.
    if (place->m_nKind == KIND_ANNOUNCEMENTS || place->m_nKind == KIND_MAIL_TO_ID ||
        place->m_nKind == KIND_CONFERENCE_FOLDER || place->m_nKind == KIND_LIBRARY_FOLDER) {
        const CItem* forum = m_doc.GetItem(m_doc.FindForumOf(m_pPlaceView->GetSelectedIndex()));
        return forum != nullptr && (forum->m_dwFlags & CKavDoc::FORUM_MAINTAINED) != 0;
    }
    return false;
}

bool CSplitterFrame::CanReply() const
{
    if (SelectedPlace() == nullptr || IsSelectedPlaceInTrash())
        return false;
    const int32_t selected = SubjectSelection();
    if (selected < 0)
        return false;
    const int32_t kind = m_pList->GetKind(selected);
    return kind == KIND_RECEIVED_MAIL || kind == KIND_MESSAGE || IsFileKind(kind);
}

bool CSplitterFrame::CanForwardMail() const
{
    // Shown and selected entry must both be received mail, since they need not be the same one.
    // The forward itself is made from the selected entry.
    const int32_t selected = SubjectSelection();
    return !IsSelectedPlaceInTrash() && ShownKind() == KIND_RECEIVED_MAIL && selected >= 0 &&
           m_pList->GetKind(selected) == KIND_RECEIVED_MAIL;
}

bool CSplitterFrame::CanMakeUnread() const
{
    const int32_t kind = ShownKind();
    return m_nMode == 1 && (kind == KIND_ABSENCE_NOTICE || kind == KIND_RECEIVED_MAIL || IsFileKind(kind) ||
                            kind == KIND_MESSAGE);
}

// ---- New reservations

void CSplitterFrame::ShowNewReservation(int32_t place, int32_t index, int pane)
{
    // The window may be another one than this, so everything below goes through it and not through
    // this window's own panes.
    CSplitterFrame& window = *WindowForNewView();
    if (window.m_pPlaceView->GetSelectedIndex() != place)
        window.m_pPlaceView->SelectItem(place);
    // Asked again because the selection may not have moved to the place. The index counts within
    // that place's list, and in another list it would pick an unrelated entry.
    if (window.m_pPlaceView->GetSelectedIndex() == place)
        window.m_pSubView->SelectMessage(index);
    window.SetActivePane(pane);
}

void CSplitterFrame::InsertMessageReservation(bool comment)
{
    const int32_t place = m_pPlaceView->GetSelectedIndex();
    if (!ShowListOrNew())
        return;
    // The quote is fetched before the reservation is made and shown, because showing it changes
    // what the message pane holds.
    std::string quote;
    if (comment && HasEntry(m_pList, m_nCurrent) && m_pList->GetNewCount(m_nCurrent) > 0)
        quote = m_pMsgView->GetQuotedText(3);
    int32_t templateUsed = 0;
    // A comment names the shown entry as its parent; a new post passes 0. The template reported
    // back in templateUsed decides later whether the quote goes in.
    const int32_t index = m_doc.NewMessage(m_pList, comment ? m_nCurrent : 0, place, templateUsed);
    if (index == -1)
        return;
    ShowNewReservation(place, index, 3);
    InsertQuote(quote, templateUsed);
}

void CSplitterFrame::InsertQuote(const std::string& quote, int32_t templateUsed)
{
    // Called after the new entry is shown, so that the text lands at the caret there. An empty
    // quote, or a template that does not quote the answered text, leaves the entry as it was
    // created.
    if (quote.empty() || !QuotesAnsweredText(m_doc, templateUsed))
        return;
    if (CMsgView* view = GetMsgView())
        view->InsertTextAtCaret(quote);
}

// Takes one of three ways: a reply to a received mail that is both shown and selected, a reply to
// the sender or address of another selected entry, or a new mail. A given address, or newMail,
// leads to the last. Binary mail gets no quote on any of them.
void CSplitterFrame::InsertReservation(bool newMail, bool binary, const std::string& address)
{
    const int32_t place = m_pPlaceView->GetSelectedIndex();
    const int32_t selected = SubjectSelection();
    int32_t index = -1;
    bool addressed = !address.empty();
    int32_t templateUsed = 0;
    std::string quote;
    if (!newMail && address.empty() && selected >= 0 && ShownKind() == KIND_RECEIVED_MAIL &&
        m_pList->GetKind(selected) == KIND_RECEIVED_MAIL) {
        // A mail shown with its header form quotes the header too.
        if (!binary && m_pList->GetNewCount(m_nCurrent) > 0)
            quote = m_pMsgView->GetQuotedText(
                (m_pList->GetFlags(m_nCurrent) & MAIL_HEADER_FORMS) != 0 ? 0 : 3);
        index = m_doc.NewReplyMail(binary, place, selected, false, templateUsed, address);
    } else if (!newMail && address.empty() && selected >= 0) {
        // A received mail gets here when it is selected but not the kind shown. It yields no
        // address below, so a mail without an addressee is made instead of a reply.
        const CItem& entry = *m_pList->GetItem(selected);
        std::string to;
        if (entry.m_nKind == KIND_MESSAGE || IsFileKind(entry.m_nKind))
            to = entry.m_szID;
        else if (entry.m_nKind == KIND_SEND_STATUS)
            to = entry.m_strText;
        if (!to.empty()) {
            // Remembered for the choice of folder at the end: an addressed mail is shown in
            // PLACE_SENT_MAIL.
            addressed = true;
            if (!binary && entry.m_nKind != KIND_SEND_STATUS && HasEntry(m_pList, m_nCurrent) &&
                m_pList->GetNewCount(m_nCurrent) > 1) {
                const CItem* here = SelectedPlace();
                const bool board = here != nullptr && (here->m_nKind == KIND_BOARD || here->m_nKind == KIND_FORUM_BOARD);
                quote = m_pMsgView->GetQuotedText(board ? 2 : 3);
            }
            index = m_doc.NewReplyMail(binary, place, selected, true, templateUsed, to);
        } else {
            index = m_doc.NewMail(binary, {}, {}, place);
        }
    } else {
        index = m_doc.NewMail(binary, address, {}, place);
    }
    if (index == -1)
        return;
    const CItem* here = SelectedPlace();
    // The new mail is shown in the selected place only if that is a sent-mail folder and the mail
    // is neither binary nor addressed. A binary mail begun in such a folder is therefore shown in
    // PLACE_SENT_MAIL.
    const bool inHere = !binary && !addressed && here != nullptr && here->m_nKind == KIND_SENT_MAIL_FOLDER;
    // Binary mail activates the subject pane (2), other mail the message pane (3), where the quote
    // is inserted next.
    ShowNewReservation(inHere ? place : PLACE_SENT_MAIL, index, binary ? 2 : 3);
    InsertQuote(quote, templateUsed);
}

void CSplitterFrame::OnForwardMail()
{
    if (!CanForwardMail())
        return;
    const int32_t index = m_doc.NewForwardMail(m_pPlaceView->GetSelectedIndex(), SubjectSelection());
    if (index != -1)
        ShowNewReservation(PLACE_SENT_MAIL, index, 3);
}

void CSplitterFrame::OnNewTemplate()
{
    const int32_t index = m_doc.NewTemplate();
    if (index != -1)
        ShowNewReservation(PLACE_TEMPLATES, index, 3);
}

// ---- Marks and unread

void CSplitterFrame::OnToggleMark()
{
    if (ShownKind() == 0)
        return;
    // Safe to index here because ShownKind has just ruled out a missing list or entry. One entry
    // changes, so the hint names it alone.
    m_pList->ToggleMark(m_nCurrent);
    CUpdateHint hint(m_pList->GetOwner(), m_nCurrent, 0);
    m_doc.UpdateAllViews(nullptr, HINT_ITEM_STATE, &hint);
}

void CSplitterFrame::OnInvertMarks()
{
    if (m_pList == nullptr)
        return;
    // Starts at 1 because index 0 is the list header and carries no mark of its own. The views are
    // told once after the loop, with -1 in place of an entry index, rather than once per entry.
    for (int32_t i = 1; i < m_pList->GetCount(); ++i)
        m_pList->ToggleMark(i);
    CUpdateHint hint(m_pList->GetOwner(), -1, 0);
    m_doc.UpdateAllViews(nullptr, HINT_SUBVIEW_REBUILD, &hint);
}

void CSplitterFrame::OnClearMarks()
{
    if (m_pList == nullptr)
        return;
    m_pList->ClearAllMarks();
    m_doc.UpdateAllViews(nullptr, HINT_NEW_MARKED, nullptr);
}

void CSplitterFrame::OnMakeUnread()
{
    // When MarkUnread refuses, no hint is sent and the views stay as they are.
    if (!CanMakeUnread() || !m_pList->MarkUnread(m_nCurrent))
        return;
    // The entry and every entry above it show the unread state again.
    int32_t steps = 0;
    // Follows the parents up to and including the header: for entry 7 under 3 under the header,
    // hints go out for 7, 3 and 0. The step count ends the walk even if the parent links should
    // form a loop.
    for (int32_t i = m_nCurrent; i >= 0 && steps <= m_pList->GetCount(); i = m_pList->GetParent(i), ++steps) {
        CUpdateHint hint(m_pList->GetOwner(), i, 0);
        m_doc.UpdateAllViews(nullptr, HINT_MESSAGE_UNREAD, &hint);
        if (i == 0)
            break;
    }
}

// ---- Moving a mail

bool CSplitterFrame::CanBackToInbox() const
{
    // The order of the tests matters: GetParent may be asked only once ShownKind has proved list
    // and entry valid. A parent of 0 limits the command to top-level mails, and sent mail
    // qualifies as well as received.
    return !IsAutoPatrolRunning() && SelectedPlace() != nullptr && m_pList != nullptr &&
           m_pList->GetOwner() != nullptr && ShownKind() != 0 && m_pList->GetParent(m_nCurrent) == 0 &&
           ClassifyMailKind(ShownKind()) != 0;
}

void CSplitterFrame::OnBackToInbox()
{
    if (CanBackToInbox())
        m_doc.MoveItems(m_pPlaceView->GetSelectedIndex(), m_nCurrent, PLACE_RECEIVED_MAIL);
}

void CSplitterFrame::RegisterEntryCommands()
{
    // Ties a command's enabled state to one of the Can... tests. The member pointer is captured by
    // value, since the handler is called long after this function has returned.
    const auto enableIf = [this](uint32_t id, bool (CSplitterFrame::*test)() const) {
        OnUpdateCommand(id, [this, test](CCmdUI& ui) { ui.Enable((this->*test)()); });
    };
    // The handler repeats the test that enables the command, so a command that arrives while
    // disabled does nothing. The post and reply handlers do the same.
    OnCommand(ID_INSERT_COMMENT, [this] {
        if (CanInsertComment())
            InsertMessageReservation(true);
    });
    enableIf(ID_INSERT_COMMENT, &CSplitterFrame::CanInsertComment);
    OnCommand(ID_INSERT_POST, [this] {
        if (CanInsertPost())
            InsertMessageReservation(false);
    });
    enableIf(ID_INSERT_POST, &CSplitterFrame::CanInsertPost);
    OnCommand(ID_NEW_MAIL, [this] { InsertReservation(true, false, {}); });
    OnCommand(ID_NEW_BINARY_MAIL, [this] { InsertReservation(true, true, {}); });
    for (const uint32_t id : {ID_REPLY_MAIL, ID_REPLY_BINARY_MAIL}) {
        // Both reply commands share this handler. The id is copied into it because the loop
        // variable is gone by the time it runs.
        OnCommand(id, [this, id] {
            if (CanReply())
                InsertReservation(false, id == ID_REPLY_BINARY_MAIL, {});
        });
        enableIf(id, &CSplitterFrame::CanReply);
    }
    OnCommand(ID_FORWARD_MAIL, [this] { OnForwardMail(); });
    enableIf(ID_FORWARD_MAIL, &CSplitterFrame::CanForwardMail);
    OnCommand(ID_NEW_TEMPLATE, [this] { OnNewTemplate(); });
    OnCommandRange(ID_MOVE_TO_FIRST, ID_MOVE_TO_LAST, [this](uint32_t id) { OnMoveToFolder(id); });
    OnCommandRange(ID_SAVE_ATTACHMENT_FIRST, ID_SAVE_ATTACHMENT_LAST, [this](uint32_t id) { OnSaveAttachment(id); });
    OnCommandRange(ID_OPEN_ATTACHMENT_FIRST, ID_OPEN_ATTACHMENT_LAST, [this](uint32_t id) { OnOpenAttachment(id); });
    OnCommand(ID_ADD_ATTACHMENT, [this] { AddAttachment(); });
    enableIf(ID_ADD_ATTACHMENT, &CSplitterFrame::CanAddAttachment);
    // The trees print what the message pane shows.
    OnCommand(ID_FILE_PRINT, [this] {
        if (CMsgView* view = GetMsgView())
            view->OnCmdMsg(ID_FILE_PRINT, nullptr);
    });
    OnUpdateCommand(ID_FILE_PRINT, [this](CCmdUI& ui) {
        CMsgView* view = GetMsgView();
        ui.Enable(view != nullptr && view->GetLineCount() > 0);
    });
    OnCommand(ID_ADD_TO_ADDRESS_BOOK, [this] { OnAddToAddressBook(); });
    enableIf(ID_ADD_TO_ADDRESS_BOOK, &CSplitterFrame::CanAddToAddressBook);

    OnCommand(ID_TOGGLE_MARK, [this] { OnToggleMark(); });
    OnUpdateCommand(ID_TOGGLE_MARK, [this](CCmdUI& ui) {
        const bool shown = ShownKind() != 0;
        ui.Enable(shown);
        // The test for a shown entry comes first, which keeps the flags from being read without a
        // list.
        ui.SetCheck(shown && (m_pList->GetFlags(m_nCurrent) & ITEM_MARKED) != 0 ? 1 : 0);
    });
    OnCommand(ID_INVERT_MARKS, [this] { OnInvertMarks(); });
    OnUpdateCommand(ID_INVERT_MARKS, [this](CCmdUI& ui) { ui.Enable(m_pList != nullptr); });
    OnCommand(ID_CLEAR_MARKS, [this] { OnClearMarks(); });
    OnUpdateCommand(ID_CLEAR_MARKS, [this](CCmdUI& ui) {
        // Enabled by a flag on the place that owns the list, not by looking through its entries. A
        // list without an owner leaves the command disabled.
        const CItem* owner = m_pList != nullptr ? m_pList->GetOwner() : nullptr;
        ui.Enable(owner != nullptr && (owner->m_dwFlags & PLACE_HAS_MARKED) != 0);
    });
    OnCommand(ID_MAKE_UNREAD, [this] { OnMakeUnread(); });
    enableIf(ID_MAKE_UNREAD, &CSplitterFrame::CanMakeUnread);
    OnCommand(ID_BACK_TO_INBOX, [this] { OnBackToInbox(); });
    enableIf(ID_BACK_TO_INBOX, &CSplitterFrame::CanBackToInbox);
}
