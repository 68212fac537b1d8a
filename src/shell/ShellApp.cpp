#include "shell/ShellApp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

#include "framework/MessageQueue.h"
#include "framework/qt/HelpSystem.h"
#include "framework/qt/QtUiServices.h"
#include "patrol/ConnectionSettings.h"
#include "platform/Codepage.h"
#include "platform/Profile.h"
#include "platform/Thread.h"
#include "shell/LoginDlg.h"
#include "shell/MainFrame.h"
#include "shell/MainMenu.h"
#include "shell/MyCommandLineInfo.h"
#include "shell/PatrolLink.h"
#include "shell/QtShellServices.h"
#include "shell/ShellWindows.h"
#include "shell/VersionDlg.h"
#include "store/KavDoc.h"
#include "store/ShellServices.h"
#include "store/TextChecks.h"

namespace {

constexpr const char* kSettings = "Settings";
constexpr int kPumpIdleEvery = 0x3FFF;  // idle work on every 16,384th pump

bool FileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string WithSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// Paths are file-system bytes; messages are Shift-JIS.
std::string PathForMessage(const std::string& path)
{
    return Utf8ToCp932(path);
}

}  // namespace

CShellApp::CShellApp(CMessageQueue& queue, StartupOptions options, CUiServices* ui)
    : m_queue(queue),
      m_options(std::move(options)),
      m_pOwnLink(std::make_unique<CPatrolLink>(queue)),
      m_pLink(m_pOwnLink.get()),
      m_pWindows(std::make_unique<CShellWindows>()),
      m_handoff(m_options.handoffFolder)
{
    if (ui == nullptr) {
        m_pOwnUi = std::make_unique<CQtUiServices>(queue, nullptr, &CHelpSystem::Global());
        ui = m_pOwnUi.get();
    }
    m_pUiServices = ui;
    m_pShellServices = std::make_unique<CQtShellServices>();
    SetShellServices(m_pShellServices.get());
    RegisterCommands();
}

CShellApp::~CShellApp()
{
    ExitInstance();
    if (GetShellServices() == m_pShellServices.get())
        SetShellServices(nullptr);
    m_pUiServices = nullptr;
}

void CShellApp::SetDocumentLink(CDocumentLink& link)
{
    m_pLink = &link;
    if (m_pMainFrame)
        m_pMainFrame->SetDocumentLink(link);
}

void CShellApp::ShowMessage(uint32_t id, uint32_t style, const std::string& arg)
{
    if (m_pUiServices)
        m_pUiServices->MessageBox(id, style, 0, arg);
}

// ---- Start-up ----

bool CShellApp::FindProgramFiles()
{
    std::string folder = m_options.modulePath;
    if (folder.empty())
        folder = QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
    folder = WithSlash(folder);
    SetModulePath(folder);
    CProfile::Instance().WriteProfileString(kSettings, "ModulePath", folder);
    const std::string modemDat = folder + "MODEMDAT.INI";
    const std::string kavMenu = folder + "KAVMENU.INI";
    SetIniPaths(kavMenu, modemDat);
    for (const std::string& path : {modemDat, kavMenu}) {
        if (!FileExists(path)) {
            ShowMessage(1042, MB_ICONERROR, PathForMessage(path));
            return false;
        }
    }
    return true;
}

void CShellApp::CreateMainFrame()
{
    m_pMainFrame = std::make_unique<CMainFrame>(m_queue, *m_pLink);
    m_pMainFrame->SetAppTarget(this);
    m_pWindows->SetMdiArea(m_pMainFrame->GetMdiArea());
    m_pMainFrame->SetIdleHandler([this](int count) { return OnIdle(count); });
    m_pMainFrame->SetCloseQuery([this] { return SaveAllModified(); });
    if (auto* qtUi = dynamic_cast<CQtUiServices*>(m_pUiServices))
        qtUi->SetOwner(m_pMainFrame.get());
    m_pShellServices->SetOwner(m_pMainFrame.get());
    m_pMainFrame->RestorePlacement();
    SetMainWnd(m_pMainFrame.get());
    m_handoff.Listen([this](const std::string& id) { return m_pMainFrame && m_pMainFrame->IsUserIdOpen(id); },
                     [this] {
                         if (m_pMainFrame)
                             m_pMainFrame->ComeToFront();
                     });
}

