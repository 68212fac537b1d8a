/*
 * Checks how message boxes are asked for, shown and answered, with CTestUiServices giving queued
 * replies and recording each request and the thread it was shown on. On the UI thread a box is
 * answered within the call. From a worker the request goes through the message queue and the
 * worker blocks, so the test thread has to serve sends until the worker is finished.
 */
#include "framework/TestUiServices.h"
#include "platform/Codepage.h"
#include "platform/Thread.h"
#include "res/StringTable.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

TEST(UiServices, OnTheUiThreadTheBoxIsShownAtOnceWithItsText)
{
    CMessageQueue q;
    CTestUiServices ui(q);
    ui.QueueReply(IDNO);
    EXPECT_EQ(ui.MessageBox(18197, MB_YESNO | MB_ICONEXCLAMATION, 0), IDNO);
    // The argument is converted first because it is put into a table text that is in code page
    // 932.
    EXPECT_EQ(ui.MessageBox(28689, MB_OK, 123, Utf8ToCp932("ログ.TXT")), IDOK);  // no reply queued: Enter
    ASSERT_EQ(ui.AskedCount(), 2u);
    // Nothing went through the queue, since the caller was already on the UI thread.
    EXPECT_EQ(q.PendingCount(), 0u);
    const auto asked = ui.GetAsked();
    EXPECT_EQ(asked[0].request.textId, 18197u);
    EXPECT_EQ(asked[0].request.style, MB_YESNO | MB_ICONEXCLAMATION);
    EXPECT_EQ(asked[0].request.text, LoadString(18197));
    EXPECT_EQ(asked[0].request.caption, "Velumin");
    EXPECT_EQ(asked[1].request.helpId, 123u);
    EXPECT_EQ(Cp932ToUtf8(asked[1].request.text), "ログ.TXT がｵｰﾌﾟﾝできません");
    ASSERT_EQ(asked[1].request.args.size(), 1u);
    EXPECT_EQ(asked[1].shownOn, std::this_thread::get_id());
}

TEST(UiServices, FromAWorkerTheBoxIsShownOnTheUiThreadAndTheWorkerGetsTheAnswer)
{
    CMessageQueue q;
    CTestUiServices ui(q);
    // Replies are used up in order: the first two boxes take these, and the third finds none.
    ui.QueueReplies({IDYES, IDCANCEL});
    std::atomic<int> first{0}, second{0};
    std::atomic<bool> askedYes{false};
    CEvent done(true, false);
    CThread worker;
    worker.Start([&] {
        first = ui.MessageBox(1164, MB_YESNO, 0);
        // The two arguments fill %1 and %2 of the text, as the decoded sentence below shows.
        second = ui.MessageBoxArgs(1160, MB_YESNOCANCEL, 0, {"A", "7"});
        askedYes = ui.AskYesNo(1071);  // no reply left: the default button, Yes
        done.SetEvent();
    });
    // The worker's three calls can only be answered while this thread serves them; a join here
    // instead would hang.
    ASSERT_TRUE(q.WaitServingSends(done, 5000));
    worker.Join();
    EXPECT_EQ(first.load(), IDYES);
    EXPECT_EQ(second.load(), IDCANCEL);
    EXPECT_TRUE(askedYes.load());
    EXPECT_EQ(ui.AskedIds(), (std::vector<uint32_t>{1164, 1160, 1071}));
    for (const auto& a : ui.GetAsked())
        EXPECT_EQ(a.shownOn, std::this_thread::get_id());
    EXPECT_EQ(Cp932ToUtf8(ui.GetAsked()[1].request.text),
              "A のﾁｪｯｸで異常を発見しました (ｴﾗｰ番号: 7)。ﾌｧｲﾙのﾁｪｯｸを続行しますか?");
    // The style also has bits for the icon and the default button, so only the part that picks the
    // buttons is compared.
    EXPECT_EQ(ui.GetAsked()[2].request.style & MB_TYPEMASK, MB_YESNO);
}

TEST(UiServices, DefaultButtonFollowsTheStyle)
{
    struct Case {
        uint32_t style;
        int expected;
    };
    // The default button is counted in the order of the box's buttons: the second of Yes and No is
    // No, the third of Yes, No and Cancel is Cancel.
    const Case cases[] = {
        {MB_OK, IDOK},
        {MB_YESNO, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_RETRYCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_OK | MB_DEFBUTTON3, IDOK},  // no third button: the first
    };
    for (const Case& c : cases)
        EXPECT_EQ(MessageBoxDefaultButton(c.style), c.expected) << c.style;
}

TEST(UiServices, TextOfTheCallersOwnAndAnUnknownId)
{
    CMessageQueue q;
    CTestUiServices ui(q);
    ui.MessageBoxText("free text", MB_OKCANCEL);
    // An id that is not in the table still brings up a box, with an empty text.
    ui.MessageBox(65000);
    const auto asked = ui.GetAsked();
    ASSERT_EQ(asked.size(), 2u);
    // A text of the caller's own has no table entry, so its id is recorded as 0.
    EXPECT_EQ(asked[0].request.textId, 0u);
    EXPECT_EQ(asked[0].request.text, "free text");
    EXPECT_EQ(asked[1].request.text, "");
}

TEST(UiServices, AWorkerAskingWhileTheUiShutsDownGetsNoAnswer)
{
    CMessageQueue q;
    CTestUiServices ui(q);
    std::atomic<int> answer{-1};
    CThread worker;
    worker.Start([&] { answer = ui.MessageBox(18194, MB_OK, 0); });
    // Waits, with a limit, until the request is queued, so that Shutdown meets a worker already
    // waiting for its answer.
    for (int i = 0; i < 5000 && q.PendingCount() == 0; ++i)
        SleepMs(1);
    q.Shutdown();
    ASSERT_TRUE(worker.Join(5000));
    // The answer is 0, which is not the number of any button, so a caller can tell it from a real
    // reply.
    EXPECT_EQ(answer.load(), 0);
    EXPECT_EQ(ui.AskedCount(), 0u);
}
