// The ordinary save with its rotated backups, the closing step's refusals and
// the clean-close mark.

#include "KavDocTestUtil.h"

#include "platform/Thread.h"

#include <csignal>
#include <cstring>
#include <filesystem>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The ID names the member folder, the document and its backups, and the profile section that holds
// the clean-close mark.
constexpr const char* kID = "ABC12345";

class SavingTest : public DocFolderFixture {
protected:
    // Gives the caller a new document object; the tests treat one such object as one run of the
    // program.
    std::unique_ptr<CKavDoc> Open() { return CKavDoc::OpenMemberDocument(DocPath(kID)); }
    std::string Path() const { return DocPath(kID); }
    // BK1 is the youngest generation and BK3 the oldest, for example ABC12345.BK1 in the member
    // folder.
    std::string Backup(int n) const { return MemberFolder(kID) + "/" + kID + ".BK" + std::to_string(n); }
    // The document file and its backups as they lie ("" for a missing one).
    std::vector<std::string> Files() const
    {
        // Index 0 is the document and index n is BKn, so a backup number can be used directly as
        // an index. A file that exists but is empty looks the same as a missing one.
        std::vector<std::string> files{IsExistingFile(Path()) ? ReadTextFile(Path()) : ""};
        for (int n = 1; n <= 3; ++n)
            files.push_back(IsExistingFile(Backup(n)) ? ReadTextFile(Backup(n)) : "");
        return files;
    }
    // Clears all three generations first, so LayDownBackups(1) leaves BK1 alone even after an
    // earlier call with 3. The numbered texts show later which file moved where.
    void LayDownBackups(int count)
    {
        for (int n = 1; n <= 3; ++n) {
            std::remove(Backup(n).c_str());
            if (n <= count)
                WriteTextFile(Backup(n), "backup " + std::to_string(n));
        }
    }
    // Looks for "~tmp" anywhere in a file name; a count of 0 after a save means that no
    // half-written file was left in the folder.
    int TempFiles() const
    {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(MemberFolder(kID)))
            count += entry.path().filename().string().find("~tmp") != std::string::npos ? 1 : 0;
        return count;
    }
};

TEST_F(SavingTest, TheFirstSaveOfARunRotatesUpToThreeBackups)
{
    struct Case {
        int existing;
        // With two backups, BK2 moves to BK3, BK1 to BK2 and the document to BK1. With three, the
        // text "backup 3" drops out.
        std::vector<std::string> after;  // BK1, BK2, BK3; "old" is the document before the save
    };
    const Case cases[] = {
        {0, {"old", "", ""}},
        {1, {"old", "backup 1", ""}},
        {2, {"old", "backup 1", "backup 2"}},
        {3, {"old", "backup 1", "backup 2"}},
    };
    std::unique_ptr<CKavDoc> doc;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.existing);
        doc = Open();  // a run of its own
        ASSERT_NE(doc, nullptr);
        // The backups have to be in place before the first save of this document, since later
        // saves do not rotate.
        LayDownBackups(c.existing);
        // Read anew for each case, because the case before has already replaced the document.
        const std::string old = ReadTextFile(Path());
        // The text differs per case, so the new file can be told from the old one and the reread
        // shows that this very save arrived.
        doc->m_strSearch = "save with " + std::to_string(c.existing);
        ASSERT_TRUE(doc->OnSaveDocument(Path()));
        const std::vector<std::string> files = Files();
        EXPECT_NE(files[0], old);
        // The expected list starts at BK1 while files starts at the document, hence n - 1. The
        // word "old" stands for the real content, which is known only at run time.
        for (int n = 1; n <= 3; ++n)
            EXPECT_EQ(files[n], c.after[n - 1] == "old" ? old : c.after[n - 1]) << "BK" << n;
        // Reads the file back through a second document. The user ID and the field key are handed
        // over before the load, as this object did not come from OpenMemberDocument.
        std::unique_ptr<CKavDoc> reread = std::make_unique<CKavDoc>();
        std::strcpy(reread->GetHostSession().m_szUserID, kID);
        reread->SetFieldKey(*doc->GetFieldKey());
        ASSERT_TRUE(reread->LoadDocumentFile(Path()));
        EXPECT_EQ(reread->m_strSearch, doc->m_strSearch);
    }
    // A backup missing in the middle leaves the older one alone.
    doc = Open();
    ASSERT_NE(doc, nullptr);
    LayDownBackups(3);
    // With the gap at BK2, "backup 1" moves into it and the shift ends there, so "backup 3" need
    // not make room.
    std::remove(Backup(2).c_str());
    const std::string old = ReadTextFile(Path());
    ASSERT_TRUE(doc->OnSaveDocument(Path()));
    EXPECT_EQ(Files()[1], old);
    EXPECT_EQ(Files()[2], "backup 1");
    EXPECT_EQ(Files()[3], "backup 3");
    EXPECT_EQ(TempFiles(), 0);
}

