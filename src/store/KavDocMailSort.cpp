// The mail assistant's sort: received and sent mail moves into the mail
// folders that the first matching enabled rule names.

#include "store/KavDoc.h"

#include "store/Assist.h"
#include "store/ItemKinds.h"

namespace {

// The kind bit a received mail offers the rules: its own mail-kind flags, or
// a text mail when it carries neither.
uint32_t ReceivedMailKindBit(uint32_t flags)
{
    const uint32_t bits = flags & (ASSIST_KIND_BINARY | ASSIST_KIND_NAPLPS);
    return bits != 0 ? bits : ASSIST_KIND_TEXT;
}

bool IsSortedSentKind(int32_t kind)
{
    return kind == KIND_SENT_MAIL || kind == KIND_SENT_MAIL_2 || kind == KIND_FORWARDED_BINARY_MAIL;
}

}  // namespace

int32_t CKavDoc::FindSortDestination(int32_t number) const
{
    // A rule without a destination keeps the mail where it is.
    if (number == 0 || GetItem(PLACE_MAIL) == nullptr)
        return -1;
    const int32_t folder = m_pPlaceTree->FindDescendantByRef2(PLACE_MAIL, number);
    return folder >= 0 && m_pPlaceTree->GetKind(folder) == KIND_MAIL_FOLDER ? folder : -1;
}

template <typename Decide>
void CKavDoc::SortMailPlace(int32_t place, bool onlyThisPatrol, Decide&& decide)
{
    CItemArray* list = LoadContentsByIndex(place, false);
    if (list == nullptr)
        return;
    for (int32_t i = 0; i < list->GetCount();) {
        const CItem& mail = *list->GetItem(i);
        int32_t target = -1;
        if (!onlyThisPatrol || mail.m_nPatrol == m_nPatrol)
            target = decide(*list, i);
        // A moved mail leaves its index to the next one.
        if (target < 0 || MoveItems(place, i, target) < 0)
            ++i;
    }
    if (!list->HasUnread(0))
        SetPlaceUnread(list->GetOwner(), false);
    ReleaseContents(list);
}

void CKavDoc::SortReceivedMail(bool onlyThisPatrol)
{
    SortMailPlace(PLACE_RECEIVED_MAIL, onlyThisPatrol, [this](CItemArray& list, int32_t i) {
        const CItem& mail = *list.GetItem(i);
        if (mail.m_nKind != KIND_RECEIVED_MAIL)
            return -1;
        const std::string replyTo = list.GetReplyToAddress(i);
        for (const auto& rule : m_pReceiveRules)
            if (rule->m_bEnabled &&
                rule->Match(mail.m_szTitle, mail.m_szName, mail.m_strText, replyTo, ReceivedMailKindBit(mail.m_dwFlags)))
                return FindSortDestination(rule->m_nDestination);
        return -1;
    });
}

void CKavDoc::SortSentMail(bool onlyThisPatrol)
{
    SortMailPlace(PLACE_SENT_MAIL, onlyThisPatrol, [this](CItemArray& list, int32_t i) {
        const CItem& mail = *list.GetItem(i);
        if (!IsSortedSentKind(mail.m_nKind))
            return -1;
        // The folder number of the place the mail answered or forwarded from.
        const int32_t from = m_pPlaceTree->FindByUniqueID(static_cast<uint32_t>(mail.m_nRef2));
        const int32_t source = mail.m_nRef2 != 0 && from >= 0 ? m_pPlaceTree->GetRef2(from) : -1;
        const uint32_t kindBit = mail.m_nKind == KIND_FORWARDED_BINARY_MAIL ? ASSIST_KIND_BINARY : ASSIST_KIND_TEXT;
        for (const auto& rule : m_pSendRules)
            if (rule->m_bEnabled && rule->Match(mail.m_szTitle, mail.m_strText, source, kindBit))
                return FindSortDestination(rule->m_nDestination);
        return -1;
    });
}

void CKavDoc::SortAllMail(bool received)
{
    HoldMailFolderLists();
    if (received)
        SortReceivedMail(false);
    else
        SortSentMail(false);
    ReleaseMailFolderLists();
}
