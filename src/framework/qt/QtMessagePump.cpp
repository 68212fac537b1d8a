#include "framework/qt/QtMessagePump.h"

#include <QCoreApplication>
#include <QEvent>
#include <mutex>

#include "framework/MessageQueue.h"

namespace {

const QEvent::Type kPumpEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

}  // namespace

// The wake callback may run on a worker just as the pump is destroyed on the UI
// thread; the lock keeps the pump alive for the length of a post, and a
// destroyed pump leaves a null receiver behind.
struct CQtMessagePump::WakeTarget {
    std::mutex mutex;
    CQtMessagePump* pump = nullptr;
    // Only one wake event is in flight at a time, so a burst of posts from a
    // worker does not flood Qt's queue; the run clears it before it begins.
    std::atomic<bool> scheduled{false};

    void Wake()
    {
        if (scheduled.exchange(true))
            return;
        std::lock_guard<std::mutex> lock(mutex);
        if (pump)
            QCoreApplication::postEvent(pump, new QEvent(kPumpEvent));
    }
};

CQtMessagePump::CQtMessagePump(CMessageQueue& queue, QObject* parent)
    : QObject(parent), m_queue(queue), m_target(std::make_shared<WakeTarget>())
{
    m_target->pump = this;
    m_queue.AttachToCurrentThread();
    std::weak_ptr<WakeTarget> target = m_target;
    m_queue.SetWakeCallback([target] {
        if (const auto t = target.lock())
            t->Wake();
    });
    if (m_queue.PendingCount() > 0)
        Schedule();  // queued before the pump existed
}

CQtMessagePump::~CQtMessagePump()
{
    m_queue.SetWakeCallback(nullptr);
    std::lock_guard<std::mutex> lock(m_target->mutex);
    m_target->pump = nullptr;
}

void CQtMessagePump::Schedule()
{
    m_target->Wake();
}

bool CQtMessagePump::event(QEvent* e)
{
    if (e->type() != kPumpEvent)
        return QObject::event(e);
    m_target->scheduled.store(false);
    ++m_nRuns;
    // A handler may open a modal dialog here; its loop delivers the next wake
    // event and runs the queue again, nested, which the queue allows.
    m_queue.ProcessPending();
    // ProcessPending leaves what arrived while it ran for the next turn, so
    // that Qt's own events (painting, input) get their share.
    if (m_queue.PendingCount() > 0)
        Schedule();
    return true;
}