// A patrol run saves before it connects and again at its end, and the member
// may save by hand: the backups are one generation per run, so that the files
// of the runs before survive it.
TEST_F(SavingTest, LaterSavesOfTheSameRunLeaveTheBackupsAlone)
{
    std::unique_ptr<CKavDoc> doc = Open();
    ASSERT_NE(doc, nullptr);
    LayDownBackups(3);
    // Taken before the first save, as this is the content that must end up in BK1 and stay there.
    const std::string before = ReadTextFile(Path());
    for (int save = 1; save <= 3; ++save) {
        doc->m_strSearch = "save " + std::to_string(save);
        ASSERT_TRUE(doc->OnSaveDocument(Path()));
    }
    // Only save 1 rotates. The contents of saves 1 and 2 are overwritten in place and appear in no
    // backup.
    EXPECT_EQ(Files(), (std::vector<std::string>{ReadTextFile(Path()), before, "backup 1", "backup 2"}));

    // The first document still exists here, so the rotation is due once per opened document and
    // not once per process.
    std::unique_ptr<CKavDoc> next = Open();  // the next run
    ASSERT_NE(next, nullptr);
    const std::string last = ReadTextFile(Path());
    next->m_strSearch = "next run";
    ASSERT_TRUE(next->OnSaveDocument(Path()));
    ASSERT_TRUE(next->OnSaveDocument(Path()));
    // The result of "save 3" goes to BK1, the content from before the first run to BK2 and "backup
    // 1" to BK3; "backup 2" drops out. The second save changes none of this.
    EXPECT_EQ(Files(), (std::vector<std::string>{ReadTextFile(Path()), last, before, "backup 1"}));
}

TEST_F(SavingTest, TheFirstSaveOfANewPathMakesNoBackup)
{
    std::unique_ptr<CKavDoc> doc = Open();
    ASSERT_NE(doc, nullptr);
    // Nothing exists under this name yet, so there is no previous content to keep. A backup would
    // take the name of the saved path, OTHER.BK1, and not that of the member.
    const std::string other = MemberFolder(kID) + "/OTHER.KAV";
    ASSERT_TRUE(doc->OnSaveDocument(other));
    EXPECT_TRUE(IsExistingFile(other));
    EXPECT_FALSE(IsExistingFile(MemberFolder(kID) + "/OTHER.BK1"));
}

