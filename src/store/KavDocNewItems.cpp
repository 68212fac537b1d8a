// Items the member writes offline: each becomes an entry of a place's list,
// reserved until the patrol sends it.

#include "store/KavDoc.h"
#include "store/EntryReservations.h"

#include "framework/Hints.h"
#include "framework/UpdateHint.h"
#include "platform/Codepage.h"
#include "store/DateTime.h"
#include "store/ItemKinds.h"
#include "store/TextUtil.h"

namespace {

// The first three are written into a new entry's m_dwFlags; TEMPLATE_NUMBERED_REPLY is tested on a
// template entry's flags instead.
constexpr uint32_t FLAG_READ = 0x2;
constexpr uint32_t FLAG_REPLY_TITLE = 0x10;
constexpr uint32_t FLAG_FILE = 0x20;
constexpr uint32_t TEMPLATE_NUMBERED_REPLY = 0x1000;

// The new-item slot of a message or comment at a place of this kind.
int MessageSlot(int32_t kind, bool reply)
{
    // The result indexes m_nDefaultTemplate. Rooms and the home party keep separate slots for
    // replies; the other kinds use one slot for both, so reply has no effect there.
    switch (kind) {
    case KIND_CONFERENCE_ROOM: return reply ? 4 : 3;
    case KIND_PATIO_ROOM: return reply ? 6 : 5;
    case KIND_HOME_PARTY: return reply ? 8 : 7;
    case KIND_LIBRARY: return 9;
    case KIND_BOARD: return 11;
    case KIND_FORUM_BOARD: return 12;
    default: return 13;
    }
}

// found tells a template without a subject from a number that no entry carries; flags mean
// something only when it is true.
struct TemplateTitle {
    bool found = false;
    std::string subject;
    uint32_t flags = 0;
};

// A template number no template entry carries gives no title.
TemplateTitle LookUpTemplate(CKavDoc& doc, int32_t number)
{
    TemplateTitle result;
    // 0 and negative numbers stand for "no template", so the list is not loaded for them.
    if (number <= 0)
        return result;
    CItemArray* list = doc.LoadTemplateList();
    if (!list)
        return result;
    // Entry 0 is the list's root, the parent that new top-level entries are inserted under, so the
    // search begins at 1. The first match wins if a number occurs twice.
    for (int32_t i = 1; i < list->GetCount(); ++i) {
        const CItem& t = *list->GetItem(i);
        if (t.m_nNumber == number) {
            // The subject is copied, because the list is released before the caller reads it.
            result = {true, t.m_strText, t.m_dwFlags};
            break;
        }
    }
    doc.ReleaseContents(list);
    return result;
}

}  // namespace

