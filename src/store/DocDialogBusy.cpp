/*
 * A guard owns the process-wide flag only if its atomic exchange found it clear, and only the
 * owner clears it.
 */
#include "store/DocDialogBusy.h"

#include <atomic>

namespace {

std::atomic<bool> g_bBusy{false};

}  // namespace

DocDialogBusy::DocDialogBusy() : m_bAcquired(!g_bBusy.exchange(true)) {}

DocDialogBusy::~DocDialogBusy()
{
    if (m_bAcquired)
        g_bBusy = false;
}

bool DocDialogBusy::IsSet()
{
    return g_bBusy;
}
