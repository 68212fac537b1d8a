#include "store/KavDoc.h"

#include "platform/WholeFile.h"


#include "framework/AppState.h"
#include "framework/MessageQueue.h"
#include "framework/MessageTable.h"
#include "framework/UiServices.h"
#include "framework/UiThreadCall.h"
#include "platform/Codepage.h"
#include "platform/Profile.h"
#include "platform/Thread.h"
#include "res/StringTable.h"
#include "store/FieldKeyFile.h"
#include "store/PathUtil.h"
#include "store/ProcessSettings.h"
#include "store/TextChecks.h"
#include "store/ValidatePath.h"
#include "framework/Hints.h"
#include "framework/UpdateHint.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

constexpr uint32_t IDS_OFFER_FILE_CHECK = 1164;  // "このIDで前回使用後、正しく終了していません。..."

std::string g_strUserFolder;

int ShowMessage(uint32_t id, uint32_t style, std::string_view arg)
{
    CUiServices* ui = GetApp().m_pUiServices;
    return ui != nullptr ? ui->MessageBox(id, style, 0, arg) : IDCANCEL;
}

bool IsFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string DropTrailingSeparator(std::string path)
{
    if (path.size() > 1 && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    return path;
}

// The user ID of a document path: the file name's part before its first ".".
// Taken as it stands (no environment expansion): it is checked as an ID next.
std::string UserIDOfPath(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\:");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.substr(0, name.find('.'));
}

}  // namespace

const std::string& GetUserFolderString()
{
    return g_strUserFolder;
}

void SetUserFolderString(std::string folder)
{
    g_strUserFolder = std::move(folder);
}

const CDocRuntimeClass CKavDoc::classCKavDoc{"CKavDoc", &CKavDoc::CreateObject};

// Every lock and event of the document is made here and nowhere later: the
// cache lock and the search event as members, the line block's and the host
// block's with their blocks.
CKavDoc::CKavDoc()
    : m_pPlaceTree(std::make_unique<CItemArray>()),
      m_pDeleteRules(std::make_unique<CDeleteArray>()),
      m_pAddrBook(std::make_unique<CAddrArray>()),
      m_pCommPort(std::make_unique<CommPort>()),
      m_pHostSession(std::make_unique<HostSessionBlock>())
{
    for (auto& reserve : m_pReserve)
        reserve = std::make_unique<CReserveArray>();
    m_bTemplateShowProps.fill(1);
    m_pHostSession->m_pPlaceTree = m_pPlaceTree.get();
    m_EventLog.SetHintTarget(this);
    // Last: the connection is made on a document whose every other part stands.
    m_pConnection = MakeDocConnection(*this);
}

CKavDoc::~CKavDoc()
{
    EndPatrolForClose();
    GetApp().ClearCurrentDoc(this);
    if (GetStoreDocument() == this)
        SetStoreDocument(nullptr);
    FreeContentsCaches();
    m_pPlaceTree->RemoveAll();
    m_OwnMaintenance.Reset();
    m_mapMaintenance.RemoveAll();
}

void CKavDoc::EndPatrolForClose()
{
    if (!m_pPatrolThread)
        return;
    HostSessionBlock& block = *m_pHostSession;
    block.m_bDialling = false;
    block.SetStatus(PATROL_CANCELLED);
    block.m_hCancelEvent.SetEvent();
    block.m_hDataEvent.SetEvent();
    // The cancel ends every wait of the patrol; its sends to the main window are
    // served meanwhile, or it and this thread would wait for each other.
    CWnd* wnd = GetApp().GetMainWnd();
    CMessageQueue* queue = wnd ? wnd->GetQueue() : nullptr;
    CThread& thread = *m_pPatrolThread;
    if (queue && queue->IsQueueThread())
        queue->WaitServingSends([&thread] { return !thread.IsRunning(); }, INFINITE_WAIT);
    thread.Join();
    m_pPatrolThread.reset();
    m_nLastPatrolResult = m_nPatrolThreadResult;
    block.m_bAutoPatrol = false;
}

