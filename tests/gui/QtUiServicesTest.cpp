/*
 * Drives the modal boxes of CQtUiServices with no user present. A box hook receives the
 * QMessageBox, may copy what it shows, and queues a zero-delay timer that clicks a button or sends
 * a key. That timer fires once an event loop runs, so the blocking MessageBox call can return the
 * simulated answer to its caller. Each test builds the queue first, then the pump and the services
 * that refer to it, so destruction runs in the opposite order.
 */
#include "GuiTestSupport.h"
#include "framework/Messages.h"
#include "framework/MessageQueue.h"
#include "framework/qt/HelpSystem.h"
#include "framework/qt/QtMessagePump.h"
#include "framework/qt/QtUiServices.h"
#include "platform/Codepage.h"
#include "platform/Thread.h"
#include "res/StringTable.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>

namespace {

// Holds copies rather than a pointer to the box, so the expectations can run after the box has
// closed.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QString defaultButton;
    bool onUiThread = false;
};

// A button without the property reads as 0, because toInt() on an invalid QVariant gives 0; id 0
// could therefore match an untagged button, and AnswerBoxes never passes it.
QAbstractButton* ButtonWithId(QMessageBox& box, int id)
{
    for (QAbstractButton* b : box.buttons())
        if (b->property("veluminId").toInt() == id)
            return b;
    return nullptr;
}

// Records each box and presses the button with the given answer once the box
// runs (0: presses Escape instead).
void AnswerBoxes(CQtUiServices& ui, std::vector<SeenBox>& seen, int pressId)
{
    // The vector is captured by reference and must outlive every box shown; pressId is copied
    // because the parameter is gone when this function returns.
    ui.SetBoxHook([&seen, pressId](QMessageBox& box) {
        SeenBox s;
        s.title = box.windowTitle();
        s.text = box.text();
        s.icon = box.icon();
        for (QAbstractButton* b : box.buttons())
            s.buttons << b->text();
        s.defaultButton = box.defaultButton() ? box.defaultButton()->text() : QString();
        s.onUiThread = QThread::currentThread() == qApp->thread();
        seen.push_back(s);
        QMessageBox* target = &box;
        // Naming the box as context object drops the timer if the box is destroyed first, so
        // target cannot dangle.
        QTimer::singleShot(0, target, [target, pressId] {
            if (QAbstractButton* b = pressId ? ButtonWithId(*target, pressId) : nullptr)
                b->click();
            else {
                // Also reached when no button carries pressId. The event can live on the stack
                // because sendEvent delivers it before returning.
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(target, &escape);
            }
        });
    });
}

TEST(QtUiServices, BoxShowsTheTableTextWithArgumentIconButtonsAndDefault)
{
    CMessageQueue queue;
    CQtMessagePump pump(queue);
    CQtUiServices ui(queue);
    std::vector<SeenBox> seen;
    AnswerBoxes(ui, seen, IDNO);
    EXPECT_EQ(ui.MessageBox(1048, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, 0, Sjis("受信ﾌｫﾙﾀﾞ")), IDNO);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, Screen("Velumin"));
    EXPECT_EQ(seen[0].text, Screen("\"受信ﾌｫﾙﾀﾞ\" を削除してもよろしいですか?"));
    EXPECT_EQ(seen[0].icon, QMessageBox::Question);
    EXPECT_EQ(seen[0].buttons.size(), 2);
    EXPECT_TRUE(seen[0].buttons.contains(Screen("はい(&Y)")));
    // MB_DEFBUTTON2 counts in the order Yes, No, so the second button is No.
    EXPECT_EQ(seen[0].defaultButton, Screen("いいえ(&N)"));
}

