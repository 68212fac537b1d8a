// Internet mail as it arrives: the MIME parser on a whole mail and the header
// decoder on one field. An attachment's name and a name parameter's file name
// stay plain names without any folder part, whatever the mail says.

#include "FuzzSupport.h"
#include "mailtext/MimeMessage.h"
#include "store/MimeHeader.h"
#include "store/PathUtil.h"

#include <string>
#include <vector>

namespace {

void CheckPlainName(const std::string& name)
{
    if (name == "." || name == ".." || !IsPlainNamePart(name))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzUiScope();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<AttachmentRecord> attachments;
    ParseMimeMessage(text, &attachments);
    for (const AttachmentRecord& a : attachments)
        CheckPlainName(a.m_strFileName);

    const std::string_view field = text.substr(0, 1024);
    DecodeMimeHeader(field);
    CheckPlainName(DecodeMimeHeaderField(field, [](std::string_view s) { return MakeSafeFileName(s, false); }));
    return 0;
}