// A disk that fills during the write (a file-size limit stands in for it) or a
// folder that takes no new file: the previous file and every backup stay.
TEST_F(SavingTest, AFailedWriteKeepsTheFileAndItsBackups)
{
    std::unique_ptr<CKavDoc> doc = Open();
    ASSERT_NE(doc, nullptr);
    LayDownBackups(3);
    const std::vector<std::string> before = Files();
    // The document must be larger than the limit of 512 bytes set below, or the write could fit
    // and the save would succeed.
    ASSERT_GT(before[0].size(), 512u);
    doc->m_strSearch = "never on the disk";

    {
        rlimit old{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
        // By default SIGXFSZ ends the process. With the signal ignored, a write beyond the limit
        // fails with an error that the save can report.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        // Only the soft limit is lowered; the hard limit stays, so the old value can be restored
        // without privileges.
        small.rlim_cur = 512;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        // The result is kept and checked after the limit is lifted, so that output of the test
        // framework is not cut off by it.
        const bool saved = doc->OnSaveDocument(Path());
        ::setrlimit(RLIMIT_FSIZE, &old);
        // Comes after the limit is restored, so no write can meet the small limit with the default
        // signal action in force.
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_FALSE(saved);
    }
    EXPECT_EQ(Files(), before);
    EXPECT_EQ(TempFiles(), 0);

    if (::geteuid() != 0) {  // the superuser writes into any folder
        // Mode 0500 still allows listing and reading, but no file in the folder can be created,
        // renamed or removed.
        ASSERT_EQ(::chmod(MemberFolder(kID).c_str(), 0500), 0);
        const bool saved = doc->OnSaveDocument(Path());
        ::chmod(MemberFolder(kID).c_str(), 0700);
        EXPECT_FALSE(saved);
        EXPECT_EQ(Files(), before);
    }
}

TEST_F(SavingTest, ClosingIsRefusedWhileBusy)
{
    // A case switches on one busy condition and takes it back, so each refusal is due to that
    // condition alone.
    struct Case {
        const char* what;
        void (*make)(CKavDoc&);
        void (*undo)(CKavDoc&);
    };
    // The thread object is never started; that the document holds one is enough for a refusal.
    const Case cases[] = {
        {"patrol thread", [](CKavDoc& d) { d.m_pPatrolThread = std::make_unique<CThread>(); },
         [](CKavDoc& d) { d.m_pPatrolThread.reset(); }},
        {"automatic patrol", [](CKavDoc& d) { d.GetHostSession().m_bAutoPatrol = true; },
         [](CKavDoc& d) { d.GetHostSession().m_bAutoPatrol = false; }},
        {"online", [](CKavDoc& d) { d.GetHostSession().m_bOnline = true; },
         [](CKavDoc& d) { d.GetHostSession().m_bOnline = false; }},
        {"dialling", [](CKavDoc& d) { d.GetHostSession().m_bDialling = true; },
         [](CKavDoc& d) { d.GetHostSession().m_bDialling = false; }},
        {"telephony closing", [](CKavDoc& d) { d.m_bTapiClosing = true; },
         [](CKavDoc& d) { d.m_bTapiClosing = false; }},
    };
    std::unique_ptr<CKavDoc> doc = Open();
    ASSERT_NE(doc, nullptr);
    const std::vector<std::string> before = Files();
    // With this change pending, a refused SaveModified that wrote anyway would show up in the file
    // comparison.
    doc->m_strSearch = "closing";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make(*doc);
        EXPECT_FALSE(doc->CanCloseNow());
        EXPECT_FALSE(doc->SaveModified());
        c.undo(*doc);
        EXPECT_EQ(Files(), before);
    }
    EXPECT_EQ(m_scope.Ui().AskedCount(), 0u);  // refusals show nothing
    ASSERT_TRUE(doc->CanCloseNow());
    ASSERT_TRUE(doc->SaveModified());
    // The old content in BK1 shows that this was the first save of the run: the refused attempts
    // have not used up the rotation.
    EXPECT_EQ(Files()[1], before[0]);
}

TEST_F(SavingTest, OnlyACleanCloseIsRecorded)
{
    // The default of 7 is neither of the recorded values 0 and 1, so a missing entry cannot pass
    // for one of them.
    const auto closeSuccess = [] {
        return CProfile::Instance().OpenUserSection(kID).GetDword("CloseSuccess", 7);
    };
    std::unique_ptr<CKavDoc> doc = Open();
    ASSERT_NE(doc, nullptr);
    // Records the clean close but leaves the object alive; the unique_ptr still owns and deletes
    // it.
    doc->OnCloseDocument();
    doc.reset();
    doc = Open();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->m_bLastCloseClean, 1);
    doc.reset();  // a killed program: no close step ran
    doc = Open();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->m_bLastCloseClean, 0);
    // Opening reads the mark of the last run into m_bLastCloseClean and then sets the stored one
    // to 0. Without that, the 1 of the first close would still stand after the killed run.
    EXPECT_EQ(closeSuccess(), 0u);

    const std::vector<std::string> before = Files();
    doc->m_strSearch = "not saved by closing";
    doc->OnCloseDocument();
    EXPECT_EQ(closeSuccess(), 1u);
    EXPECT_EQ(Files(), before);  // closing alone writes no file
    doc.reset();
    doc = Open();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->m_bLastCloseClean, 1);
}

}  // namespace
