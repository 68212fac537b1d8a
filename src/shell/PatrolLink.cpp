/*
 * Joins the patrol to the main window and the document. The constructor hands the relay to the
 * patrol as its handlers, and RelayMessage later passes messages on to it. Opening a document sets
 * the hooks through which the line and the event log reach the window. Menu commands are passed to
 * the document, and a second switch over the same IDs decides which are enabled or checked.
 */
#include "shell/PatrolLink.h"

#include <QFileDialog>
#include <QPointer>
#include <filesystem>

#include "framework/Messages.h"
#include "patrol/PatrolHandlers.h"
#include "patrol/ReceivePath.h"
#include "shell/MainFrame.h"
#include "platform/Codepage.h"
#include "platform/Profile.h"
#include "shell/MainMenu.h"
#include "shell/TextSendDlg.h"
#include "store/KavDoc.h"

namespace {

// Returns a reference to one function held for the whole program, created on first use, so that
// SetTextFileChooser can replace the file dialog for every later call.
CPatrolLink::TextFileChooser& Chooser()
{
    static CPatrolLink::TextFileChooser chooser = [](const std::string& folder) {
        const QString path = QFileDialog::getOpenFileName(
            nullptr, QString::fromUtf8("ﾃｷｽﾄ送信"), QString::fromStdString(Cp932ToUtf8(folder)),
            QString::fromUtf8("ﾃｷｽﾄ ﾌｧｲﾙ (*.TXT *.txt);;すべてのﾌｧｲﾙ (*)"));
        // Qt works in Unicode while the folder and the result are in code page 932, hence a
        // conversion each way. An empty string means that the user cancelled.
        return path.isEmpty() ? std::string() : Utf8ToCp932(path.toStdString());
    };
    return chooser;
}

}  // namespace

void CPatrolLink::SetTextFileChooser(TextFileChooser chooser)
{
    Chooser() = std::move(chooser);
}

bool CPatrolLink::CanSendText(CKavDoc& doc)
{
    return doc.IsOnline() && !doc.GetHostSession().m_bAutoPatrol && !CTextSendDlg::IsRunning(doc);
}

void CPatrolLink::OnSendText(CKavDoc& doc)
{
    // Tested here too, so the command does nothing if it arrives when its menu entry would be
    // disabled.
    if (!CanSendText(doc))
        return;
    const ProfileKey key = CProfile::Instance().OpenUserSection(doc.GetHostSession().m_szUserID);
    const std::string path = Chooser()(key.GetString("TextPath", ""));
    if (path.empty())
        return;
    // The folder is remembered in the user's own section, and only after a file was chosen; a
    // cancelled dialog leaves the old one.
    key.SetString("TextPath", std::filesystem::path(path).parent_path().string());
    CTextSendDlg::StartTextSend(doc, path);
}

CPatrolLink::CPatrolLink(CMessageQueue& queue) : m_relay(queue)
{
    SetPatrolHandlers(m_relay);
}

void CPatrolLink::OnDocumentOpened(CKavDoc& doc, CMainFrame& frame)
{
    // The document may outlive the window in a test; a hook of a window that
    // has gone does nothing.
    QPointer<CMainFrame> window(&frame);
    InstallReceivePath(doc);
    doc.m_lineHooks.startBreakTimer = [window] {
        if (window)
            window->StartBreakTimer();
    };
    doc.m_lineHooks.startConnectTimer = [window] {
        if (window)
            window->StartConnectTimer();
    };
    doc.m_lineHooks.stopConnectTimer = [window] {
        if (window)
            window->StopConnectTimer();
    };
    doc.m_lineHooks.showPatrolBar = [window] {
        if (window)
            window->ShowPatrolBar();
    };
    doc.m_lineHooks.hidePatrolBar = [window](bool stopAnimation) {
        // The patrol expects a number back, and -1 stands for a window that no longer exists.
        return window ? window->HidePatrolBar(stopAnimation) : -1;
    };
    doc.GetEventLog().SetPatrolBarCallback([window](const std::string& text) {
        if (window)
            window->SetPatrolBarText(text);
    });
}

bool CPatrolLink::RelayMessage(CKavDoc&, uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    // What the relay has a handler for, and only that: a request that the
    // patrol registered can never be dropped here.
    if (!m_relay.Handles(message))
        return false;
    // On the UI thread a send runs the relay's handler at once.
    result = m_relay.SendMessage(message, wParam, lParam);
    return true;
}