std::unique_ptr<CKavDoc> CKavDoc::OpenMemberDocument(const std::string& path)
{
    std::unique_ptr<CKavDoc> doc(CreateObject());
    if (!doc->OnOpenDocument(path))
        return nullptr;
    return doc;
}

void CKavDoc::FreeContentsCaches()
{
    CSingleLock lock(m_csContents);
    m_mapContents.clear();
    m_setUnsavedLists.clear();
    m_mapMessageDocs.clear();
    m_mapTemplateDocs.clear();
}

void CKavDoc::RebuildAccelerators()
{
    m_hAccel = std::make_unique<AccelTable>();
    m_hAccel->m_entries.assign(m_pAccel.begin(), m_pAccel.begin() + std::min<size_t>(m_pAccel.size(),
                                                                                      static_cast<size_t>(m_nAccel)));
}

void CKavDoc::DeleteContents()
{
    // A member's file (or a new member) brings its own wrap and print
    // settings; none of the previous member's may stay behind.
    GetProcessSettings().ResetWrap();
    GetProcessSettings().ResetPrint();
    m_nLastMessageFile = 0;
    m_nLastTemplateFile = 0;
    m_nLastMailFolderFile = 0;
    m_nLastClipFolderFile = 0;
    m_nLastUnknownPlaceFile = 0;
    m_nLastTrashFile = 0;
    m_nReservedCounter1 = 0;
    m_nReservedCounter2 = 0;

    m_pHostSession->m_bOnline = false;
    m_pHostSession->m_bDialling = false;
    std::memset(m_pHostSession->m_szNewPassword, 0, sizeof m_pHostSession->m_szNewPassword);

    for (auto& reserve : m_pReserve) {
        reserve->RemoveAll();
        reserve->m_nLastId = ID_COUNTER_START;
    }
    FreeContentsCaches();
    m_pPlaceTree->RemoveAll();

    ResetSettings(GetUserFolderString(), *m_pHostSession);
    m_TermRing.Reset(TERM_LINES_DEFAULT);
    m_EventLog.ResetEventLog();
    m_pPatterns.clear();
    m_nPattern = 0;
    m_arrSearchResults.clear();
    m_listSearchWords.clear();
    m_strSearch.clear();
    m_strSearchUpper.clear();
    m_bSearchOptions = {1, 0, 0};
    m_bSearchActive = 0;
    m_rcSearchWindow = {};
    m_nQueryPlace = 0;
    m_nQueryDateMode = 0;
    m_ftQueryFrom = m_ftQueryTo = 0;
    m_nQueryMonths = m_nQueryDays = 1;
    m_nQueryKind = -1;

    m_ftPatrols.fill(0);
    m_ftSaved = m_ftLineCut = m_ftLastLogin = m_ftFirstPatrol = m_ftAutoDelete = 0;
    m_ftReserved4 = m_ftReserved6 = 0;

    // Every list of the own-patio record goes, not only the first one: a reset
    // document must not carry the previous member's applicants or refused IDs.
    m_OwnMaintenance.Reset();
    m_mapMaintenance.RemoveAll();
    m_pAddrBook->RemoveAll();

    m_pDeleteRules->RemoveAll();
    m_pDeleteRules->m_nLastId = ID_COUNTER_START;
    m_pReceiveRules.clear();
    m_pSendRules.clear();
    m_nDefaultTemplate.fill(0);
    m_bTemplateShowProps.fill(1);
    m_nDefaultDeleteRule.fill(0);
    m_listFrameStates.clear();
    m_bOpenDefaultWindows = 0;
    m_bShowPatrolBar = 1;
    m_bLastCloseClean = 1;
    m_bTermInputDuringPatrol = 0;
    m_nReservedValues.fill(0);
    m_nFileVersion = DOC_FILE_VERSION;
    m_nPatrol = 1;
    m_nNewPatrols = 0;
    m_bMailPhaseMark = 0;
    m_nPriorityFilter = 2;
}

