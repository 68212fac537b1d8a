#pragma once
// Template fields: the values that the field codes of a template stand for,
// taken from the composed item, the message it answers (the partner) and the
// member, and the attaching of an item's template to its compose document.

#include "platform/FileTime.h"

#include <cstdint>
#include <string>

class CComDoc;
class CKavDoc;
struct ItemCursor;

inline constexpr int TEMPLATE_FIELD_KINDS = 19;
inline constexpr uint32_t FIELD_NAME_STRING_BASE = 8192;  // the name of kind k is string 8192 + k
// Between its 0x01 and 0x02 a field code holds at most this many bytes.
inline constexpr size_t FIELD_CODE_MAX = 79;
inline constexpr const char* PROGRAM_VERSION_TEXT = "2.37";

enum TemplateFieldKind : int {
    FIELD_CREATION_DATE = 0,
    FIELD_CREATION_TIME = 1,
    FIELD_PARTNER_HANDLE = 2,
    FIELD_PARTNER_ID = 3,
    FIELD_PARTNER_SUBJECT = 4,
    FIELD_PARTNER_DATE = 5,
    FIELD_PARTNER_TIME = 6,
    FIELD_PARTNER_NUMBER = 7,
    FIELD_MY_HANDLE = 8,
    FIELD_MY_ID = 9,
    FIELD_SUBJECT = 10,
    FIELD_FILE_PATH = 11,
    FIELD_FILE_NAME = 12,
    FIELD_FILE_NAME_UPPER = 13,
    FIELD_FILE_NAME_83 = 14,
    FIELD_SEARCH_KEY = 15,
    FIELD_FILE_SIZE = 16,
    FIELD_VERSION = 17,
    FIELD_PARTNER_LOCATION = 18,
};

struct CTemplateFields {
    std::string m_strPartnerHandle;
    std::string m_strPartnerID;
    std::string m_strPartnerSubject;
    FileTime m_ftCreation = 0;
    FileTime m_ftPartner = 0;
    int32_t m_nPartnerNumber = 0;
    int32_t m_nBodyLine = 0;  // the template's display line at which the body stands
    std::string m_strMyHandle;
    std::string m_strMyID;
    std::string m_strSubject;
    std::string m_strFilePath;
    std::string m_strFileName;
    std::string m_strFileNameUpper;
    std::string m_strFileName83;
    std::string m_strSearchKey;
    int32_t m_nFileSize = 0;
    std::string m_strPartnerLocation;

    // The value of a field of the kind in the format (dates and times only).
    std::string Value(int kind, const std::string& format) const;
};

// The field code of a kind: 0x01, its name, a blank and the format when there
// is one, 0x02; the format is cut (on a character boundary) so that the code
// stays within FIELD_CODE_MAX.
std::string MakeFieldCode(int kind, const std::string& format);
// The kind of a field name, or -1.
int FindFieldKind(const std::string& name);

// Fills the fields from the composed item of the cursor and attaches its
// template to the compose document; the display line on which the caret
// starts (the first line of the body), 0 when nothing was attached.
int32_t AttachTemplateFields(CKavDoc& kavDoc, const ItemCursor& context, CComDoc* doc);
// The fields of the composed item of the cursor (without the body line).
CTemplateFields MakeTemplateFields(CKavDoc& kavDoc, const ItemCursor& context);