void CShellApp::ReadBasePath()
{
    std::string root = CProfile::Instance().GetProfileString(kSettings, "BasePath", "");
    if (root.empty()) {
        m_bFirstStart = true;
        std::string home = m_options.homePath;
        if (home.empty())
            home = QFile::encodeName(QDir::homePath()).toStdString();
        root = WithSlash(home) + "Velumin Users";
    }
    SetBasePath(root);
}

bool CShellApp::InitInstance(const std::vector<std::string>& arguments)
{
    if (!FindProgramFiles())
        return false;
    // No sound device is looked for yet: the event sounds go through a player
    // program, which says itself whether it can play.
    m_nSoundDevice = 0;
    InitKeyNames();
    SetModemDataPath(GetModemDatIniPath());
    LoadConnectionSettings();
    m_bConnectionSettingsLoaded = true;
    std::srand(GetTickCount32());

    CreateMainFrame();
    // "Load"/"TAPI" and "RASAPI" name libraries of another system; telephony and
    // dial-up networking are absent here, as when those libraries are missing.
    ReadBasePath();

    CMyCommandLineInfo info;
    info.ParseCommandLine(arguments);
    m_bAdvancedMode = info.m_bAdvanced;
    if (m_bAdvancedMode)
        m_bFirstStart = false;

    if (info.m_strFileName.empty()) {
        OpenUserID({});
        return m_pDocument != nullptr;
    }
    m_nPatrolMode = info.m_nPatrolMode;
    m_nStartRequest = m_nPatrolMode == 2   ? StartRequest::PatrolThenExit
                      : m_nPatrolMode == 1 ? StartRequest::Patrol
                                           : StartRequest::None;
    SetRequestPriority(info.m_nPriority);
    SetRequestPattern(info.m_strPattern);
    if (!OpenFromCommandLine(info.GetUserId(), info.HasPassword(), info.GetPassword())) {
        m_bQuitWithoutSaving = true;
        return false;
    }
    return true;
}

bool CShellApp::OpenFromCommandLine(const std::string& id, bool withPassword, const std::string& password)
{
    m_strUserId = id;
    if (!withPassword)
        return OpenUserID(id);
    SetPassword(password);
    m_bOpenFromCommandLine = true;
    OpenUserDocument(MakeDocumentPath(id));
    m_bOpenFromCommandLine = false;
    if (!m_pDocument)
        return false;
    ProcessStartupRequests();
    return true;
}

std::string CShellApp::MakeDocumentPath(const std::string& id) const
{
    return WithSlash(GetBasePath()) + id + "/" + id + ".KAV";
}

// ---- Opening a member ----

std::string CShellApp::OfferedName(const std::string& path)
{
    return path.size() > 12 ? path.substr(path.size() - 12, 8) : path;
}

bool CShellApp::OpenUserDocument(const std::string& path)
{
    const std::string name = OfferedName(path);
    if (!name.empty() && m_handoff.OfferUserId(name, m_options.handoffTimeoutMs))
        return true;
    OpenDocumentAt(path);
    return false;
}

void CShellApp::OpenDocumentAt(const std::string& path)
{
    // The document opens without a window; ProcessStartupRequests puts its
    // windows back.
    m_pDocument.reset(static_cast<CKavDoc*>(m_pWindows->BrowserTemplate().OpenDocumentFile(&path, true, false).release()));
    if (m_pDocument)
        m_pWindows->AttachDocument(*m_pDocument);
    if (m_pMainFrame) {
        if (m_pDocument)
            m_pLink->OnDocumentOpened(*m_pDocument, *m_pMainFrame);
        m_pMainFrame->OnDocumentChanged();
    }
}