void CKavDoc::SetPlaceUnread(CItem* place, bool on)
{
    if (place == nullptr)
        return;
    // The views read the place tree's flags on the UI thread without a lock.
    RunOnUiThread([&] { place->SetFlags(on ? PLACE_HAS_UNREAD : 0, PLACE_HAS_UNREAD); });
    if (IsUiThread()) {
        CUpdateHint hint(place, -1, 1);
        CDocument::UpdateAllViews(nullptr, HINT_PLACE_UNREAD, &hint);
    } else {
        // The main window's handler broadcasts the place's tree index. Sent, so the
        // views are told before the place can change again.
        const int32_t index = m_pPlaceTree->FindByUniqueID(place->m_nUID);
        if (index >= 0)
            SendToMain<WM_KAV_PLACEUNREAD>(Index{index});
    }
}

void CKavDoc::UpdateAllViews(int32_t hint, CUpdateHint* pHint)
{
    if (IsUiThread())
        CDocument::UpdateAllViews(nullptr, hint, pHint);
}

bool CKavDoc::IsNewYearGreetingDue(FileTime saved, FileTime now)
{
    CalendarTime s{}, n{};
    if (saved == 0 || !FileTimeToCalendarTime(saved, s) || !FileTimeToCalendarTime(now, n))
        return false;
    return s.month == 12 && n.month == 1 && n.year == s.year + 1;
}

bool CKavDoc::OnOpenDocument(const std::string& path)
{
    if (!InitNewDocument(path)) {
        GetApp().ClearCurrentDoc(this);
        if (GetStoreDocument() == this)
            SetStoreDocument(nullptr);
        return false;
    }
    GetApp().SetCurrentDoc(this);
    SetStoreDocument(this);
    AfterOpen();
    return true;
}

void CKavDoc::AfterOpen()
{
    if (m_bLastCloseClean == 0) {
        if (ShowMessage(IDS_OFFER_FILE_CHECK, MB_YESNO | MB_ICONEXCLAMATION, {}) == IDYES)
            OnFileCheck();
        m_bOpenDefaultWindows = 1;
    }

    const std::string pattern = GetApp().TakeRequestPattern();
    if (!pattern.empty())
        SelectPatternByName(pattern);
    const int32_t priority = GetApp().TakeRequestPriority();
    if (priority >= 0 && priority <= 4)
        m_nPriorityFilter = priority;

    const FileTime now = GetLocalClockFileTime();
    if (IsNewYearGreetingDue(m_ftSaved, now)) {
        CalendarTime n{};
        FileTimeToCalendarTime(now, n);
        std::string signature;
        for (int i = 0; i < 17; ++i)
            signature += "　";
        const std::string text = Utf8ToCp932(
            "  ==========================================\r\n"
            "   ♪  H A P P Y    N E W   Y E A R ! !  ♪\r\n"
            "      ~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~\r\n"
            "  ==========================================\r\n"
            "\r\n"
            "本年も、あなたにとって、良い年でありますように。\r\n"
            "\r\n"
            "\r\n"
            "　" + std::to_string(n.year) + "年元旦\r\n" +
            signature + "デュバーン\r\n"
            "\r\n");
        PostNotice(Utf8ToCp932("あけましておめでとうございます"), text);
    }
    CheckSettingsFolders();
}

bool CKavDoc::CheckDataRoot(const std::string& root)
{
    if (root.empty() || !IsFolder(root)) {
        ShowMessage(1029, MB_ICONERROR, root);
        return false;
    }
    return true;
}

