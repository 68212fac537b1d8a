#pragma once
// The program's exit status, so that a script that runs a patrol ("/x") can
// tell how it went. The README lists the values; they never change meaning.

#include <cstdint>

enum ExitStatus : int {
    EXIT_PATROL_OK = 0,         // the patrol ended normally (or no patrol was asked for)
    EXIT_START_FAILED = 1,      // the program could not start (its INI files, the display)
    EXIT_DOCUMENT_FAILED = 2,   // the member's data could not be opened or saved
    EXIT_CONNECT_FAILED = 3,    // no access point, or none could be reached
    EXIT_LOGIN_REFUSED = 4,     // the host refused the login (password, double login, busy)
    EXIT_LINE_FAILED = 5,       // a time-out, a lost line or a host that answered otherwise
    EXIT_CANCELLED = 6,         // the patrol was cancelled (abort, skip, a termination signal)
    EXIT_HANDED_OVER = 7,       // the ID is open in another running instance, which took it
    EXIT_WORK_FAILED = 8,       // the patrol ended, but reserved work failed and stays reserved
};

// The status of a patrol that ended with the result (its status word); online:
// the line was connected at some time during it, which tells a connect that
// failed from a line lost later.
ExitStatus PatrolExitStatus(int32_t result, bool online);