int CShellApp::RunLoginDialog(CLoginDlg& dialog)
{
    return m_runLogin ? m_runLogin(dialog) : dialog.DoModal();
}

int CShellApp::RunNewUserStandIn(const CLoginDlg& dialog)
{
    // TODO(new-user wizard): the wizard asks for the ID, the password and the
    // first settings; until it exists the login dialog's fields serve.
    const std::string id = [&] {
        std::string text = dialog.GetIdText();
        for (char& c : text)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        return text;
    }();
    if (!IsUserID(id)) {
        ShowMessage(1066, MB_ICONEXCLAMATION);
        return WIZARD_USE_EXISTING;
    }
    // At the first start the data folder root does not exist yet.
    const QString root = QFile::decodeName(QByteArray::fromStdString(GetBasePath()));
    if (!QDir().mkpath(root)) {
        ShowMessage(1028, MB_ICONERROR, PathForMessage(GetBasePath()));
        return IDCANCEL;
    }
    m_strUserId = id;
    SetPassword(dialog.GetPassword());
    if (OpenUserDocument(MakeDocumentPath(id)) || !m_pDocument)
        return WIZARD_USE_EXISTING;
    return IDOK;
}

bool CShellApp::OpenUserID(const std::string& id)
{
    for (;;) {
        QWidget* parent = m_pMainFrame.get();
        CLoginDlg dialog(parent, GetBasePath(), id, m_bAdvancedMode);
        // TODO(new-user wizard): at the first start the wizard comes without the
        // dialog; until it exists the dialog is shown and "新規作成" sets up the
        // member typed there.
        const int result = RunLoginDialog(dialog);
        if (result != IDOK && result != LOGIN_NEW_USER)
            return false;
        if (result == IDOK && m_pDocument && CInstanceHandoff::SameUserId(dialog.GetUserId(), m_strUserId)) {
            ShowMessage(1134, MB_ICONINFORMATION);
            return true;
        }
        SetBasePath(dialog.GetBasePath());
        if (m_pDocument) {
            if (!SaveAllModified())
                return false;
            CloseDocument();
        }
        if (result == LOGIN_NEW_USER) {
            const int wizard = RunNewUserStandIn(dialog);
            if (wizard == WIZARD_USE_EXISTING && !m_pDocument)
                continue;
            if (wizard != IDOK || !m_pDocument)
                return false;
            CProfile::Instance().WriteProfileString(kSettings, "RecentUserID", m_strUserId);
            m_bFirstStart = false;
            ProcessStartupRequests();
        } else {
            m_strUserId = dialog.GetUserId();
            SetPassword(dialog.GetPassword());
            OpenUserDocument(MakeDocumentPath(m_strUserId));
            if (m_pDocument)
                ProcessStartupRequests();
        }
        CProfile::Instance().WriteProfileString(kSettings, "BasePath", GetBasePath());
        if (m_pDocument)
            return true;
        ClearPassword();
        m_strUserId.clear();
    }
}

bool CShellApp::ProcessStartupRequests()
{
    CKavDoc* doc = m_pDocument.get();
    if (doc == nullptr)
        return false;
    m_bReplayRunning = true;
    const bool replayed = m_pWindows->ReplayRecordedWindows(*doc);
    m_bReplayRunning = false;
    return replayed;
}

// ---- Idle ----

bool CShellApp::OnIdle(int count)
{
    CKavDoc* doc = m_pDocument.get();
    if (count == 10) {
        if (!doc)
            return true;
        // TODO(properties window): the pending Properties request opens it here.
        m_bPropertiesRequest = false;
        doc->OnIdle();
    } else if (count == 5) {
        if (!doc || m_nPatrolMode == 0)
            return true;
        if (m_nPatrolMode == 2)
            m_bExitAfterPatrol = true;
        m_nPatrolMode = 0;
        m_nStartRequest = StartRequest::None;
        m_pLink->StartPatrolIfIdle(*doc);
    } else if (count == 50) {
        if (doc && m_bCloseRequest && !m_pLink->IsAutoPatrolRunning(*doc) && !m_pLink->IsLineBusy(*doc)) {
            m_bCloseRequest = false;
            if (m_pMainFrame)
                m_pMainFrame->close();
        }
    }
    return count < 50;
}

