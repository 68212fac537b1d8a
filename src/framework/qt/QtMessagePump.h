#pragma once
// Joins the framework's message queue to Qt's event loop. Whenever something is
// queued (from any thread) one Qt event is posted to this object; when the UI
// thread's event loop delivers it, the queue's pending work runs. Because every
// Qt event loop delivers posted events, a worker's send is served while the UI
// thread sits in the main loop, in a modal dialog (QDialog::exec, QMessageBox)
// or in a menu; while it waits in CMessageQueue::WaitServingSends the queue
// serves the sends itself.
//
// Make it on the UI thread, after the QApplication and before any worker runs;
// it must be destroyed before the queue.

#include <QObject>
#include <atomic>
#include <memory>

class CMessageQueue;

class CQtMessagePump : public QObject {
    Q_OBJECT
public:
    explicit CQtMessagePump(CMessageQueue& queue, QObject* parent = nullptr);
    ~CQtMessagePump() override;

    CMessageQueue& GetQueue() const { return m_queue; }
    // How many times the queue's work was run from the event loop (tests).
    size_t GetRunCount() const { return m_nRuns; }

protected:
    bool event(QEvent* e) override;

private:
    struct WakeTarget;  // what the wake callback reaches; outlives this object safely
    void Schedule();

    CMessageQueue& m_queue;
    std::shared_ptr<WakeTarget> m_target;
    size_t m_nRuns = 0;
};
