#pragma once
// The trash's progress dialog: while a delete, a move to the trash, a restore
// or the auto-delete run goes on a worker below normal priority, it shows what
// is being done, the place and the progress, and offers Cancel. The worker's
// end closes it with the job's result.

#include "framework/WorkerThread.h"
#include "framework/qt/MyDialog.h"
#include "store/TrashProgress.h"


class CKavDoc;
class CMessageQueue;
class QLabel;
class QProgressBar;

class CTrashProgressDlg : public CMyDialog, public ITrashProgress {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 199;
    // The pictures of the four kinds of work.
    static constexpr int ANIMATION_RESTORE = 216;
    static constexpr int ANIMATION_TRASH = 217;
    static constexpr int ANIMATION_DELETE = 218;
    static constexpr int ANIMATION_DELETE_IN_TRASH = 219;

    // queue: the UI thread's, which carries the worker's progress and end.
    CTrashProgressDlg(CKavDoc& doc, const TrashProgressRequest& request, CMessageQueue& queue,
                      QWidget* parent = nullptr);
    ~CTrashProgressDlg() override;

    // Runs the dialog until the job has ended; the job's result.
    bool Run();

    // From the job's thread.
    void ReportProgress(int percent) override;
    void ShowPlace(const std::string& title) override;

    int GetAnimationId() const { return m_nAnimation; }

protected:
    bool OnInitDialog() override;
    // Cancel, Escape and the close button: the dialog stays until the job ends.
    void reject() override;

private:
    LRESULT OnMessage(uint32_t message, WPARAM wParam, LPARAM lParam);
    int ChooseAnimation() const;

    CKavDoc& m_doc;
    TrashProgressRequest m_request;
    CHandlerWnd m_receiver;
    CWorkerThread m_worker;
    CWorkerContext* m_pContext = nullptr;  // the running job's, on its thread
    QLabel* m_pStatus = nullptr;
    QLabel* m_pPicture = nullptr;
    QProgressBar* m_pBar = nullptr;
    QLabel* m_pPlace = nullptr;
    int m_nAnimation = ANIMATION_RESTORE;
    bool m_bResult = false;
};

// The store's way to the dialog.
class CTrashDialogsOnScreen : public ITrashDialogs {
public:
    explicit CTrashDialogsOnScreen(CMessageQueue& queue) : m_queue(queue) {}
    void SetParent(QWidget* parent) { m_pParent = parent; }
    bool RunTrashProgress(CKavDoc& doc, const TrashProgressRequest& request) override;

private:
    CMessageQueue& m_queue;
    QWidget* m_pParent = nullptr;
};
