// The document's line and patrol operations: each goes to the connection
// object the patrol layer installed (store/DocConnection.h); without one the
// document answers as a line that is offline and a patrol that cannot start.
// Also the store's own steps around a patrol: the save, the checks before it,
// the patrol record.

#include "store/KavDoc.h"

#include "framework/AppState.h"
#include "framework/MessageTable.h"
#include "framework/UiServices.h"
#include "framework/UiThreadCall.h"
#include "store/DateTime.h"

namespace {

DocConnectionMaker g_connectionMaker = nullptr;

}  // namespace

void SetDocConnectionMaker(DocConnectionMaker maker)
{
    g_connectionMaker = maker;
}

std::unique_ptr<IDocConnection> MakeDocConnection(CKavDoc& doc)
{
    return g_connectionMaker ? g_connectionMaker(doc) : nullptr;
}

void CKavDoc::SetConnection(std::unique_ptr<IDocConnection> connection)
{
    m_pConnection = std::move(connection);
}

// ---- The line

bool CKavDoc::OpenDirectPort(const AccessPointRecord& ap)
{
    return m_pConnection && m_pConnection->OpenDirectPort(ap);
}

void CKavDoc::StopReaderThread()
{
    if (m_pConnection)
        m_pConnection->StopReaderThread();
}

bool CKavDoc::SendBytes(const void* data, size_t n)
{
    return m_pConnection && m_pConnection->SendBytes(data, n);
}

bool CKavDoc::SendString(const char* text)
{
    return m_pConnection && m_pConnection->SendString(text);
}

bool CKavDoc::WaitForOutputRoom(size_t n, uint32_t timeoutMs)
{
    return m_pConnection && m_pConnection->WaitForOutputRoom(n, timeoutMs);
}

void CKavDoc::SetOnline(bool carrier)
{
    if (m_pConnection)
        m_pConnection->SetOnline(carrier);
}

void CKavDoc::GoOffline()
{
    if (m_pConnection)
        m_pConnection->GoOffline();
}

void CKavDoc::HangUp(bool force)
{
    if (m_pConnection)
        m_pConnection->HangUp(force);
}

bool CKavDoc::Disconnect()
{
    // Without a line there is nothing to disconnect, which is not a refusal.
    return !m_pConnection || m_pConnection->Disconnect();
}

void CKavDoc::SendBreak()
{
    if (m_pConnection)
        m_pConnection->SendBreak();
}

void CKavDoc::EndBreak()
{
    if (m_pConnection)
        m_pConnection->EndBreak();
}

bool CKavDoc::CanSendBreak() const
{
    return m_pConnection && m_pConnection->CanSendBreak();
}

void CKavDoc::OnCommTimer()
{
    if (m_pConnection)
        m_pConnection->OnCommTimer();
}

int32_t CKavDoc::GetLineKind() const
{
    return m_pConnection ? m_pConnection->GetLineKind() : -1;
}

bool CKavDoc::IsCarrierIgnored() const
{
    return m_pConnection && m_pConnection->IsCarrierIgnored();
}

bool CKavDoc::IsOnline() const
{
    return m_pHostSession->m_bOnline;
}

int CKavDoc::OnSerialNotify(int32_t code)
{
    return m_pConnection ? m_pConnection->OnSerialNotify(code) : 1;
}

// ---- Telnet connection

bool CKavDoc::ResolveTelnetHost(const std::string& host, const std::string& service)
{
    return m_pConnection && m_pConnection->ResolveTelnetHost(host, service);
}

void CKavDoc::OnHostResolved(WPARAM handle, LPARAM value)
{
    if (m_pConnection)
        m_pConnection->OnHostResolved(handle, value);
}

void CKavDoc::OnServiceResolved(WPARAM handle, LPARAM value)
{
    if (m_pConnection)
        m_pConnection->OnServiceResolved(handle, value);
}

bool CKavDoc::ConnectTelnet(const AccessPointRecord* ap)
{
    return m_pConnection && m_pConnection->ConnectTelnet(ap);
}

