/*
 * Runs one transfer, and posts its end notice only after the engine's destructor has finished.
 */
#include "patrol/TransferThread.h"

#include "patrol/BPlus.h"
#include "store/CommPort.h"

int TransferThreadProc(CommPort& port, TransferSetup setup)
{
    port.m_nXferResumed = 0;
    port.m_nXferTotal = 0;
    port.m_nXferDone = 0;
    if (!setup.notify)
        setup.notify = SendTransferNotice;
    // Copied first, because setup is moved into the engine.
    const auto notify = setup.notify;
    bool ok = false;
    {
        CBPlus engine(port, std::move(setup));
        ok = engine.Run();
    }
    notify(XFER_END, ok ? 0 : 1);
    return 0;
}
