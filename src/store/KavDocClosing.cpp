// The document's closing step: when it refuses and what it does before the
// last save. Closing itself (the windows) belongs to the shell.

#include "store/KavDoc.h"

#include "platform/Codepage.h"
#include "store/CommPort.h"
#include "store/Delete.h"

namespace {
constexpr uint32_t IDS_NOT_IN_THIS_VERSION = 30301;
}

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
    if (!CanCloseNow())
        return false;
    CommPort& port = *m_pCommPort;
    if (port.IsReaderRunning())
        port.StopReader();
    if (m_pDeleteRules && m_pDeleteRules->GetSize() > 0)
        AddEventLogFormat(IDS_NOT_IN_THIS_VERSION, Utf8ToCp932("終了時の自動削除"));
    if (m_bEmptyTrashOnExit)
        AddEventLogFormat(IDS_NOT_IN_THIS_VERSION, Utf8ToCp932("終了時にごみ箱を空にする処理"));
    return OnSaveDocument(GetPathName());
}
