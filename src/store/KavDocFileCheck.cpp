// The file check: the place tree and every place's list looked over for damage,
// each finding told to the member (status line, event log, and the check log
// CHKFILE.LOG when asked for), and an unreadable list repaired on the member's
// word. It runs on the wizard's worker thread; its questions are shown on the
// UI thread by the UI services, and the lists come and go through the contents
// cache like any other user's.

#include "store/KavDoc.h"

#include "framework/AppState.h"
#include "framework/File.h"
#include "framework/Hints.h"
#include "framework/UiServices.h"
#include "framework/WorkerThread.h"
#include "platform/Codepage.h"
#include "platform/WholeFile.h"
#include "res/StringTable.h"
#include "store/DateTime.h"
#include "store/DocSheets.h"
#include "store/ItemKinds.h"
#include "store/LogImporter.h"
#include "store/PathUtil.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t IDS_CHECK_STOPPED = 1157;          // "ﾌｧｲﾙのﾁｪｯｸは中止されました"
constexpr uint32_t IDS_ASK_TREE_GO_ON = 1159;         // "場所ﾂﾘｰのﾁｪｯｸで異常を発見しました (ｴﾗｰ番号: %1)。..."
constexpr uint32_t IDS_ASK_LIST_GO_ON = 1160;         // "%1 のﾁｪｯｸで異常を発見しました (ｴﾗｰ番号: %2)。..."
constexpr uint32_t IDS_FOUND_AND_REPAIRED = 1161;     // "%1 個の異常を発見し、そのうち、%2 個の異常が修復されました。"
constexpr uint32_t IDS_ASK_REPAIR = 1166;             // "... このﾌｧｲﾙを修復しますか?"
constexpr uint32_t IDS_ASK_REBUILT_GO_ON = 1167;      // "修復し、過去のﾒｯｾｰｼﾞから再構成に成功しました。..."
constexpr uint32_t IDS_ASK_NOT_REBUILT_GO_ON = 1168;  // "修復しましたが、過去のﾒｯｾｰｼﾞから再構成はできませんでした。..."
constexpr uint32_t IDS_ASK_NO_BODY_GO_ON = 1169;      // "修復しました。過去のﾒｯｾｰｼﾞ ﾌｧｲﾙは存在しませんでした。継続しますか?"
constexpr uint32_t IDS_TREE_FINDING = 1176;           // "場所ﾂﾘｰのﾁｪｯｸで異常を発見しました (ｴﾗｰ番号: %1)"
constexpr uint32_t IDS_LIST_FINDING = 1177;           // "%1 のﾁｪｯｸで異常を発見しました。"
constexpr uint32_t IDS_FINDING_NUMBER = 1178;         // "このｴﾗｰ番号は %1 です。"
constexpr uint32_t IDS_REPAIRED_BODY_KEPT = 1179;     // "この異常は修復されました。過去のﾒｯｾｰｼﾞ ﾌｧｲﾙは、%1 に保存されました。"
constexpr uint32_t IDS_REPAIRED_NO_BODY = 1180;       // "この異常は修復されました。過去のﾒｯｾｰｼﾞ ﾌｧｲﾙは存在しませんでした。"
constexpr uint32_t IDS_CHECK_STARTED = 1181;          // "ﾌｧｲﾙのﾁｪｯｸが開始しました"
constexpr uint32_t IDS_CHECK_ENDED = 1182;            // "ﾌｧｲﾙのﾁｪｯｸが終了しました。%1"
constexpr uint32_t IDS_CHECK_FOUND_NOTHING = 1183;    // "ﾌｧｲﾙのﾁｪｯｸが終了しました。異常は見つかりませんでした。"
constexpr uint32_t IDS_NOT_IN_THIS_VERSION = 30301;   // "%1 はこの版では行いません"

constexpr const char* CHECK_LOG_NAME = "CHKFILE.LOG";
// A list file that is there but cannot be read.
constexpr int UNREADABLE_LIST = 1;

int Ask(uint32_t id, uint32_t style, std::vector<std::string> args = {})
{
    CUiServices* ui = GetApp().m_pUiServices;
    return ui != nullptr ? ui->MessageBoxArgs(id, style, 0, std::move(args)) : IDCANCEL;
}

// The places whose body files hold message texts that a captured log's import
// can read back: home parties, conference rooms, patio rooms, received mail and
// mail folders.
bool RebuildsFromBody(int32_t kind)
{
    return kind == KIND_HOME_PARTY || kind == KIND_CONFERENCE_ROOM || kind == KIND_PATIO_ROOM ||
           kind == KIND_RECEIVED_MAIL_FOLDER || kind == KIND_MAIL_FOLDER;
}

