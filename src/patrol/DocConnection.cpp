// The connection object's making and its place in the document.

#include "patrol/DocConnection.h"

#include "patrol/AccessPointRecord.h"
#include "patrol/BinaryTransfer.h"
#include "patrol/ReceivePath.h"
#include "patrol/TelnetLine.h"

namespace {

std::unique_ptr<IDocConnection> MakeConnection(CKavDoc& doc)
{
    return std::make_unique<CDocConnection>(doc);
}

}  // namespace

CDocConnection::CDocConnection(CKavDoc& doc)
    : m_doc(doc), m_pCommPort(&doc.GetCommPort()), m_pHostSession(&doc.GetHostSession()), m_lineHooks(doc.m_lineHooks)
{
}

CDocConnection::~CDocConnection()
{
    // The host block outlives this object and must not keep its access point.
    if (m_pHostSession->m_pAccessPoint == m_pPatrolAccessPoint.get())
        m_pHostSession->m_pAccessPoint = nullptr;
}

void CDocConnection::InstallMaker()
{
    SetDocConnectionMaker(&MakeConnection);
}

CDocConnection& GetDocConnection(CKavDoc& doc)
{
    // Every connection a document holds is made by this layer.
    if (auto* connection = static_cast<CDocConnection*>(doc.GetConnection()))
        return *connection;
    doc.SetConnection(MakeConnection(doc));
    return static_cast<CDocConnection&>(*doc.GetConnection());
}
