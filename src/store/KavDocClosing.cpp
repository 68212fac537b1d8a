// The document's closing step: when it refuses and what it does before the
// last save. Closing itself (the windows) belongs to the shell.

#include "store/KavDoc.h"

#include "store/CommPort.h"

bool CKavDoc::CanCloseNow() const
{
    const HostSessionBlock& host = *m_pHostSession;
    // Dialling counts as busy too: closing then would leave the modem dialling
    // with nobody to hang it up.
    return !m_pPatrolThread && !host.m_bAutoPatrol && !host.m_bOnline.load() && !host.m_bDialling.load() &&
           !m_bTapiClosing;
}

bool CKavDoc::SaveModified()
{
    return SaveOnClose(true);
}

bool CKavDoc::SaveOnClose(bool mayRefuse)
{
    m_bCloseRefused = false;
    if (!CanCloseNow())
        return false;
    CommPort& port = *m_pCommPort;
    if (port.IsReaderRunning())
        port.StopReader();
    if (!AutoDeleteOnClose(mayRefuse)) {
        m_bCloseRefused = true;
        return false;
    }
    if (m_bEmptyTrashOnExit)
        EmptyTrash();
    return OnSaveDocument(GetPathName());
}
