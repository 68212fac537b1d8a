/*
 * Renames the files an entry refers to and turns mail attachments into files on disk, telling the
 * member in a message box what stands in the way. The functions do not call each other and keep no
 * state; they share Ask, which goes through the application's UI services. Opening and saving hand
 * the record's encoding and content to the same decoder and differ in who picks the path.
 */
#include "shell/AttachedFiles.h"

#include <cstdio>

#include "framework/AppState.h"
#include "framework/UiServices.h"
#include "store/AttachmentDecoder.h"
#include "store/AttachmentRecord.h"
#include "store/KavDoc.h"
#include "store/PathUtil.h"
#include "store/ShellServices.h"

namespace {

constexpr uint32_t IDS_FILE_NOT_FOUND = 1106;     // "ﾌｧｲﾙ %1 が見つかりません。"
constexpr uint32_t IDS_FILE_EXISTS = 1107;        // "ﾌｧｲﾙ %1 は既に存在します。"
constexpr uint32_t IDS_TAKE_AS_DOWNLOADED = 1108;  // "ﾌｧｲﾙ %1 をここでﾀﾞｳﾝﾛｰﾄﾞしたﾌｧｲﾙと見なしますか?"
constexpr uint32_t IDS_RENAME_FAILED = 1109;      // "ﾌｧｲﾙ名が変更できませんでした"
constexpr uint32_t IDS_BROKEN_ATTACHMENT = 1148;  // "添付ﾌｧｲﾙが壊れています"

// Without UI services the answer is IDCANCEL, so a yes/no question counts as not confirmed.
int Ask(uint32_t id, uint32_t style, const std::string& arg = {})
{
    CUiServices* ui = GetApp().m_pUiServices;
    return ui ? ui->MessageBox(id, style, 0, arg) : IDCANCEL;
}

}  // namespace

bool RenameAttachedFile(const std::string& oldPath, const std::string& newPath)
{
    const bool oldThere = IsExistingFile(oldPath);
    const bool newThere = IsExistingFile(newPath);
    if (!oldThere && !newThere) {
        Ask(IDS_FILE_NOT_FOUND, MB_ICONERROR, newPath);
        return false;
    }
    // Nothing is moved here: the new file is already in place, and a yes lets the entry take its
    // path.
    if (!oldThere)
        return Ask(IDS_TAKE_AS_DOWNLOADED, MB_YESNO | MB_ICONEXCLAMATION, newPath) == IDYES;
    if (newThere) {
        Ask(IDS_FILE_EXISTS, MB_ICONERROR, newPath);
        return false;
    }
    if (std::rename(oldPath.c_str(), newPath.c_str()) != 0) {
        Ask(IDS_RENAME_FAILED, MB_ICONERROR);
        return false;
    }
    return true;
}

void OpenAttachment(const AttachmentRecord& record)
{
    CreateTempCopy(record.m_strFileName, [&record](const std::string& path) {
        return DecodeAttachmentToFile(record.m_nEncoding, path, record.m_strContent);
    });
}

void SaveAttachmentAs(const AttachmentRecord& record, CKavDoc& doc)
{
    const std::string path = BrowseForFile(record.m_strFileName, doc.m_szSaveEnclosurePath);
    // An empty path ends the command silently, with no decoding and no message.
    if (!path.empty() && !DecodeAttachmentToFile(record.m_nEncoding, path, record.m_strContent))
        Ask(IDS_BROKEN_ATTACHMENT, MB_ICONEXCLAMATION);
}
