/*
 * Gathers the values behind a template's field codes and attaches an item's template to its
 * compose document. AttachTemplateFields drops the old template, looks up the item's own, has
 * MakeTemplateFields copy the values out of the item, the session and the answered message, and
 * hands both to the document. The filled CTemplateFields holds its own copies, from which Value
 * makes the text for one kind. MakeFieldCode and FindFieldKind translate between kinds and the
 * names in the string table.
 */
#include "mailtext/TemplateFields.h"

#include "mailtext/ComDoc.h"
#include "platform/Cp932.h"
#include "res/StringTable.h"
#include "store/DateTime.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "store/PathUtil.h"
#include "store/TextUtil.h"

#include <limits>
#include <sys/stat.h>

namespace {

// The kind must already be in range, since it is added to the base unchecked: kind 3 reads string
// 8195.
const std::string& FieldName(int kind) { return LoadString(FIELD_NAME_STRING_BASE + static_cast<uint32_t>(kind)); }

// An empty format is passed on as null, not as an empty string.
std::string FormatTime(int style, FileTime t, const std::string& format)
{
    return FormatFileTimeString(style, t, format.empty() ? nullptr : format.c_str());
}

// Gives 0 for an empty path, a failed stat or anything but a regular file, and caps larger sizes
// at 2147483647.
int32_t FileSizeOf(const std::string& path)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    return static_cast<int32_t>(std::min<off_t>(st.st_size, std::numeric_limits<int32_t>::max()));
}

// Leaves the partner's ID and number alone, because FindPartner takes the ID from different places
// and sets the number only for a parent in the same list.
void SetPartner(CTemplateFields& f, const CItem& partner, const CItemArray& list)
{
    f.m_strPartnerHandle = partner.m_szName;
    f.m_strPartnerSubject = partner.m_szTitle;
    f.m_ftPartner = partner.m_ftTime;
    f.m_strPartnerLocation = list.GetOwner() != nullptr ? list.GetOwner()->m_szTitle : "";
}

// The answered entry that the stored unique ids lead to: a reply or a forward
// names the shortcut made under the answered mail, whose parent that mail is.
const CItem* AnsweredEntry(const CItemArray& list, int32_t entry)
{
    // Index 0 is refused as well as negative ones, and the same holds for the shortcut's parent
    // below.
    if (entry <= 0 || entry >= list.GetCount())
        return nullptr;
    const CItem* found = list.GetItem(entry);
    if (found->m_nKind != KIND_MESSAGE_SHORTCUT)
        return found;
    return found->m_nParent > 0 && found->m_nParent < list.GetCount() ? list.GetItem(found->m_nParent) : nullptr;
}

// Mail to send and forwards name the mail they answer by unique ids; other
// composed items answer their parent entry of the same list.
void FindPartner(CTemplateFields& f, CKavDoc& kavDoc, const ItemCursor& context)
{
    // The cursor must have an item here; AttachTemplateFields checks that before it calls.
    const CItem& item = *context.m_pItem;
    if (item.m_nKind == KIND_MAIL_TO_SEND || item.m_nKind == KIND_FORWARD_MAIL) {
        // Set before the lookup, so the ID is filled in even when the answered mail cannot be
        // found.
        f.m_strPartnerID = item.m_strText;
        int32_t place = -1, entry = -1;
        if (!kavDoc.FindItemByUids(place, entry, item))
            return;
        // SetPartner copies the texts, so nothing in the fields refers to the list once it is
        // released. The release is needed whether or not an answered entry was found.
        if (CItemArray* list = kavDoc.LoadContentsByIndex(place, false)) {
            if (const CItem* answered = AnsweredEntry(*list, entry))
                SetPartner(f, *answered, *list);
            kavDoc.ReleaseContents(list);
        }
        return;
    }
    if (item.m_nParent == -1 || context.m_pList == nullptr || item.m_nParent >= context.m_pList->GetCount())
        return;
    const CItem& parent = *context.m_pList->GetItem(item.m_nParent);
    SetPartner(f, parent, *context.m_pList);
    f.m_strPartnerID = parent.m_szCode;
    f.m_nPartnerNumber = parent.m_nNumber;
}

}  // namespace

