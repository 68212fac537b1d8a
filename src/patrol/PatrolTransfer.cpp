/*
 * Holds one process-wide transfer pointer, loaded and stored atomically; nothing here deletes the
 * object.
 */
#include "patrol/PatrolTransfer.h"

#include <atomic>

namespace {

std::atomic<IPatrolTransfer*> g_transfer{nullptr};

}  // namespace

IPatrolTransfer* GetPatrolTransfer()
{
    return g_transfer.load();
}

void SetPatrolTransfer(IPatrolTransfer* transfer)
{
    g_transfer.store(transfer);
}
