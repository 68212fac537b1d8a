/*
 * Supplies the hook's default answers: no message is handled, and closing is allowed while the
 * document's host session shows no automatic patrol and no line online or dialling.
 */
#include "shell/DocumentLink.h"

#include "store/KavDoc.h"

bool CDocumentLink::RelayMessage(CKavDoc&, uint32_t, WPARAM, LPARAM, LRESULT&)
{
    return false;
}

bool CDocumentLink::CanCloseNow(CKavDoc& doc)
{
    return !IsAutoPatrolRunning(doc) && !IsLineBusy(doc);
}

bool CDocumentLink::IsAutoPatrolRunning(CKavDoc& doc)
{
    return doc.GetHostSession().m_bAutoPatrol;
}

bool CDocumentLink::IsLineBusy(CKavDoc& doc)
{
    const HostSessionBlock& host = doc.GetHostSession();
    return host.m_bOnline.load() || host.m_bDialling.load();
}