// An unknown kind gives an empty text, while a partner number or file size that was not found
// prints as "0". The body line has no kind and cannot be reached from here.
std::string CTemplateFields::Value(int kind, const std::string& format) const
{
    switch (kind) {
    case FIELD_CREATION_DATE: return FormatTime(FFT_DATE, m_ftCreation, format);
    case FIELD_CREATION_TIME: return FormatTime(FFT_TIME, m_ftCreation, format);
    case FIELD_PARTNER_HANDLE: return m_strPartnerHandle;
    case FIELD_PARTNER_ID: return m_strPartnerID;
    case FIELD_PARTNER_SUBJECT: return m_strPartnerSubject;
    case FIELD_PARTNER_DATE: return FormatTime(FFT_DATE, m_ftPartner, format);
    case FIELD_PARTNER_TIME: return FormatTime(FFT_TIME, m_ftPartner, format);
    case FIELD_PARTNER_NUMBER: return std::to_string(m_nPartnerNumber);
    case FIELD_MY_HANDLE: return m_strMyHandle;
    case FIELD_MY_ID: return m_strMyID;
    case FIELD_SUBJECT: return m_strSubject;
    case FIELD_FILE_PATH: return m_strFilePath;
    case FIELD_FILE_NAME: return m_strFileName;
    case FIELD_FILE_NAME_UPPER: return m_strFileNameUpper;
    case FIELD_FILE_NAME_83: return m_strFileName83;
    case FIELD_SEARCH_KEY: return m_strSearchKey;
    case FIELD_FILE_SIZE: return std::to_string(m_nFileSize);
    case FIELD_VERSION: return PROGRAM_VERSION_TEXT;
    case FIELD_PARTNER_LOCATION: return m_strPartnerLocation;
    default: return {};
    }
}

std::string MakeFieldCode(int kind, const std::string& format)
{
    if (kind < 0 || kind >= TEMPLATE_FIELD_KINDS)
        return {};
    // The limit covers the name, the blank and the format, but not the two marks. A name of 10
    // bytes therefore leaves 68 bytes for the format.
    std::string content = FieldName(kind);
    if (!format.empty())
        content += ' ' + format;
    // A very long format typed into the dialog is cut, never a character halved.
    content.resize(Cp932CutLength(content, FIELD_CODE_MAX));
    return MARKUP_OPEN + content + MARKUP_CLOSE;
}

// Compares whole names byte for byte, so a name with its format still attached is not found.
int FindFieldKind(const std::string& name)
{
    for (int kind = 0; kind < TEMPLATE_FIELD_KINDS; ++kind)
        if (FieldName(kind) == name)
            return kind;
    return -1;
}

CTemplateFields MakeTemplateFields(CKavDoc& kavDoc, const ItemCursor& context)
{
    CTemplateFields f;
    const CItem& item = *context.m_pItem;
    f.m_ftCreation = item.m_ftTime;
    f.m_strMyHandle = context.m_szHandle;
    f.m_strMyID = kavDoc.GetHostSession().m_szUserID;
    f.m_strSubject = item.m_szTitle;
    f.m_strFilePath = item.m_strPath;
    f.m_strFileName = GetFileNameOfPath(item.m_strPath);
    // The three file name fields build on each other: the upper-case name comes from the plain
    // one, and the 8.3 name from the upper-case one.
    f.m_strFileNameUpper = SjisUpper(f.m_strFileName);
    f.m_strFileName83 = FormatFileName83(f.m_strFileNameUpper);
    // Only the size lookup expands the path; the file path field keeps it as the item stores it.
    f.m_nFileSize = FileSizeOf(ExpandEnvironment(item.m_strPath));
    // The meaning of m_strText depends on the kind: for mail to send, FindPartner reads it as the
    // partner's ID, so it is not taken as a search key for every item.
    if (item.m_nKind == KIND_UPLOAD_FILE || item.m_nKind == KIND_POST_OFFLINE)
        f.m_strSearchKey = item.m_strText;
    FindPartner(f, kavDoc, context);
    return f;
}

int32_t AttachTemplateFields(CKavDoc& kavDoc, const ItemCursor& context, CComDoc* doc)
{
    if (doc == nullptr || doc->m_bLocked)
        return 0;
    // A locked document has already been left as it was. From here on the old template is gone,
    // even if one of the later checks returns 0.
    doc->RemoveTemplate();
    if (context.m_pItem == nullptr)
        return 0;
    int32_t bodyLine = 0;
    CComDoc* tmpl = CComDoc::From(kavDoc.GetComDocByIndex(context.m_pItem->m_nTemplate, bodyLine));
    // A document cannot serve as its own template.
    if (tmpl == nullptr || tmpl == doc)
        return 0;
    CTemplateFields fields = MakeTemplateFields(kavDoc, context);
    fields.m_nBodyLine = bodyLine;
    doc->AttachTemplate(tmpl, fields);
    return doc->GetTemplateHeadLines();
}
