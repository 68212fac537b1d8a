/*
 * Checks a folder name step by step: not empty, length after expansion, free space, existence, and
 * creation where quiet allows it. The tests run on an expanded copy, while messages about the path
 * and the caller's string keep the form that was typed. Shortage of space only warns; the other
 * steps can end the check with false.
 */
#include "store/ValidatePath.h"

#include "framework/AppState.h"
#include "framework/UiServices.h"
#include "platform/Codepage.h"
#include "store/PathUtil.h"

#include <filesystem>
#include <sys/statvfs.h>

namespace fs = std::filesystem;

namespace {

constexpr size_t kMinLength = 3;
constexpr size_t kMaxLength = 260;

int Show(const std::string& text, uint32_t style)
{
    CUiServices* ui = GetApp().m_pUiServices;
    // Without UI services the answer is IDCANCEL, so a question counts as not agreed to and no
    // folder is created.
    return ui ? ui->MessageBoxText(text, style) : IDCANCEL;
}

// The result is false in every case, so that a caller can report and fail in one statement.
bool Invalid(const std::string& typed, ValidatePathQuiet quiet)
{
    if (quiet != VALIDATE_SILENT)
        Show(typed + Utf8ToCp932("\nは無効なﾊﾟｽです。"), MB_ICONEXCLAMATION);
    return false;
}

// The free space of the file system that holds the path (or its nearest
// existing folder), in KB; -1 when it cannot be told.
int64_t FreeKB(fs::path path)
{
    std::error_code ec;
    // An absolute path ends at the root at the latest; a relative one with no existing part
    // shrinks to the empty path and gives -1.
    while (!path.empty() && !fs::exists(path, ec))
        path = path.parent_path();
    struct statvfs st {};
    if (path.empty() || ::statvfs(path.c_str(), &st) != 0)
        return -1;
    // Multiplied before dividing, so blocks smaller than 1 KB are not lost: 1000 blocks of 512
    // bytes give 500 KB.
    return static_cast<int64_t>(st.f_bavail) * static_cast<int64_t>(st.f_frsize) / 1024;
}

void WarnOfFreeSpace(const std::string& expanded, uint64_t requiredKB)
{
    const int64_t free = FreeKB(expanded);
    if (free < 0 || static_cast<uint64_t>(free) >= requiredKB)
        return;
    const std::string text = Utf8ToCp932("ﾄﾞﾗｲﾌﾞ ") + expanded +
                             Utf8ToCp932(" のﾃﾞｨｽｸ容量が少なくなっていますので注意してください。残り容量 - ") +
                             std::to_string(free) + "KB";
    Show(text, MB_OK);
}

}  // namespace

bool ValidatePath(std::string& folder, ValidatePathQuiet quiet, uint64_t requiredKB)
{
    if (folder.empty()) {
        if (quiet != VALIDATE_SILENT)
            Show(Utf8ToCp932("ﾊﾟｽ名が空です。"), MB_ICONEXCLAMATION);
        return false;
    }
    std::string expanded = ExpandEnvironment(folder);
    // Counted in bytes after expansion and before closing slashes are cut; lengths of exactly 3
    // and 260 pass.
    if (expanded.size() < kMinLength || expanded.size() > kMaxLength)
        return Invalid(folder, quiet);
    if (requiredKB > 0)
        WarnOfFreeSpace(expanded, requiredKB);
    // One character is left standing, so "///" becomes "/" and not an empty path.
    while (expanded.size() > 1 && expanded.back() == '/')
        expanded.pop_back();

    std::error_code ec;
    if (fs::exists(expanded, ec)) {
        if (!fs::is_directory(expanded, ec))
            return Invalid(folder, quiet);
    } else {
        if (quiet == VALIDATE_SILENT)
            return false;
        if (quiet == VALIDATE_ASK &&
            Show(folder + Utf8ToCp932("\nというﾊﾟｽはみつかりませんでした。作成しますか?"),
                 MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
            return false;
        // create_directories also returns false when the folder already exists, for instance
        // because another process has just made it, so is_directory has the last word.
        if (!fs::create_directories(expanded, ec) && !fs::is_directory(expanded, ec))
            return Invalid(folder, quiet);
    }
    // back() is valid because an empty folder was turned away at the top. The string changes only
    // here, on success.
    if (folder.back() != '/')
        folder += '/';
    return true;
}