// Works on a list the caller has loaded and still has to release. Returns the new entry's index,
// or -1 when the list or place is missing or the insert fails. templateUsed stays untouched if the
// list or place is missing.
int32_t CKavDoc::NewMessage(CItemArray* list, int32_t answered, int32_t place, int32_t& templateUsed)
{
    CItem* owner = GetItem(place);
    if (!list || !owner)
        return -1;
    const int32_t kind = owner->m_nKind;
    // An answered index for which the list has no entry does not fail: the item becomes a new
    // top-level message.
    const bool reply = answered != 0 && list->GetItem(answered) != nullptr;
    const int32_t itemKind = kind == KIND_LIBRARY                              ? KIND_UPLOAD_FILE
                             : kind == KIND_FORUM_BOARD || kind == KIND_BOARD ? KIND_POST_OFFLINE
                                                                              : KIND_POST;
    // The place's own setting comes first: 0 falls back to the default slot, -1 means explicitly
    // no template. For a reply in a conference room with m_nExtra2 at 0 and 7 in slot 4, templ
    // becomes 7; with m_nExtra2 at -1 the default is passed over and templ ends as 0. The test for
    // -1 comes last so that a default of -1 also ends as 0.
    int32_t templ = reply ? owner->m_nExtra2 : owner->m_nExtra;
    if (templ == 0)
        templ = m_nDefaultTemplate[static_cast<size_t>(MessageSlot(kind, reply))];
    if (templ == -1)
        templ = 0;
    templateUsed = templ;

    char title[CItemArray::REPLY_TITLE_SIZE] = {};
    // Above 0 while the title is a generated reply title; it decides on FLAG_REPLY_TITLE below.
    int answer = 0;
    if (reply)
        answer = list->MakeReplyTitle(title, answered, false, false);
    else
        SafeStrCopyN(title,
                     Utf8ToCp932(kind == KIND_PATIO  ? "新しいｵｰﾌﾟﾆﾝｸﾞﾒｯｾｰｼﾞ"
                                 : kind == KIND_LIBRARY ? "新しいﾌｧｲﾙ"
                                                        : "新しいﾒｯｾｰｼﾞ")
                         .c_str(),
                     sizeof title);
    if (const TemplateTitle t = LookUpTemplate(*this, templ); t.found) {
        // A template's subject beats the generated title, even for a reply, and clearing answer
        // keeps the entry from being flagged as carrying a reply title. Only a template without a
        // subject gets to apply its numbered-reply bit.
        if (!t.subject.empty()) {
            SafeStrCopyN(title, t.subject.c_str(), sizeof title);
            answer = 0;
        } else if (reply && (t.flags & TEMPLATE_NUMBERED_REPLY) != 0) {
            answer = list->MakeReplyTitle(title, answered, false, true);
        }
    }

    // A reply hangs below the entry it answers, anything else directly below the root.
    const int32_t parent = reply ? answered : 0;
    const int32_t index = list->InsertItemEx(parent, NewMessageFileNumber(), 0, "", title, itemKind, 0,
                                             GetLocalFileTime(), "", "", 0, 0);
    if (index < 0)
        return -1;
    CItem& item = *list->GetItem(index);
    item.m_nRef2 = reply ? list->GetItem(answered)->m_nNumber : 0;
    // Through the list, so that the room knows it holds a reservation.
    list->SetReservationId(index, m_bCheckReservationOnWrite ? ENTRY_RSV_POST : ENTRY_RSV_NONE);
    item.m_nTemplate = templ;
    // The library is tested first, so an upload made as a reply gets FLAG_FILE and not
    // FLAG_REPLY_TITLE.
    item.m_dwFlags = kind == KIND_LIBRARY ? FLAG_READ | FLAG_FILE
                     : answer > 0         ? FLAG_READ | FLAG_REPLY_TITLE
                                          : FLAG_READ;
    // Sent once the fields are filled, so that views do not draw a half-built entry.
    CUpdateHint hint(list->GetOwner(), index);
    UpdateAllViews(HINT_ITEM_ADDED, &hint);
    return index;
}

// Loads and releases the template list itself, so the returned index is of use only with that list
// loaded again. Unlike messages and mails, a template gets no reservation.
int32_t CKavDoc::NewTemplate()
{
    CItemArray* list = LoadContents2(GetItem(PLACE_TEMPLATES));
    if (!list)
        return -1;
    const int32_t index = list->InsertItemEx(0, NewTemplateFileNumber(), 0, "",
                                             Utf8ToCp932("新しいﾃﾝﾌﾟﾚｰﾄ").c_str(), KIND_TEMPLATE, 0,
                                             GetLocalFileTime(), "", "", 0, 0);
    // A failed insert skips this block but still reaches the release, and its negative index is
    // returned.
    if (index >= 0) {
        list->MarkRead(index);
        CUpdateHint hint(list->GetOwner(), index);
        UpdateAllViews(HINT_ITEM_ADDED, &hint);
    }
    ReleaseContents(list);
    return index;
}

// ---- Mail

