#pragma once
// One attachment of a shown mail, still in the form it arrived in.

#include <cstdint>
#include <string>

enum AttachmentEncoding : int32_t {
    ATTACH_UUENCODE = 1,  // uuencode or xxencode, told apart by the lines
    ATTACH_BASE64 = 2,
    ATTACH_QUOTED_PRINTABLE = 3,
    ATTACH_PLAIN = 4,     // already Shift-JIS text, written as it is
};

struct AttachmentRecord {
    std::string m_strContent;   // still encoded as m_nEncoding says
    std::string m_strFileName;
    int32_t m_nEncoding = ATTACH_PLAIN;
};