// The member's folder is always the data root followed by the checked user ID:
// the ID comes from a file name that the command line or a dialog supplied, so
// it is the only part of the path that is taken from outside.
bool CKavDoc::InitNewDocument(const std::string& path)
{
    if (m_pPlaceTree == nullptr)
        return false;
    const std::string root = DropTrailingSeparator(GetApp().GetBasePath());
    if (!CheckDataRoot(root))
        return false;

    const std::string userID = UserIDOfPath(path);
    if (!IsUserID(userID)) {
        ShowMessage(1066, MB_ICONEXCLAMATION, userID);
        return false;
    }
    std::memset(m_pHostSession->m_szUserID, 0, sizeof m_pHostSession->m_szUserID);
    std::memcpy(m_pHostSession->m_szUserID, userID.data(), std::min(userID.size(), USER_ID_MAX));
    const std::string folder = MakeSafeChildPath(root, userID);
    SetUserFolderString(folder + "/");
    GetApp().SetUserFolder(folder);
    const std::string docPath = MakeSafeChildPath(folder, userID + ".KAV");

    if (IsFolder(folder)) {
        if (!OpenExistingMember(docPath, userID))
            return false;
    } else if (!OpenNewMember(folder, docPath, userID)) {
        return false;
    }

    SetModifiedFlag(true);
    m_EventLog.AddEventLogFormat(16857, userID);
    return true;
}

bool CKavDoc::OpenNewMember(const std::string& folder, const std::string& path, const std::string& userID)
{
    if (GetApp().m_bOpenFromCommandLine || !GetApp().HasPassword()) {
        ShowMessage(1030, MB_ICONEXCLAMATION, userID);
        return false;
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        ShowMessage(1028, MB_ICONERROR, folder);
        return false;
    }
    m_fieldKey = LoadOrCreateFieldKey(userID);

    DeleteContents();
    SetPathName(path);
    CopyFieldBounded(m_pHostSession->m_szPassword, PASSWORD_MAX, GetApp().GetPassword().c_str());
    SetUpNewMember();
    // The notice's body file is named through the store's document; a failed
    // open takes it away again (OnOpenDocument).
    SetStoreDocument(this);
    PostNotice(Utf8ToCp932("Velumin へようこそ"),
               Utf8ToCp932("Velumin をお使いいただき、ありがとうございます。\r\n"
                           "最新の情報は、デュバーンフォーラム(FDUVARN)でご案内しています。\r\n"));
    m_pAddrBook->AddRoot();

    // Saved before any window opens, so that a crash right after the set-up still
    // leaves a readable file.
    if (!SaveDocumentFile(path)) {
        ShowMessage(28731, MB_ICONEXCLAMATION, path);
        return false;
    }
    m_bLastCloseClean = 1;
    m_bOpenDefaultWindows = 1;
    return true;
}

bool CKavDoc::OpenExistingMember(const std::string& path, const std::string& userID)
{
    // Saves that were killed part way left their temporary files; no save of
    // this member runs before its document is open.
    RemoveLeftoverTempFiles(GetFolderOfPath(path), {});
    m_fieldKey = LoadOrCreateFieldKey(userID);
    if (!LoadDocumentOrBackup(path))
        return false;
    SetPathName(path);
    // An empty password never opens a member, whatever the file holds.
    if (!GetApp().HasPassword() || GetApp().GetPassword().empty()) {
        ShowMessage(28685, MB_ICONEXCLAMATION, {});
        DeleteContents();
        return false;
    }
    if (m_bPasswordUnreadable) {
        if (!SetPasswordAgain(userID)) {
            DeleteContents();
            return false;
        }
    } else if (!GetApp().PasswordEquals(m_pHostSession->m_szPassword)) {
        ShowMessage(28685, MB_ICONEXCLAMATION, {});
        return false;
    }
    CProfile::Instance().OpenUserSection(userID).SetDword("CloseSuccess", 0);
    return true;
}