// Moves the file to a new file of its own in the temporary folder; the new path,
// or empty when nothing was moved (the file then stays where it was). A folder
// on another file system gets a copy that is on the disk before the original
// goes.
std::string MoveToTemporaryFile(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    if (ec)
        return {};
    std::string temp = (folder / "VLMXXXXXX").string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return {};
    ::close(fd);
    if (::rename(path.c_str(), temp.c_str()) == 0)
        return temp;
    std::vector<uint8_t> bytes;
    if (errno == EXDEV && ReadWholeFile(path, bytes, UINT32_MAX) && WriteWholeFile(temp, bytes)) {
        ::unlink(path.c_str());
        return temp;
    }
    ::unlink(temp.c_str());
    return {};
}

}  // namespace

void CKavDoc::OnFileCheck()
{
    if (IDocSheets* sheets = GetDocSheets())
        sheets->RunFileCheckSheet(*this);
}

void CKavDoc::WriteCheckLog(std::string_view text)
{
    if (m_strCheckLog.empty())
        return;
    const int fd = ::open(m_strCheckLog.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        std::string line(text);
        line += "\r\n";
        WriteAllBytes(fd, line.data(), line.size());
    }
    ::close(fd);
}

void CKavDoc::WriteCheckLogMessage(uint32_t id, std::string_view text)
{
    WriteCheckLog(text.empty() ? LoadString(id) : FormatStringId(id, {text}));
}

void CKavDoc::BeginFileCheck()
{
    UpdateAllViews(HINT_BEGIN_BULK, nullptr);
    AddEventLog(IDS_CHECK_STARTED);
}

std::string CKavDoc::ReportFileCheckOutcome(int found, int repaired, bool log)
{
    uint32_t id = IDS_CHECK_FOUND_NOTHING;
    std::string text;
    if (found < 0) {
        id = IDS_CHECK_STOPPED;
        text = LoadString(id);
    } else if (found > 0) {
        id = IDS_CHECK_ENDED;
        text = FormatStringId(IDS_FOUND_AND_REPAIRED, {std::to_string(found), std::to_string(repaired)});
    }
    if (text.empty() || found < 0)
        AddEventLog(id);
    else
        AddEventLogFormat(id, text);
    if (log)
        WriteCheckLogMessage(id, found > 0 ? std::string_view(text) : std::string_view());
    return text;
}

namespace {

// What the check tells of one finding: the status line and the event log, and
// the check log when it keeps one.
struct FindingReport {
    CKavDoc& doc;
    bool log;
    void operator()(uint32_t id, const std::string& arg = {}) const
    {
        if (arg.empty())
            doc.AddEventLog(id);
        else
            doc.AddEventLogFormat(id, arg);
        if (log)
            doc.WriteCheckLogMessage(id, arg);
    }
};

}  // namespace

int CKavDoc::CheckFiles(CWorkerContext& context, bool log, int* repaired)
{
    *repaired = 0;
    int found = 0;
    const FindingReport report{*this, log};
    if (log) {
        m_strCheckLog = MakeDataPath(CHECK_LOG_NAME);
        std::string first = FormatFileTimeString(0, GetLocalClockFileTime());
        first += ' ';
        first += LoadString(IDS_CHECK_STARTED);
        first += "\r\n";
        // A log that cannot be made costs its lines only: the appends then fail.
        const int fd = ::open(m_strCheckLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            WriteAllBytes(fd, first.data(), first.size());
            ::close(fd);
        }
    }

    if (const int e = m_pPlaceTree->CheckPlaceTree(); e != 0) {
        found = 1;
        report(IDS_TREE_FINDING, std::to_string(e));
        if (Ask(IDS_ASK_TREE_GO_ON, MB_YESNO | MB_ICONEXCLAMATION, {std::to_string(e)}) != IDYES)
            return -1;
    }
    const int32_t count = m_pPlaceTree->GetCount();
    int lastPercent = 0;
    for (int32_t i = 0; i < count; ++i) {
        // The stop is looked at only where the percentage moves on.
        const auto percent = static_cast<int>((int64_t{i} + 1) * 100 / (int64_t{count} + 1));
        if (percent != lastPercent) {
            lastPercent = percent;
            context.ReportProgress(percent);
            if (context.IsCancelled())
                return -1;
        }
        const int findings = CheckPlaceFiles(i, log, *repaired);
        if (findings < 0)
            return -1;
        found += findings;
    }
    return found;
}

