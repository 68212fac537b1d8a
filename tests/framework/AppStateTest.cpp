/*
 * Pins down the state that the application object shares with the rest of the program: which
 * object GetApp gives, the current document, folders, requests taken once, the password and the
 * way to the main window. Each test makes its own CVeluminApp, so values set in one do not reach
 * the next. The last test adds a message queue and a worker thread, since there the order of
 * window, send and closing matters.
 */
#include "framework/AppState.h"
#include "framework/MessageQueue.h"
#include "framework/Messages.h"
#include "platform/Thread.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <string>

TEST(AppState, TheFirstLiveApplicationObjectIsTheApp)
{
    // Taken while no application object is alive, so this is the fallback; the test relies on no
    // other one living in the program at this point.
    CVeluminApp& fallback = GetApp();
    {
        CVeluminApp app;
        EXPECT_EQ(&GetApp(), &app);
        // A second object must not take over while the first lives. Both go at the end of the
        // block, the second first, and GetApp has to return to the fallback.
        CVeluminApp second;
        EXPECT_EQ(&GetApp(), &app);
    }
    EXPECT_EQ(&GetApp(), &fallback);
    auto later = std::make_unique<CVeluminApp>();
    EXPECT_EQ(&GetApp(), later.get());  // the fallback never blocks a real one
}

TEST(AppState, CurrentDocumentIsClearedOnlyByItsOwnDocument)
{
    CVeluminApp app;
    // Made-up addresses: the test only compares them, so the setter and the clearing call must not
    // look into the document.
    auto* doc = reinterpret_cast<CKavDoc*>(0x1000);
    auto* other = reinterpret_cast<CKavDoc*>(0x2000);
    EXPECT_EQ(app.GetCurrentDoc(), nullptr);
    app.SetCurrentDoc(doc);
    // A document that closes after another has become current must leave the newer one in place.
    app.ClearCurrentDoc(other);
    EXPECT_EQ(app.GetCurrentDoc(), doc);
    app.ClearCurrentDoc(doc);
    EXPECT_EQ(app.GetCurrentDoc(), nullptr);
}

TEST(AppState, FoldersAreCutToThePathLimitOnACharacterBoundary)
{
    CVeluminApp app;
    std::string longAscii(300, 'a');
    app.SetUserFolder(longAscii);
    EXPECT_EQ(app.GetUserFolder().size(), 259u);
    // 258 ASCII bytes and then a double-byte character: it does not fit whole.
    std::string mixed(258, 'b');
    // This makes 260 bytes, one over the 259 that are kept. A plain cut would leave the lead byte
    // 0x82 alone at the end, so the whole character goes and 258 bytes remain.
    mixed += "\x82\xa0";
    app.SetBasePath(mixed);
    EXPECT_EQ(app.GetBasePath(), std::string(258, 'b'));
    // A path that fits is kept as it stands, even when its last byte lies in the
    // lead range (a folder name in the file system's UTF-8, "\xE3\x81\x82").
    app.SetUserFolder("/home/u/\xE3\x81\x82");
    EXPECT_EQ(app.GetUserFolder(), "/home/u/\xE3\x81\x82");
    app.SetIniPaths("C:\\V\\KAVMENU.INI", "C:\\V\\MODEMDAT.INI");
    EXPECT_EQ(app.GetKavMenuIniPath(), "C:\\V\\KAVMENU.INI");
    EXPECT_EQ(app.GetModemDatIniPath(), "C:\\V\\MODEMDAT.INI");
}

TEST(AppState, CommandLineRequestsAreConsumedOnce)
{
    CVeluminApp app;
    // -1 stands for no request, and taking a priority puts it back to that; a taken pattern
    // becomes empty.
    EXPECT_EQ(app.TakeRequestPriority(), -1);
    app.SetRequestPattern("night");
    app.SetRequestPriority(2);
    EXPECT_EQ(app.TakeRequestPattern(), "night");
    EXPECT_EQ(app.TakeRequestPattern(), "");
    EXPECT_EQ(app.TakeRequestPriority(), 2);
    EXPECT_EQ(app.TakeRequestPriority(), -1);
}

TEST(AppState, PasswordComparesExactly)
{
    CVeluminApp app;
    EXPECT_FALSE(app.HasPassword());
    // With no password set the empty string matches, so a match alone does not show that there is
    // a password; HasPassword does.
    EXPECT_TRUE(app.PasswordEquals(""));
    app.SetPassword("Secret#1");
    struct Case {
        const char* candidate;
        bool equal;
    };
    // The near misses differ in case, by one character missing or by one too many, which would
    // expose a comparison that ignores case or stops at the shorter length.
    const Case cases[] = {{"Secret#1", true}, {"secret#1", false}, {"Secret#", false}, {"Secret#12", false}, {"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(app.PasswordEquals(c.candidate), c.equal) << c.candidate;
    EXPECT_EQ(app.GetPassword(), "Secret#1");
    app.ClearPassword();
    EXPECT_FALSE(app.HasPassword());
}

TEST(AppState, ShellOpenedFilesAreHandedOverOnce)
{
    CVeluminApp app;
    app.AddShellOpenedFile(11, "/tmp/a");
    app.AddShellOpenedFile(12, "/tmp/b");
    const auto files = app.TakeShellOpenedFiles();
    // Stops the test here if the count is wrong, because files[1] below would otherwise read past
    // the end. The files come back in the order they were added.
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[1].first, 12);
    EXPECT_EQ(files[1].second, "/tmp/b");
    EXPECT_TRUE(app.TakeShellOpenedFiles().empty());
}

TEST(AppState, WorkersReachTheMainWindowOnlyWhileItExists)
{
    CMessageQueue q;
    CVeluminApp app;
    EXPECT_FALSE(app.PostToMainWnd(WM_USER + 1));
    EXPECT_EQ(app.SendToMainWnd(WM_USER + 1), 0);
    // Answering wParam + 1 makes the result telling: 102 for 101 shows that the message arrived
    // and the answer came back, while 0 is what a failed send gives.
    auto frame = std::make_unique<CHandlerWnd>(q, [](uint32_t message, WPARAM wParam, LPARAM) -> LRESULT {
        return message == WM_KAV_COMM ? static_cast<LRESULT>(wParam) + 1 : 0;
    });
    app.SetMainWnd(frame.get());
    EXPECT_EQ(app.GetMainWnd(), frame.get());
    std::atomic<LRESULT> answer{0};
    CEvent done(true, false);
    CThread patrol;
    patrol.Start([&] {
        answer = app.SendToMainWnd(WM_KAV_COMM, 101);
        done.SetEvent();
    });
    // The worker's send is answered through this queue, so this thread serves sends while it
    // waits. Joining first could leave both threads waiting for each other.
    ASSERT_TRUE(q.WaitServingSends(done, 5000));
    patrol.Join();
    EXPECT_EQ(answer.load(), 102);
    EXPECT_TRUE(app.PostToMainWnd(WM_KAV_STAYONLINE));
    frame.reset();  // closed, not yet cleared in the app: the queue refuses it
    // The app still holds the pointer to the destroyed window here, yet both calls must fail just
    // as they do with no window set.
    EXPECT_FALSE(app.PostToMainWnd(WM_KAV_STAYONLINE));
    EXPECT_EQ(app.SendToMainWnd(WM_KAV_COMM, 1), 0);
    app.SetMainWnd(nullptr);
    EXPECT_EQ(app.GetMainWnd(), nullptr);
}