// The key of the secret fields is kept in the profile folder, apart from the
// data folder, so that a copied data folder gives no passwords away. A data
// folder restored without it (or with another member's key) cannot show the
// stored password, so the password just entered cannot be checked: only the
// member's own choice (No unless chosen) makes it the member's password under
// the key now in place; the maintenance passwords read as empty and are set
// again. A run that nobody watches never makes that choice.
bool CKavDoc::SetPasswordAgain(const std::string& userID)
{
    CUiServices* ui = GetApp().m_pUiServices;
    if (ui == nullptr || !m_fieldKey)
        return false;
    const std::string keyPath = FieldKeyFilePath(userID).string();
    const std::string lost = FormatString(
        Utf8ToCp932("%1 のﾊﾟｽﾜｰﾄﾞの鍵 (%2) が見つからないか、このﾃﾞｰﾀのものではありません。保存されたﾊﾟｽﾜｰﾄﾞと"
                    "管理用ﾊﾟｽﾜｰﾄﾞは読めないため、入力したﾊﾟｽﾜｰﾄﾞが正しいか確かめられません。"),
        {std::string_view(userID), std::string_view(keyPath)});
    if (ui->IsUnattended()) {
        ui->MessageBoxText(lost + Utf8ToCp932("\r\n無人の実行では開きません。ﾃﾞｽｸﾄｯﾌﾟで velumin を起動してこの ID で"
                                              "ﾛｸﾞｲﾝし、ﾊﾟｽﾜｰﾄﾞを設定し直してください。"),
                           MB_OK | MB_ICONERROR);
        return false;
    }
    const std::string question =
        lost + Utf8ToCp932("\r\n[はい] を選ぶと、入力したﾊﾟｽﾜｰﾄﾞをこの ID の新しいﾊﾟｽﾜｰﾄﾞにして開きます。管理用ﾊﾟｽﾜｰﾄﾞは"
                           "空になるので設定し直してください。ﾊﾟｽﾜｰﾄﾞが間違っていれば、次のﾛｸﾞｲﾝでﾎｽﾄに断られます。"
                           "\r\n入力したﾊﾟｽﾜｰﾄﾞをこの ID の新しいﾊﾟｽﾜｰﾄﾞにしますか?");
    if (ui->MessageBoxText(question, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES)
        return false;
    std::memset(m_pHostSession->m_szPassword, 0, sizeof m_pHostSession->m_szPassword);
    CopyFieldBounded(m_pHostSession->m_szPassword, PASSWORD_MAX, GetApp().GetPassword().c_str());
    m_bPasswordUnreadable = false;
    SetModifiedFlag(true);
    m_EventLog.AddEventLogText(0, Utf8ToCp932("ﾊﾟｽﾜｰﾄﾞを設定し直しました (鍵が見つかりませんでした)"));
    return true;
}

namespace {

// The maker's user ID on the service, as the notices' sender.
constexpr const char* NOTICE_SENDER_ID = "DUV00001";

}  // namespace

// A message from the program's maker: a received mail at the top of the
// received-mail place, its text appended to the place's body file, unread.
void CKavDoc::PostNotice(const std::string& title, const std::string& text)
{
    CItem* place = GetItem(PLACE_RECEIVED_MAIL);
    CItemArray* list = place != nullptr ? LoadContents2(place) : nullptr;
    if (list == nullptr)
        return;
    if (list->OpenDataFile(0) == 0) {
        const int64_t offset = list->GetDataPosition();
        const bool written = offset >= 0 && offset + static_cast<int64_t>(text.size()) <= INT32_MAX &&
                             list->WriteData(text.data(), text.size());
        list->CloseDataFile();
        if (written) {
            const auto lines = static_cast<int32_t>(std::count(text.begin(), text.end(), '\n'));
            const int32_t i = list->InsertItemEx(0, 0, static_cast<int32_t>(offset), "", title.c_str(),
                                                 KIND_RECEIVED_MAIL, lines, GetLocalClockFileTime(), "",
                                                 Utf8ToCp932("デュバーン").c_str(), 0, 0);
            if (CItem* mail = list->GetItem(i)) {
                mail->m_strText = NOTICE_SENDER_ID;
                mail->m_nLength = static_cast<int32_t>(text.size());
                mail->m_nPatrol = m_nPatrol;
                mail->m_dwFlags |= ITEM_TITLE_FIXED;
                list->m_bModified = 1;
            }
        }
    }
    ReleaseContents(list);
    SetPlaceUnread(place, true);
}

// The download and log folders are checked and made when missing, so the first
// patrol of a new member has somewhere to put its files and its raw log.
void CKavDoc::CheckSettingsFolders()
{
    ValidatePath(m_szDownPath, VALIDATE_CREATE, 0);
    ValidatePath(m_szLogPath, VALIDATE_CREATE, 0);
}