namespace {

constexpr int32_t PLACE_OUTBOX = 3;  // the sent-mail place of every document
// FLAG_BINARY and FLAG_FORWARD have the same values as FLAG_FILE and FLAG_REPLY_TITLE, so these
// bits can be read only together with the entry's kind.
constexpr uint32_t FLAG_BINARY = 0x20;
constexpr uint32_t FLAG_FORWARD = 0x10;
constexpr uint32_t FLAG_STORED_MULTIPART = 0x800000;
// These index the same m_nDefaultTemplate table as MessageSlot, in the positions it leaves free: 0
// to 2 and 10.
constexpr int SLOT_NEW_MAIL = 0;
constexpr int SLOT_REPLY_MAIL = 1;
constexpr int SLOT_FORWARD_MAIL = 2;
constexpr int SLOT_MAIL_TO_POSTER = 10;

// Guards the use of m_nExtra in NewMail: at message places that field holds the template for new
// messages, which must not be applied to a mail.
bool IsMailPlace(int32_t kind)
{
    return kind == KIND_MAIL_FOLDER || kind == KIND_RECEIVED_MAIL_FOLDER || kind == KIND_SENT_MAIL_FOLDER;
}

}  // namespace

// The returned index counts in the list chosen here, which is the outbox or the current sent-mail
// folder.
int32_t CKavDoc::NewMail(bool binary, const std::string& recipients, const std::string& title, int32_t current)
{
    const CItem* here = GetItem(current);
    int32_t target = PLACE_OUTBOX;
    // Only a non-binary mail without recipients stays in the sent-mail folder it was started from.
    // With current at 12, such a folder, it goes to 12; once a recipient is given it goes to place
    // 3.
    if (!binary && recipients.empty() && here && here->m_nKind == KIND_SENT_MAIL_FOLDER && current != PLACE_OUTBOX)
        target = current;
    CItem* owner = GetItem(target);
    CItemArray* list = owner ? LoadContents2(owner) : nullptr;
    if (!list)
        return -1;
    int32_t templ = 0;
    // A binary mail keeps template 0, so the lookup below finds nothing and the caller's title
    // stands.
    if (!binary) {
        templ = m_nDefaultTemplate[SLOT_NEW_MAIL];
        if (here && IsMailPlace(here->m_nKind) && here->m_nExtra != 0)
            templ = here->m_nExtra;
    }
    std::string newTitle = title.empty() ? Utf8ToCp932("新しいﾒｰﾙ") : title;
    // A template's subject replaces even a title the caller passed in.
    if (const TemplateTitle t = LookUpTemplate(*this, templ); t.found && !t.subject.empty())
        newTitle = t.subject;
    const int32_t index =
        list->InsertItemEx(0, NewMessageFileNumber(), 0, "", newTitle.c_str(), binary ? KIND_BINARY_MAIL : KIND_MAIL_TO_SEND,
                           0, GetLocalFileTime(), "", binary ? "" : owner->m_szName, 0, 0);
    if (index >= 0) {
        CItem& item = *list->GetItem(index);
        // In a mail entry m_strText holds the recipients; in a template entry the same field is
        // the subject.
        item.m_strText = recipients;
        item.m_dwFlags = binary ? FLAG_READ | FLAG_BINARY : FLAG_READ;
        // Through the list, so that the outbox knows it holds a reservation.
        list->SetReservationId(index, m_bCheckReservationOnWrite ? 5 : 1);
        item.m_nTemplate = templ;
        CUpdateHint hint(list->GetOwner(), index);
        UpdateAllViews(HINT_ITEM_ADDED, &hint);
    }
    ReleaseContents(list);
    return index;
}

// Loads the outbox and the answered entry's list, leaves the work to AddReplyMail and releases
// both afterwards. The returned index counts in the outbox; templateUsed is not set if either list
// or the entry is missing.
int32_t CKavDoc::NewReplyMail(bool binary, int32_t place, int32_t answered, bool toPoster, int32_t& templateUsed,
                              const std::string& recipients)
{
    CItem* outbox = GetItem(PLACE_OUTBOX);
    CItem* source = GetItem(place);
    CItemArray* sent = outbox ? LoadContents2(outbox) : nullptr;
    CItemArray* list = source ? LoadContents(source, false) : nullptr;
    // AddReplyMail dereferences the place and the answered entry without testing them, so both
    // have to be established here.
    const int32_t index = sent && list && list->GetItem(answered)
                              ? AddReplyMail(*sent, *list, binary, place, answered, toPoster, templateUsed, recipients)
                              : -1;
    // Each list is released only if it was loaded, since one load may fail while the other
    // succeeds.
    if (list)
        ReleaseContents(list);
    if (sent)
        ReleaseContents(sent);
    return index;
}