bool CKavDoc::Reconnect()
{
    return m_pConnection && m_pConnection->Reconnect();
}

LRESULT CKavDoc::OnSocketNotice(WPARAM socket, LPARAM notice)
{
    return m_pConnection ? m_pConnection->OnSocketNotice(socket, notice) : 0;
}

void CKavDoc::CleanupWinsock()
{
    if (m_pConnection)
        m_pConnection->CleanupWinsock();
}

bool CKavDoc::IsWinsockStarted() const
{
    return m_pConnection && m_pConnection->IsWinsockStarted();
}

int CKavDoc::TelnetFilter(uint8_t b)
{
    return m_pConnection ? m_pConnection->TelnetFilter(b) : 0;  // 0: a data byte
}

bool CKavDoc::IsTelnetLine() const
{
    return m_pConnection && m_pConnection->IsTelnetLine();
}

uint32_t CKavDoc::GetTelnetAddress() const
{
    return m_pConnection ? m_pConnection->GetTelnetAddress() : 0;
}

uint16_t CKavDoc::GetTelnetPort() const
{
    return m_pConnection ? m_pConnection->GetTelnetPort() : 0;
}

// ---- B-Plus transfers

void CKavDoc::StartBinaryTransfer()
{
    if (m_pConnection)
        m_pConnection->StartBinaryTransfer();
}

intptr_t CKavDoc::OnTransferNotify(uintptr_t code, intptr_t value)
{
    return m_pConnection ? m_pConnection->OnTransferNotify(code, value) : 1;
}

// ---- Connect and patrol

void CKavDoc::StartPatrolIfIdle()
{
    if (m_pConnection)
        m_pConnection->StartPatrolIfIdle();
}

void CKavDoc::OnLoginOnly()
{
    if (m_pConnection)
        m_pConnection->OnLoginOnly();
}

void CKavDoc::OnPatrolThreadEnd()
{
    if (m_pConnection)
        m_pConnection->OnPatrolThreadEnd();
}

void CKavDoc::AbortPatrol()
{
    if (m_pConnection)
        m_pConnection->AbortPatrol();
}

void CKavDoc::OnSkip()
{
    if (m_pConnection)
        m_pConnection->OnSkip();
}

bool CKavDoc::CanStartPatrol() const
{
    return m_pConnection && m_pConnection->CanStartPatrol();
}

bool CKavDoc::CanSkip() const
{
    return m_pHostSession->m_bDialling;
}

bool CKavDoc::IsAutoPatrol() const
{
    return m_pHostSession->m_bAutoPatrol;
}

int CKavDoc::NextAccessPoint()
{
    return m_pConnection ? m_pConnection->NextAccessPoint() : 0;
}

int CKavDoc::DialTapi()
{
    return m_pConnection ? m_pConnection->DialTapi() : 0;
}

int CKavDoc::DialRas()
{
    return m_pConnection ? m_pConnection->DialRas() : 0;
}

// ---- The store's steps around a patrol

void CKavDoc::RecordPatrolTime()
{
    // The count and the times belong to the UI thread, which shows and saves them.
    RunOnUiThread([this] {
        ++m_nPatrol;
        for (size_t i = m_ftPatrols.size() - 1; i > 0; --i)
            m_ftPatrols[i] = m_ftPatrols[i - 1];
        m_ftPatrols[0] = GetLocalFileTime();
    });
    SendToMain<WM_KAV_PATROLCOUNT>();
}

// The patrol starts and ends on the UI thread, with no patrol thread holding a list.
bool CKavDoc::SaveBeforeAndAfterPatrol()
{
    const std::string path = GetPathName();
    if (path.empty())
        return true;  // a document of no member folder (a test's) has no file to keep
    if (OnSaveDocument(path))
        return true;
    if (CUiServices* ui = GetApp().m_pUiServices)
        ui->MessageBox(28731, MB_ICONEXCLAMATION, 0, path);
    return false;
}