TEST(QtUiServices, EscapeAnswersCancelOrTheOnlyButtonOrNo)
{
    struct Case {
        uint32_t style;
        int expected;
    };
    const Case cases[] = {
        {MB_OK | MB_ICONINFORMATION, IDOK},
        {MB_OKCANCEL, IDCANCEL},
        {MB_YESNOCANCEL | MB_ICONEXCLAMATION, IDCANCEL},
        {MB_RETRYCANCEL | MB_ICONERROR, IDCANCEL},
        {MB_YESNO, IDNO},
    };
    CMessageQueue queue;
    CQtMessagePump pump(queue);
    CQtUiServices ui(queue);
    std::vector<SeenBox> seen;
    AnswerBoxes(ui, seen, 0);
    // One box per case, in order, so an index into seen is also an index into cases: seen[2] is
    // the MB_YESNOCANCEL box with its three buttons.
    for (const Case& c : cases)
        EXPECT_EQ(ui.MessageBoxText(Sjis("ﾃｽﾄ <b>太字ではない</b>"), c.style), c.expected) << c.style;
    ASSERT_EQ(seen.size(), std::size(cases));
    EXPECT_EQ(seen[0].text, Screen("ﾃｽﾄ <b>太字ではない</b>"));
    EXPECT_EQ(seen[0].icon, QMessageBox::Information);
    EXPECT_EQ(seen[2].buttons.size(), 3);
    EXPECT_EQ(seen[3].icon, QMessageBox::Critical);
}

TEST(QtUiServices, F1InABoxWithAHelpIdShowsThatTopic)
{
    CMessageQueue queue;
    CQtMessagePump pump(queue);
    CHelpSystem help;  // no help file: the topic's own text of the string table
    std::vector<uint32_t> topics;
    help.SetPopupHook([&](uint32_t id, const QString&) { topics.push_back(id); });
    CQtUiServices ui(queue, nullptr, &help);
    ui.SetBoxHook([](QMessageBox& box) {
        QMessageBox* target = &box;
        QTimer::singleShot(0, target, [target] {
            QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
            // The cast gives both branches of the conditional one pointer type.
            QApplication::sendEvent(target->defaultButton() ? static_cast<QWidget*>(target->defaultButton()) : target,
                                    &f1);
            target->defaultButton()->click();
        });
    });
    EXPECT_EQ(ui.MessageBox(1042, MB_OK, 1066, "X"), IDOK);
    EXPECT_EQ(ui.MessageBox(1042, MB_OK, 0, "X"), IDOK);  // no help id: F1 does nothing
    // A single entry covers both calls: the first adds 1066, the second must add nothing.
    EXPECT_EQ(topics, std::vector<uint32_t>{1066});
}

// A worker asks while the UI thread is inside another modal dialog: the box
// comes up on the UI thread, over that dialog, and the worker gets the answer.
TEST(QtUiServices, WorkerQuestionDuringAModalDialogIsAskedOnTheUiThread)
{
    CMessageQueue queue;
    CQtMessagePump pump(queue);
    QDialog dialog;
    CQtUiServices ui(queue, &dialog);
    std::vector<SeenBox> seen;
    AnswerBoxes(ui, seen, IDCANCEL);
    // Starts at -1, which is no button id, so an answer that was never stored cannot pass for
    // IDCANCEL.
    std::atomic<int> answer{-1};
    CThread worker;
    // The worker posts to this window instead of calling accept() itself, since widgets may be
    // used only from the GUI thread.
    CHandlerWnd closer(queue, [&](uint32_t, WPARAM, LPARAM) -> LRESULT {
        dialog.accept();
        return 0;
    });
    // Starting the worker from a timer ensures that dialog.exec() is already running when the
    // question is asked.
    QTimer::singleShot(0, &dialog, [&] {
        worker.Start([&] {
            answer = ui.MessageBox(1042, MB_OKCANCEL | MB_ICONEXCLAMATION, 0, Sjis("C:\\KAVMENU.INI"));
            closer.PostMessage(WM_USER + 1);
        });
    });
    // Limits the wait: without an accept within five seconds, exec() returns Rejected and the
    // expectation fails.
    QTimer::singleShot(5000, &dialog, [&] { dialog.reject(); });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    // The worker uses locals by reference, so it must finish before they are checked and
    // destroyed.
    worker.Join();
    EXPECT_EQ(answer.load(), IDCANCEL);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].onUiThread);
    EXPECT_EQ(seen[0].text, Screen("C:\\KAVMENU.INI が見つかりません"));
    EXPECT_EQ(seen[0].icon, QMessageBox::Warning);
}

}  // namespace