// Needs both lists loaded and a valid answered index, as NewReplyMail ensures. The shortcut comes
// last because it needs the new mail's unique ID.
int32_t CKavDoc::AddReplyMail(CItemArray& sent, CItemArray& list, bool binary, int32_t place, int32_t answered,
                              bool toPoster, int32_t& templateUsed, const std::string& recipients)
{
    const CItem& source = *GetItem(place);
    std::string to = recipients;
    // The recipients fall back in steps: those passed in, then the reply-to address, then the text
    // of the answered entry.
    if (to.empty())
        to = list.GetReplyToAddress(answered);
    if (to.empty())
        to = list.GetItem(answered)->m_strText;
    int32_t templ = 0;
    if (!binary) {
        templ = m_nDefaultTemplate[toPoster ? SLOT_MAIL_TO_POSTER : SLOT_REPLY_MAIL];
        // A mail to the poster and an ordinary reply have separate settings at the place. The rule
        // is that of NewMessage: with a default of 4, a setting of 0 leaves 4, while -1 replaces
        // it and ends as 0, no template.
        const int32_t own = toPoster ? source.m_nTemplate : source.m_nExtra2;
        if (own != 0)
            templ = own;
        if (templ == -1)
            templ = 0;
    }
    templateUsed = templ;
    char title[CItemArray::REPLY_TITLE_SIZE] = {};
    // The return value is not kept as in NewMessage, because a reply mail gets no reply-title
    // flag.
    list.MakeReplyTitle(title, answered, false, false);
    if (const TemplateTitle t = LookUpTemplate(*this, templ); t.found) {
        if (!t.subject.empty())
            SafeStrCopyN(title, t.subject.c_str(), sizeof title);
        else if ((t.flags & TEMPLATE_NUMBERED_REPLY) != 0)
            list.MakeReplyTitle(title, answered, false, true);
    }
    const int32_t index =
        sent.InsertItemEx(0, NewMessageFileNumber(), 0, "", title, binary ? KIND_BINARY_MAIL : KIND_MAIL_TO_SEND, 0,
                          GetLocalFileTime(), "", binary ? "" : GetItem(PLACE_OUTBOX)->m_szName, 0, 0);
    if (index < 0)
        return -1;
    CItem& item = *sent.GetItem(index);
    item.m_strText = to;
    item.m_dwFlags = binary ? FLAG_READ | FLAG_BINARY : FLAG_READ;
    item.m_nTemplate = templ;
    if (m_bCheckReservationOnWrite)
        sent.SetReservationId(index, 5);
    CUpdateHint hint(sent.GetOwner(), index);
    UpdateAllViews(HINT_ITEM_ADDED, &hint);
    AddReplyShortcut(&list, place, item.m_nUID, answered, &sent, GetItem(PLACE_OUTBOX)->m_nUID,
                     Utf8ToCp932(toPoster ? "発言者へのﾒｰﾙのｼｮｰﾄｶｯﾄ" : "返信ﾒｰﾙへのｼｮｰﾄｶｯﾄ"), true);
    return index;
}

