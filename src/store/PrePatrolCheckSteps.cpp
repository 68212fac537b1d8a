/*
 * Tests a reservation's title and adds up the size of its attached files before the patrol,
 * stopping at the first thing that fails. Both checks speak to the member through the two message
 * helpers, which fetch the UI services on each call. Without those services a warning is dropped
 * and a question counts as no, so a title left at its default then fails silently.
 */
#include "store/PrePatrolCheckSteps.h"

#include "framework/AppState.h"
#include "framework/UiServices.h"
#include "store/Item.h"
#include "store/TextUtil.h"

#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr uint32_t IDS_FILE_NOT_FOUND = 1106;     // "ﾌｧｲﾙ %1 が見つかりません。"
constexpr uint32_t IDS_TITLE_UNCHANGED = 18307;   // "\"%1\"\n題名が変更されていません。継続しますか?"
constexpr uint32_t IDS_NO_TITLE = 18323;          // "題名のないﾒｯｾｰｼﾞを送信しようとしています。"

// uuencode puts 45 bytes on a line; begin, end and their blank lines are the four more.
constexpr int64_t kUuBytesPerLine = 45;
constexpr int64_t kUuFrameLines = 4;

}  // namespace

void WarnBeforePatrol(uint32_t textId, std::string_view arg)
{
    CUiServices* ui = GetApp().m_pUiServices;
    if (ui == nullptr)
        return;
    if (arg.empty())
        ui->MessageBox(textId, MB_ICONEXCLAMATION);
    else
        ui->MessageBox(textId, MB_ICONEXCLAMATION, 0, arg);
}

bool AskBeforePatrol(uint32_t textId, std::string_view arg)
{
    CUiServices* ui = GetApp().m_pUiServices;
    return ui != nullptr && ui->AskYesNo(textId, arg);
}

bool CheckReservedTitle(const CItem& entry, std::string_view defaultTitle)
{
    if (entry.m_szTitle[0] == '\0') {
        WarnBeforePatrol(IDS_NO_TITLE);
        return false;
    }
    return entry.m_szTitle != defaultTitle || AskBeforePatrol(IDS_TITLE_UNCHANGED, entry.m_szTitle);
}

// Adds to size without clearing it; after a failure the files before the missing one stay counted.
bool CountAttachedFiles(std::string_view paths, AttachedSize& size)
{
    std::vector<std::string> files;
    SplitToStringArray(files, paths, "\n");
    for (const std::string& file : files) {
        if (file.empty())
            continue;
        struct stat st {};
        if (::stat(file.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
            WarnBeforePatrol(IDS_FILE_NOT_FOUND, file);
            return false;
        }
        const int64_t bytes = st.st_size;
        // Rounded up to whole lines: 100 bytes give (100 + 44) / 45 = 3, with the frame 7; an
        // empty file adds just 4.
        size.lines += (bytes + kUuBytesPerLine - 1) / kUuBytesPerLine + kUuFrameLines;
        size.bytes += bytes;
    }
    return true;
}