int CKavDoc::CheckPlaceFiles(int32_t index, bool log, int& repaired)
{
    CItem* place = GetItem(index);
    if (place == nullptr)
        return 0;
    const FindingReport report{*this, log};
    const bool exists = ContentsFileExists(index);
    CItemArray* list = LoadContents(place, log);
    const std::string name = std::string(place->m_szTitle) + " (" + m_pPlaceTree->GetFullTitle(index) + ")";
    if (exists && list == nullptr) {
        const std::string number = std::to_string(UNREADABLE_LIST);
        report(IDS_LIST_FINDING, name);
        report(IDS_FINDING_NUMBER, number);
        switch (Ask(IDS_ASK_REPAIR, MB_YESNOCANCEL | MB_ICONEXCLAMATION, {name, number})) {
        case IDYES:
            return RepairPlaceList(index, log, repaired) ? 1 : -1;
        case IDNO:
            return 1;
        default:
            return -1;
        }
    }
    if (list == nullptr)
        return 0;
    const int e = list->CheckList();
    ReleaseContents(list);
    if (e == 0)
        return 0;
    report(IDS_LIST_FINDING, name);
    report(IDS_FINDING_NUMBER, std::to_string(e));
    return Ask(IDS_ASK_LIST_GO_ON, MB_YESNO | MB_ICONEXCLAMATION, {name, std::to_string(e)}) == IDYES ? 1 : -1;
}

bool CKavDoc::RepairPlaceList(int32_t index, bool log, int& repaired)
{
    const FindingReport report{*this, log};
    std::string temp;
    const int result = RewriteMessageFile(index, temp);
    int answer = IDCANCEL;
    if (result == 0) {
        report(IDS_REPAIRED_BODY_KEPT, temp);
        answer = Ask(IDS_ASK_REBUILT_GO_ON, MB_YESNO | MB_ICONINFORMATION, {temp});
    } else if (result == -1) {
        report(IDS_REPAIRED_BODY_KEPT, temp);
        answer = Ask(IDS_ASK_NOT_REBUILT_GO_ON, MB_YESNO | MB_ICONEXCLAMATION, {temp});
    } else {
        report(IDS_REPAIRED_NO_BODY);
        answer = Ask(IDS_ASK_NO_BODY_GO_ON, MB_YESNO | MB_ICONINFORMATION);
    }
    if (answer != IDYES)
        return false;
    ++repaired;
    return true;
}

int CKavDoc::RewriteMessageFile(int32_t index, std::string& tempPath)
{
    tempPath.clear();
    const CItem* place = GetItem(index);
    if (place == nullptr)
        return -2;
    const std::string listName = MakeContentsName(place->m_szCode, place->m_nKind, place->m_nNumber, place->m_dwFlags);
    const std::string body = MakeContentsPath(place->m_szCode, place->m_nKind, place->m_nNumber, place->m_dwFlags);
    const bool hasBody = !body.empty() && IsExistingFile(body);
    // The list goes whatever follows: the place starts again from an empty list.
    if (!listName.empty())
        ::unlink(MakeDataPath(listName).c_str());
    if (!hasBody)
        return -2;
    tempPath = MoveToTemporaryFile(body);
    if (tempPath.empty())
        return -2;
    if (!RebuildsFromBody(place->m_nKind))
        return -1;
    // The rebuild reads the body as a captured log, with none of the import's
    // options; the member's choice is kept for the next import.
    const int32_t option = m_nImportOption;
    m_nImportOption = 0;
    const bool rebuilt = ImportLogMail(tempPath, index);
    m_nImportOption = option;
    return rebuilt ? 0 : -1;
}

bool CKavDoc::ImportLogMail(const std::string& path, int32_t index)
{
    ILogImporter* importer = GetLogImporter();
    if (importer == nullptr) {
        AddEventLogFormat(IDS_NOT_IN_THIS_VERSION, Utf8ToCp932("通信ﾛｸﾞの取り込み"));
        return false;
    }
    LogImportProgress none;  // the rebuild shows no progress of its own
    return importer->ImportLogPlace(*this, path, index, none);
}

WPARAM FileCheckThreadProc(CKavDoc& doc, CWorkerContext& context, bool log)
{
    int repaired = 0;
    const int found = doc.CheckFiles(context, log, &repaired);
    context.SetSecondResult(repaired);
    return static_cast<WPARAM>(static_cast<intptr_t>(found));
}
