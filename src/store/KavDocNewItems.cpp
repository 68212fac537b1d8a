// Items the member writes offline: each becomes an entry of a place's list,
// reserved until the patrol sends it.

#include "store/KavDoc.h"

#include "framework/Hints.h"
#include "framework/UpdateHint.h"
#include "platform/Codepage.h"
#include "store/DateTime.h"
#include "store/ItemKinds.h"
#include "store/TextUtil.h"

namespace {

constexpr uint32_t FLAG_READ = 0x2;
constexpr uint32_t FLAG_REPLY_TITLE = 0x10;
constexpr uint32_t FLAG_FILE = 0x20;
constexpr uint32_t TEMPLATE_NUMBERED_REPLY = 0x1000;

// The new-item slot of a message or comment at a place of this kind.
int MessageSlot(int32_t kind, bool reply)
{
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

struct TemplateTitle {
    bool found = false;
    std::string subject;
    uint32_t flags = 0;
};

// A template number no template entry carries gives no title.
TemplateTitle LookUpTemplate(CKavDoc& doc, int32_t number)
{
    TemplateTitle result;
    if (number <= 0)
        return result;
    CItemArray* list = doc.LoadTemplateList();
    if (!list)
        return result;
    for (int32_t i = 1; i < list->GetCount(); ++i) {
        const CItem& t = *list->GetItem(i);
        if (t.m_nNumber == number) {
            result = {true, t.m_strText, t.m_dwFlags};
            break;
        }
    }
    doc.ReleaseContents(list);
    return result;
}

}  // namespace

int32_t CKavDoc::NewMessage(CItemArray* list, int32_t answered, int32_t place, int32_t& templateUsed)
{
    CItem* owner = GetItem(place);
    if (!list || !owner)
        return -1;
    const int32_t kind = owner->m_nKind;
    const bool reply = answered != 0 && list->GetItem(answered) != nullptr;
    const int32_t itemKind = kind == KIND_LIBRARY                              ? KIND_UPLOAD_FILE
                             : kind == KIND_FORUM_BOARD || kind == KIND_BOARD ? KIND_POST_OFFLINE
                                                                              : KIND_POST;
    int32_t templ = reply ? owner->m_nExtra2 : owner->m_nExtra;
    if (templ == 0)
        templ = m_nDefaultTemplate[static_cast<size_t>(MessageSlot(kind, reply))];
    if (templ == -1)
        templ = 0;
    templateUsed = templ;

    char title[CItemArray::REPLY_TITLE_SIZE] = {};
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
        if (!t.subject.empty()) {
            SafeStrCopyN(title, t.subject.c_str(), sizeof title);
            answer = 0;
        } else if (reply && (t.flags & TEMPLATE_NUMBERED_REPLY) != 0) {
            answer = list->MakeReplyTitle(title, answered, false, true);
        }
    }

    const int32_t parent = reply ? answered : 0;
    const int32_t index = list->InsertItemEx(parent, NewMessageFileNumber(), 0, "", title, itemKind, 0,
                                             GetLocalFileTime(), "", "", 0, 0);
    if (index < 0)
        return -1;
    CItem& item = *list->GetItem(index);
    item.m_nRef2 = reply ? list->GetItem(answered)->m_nNumber : 0;
    item.m_nReserve = m_bCheckReservationOnWrite ? 6 : 1;
    item.m_nTemplate = templ;
    item.m_dwFlags = kind == KIND_LIBRARY ? FLAG_READ | FLAG_FILE
                     : answer > 0         ? FLAG_READ | FLAG_REPLY_TITLE
                                          : FLAG_READ;
    CUpdateHint hint(list->GetOwner(), index);
    UpdateAllViews(HINT_ITEM_ADDED, &hint);
    return index;
}

int32_t CKavDoc::NewTemplate()
{
    CItemArray* list = LoadContents2(GetItem(PLACE_TEMPLATES));
    if (!list)
        return -1;
    const int32_t index = list->InsertItemEx(0, NewTemplateFileNumber(), 0, "",
                                             Utf8ToCp932("新しいﾃﾝﾌﾟﾚｰﾄ").c_str(), KIND_TEMPLATE, 0,
                                             GetLocalFileTime(), "", "", 0, 0);
    if (index >= 0) {
        list->MarkRead(index);
        CUpdateHint hint(list->GetOwner(), index);
        UpdateAllViews(HINT_ITEM_ADDED, &hint);
    }
    ReleaseContents(list);
    return index;
}
