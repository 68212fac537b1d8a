/*
 * Estimates an attachment's size and line count from its still encoded text without decoding it,
 * and hands the record to the decoder when a file is wanted. Opening and saving share that decoder
 * and differ in who picks the path: the temporary-copy helper or the save dialog.
 */
#include "store/AttachmentFiles.h"

#include <algorithm>

#include "framework/UiServices.h"
#include "store/AttachmentDecoder.h"
#include "store/AttachmentRecord.h"
#include "store/PathUtil.h"
#include "store/ShellServices.h"

namespace {

constexpr uint32_t IDS_BROKEN_ATTACHMENT = 1148;  // "添付ﾌｧｲﾙが壊れています"

int64_t CountCr(const std::string& text)
{
    return std::count(text.begin(), text.end(), '\r');
}

}  // namespace

int AttachmentSizeKB(const AttachmentRecord& record)
{
    const auto length = static_cast<int64_t>(record.m_strContent.size());
    const int64_t perLine = record.m_nEncoding == ATTACH_UUENCODE ? 3 : 2;
    // Each line gives up CR and LF, or three characters for uuencode. For base64, 1000 lines of 76
    // characters plus CRLF: (78000 - 2000) * 3 / 4 / 1024 = 55.
    const int64_t kb = (length - perLine * CountCr(record.m_strContent)) * 3 / 4 / 1024;
    return static_cast<int>(std::max<int64_t>(0, kb));
}

int AttachmentLineCount(const AttachmentRecord& record)
{
    return static_cast<int>(CountCr(record.m_strContent) + 2);
}

std::string OpenAttachmentCopy(const AttachmentRecord& record)
{
    // Another program opens the copy: its name is the system's UTF-8.
    return CreateTempCopy(OutsideFileName(record.m_strFileName), [&record](const std::string& path) {
        return DecodeAttachmentToFile(record.m_nEncoding, path, record.m_strContent);
    });
}

bool SaveAttachmentAs(const AttachmentRecord& record, std::string& saveFolder)
{
    const std::string path = BrowseForFile(OutsideFileName(record.m_strFileName), saveFolder);
    // An empty path is a cancelled dialog, so no message appears.
    if (path.empty())
        return false;
    if (DecodeAttachmentToFile(record.m_nEncoding, path, record.m_strContent))
        return true;
    ShowMessageBoxId(IDS_BROKEN_ATTACHMENT, MB_ICONEXCLAMATION, 0);
    return false;
}
