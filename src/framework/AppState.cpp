/*
 * Keeps one application object for the process and the values that the document, the windows and
 * the workers share through it. Construction and destruction register and unregister it in one
 * atomic pointer, which GetApp follows, falling back to a default object. The main window and its
 * queue are atomics too, while the password and the list of shell-opened files each have a lock;
 * the other values have none and rely on being set before workers run.
 */
#include "framework/AppState.h"

#include <algorithm>
#include <atomic>

#include "framework/MessageQueue.h"
#include "framework/SecretText.h"
#include "platform/Cp932.h"
#include "platform/Thread.h"

namespace {

std::atomic<CVeluminApp*> g_pApp{nullptr};

// Cuts the text to at most max bytes without leaving the first byte of a
// double-byte character at its end.
std::string CutPath(std::string_view text, size_t max)
{
    // With max 259, a double-byte character at bytes 259 and 260 is dropped whole, leaving 258
    // bytes.
    return std::string(text.substr(0, Cp932FitLength(text, max)));
}

}  // namespace

CVeluminApp::CVeluminApp(bool becomeTheApp)
{
    // The exchange succeeds only while no object is registered, so a second one leaves the first
    // in place.
    CVeluminApp* none = nullptr;
    if (becomeTheApp)
        g_pApp.compare_exchange_strong(none, this);
}

CVeluminApp::~CVeluminApp()
{
    ClearPassword();
    // An object that was never registered leaves the pointer alone when it dies.
    CVeluminApp* self = this;
    g_pApp.compare_exchange_strong(self, nullptr);
}

CVeluminApp& GetApp()
{
    if (CVeluminApp* app = g_pApp.load())
        return *app;
    // Never registered, so an application object made later still takes over.
    static CVeluminApp fallback(false);
    return fallback;
}

void CVeluminApp::ClearCurrentDoc(const CKavDoc* doc)
{
    // A document destroyed after its successor was set must not clear the successor.
    if (m_pCurrentDoc == doc)
        m_pCurrentDoc = nullptr;
}

void CVeluminApp::SetMainWnd(CWnd* wnd)
{
    // The queue first, so that a worker that sees the window also sees its queue.
    m_pMainQueue.store(wnd ? wnd->GetQueue() : nullptr);
    m_pMainWnd.store(wnd);
}

bool CVeluminApp::PostToMainWnd(uint32_t message, WPARAM wParam, LPARAM lParam)
{
    // Loaded in the reverse of SetMainWnd's store order; while the window is being cleared the
    // queue may already be null, hence both tests.
    CWnd* wnd = m_pMainWnd.load();
    CMessageQueue* queue = m_pMainQueue.load();
    return wnd && queue && queue->Post(wnd, message, wParam, lParam);
}

LRESULT CVeluminApp::SendToMainWnd(uint32_t message, WPARAM wParam, LPARAM lParam)
{
    CWnd* wnd = m_pMainWnd.load();
    CMessageQueue* queue = m_pMainQueue.load();
    return wnd && queue ? queue->Send(wnd, message, wParam, lParam) : 0;
}

void CVeluminApp::SetModulePath(std::string_view path)
{
    m_strModulePath = CutPath(path, kMaxPath - 1);
}

void CVeluminApp::SetBasePath(std::string_view path)
{
    m_strBasePath = CutPath(path, kMaxPath - 1);
}

void CVeluminApp::SetUserFolder(std::string_view path)
{
    m_strUserFolder = CutPath(path, kMaxPath - 1);
}

void CVeluminApp::SetIniPaths(std::string_view kavMenuIni, std::string_view modemDatIni)
{
    m_strKavMenuIni = CutPath(kavMenuIni, kMaxPath - 1);
    m_strModemDatIni = CutPath(modemDatIni, kMaxPath - 1);
}

void CVeluminApp::AddShellOpenedFile(intptr_t process, std::string path)
{
    CSingleLock lock(m_csShellFiles);
    m_shellOpenedFiles.emplace_back(process, std::move(path));
}

std::vector<std::pair<intptr_t, std::string>> CVeluminApp::TakeShellOpenedFiles()
{
    CSingleLock lock(m_csShellFiles);
    // Emptied under the lock, so each entry is handed out once.
    return std::exchange(m_shellOpenedFiles, {});
}

std::string CVeluminApp::TakeRequestPattern()
{
    return std::exchange(m_strRequestPattern, {});
}

int32_t CVeluminApp::TakeRequestPriority()
{
    // -1 means none, because 0 is a valid priority.
    return std::exchange(m_nRequestPriority, -1);
}

void CVeluminApp::SetPassword(std::string_view password)
{
    CSingleLock lock(m_csPassword);
    // Wiped before the assignment, which may free the old buffer with its text still in it.
    WipeSecret(m_strPassword);
    m_strPassword.assign(password);
}

std::string CVeluminApp::GetPassword() const
{
    CSingleLock lock(m_csPassword);
    return m_strPassword;
}

bool CVeluminApp::HasPassword() const
{
    CSingleLock lock(m_csPassword);
    return !m_strPassword.empty();
}

bool CVeluminApp::PasswordEquals(std::string_view candidate) const
{
    CSingleLock lock(m_csPassword);
    return SecretEquals(m_strPassword, candidate);
}

void CVeluminApp::ClearPassword()
{
    CSingleLock lock(m_csPassword);
    WipeSecret(m_strPassword);
}

void CVeluminApp::RestoreThreadPriority()
{
    SetCurrentThreadPriority(ThreadPriority::Normal);
}
