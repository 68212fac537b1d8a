#include "shell/ExitStatus.h"

#include "store/HostSessionBlock.h"

ExitStatus PatrolExitStatus(int32_t result, bool online)
{
    switch (result) {
    case PATROL_OK: return EXIT_PATROL_OK;
    case PATROL_WORK_FAILED: return EXIT_WORK_FAILED;
    case PATROL_CANCELLED:
    case PATROL_SKIPPED: return EXIT_CANCELLED;
    case PATROL_BAD_PASSWORD:
    case PATROL_DOUBLE_LOGIN:
    case PATROL_LOGIN_FAILED: return EXIT_LOGIN_REFUSED;
    case PATROL_LINE_BUSY:
    case PATROL_NO_CONNECT:
    case PATROL_MODEM_ERROR: return EXIT_CONNECT_FAILED;
    // A modem that never answered, or a host that could not be reached, is a
    // connect that failed; after the line was up they mean the line failed.
    case PATROL_RECV_TIMEOUT:
    case PATROL_CONNECT_FAILED: return online ? EXIT_LINE_FAILED : EXIT_CONNECT_FAILED;
    default: return EXIT_LINE_FAILED;
    }
}