// Puts the forward into the outbox and a shortcut to it below the forwarded entry. Returns the
// index in the outbox, or -1 when a list or the entry is missing.
int32_t CKavDoc::NewForwardMail(int32_t place, int32_t forwarded)
{
    CItem* outbox = GetItem(PLACE_OUTBOX);
    CItem* source = GetItem(place);
    CItemArray* sent = outbox ? LoadContents2(outbox) : nullptr;
    CItemArray* list = source ? LoadContents(source, false) : nullptr;
    int32_t index = -1;
    if (sent && list && list->GetItem(forwarded)) {
        const bool multipart = (list->GetItem(forwarded)->m_dwFlags & FLAG_STORED_MULTIPART) != 0;
        char title[CItemArray::REPLY_TITLE_SIZE] = {};
        list->MakeForwardTitle(title, forwarded);
        uint32_t flags = multipart ? FLAG_STORED_MULTIPART | FLAG_FORWARD | FLAG_READ : FLAG_FORWARD | FLAG_READ;
        int32_t templ = 0;
        // A stored multipart mail takes no template and gets 0 instead of a new message file
        // number.
        if (!multipart) {
            templ = source->m_nTemplate != 0 ? source->m_nTemplate : m_nDefaultTemplate[SLOT_FORWARD_MAIL];
            if (templ == -1)
                templ = 0;
            if (const TemplateTitle t = LookUpTemplate(*this, templ); t.found && !t.subject.empty()) {
                SafeStrCopyN(title, t.subject.c_str(), sizeof title);
                // With the template's subject the title is no longer a generated forward title, so
                // FLAG_FORWARD is dropped along with it.
                flags = FLAG_READ;
            }
        }
        index = sent->InsertItemEx(0, multipart ? 0 : NewMessageFileNumber(), 0, "", title, KIND_FORWARD_MAIL, 0,
                                   GetLocalFileTime(), "", outbox->m_szName, 0, 0);
        if (index >= 0) {
            CItem& item = *sent->GetItem(index);
            item.m_dwFlags = flags;
            item.m_nTemplate = templ;
            if (m_bCheckReservationOnWrite)
                sent->SetReservationId(index, 5);
            CUpdateHint hint(sent->GetOwner(), index);
            UpdateAllViews(HINT_ITEM_ADDED, &hint);
            AddReplyShortcut(list, place, item.m_nUID, forwarded, sent, outbox->m_nUID,
                             Utf8ToCp932("転送ﾒｰﾙへのｼｮｰﾄｶｯﾄ"), true);
        }
    }
    if (list)
        ReleaseContents(list);
    if (sent)
        ReleaseContents(sent);
    return index;
}

// Links the two entries both ways: the shortcut below the answered entry carries the unique IDs of
// the answer and its place, and the answer receives those of the shortcut and the answered place.
// Unique IDs are used because indexes can shift as entries come and go. Both lists must stay
// loaded during the call.
void CKavDoc::AddReplyShortcut(CItemArray* answeredList, int32_t answeredPlace, uint32_t answerUid,
                               int32_t answered, CItemArray* answerList, uint32_t answerPlaceUid,
                               const std::string& title, bool notify)
{
    const CItem* place = GetItem(answeredPlace);
    if (!answeredList || !answerList || !place)
        return;
    const int32_t shortcut = answeredList->InsertItemEx(answered, static_cast<int32_t>(answerPlaceUid),
                                                        static_cast<int32_t>(answerUid), "", title.c_str(),
                                                        KIND_MESSAGE_SHORTCUT, 0, GetLocalFileTime(), "", "", 0, 0);
    // Without a shortcut the answer itself remains, merely unlinked.
    if (shortcut < 0)
        return;
    if (notify) {
        CUpdateHint hint(answeredList->GetOwner(), shortcut);
        UpdateAllViews(HINT_ITEM_ADDED, &hint);
    }
    // If the answer is not found by its ID, the shortcut stays as a one-way link.
    if (CItem* answer = answerList->GetItem(answerList->FindByUniqueID(answerUid))) {
        answer->m_nRef = static_cast<int32_t>(answeredList->GetUniqueID(shortcut));
        // Here m_nRef2 is a place's unique ID, whereas NewMessage stores the answered entry's
        // number in it.
        answer->m_nRef2 = static_cast<int32_t>(place->m_nUID);
    }
}
