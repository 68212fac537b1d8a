/*
 * Renames an attached file after looking at which of the two paths exists, and tells the member
 * when it cannot. RenameAttachedFile decides between the cases and does all the telling through
 * Tell, while MoveFile only moves and reports success. Without a user interface Tell answers IDNO,
 * so a question then counts as refused.
 */
#include "store/AttachedFileRename.h"

#include "framework/AppState.h"
#include "framework/UiServices.h"

#include <filesystem>
#include <system_error>

namespace {

constexpr uint32_t IDS_FILE_NOT_FOUND = 1106;      // "ﾌｧｲﾙ %1 が見つかりません。"
constexpr uint32_t IDS_FILE_EXISTS = 1107;         // "ﾌｧｲﾙ %1 は既に存在します。"
constexpr uint32_t IDS_TAKE_EXISTING_FILE = 1108;  // "ﾌｧｲﾙ %1 をここでﾀﾞｳﾝﾛｰﾄﾞしたﾌｧｲﾙと見なしますか?"
constexpr uint32_t IDS_RENAME_FAILED = 1109;       // "ﾌｧｲﾙ名が変更できませんでした"

int Tell(uint32_t id, uint32_t style, const std::string& arg = {})
{
    CUiServices* ui = GetApp().m_pUiServices;
    return ui != nullptr ? ui->MessageBox(id, style, 0, arg) : IDNO;
}

bool Exists(const std::string& path)
{
    std::error_code ec;
    // The error code form makes a failed query count as not there instead of throwing.
    return !path.empty() && std::filesystem::exists(path, ec);
}

// Another file system than the old one's takes a copy; the old file goes
// only once the copy is whole.
bool MoveFile(const std::string& from, const std::string& to)
{
    std::error_code ec;
    std::filesystem::rename(from, to, ec);
    if (!ec)
        return true;
    if (!std::filesystem::copy_file(from, to, std::filesystem::copy_options::none, ec) || ec) {
        std::filesystem::remove(to, ec);
        return false;
    }
    std::filesystem::remove(from, ec);
    return true;
}

}  // namespace

bool RenameAttachedFile(const std::string& oldPath, const std::string& newPath)
{
    const bool oldThere = Exists(oldPath);
    const bool newThere = Exists(newPath);
    if (!oldThere && !newThere) {
        Tell(IDS_FILE_NOT_FOUND, MB_OK | MB_ICONERROR, newPath);
        return false;
    }
    // Nothing is moved here; the member's yes alone makes the new file the entry's.
    if (!oldThere)
        return Tell(IDS_TAKE_EXISTING_FILE, MB_YESNO | MB_ICONEXCLAMATION, newPath) == IDYES;
    // This must be tested before MoveFile, because std::filesystem::rename can replace an existing
    // file without asking.
    if (newThere) {
        Tell(IDS_FILE_EXISTS, MB_OK | MB_ICONERROR, newPath);
        return false;
    }
    if (!MoveFile(oldPath, newPath)) {
        Tell(IDS_RENAME_FAILED, MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}
