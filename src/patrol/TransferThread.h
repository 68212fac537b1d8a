#pragma once
// The transfer thread's body: one B-Plus engine on the line block, run until the
// host returns to text, then the end notice (XFER_END, lParam 1 on failure).
// Whatever the engine took off the line but did not use goes back to the
// terminal before the end notice.

#include "patrol/XferPort.h"

struct CommPort;

int TransferThreadProc(CommPort& port, TransferSetup setup);
