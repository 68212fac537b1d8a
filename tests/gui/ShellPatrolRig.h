#pragma once
// A patrol rig whose main window is the program's own, with its patrol link:
// every request and notice of the patrol goes the way it goes in the program,
// through the main frame, not straight to the relay.

#include "PatrolRig.h"
#include "shell/MainFrame.h"
#include "shell/PatrolLink.h"

class ShellPatrolRig : public PatrolRig {
public:
    ShellPatrolRig();
    ~ShellPatrolRig();

    CPatrolLink m_link{Queue()};
    CMainFrame m_frame{Queue(), m_link};
};