bool CPatrolLink::OnDocCommand(CKavDoc& doc, uint32_t id)
{
    // True means that the ID belongs to the patrol, even if nothing was done, as with ID_FILE_LOG
    // while offline.
    switch (id) {
    case ID_COMM_AUTOPATROL: doc.StartPatrolIfIdle(); return true;
    case ID_COMM_CONFIRM_PATROL: doc.OnConfirmAndPatrol(); return true;
    case ID_COMM_LOGIN_ONLY: doc.OnLoginOnly(); return true;
    case ID_COMM_ABORT: doc.AbortPatrol(); return true;
    case ID_COMM_SKIP: doc.OnSkip(); return true;
    case ID_COMM_BREAK: doc.SendBreak(); return true;
    case ID_COMM_SEND_TEXT: OnSendText(doc); return true;
    case ID_COMM_NO_LOGOUT: doc.ToggleNoLogout(); return true;
    case ID_COMM_FORUM_LIST: doc.ToggleGetForumList(); return true;
    case ID_FILE_LOG:
        if (doc.IsOnline())
            InstallReceivePath(doc).m_rawLog.ToggleLog();
        return true;
    default: return false;
    }
}

void CPatrolLink::OnUpdateDocCommand(CKavDoc& doc, CCmdUI& cmdUI)
{
    switch (cmdUI.m_nID) {
    case ID_COMM_AUTOPATROL:
    case ID_COMM_CONFIRM_PATROL: cmdUI.Enable(doc.CanStartPatrol()); break;
    // Unlike the other two ways to start, this one also stays enabled while the line is in use or
    // being dialled.
    case ID_COMM_LOGIN_ONLY: cmdUI.Enable(doc.CanStartPatrol() || IsLineBusy(doc)); break;
    case ID_COMM_ABORT: cmdUI.Enable(doc.HasPatrolThread()); break;
    case ID_COMM_SKIP: cmdUI.Enable(doc.CanSkip()); break;
    case ID_COMM_BREAK: cmdUI.Enable(doc.CanSendBreak()); break;
    case ID_COMM_SEND_TEXT: cmdUI.Enable(CanSendText(doc)); break;
    case ID_COMM_NO_LOGOUT:
        // This is a setting and not an action, so it can be switched at any time and its check
        // mark shows the state.
        cmdUI.Enable(true);
        cmdUI.SetCheck(doc.GetNoLogout() ? 1 : 0);
        break;
    case ID_COMM_FORUM_LIST:
        cmdUI.Enable(true);
        cmdUI.SetCheck(doc.GetGetForumList() ? 1 : 0);
        break;
    case ID_FILE_LOG:
        cmdUI.Enable(doc.IsOnline());
        // InstallReceivePath serves here only to reach the log, and it runs at each menu update,
        // so calling it repeatedly must not disturb a log that is open.
        cmdUI.SetCheck(InstallReceivePath(doc).m_rawLog.IsOpen() ? 1 : 0);
        break;
    default: cmdUI.Enable(false); break;
    }
}

void CPatrolLink::OnPatrolThreadEnd(CKavDoc& doc)
{
    doc.OnPatrolThreadEnd();
}

void CPatrolLink::StartPatrolIfIdle(CKavDoc& doc)
{
    doc.StartPatrolIfIdle();
}

void CPatrolLink::OnCommTimer(CKavDoc& doc)
{
    doc.OnCommTimer();
}

void CPatrolLink::EndBreak(CKavDoc& doc)
{
    doc.EndBreak();
}

bool CPatrolLink::CanCloseNow(CKavDoc& doc)
{
    // The document's own consent is not enough: a line in use or being dialled also holds up the
    // closing.
    return doc.CanCloseNow() && !IsLineBusy(doc);
}

bool CPatrolLink::IsAutoPatrolRunning(CKavDoc& doc)
{
    return doc.IsAutoPatrol();
}

bool CPatrolLink::IsLineBusy(CKavDoc& doc)
{
    // While dialling the document is not online yet, so the flag is needed to cover the time
    // before the connection stands.
    return doc.IsOnline() || doc.GetHostSession().m_bDialling.load();
}
