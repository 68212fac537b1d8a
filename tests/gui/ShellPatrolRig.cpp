#include "ShellPatrolRig.h"

#include "framework/AppState.h"

ShellPatrolRig::ShellPatrolRig()
{
    GetApp().SetMainWnd(&m_frame);
}

ShellPatrolRig::~ShellPatrolRig()
{
    // A patrol still running ends while the window it talks to is there; what
    // the document's end still sends then goes to the rig's relay.
    if (m_doc->HasPatrolThread()) {
        m_doc->AbortPatrol();
        WaitPatrolEnd(30000);
    }
    GetApp().SetMainWnd(&m_relay);
}