void CShellApp::PumpWaitingMessages()
{
    QCoreApplication::processEvents();
    m_queue.ProcessPending();
    if ((m_nPumpCalls & kPumpIdleEvery) == 0)
        for (int count = 0; count < 1000 && OnIdle(count); ++count) {
        }
    ++m_nPumpCalls;
}

// ---- Closing ----

bool CShellApp::SaveDocument(CKavDoc& doc)
{
    // TODO(closing): the document's own closing step (auto-delete on closing,
    // the trash, backups) replaces this; it refuses as this does while busy.
    if (!m_pLink->CanCloseNow(doc))
        return false;
    doc.SaveAllContents();
    if (doc.SaveDocumentFile(doc.GetPathName()))
        return true;
    ShowMessage(28731, MB_ICONEXCLAMATION, PathForMessage(doc.GetPathName()));
    return false;
}

bool CShellApp::SaveAllModified()
{
    if (m_bQuitWithoutSaving || !m_pDocument)
        return true;
    return SaveDocument(*m_pDocument);
}

void CShellApp::CloseDocument()
{
    if (!m_pDocument)
        return;
    m_pWindows->CloseDocumentWindows(*m_pDocument);
    const std::string id(m_pDocument->GetHostSession().m_szUserID);
    // A clean close: the next open of this ID offers no file check.
    if (!id.empty())
        CProfile::Instance().OpenUserSection(id).SetDword("CloseSuccess", 1);
    m_pDocument.reset();
    if (m_pMainFrame)
        m_pMainFrame->OnDocumentChanged();
}

void CShellApp::DeleteEndedViewerFiles()
{
    for (const auto& [process, path] : TakeShellOpenedFiles()) {
        // A viewer still running keeps its file; one that has gone (or never
        // was) no longer needs it.
        const bool running = process > 0 && ::kill(static_cast<pid_t>(process), 0) == 0;
        if (!running)
            std::remove(path.c_str());
    }
}

void CShellApp::ExitInstance()
{
    if (m_bExited)
        return;
    m_bExited = true;
    CloseDocument();
    if (m_bConnectionSettingsLoaded) {
        SaveConnectionSettings();
        m_bConnectionSettingsLoaded = false;
    }
    DeleteEndedViewerFiles();
    m_handoff.StopListening();
    SetMainWnd(nullptr);
    if (auto* qtUi = dynamic_cast<CQtUiServices*>(m_pUiServices))
        qtUi->SetOwner(nullptr);
    m_pMainFrame.reset();
}

// ---- Commands ----

void CShellApp::RegisterCommands()
{
    OnCommand(ID_APP_ABOUT, [this] {
        CVersionDlg dialog(m_pMainFrame.get());
        if (m_runAbout)
            m_runAbout(dialog);
        else
            dialog.DoModal();
    });
    OnCommand(ID_FILE_OTHERID, [this] { OnFileOtherId(); });
    m_pWindows->RegisterCommands(*this, [this] { return m_pDocument.get(); });
    OnCommand(ID_HELP_WEB, [] {
        const std::string page = CProfile::Instance().GetProfileString(kSettings, "WebPage", "");
        if (!page.empty())
            ShellExecuteAsync(page);
    });
    OnUpdateCommand(ID_HELP_WEB, [](CCmdUI& cmdUI) {
        cmdUI.Enable(!CProfile::Instance().GetProfileString(kSettings, "WebPage", "").empty());
    });
}

void CShellApp::OnFileOtherId()
{
    OpenUserID({});
    if (m_pDocument)
        return;
    m_strUserId.clear();
    ClearPassword();
    m_bQuitWithoutSaving = true;
    if (m_pMainFrame)
        QMetaObject::invokeMethod(m_pMainFrame.get(), &QWidget::close, Qt::QueuedConnection);
}
