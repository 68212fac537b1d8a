// Whole patrols over the libraries of forums on the test host: the library
// folder's list (new libraries added, renamed ones keeping their number and
// list, missing ones reported), the file lists in their four forms with the
// pager and the keeper's hold marks, and the reservations on files: the
// description, the download and the upload by B-Plus (byte for byte), publish,
// close, delete and rename, a line lost in the middle, and a second patrol that
// finds nothing left to do.

#include "ForumPatrolFixture.h"
#include "TransferRig.h"

#include "mailtext/ComDoc.h"
#include "patrol/ConferenceProcedure.h"
#include "patrol/LibraryProcedure.h"
#include "patrol/LibraryText.h"
#include "patrol/PatrolTransfer.h"
#include "patrol/ReceivePath.h"
#include "platform/Codepage.h"
#include "store/DateTime.h"
#include "store/EntryReservations.h"
#include "store/Maintenance.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// The tests look for these ids in the events a patrol has recorded, so the values must be the same
// as those the patrol code uses for its messages.
constexpr uint32_t IDS_LIBRARY_RENAMED = 30218;
constexpr uint32_t IDS_LIBRARY_ADDED = 30220;
constexpr uint32_t IDS_LIBRARY_MISSING = 30222;
constexpr uint32_t IDS_PLACE_UNREACHABLE = 28722;

// Names and titles are given to the test host in UTF-8, but what the patrol stores in its lists
// and what an upload delivers is compared in code page 932. A Japanese literal on the expected
// side therefore goes through this function first.
std::string S(const std::string& utf8)
{
    return Utf8ToCp932(utf8);
}

HostLibrary Library(int number, const std::string& name, std::vector<HostFile> files = {})
{
    HostLibrary l;
    l.number = number;
    l.name = name;
    l.files = std::move(files);
    return l;
}

// The values are derived from the number so that a test can state them without looking them up:
// File(1, ...) gets id KAV00001, 2 references and the date 99/12/21. The id and the day use the
// last digit alone, so numbers ten apart share them, and the day stays between 20 and 29.
HostFile File(int number, const std::string& title, char type = 'B')
{
    HostFile f;
    f.number = number;
    f.title = title;
    f.type = type;
    f.refs = number * 2;
    f.id = "KAV0000" + std::to_string(number % 10);
    // After any list time a test sets: the host's date filter keeps them.
    f.date = "99/12/2" + std::to_string(number % 10);
    return f;
}

// Helpers for filling the member's lists and reading them back. Each loads a list from the
// document, works on it and releases it before returning, so no list stays open while a patrol
// runs.
class LibraryPatrol : public ForumPatrol {
protected:
    // A forum the member keeps, with one library of files; the library folder
    // is not due, so only the library itself goes to the host.
    int32_t KeptLibrary(std::vector<HostFile> files, int32_t priority, uint32_t options = 0)
    {
        HostForum f;
        f.code = "FA";
        f.title = "A";
        f.library = {Library(1, "ソフト", std::move(files))};
        world.forums = {f};
        const int32_t forum = Forum("FA");
        // The second argument is the value and the third the mask: here the bit is set, and a
        // later test clears it by passing 0 with the same mask.
        Tree().SetItemFlags(forum, FORUM_MAINTAINED, FORUM_MAINTAINED);
        LibraryFolder("FA", -1);
        // The result is the library's index in the tree. The list tests pass priority 0, so the
        // library is due; the reservation tests pass -1 and rely on the reservations in its list.
        return AddLibrary("FA", 1, priority, options);
    }

    // Item and body are copies, so a test can go on checking them after the list has been released
    // and after further patrols.
    struct Stored {
        CItem item;
        std::string body;
    };
    // The library's entries in list order (the header left out).
    std::vector<Stored> Entries(int32_t library)
    {
        std::vector<Stored> out;
        CItemArray* list = rig.m_doc->LoadContents2(Tree().GetItem(library));
        // Index 0 is the list's header, so the entries begin at 1, and position 0 of the result is
        // index 1 of the list. A list that cannot be loaded gives an empty result, which the size
        // checks in the tests catch.
        for (int32_t i = 1; list && i < list->GetCount(); ++i)
            out.push_back({CItem(*list->GetItem(i), 0xFFFFFFFFu), list->ReadBody(i)});
        rig.m_doc->ReleaseContents(list);
        return out;
    }
    // The first match wins and kind 0 accepts any kind. The pointer leads into the caller's
    // vector, so it is good only until that vector is assigned again or goes away. A test that
    // adds a second entry with the same number reads the last entry instead.
    const Stored* EntryNumbered(const std::vector<Stored>& entries, int32_t number, int32_t kind = 0)
    {
        for (const Stored& e : entries)
            if (e.item.m_nNumber == number && (kind == 0 || e.item.m_nKind == kind))
                return &e;
        return nullptr;
    }
    // Adds an entry to the library's list, reserved as asked (-1: not).
    int32_t AddEntry(int32_t library, int32_t number, int32_t kind, const char* title, int32_t reservation,
                     const std::string& text = {}, const std::string& path = {}, uint32_t flags = 0)
    {
        CItemArray* list = rig.m_doc->LoadContents2(Tree().GetItem(library));
        EXPECT_NE(list, nullptr);
        // The returned index counts the header, as SetReservationId and m_nFirstReserved do. The
        // first entry of an empty list is therefore 1, one more than its position in the result of
        // Entries.
        const int32_t i = list->InsertItem(0, number, 0, "", title, kind, 0);
        // What the text means depends on the reservation: the new name for a rename, the keywords
        // for an upload.
        list->GetItem(i)->m_strText = text;
        list->GetItem(i)->m_strPath = path;
        list->GetItem(i)->m_dwFlags = flags;
        if (reservation >= 0)
            list->SetReservationId(i, reservation);
        // The text, path and flags above are written straight into the item, so the list is marked
        // as changed by hand before it is released.
        list->m_bModified = 1;
        rig.m_doc->ReleaseContents(list);
        return i;
    }
    int32_t FirstReserved(int32_t library)
    {
        CItemArray* list = rig.m_doc->LoadContents2(Tree().GetItem(library));
        // -1 is the list's own value for nothing reserved, so -2 is used for a list that did not
        // load. A failed load can then not pass a check that expects -1.
        const int32_t first = list ? list->m_nFirstReserved : -2;
        rig.m_doc->ReleaseContents(list);
        return first;
    }
    std::vector<std::pair<std::string, std::string>> HostChanges()
    {
        // The host's state is shared with the host, hence the lock. The changes are returned as a
        // copy, so the caller compares them without holding it.
        std::lock_guard lock(world.libraryState->mutex);
        return world.libraryState->changes;
    }
};

// One patrol meets each case of the folder's list: 1 and 3 are new, 2 is known under an old name,
// 4 has no name, and 20 and 21 are known to the member but not to the host.
TEST_F(LibraryPatrol, TheLibraryListAddsNewLibrariesAndRenamedOnesKeepTheirNumberAndList)
{
    HostForum f;
    f.code = "FA";
    f.title = "A";
    HostLibrary none = Library(4, "");  // a 28-byte line: no library
    f.library = {Library(1, "ソフト", {File(1, "a"), File(2, "b")}), Library(2, "新しい名前", {File(1, "c")}),
                 Library(3, "増えた", {}), none};
    // Two files of which one is not registered give library 1 two different counts, 2 in all and 1
    // registered, so a mix-up of the two fields would show.
    f.library[0].files[1].registered = false;
    world.forums = {f};
    Forum("FA");
    const int32_t folder = LibraryFolder("FA");
    const int32_t renamed = AddLibrary("FA", 2, -1, 0, "old name");
    // Loading the list before the patrol makes sure that the renamed library already has one,
    // since the new name must reach the list's header as well as the tree.
    CItemArray* list = rig.m_doc->LoadContents2(Tree().GetItem(renamed));
    ASSERT_NE(list, nullptr);
    rig.m_doc->ReleaseContents(list);
    AddLibrary("FA", 20, -1);
    AddLibrary("FA", 21, -1);

    ASSERT_EQ(RunPatrol(), PATROL_OK);
    CItemArray& t = Tree();
    EXPECT_EQ(CountExact("LIB"), 1);
    const int32_t soft = t.FindChildByCodeKindNumber(folder, "FA", KIND_LIBRARY, 1);
    ASSERT_GE(soft, 0);
    EXPECT_EQ(t.GetTitle(soft), S("ソフト"));
    // The path of a new library is the folder's path followed by the library's number.
    EXPECT_EQ(t.GetPathName(soft), t.GetPathName(folder) + "/1");
    EXPECT_EQ(t.GetItem(soft)->m_nNew, 2) << "files in all";
    EXPECT_EQ(t.GetItem(soft)->m_nRef, 1) << "registered files";
    EXPECT_NE(t.GetTime(soft), 0u);
    EXPECT_EQ(t.GetTitle(renamed), S("新しい名前"));
    EXPECT_EQ(t.GetNumber(renamed), 2);
    list = rig.m_doc->LoadContents2(t.GetItem(renamed));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetTitle(0), S("新しい名前")) << "the list's header takes the name too";
    rig.m_doc->ReleaseContents(list);
    EXPECT_GE(t.FindChildByCodeKindNumber(folder, "FA", KIND_LIBRARY, 3), 0);
    EXPECT_LT(t.FindChildByCodeKindNumber(folder, "FA", KIND_LIBRARY, 4), 0);
    EXPECT_GE(t.FindChildByCodeKindNumber(folder, "FA", KIND_LIBRARY, 20), 0) << "never deleted";
    EXPECT_TRUE(rig.HasEvent(IDS_LIBRARY_RENAMED));
    const std::vector<uint32_t> ids = rig.EventIds();
    // The two added are 1 and 3. Library 2 counts as renamed, and the nameless 4 must cause no
    // event of this kind.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), IDS_LIBRARY_ADDED), 2);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), IDS_LIBRARY_MISSING), 1) << "20 is reported, 21 is not";
    // Goes through the folder's children by first child and next sibling: the mark must be clear
    // on each one once the patrol is over.
    for (int32_t i = t.GetFirstChild(folder); i >= 0; i = t.GetNextSibling(i))
        EXPECT_EQ(t.GetFlags(i) & ITEM_SEEN_IN_LIST, 0u);
    list = rig.m_doc->LoadContents2(t.GetItem(folder));
    ASSERT_NE(list, nullptr);
    bool opening = false;
    // The entry that holds the opening text is not fixed here, so the bodies after the header are
    // searched one by one.
    for (int32_t i = 1; i < list->GetCount(); ++i)
        opening = opening || list->ReadBody(i).find(S("新しいデータをどうぞ")) != std::string::npos;
    rig.m_doc->ReleaseContents(list);
    EXPECT_TRUE(opening) << "the folder's opening text is stored";

    // A second patrol: the same list changes nothing.
    const int32_t count = t.GetCount();
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    EXPECT_EQ(Tree().GetCount(), count);
}

// Two forums cover two ways in which the folder's list is not fetched: FA's folder is not due, and
// FB's forum cannot be entered. The patrol as a whole still ends with PATROL_OK.
TEST_F(LibraryPatrol, AFolderThatIsNotDueIsNotListedAndOneTheHostRefusesIsClosed)
{
    HostForum f;
    f.code = "FA";
    f.title = "A";
    f.library = {Library(1, "ソフト")};
    // The copy is taken while the forum is complete, so FB differs from FA in its code alone.
    HostForum g = f;
    g.code = "FB";
    world.forums = {f, g};
    Forum("FA");
    LibraryFolder("FA", 3);  // D: not due at the threshold A
    Forum("FB");
    const int32_t refused = LibraryFolder("FB");
    world.forums[1].code = "FX";  // the host no longer knows FB
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    // The count covers both forums: neither the folder that is not due nor the refused one may
    // send the command.
    EXPECT_EQ(CountExact("LIB"), 0);
    EXPECT_LT(Tree().FindChildByCodeKindNumber(folders.at("FA/LIB"), "FA", KIND_LIBRARY, 1), 0);
    EXPECT_TRUE(rig.HasEvent(IDS_PLACE_UNREACHABLE));
    EXPECT_NE(Tree().GetFlags(refused) & ITEM_ALT_ICON, 0u) << "closed";
    // The refused folder's reservation is removed together with the closing, so it is no longer
    // waiting for the next patrol.
    EXPECT_EQ(Tree().GetItem(refused)->m_nReserve, -1);
}

}  // namespace

namespace {

struct ListCase {
    const char* name;
    uint32_t options;
    const char* command;  // the host's command line, with a list time of 8 October 2001
};

class LibraryFileList : public LibraryPatrol, public ::testing::WithParamInterface<ListCase> {};

// Runs once for each of the four list commands. The first patrol fills an empty list; the second
// meets the same files with changed data and one new file, which shows what is taken over for a
// known entry and what is left alone.
TEST_P(LibraryFileList, NewFilesAreAddedInAscendingOrderAndKnownOnesOnlyGetTheirCountsAndMarks)
{
    const ListCase& c = GetParam();
    // Four files at two to a page make the list longer than one page, so the patrol has to answer
    // the pager to get them all.
    world.libraryStyle.filesPerPage = 2;
    HostFile text = File(1, "text", 'T');
    HostFile jpeg = File(2, "picture", 'J');
    jpeg.registered = false;  // held back: marked for the keeper
    HostFile naplps = File(3, "graphics", 'N');
    // Without a date ("  /  /  "): the host lists it only when asked for all.
    if ((c.options & RSV_LIB_NEWONLY) == 0)
        naplps.date.clear();
    HostFile binary = File(4, "binary.lzh", 'B');
    const int32_t library = KeptLibrary({text, jpeg, naplps, binary}, 0, c.options);
    CItemArray* list = rig.m_doc->LoadContents2(Tree().GetItem(library));
    ASSERT_NE(list, nullptr);
    // The commands that ask for new files go back three days from the list time: 8 October 2001
    // becomes 5 October, sent as 011005. The other two forms send no date.
    list->m_ftListTime = ParseDateTime("2001/10/08 12:00", 0);
    list->m_bModified = 1;
    rig.m_doc->ReleaseContents(list);

    ASSERT_EQ(RunPatrol(), PATROL_OK);
    EXPECT_EQ(CountExact(c.command), 1);
    std::vector<Stored> entries = Entries(library);
    ASSERT_EQ(entries.size(), 4u) << "every line through the pager";
    // The rows follow the order of the files at the host, numbers 1 to 4, because the loop below
    // uses one index for the table, the host's files and the stored entries.
    const struct {
        int32_t kind;
        bool held;
    } expected[] = {{KIND_LIBRARY_TEXT, false}, {KIND_LIBRARY_JPEG, true}, {KIND_LIBRARY_NAPLPS, false},
                    {KIND_LIBRARY_BINARY, false}};
    for (size_t i = 0; i < entries.size(); ++i) {
        const HostFile& f = world.forums[0].library[0].files[i];
        const CItem& e = entries[i].item;
        EXPECT_EQ(e.m_nNumber, f.number) << "ascending although listed newest first";
        EXPECT_EQ(e.m_nKind, expected[i].kind) << f.number;
        EXPECT_EQ((e.m_dwFlags & ITEM_ON_HOLD) != 0, expected[i].held) << f.number;
        EXPECT_STREQ(e.m_szCode, f.id.c_str()) << f.number;
        EXPECT_EQ(e.m_szTitle, S(f.title)) << f.number;
        // The value of a library entry is the file's size in bytes.
        EXPECT_EQ(e.m_nValue, static_cast<int32_t>(f.data.size())) << f.number;
        EXPECT_EQ(e.m_nRef, f.refs) << f.number;
        EXPECT_EQ(e.m_ftTime == 0, f.date.empty()) << f.number;
        EXPECT_EQ(e.m_nPatrol, rig.m_doc->m_nPatrol) << f.number;
    }
    list = rig.m_doc->LoadContents2(Tree().GetItem(library));
    // The time is copied before the release because the second patrol replaces it, while the
    // command expected from that patrol is worked out from this value.
    const FileTime listTime = list->m_ftListTime;
    rig.m_doc->ReleaseContents(list);
    EXPECT_GT(listTime, ParseDateTime("2026/01/01 00:00", 0)) << "the list time is the patrol's";

    // Listed again: a new file is added; a known one takes only its count and mark.
    HostForum& f = world.forums[0];
    f.library[0].files[0].refs = 50;
    // The title of a known file is changed at the host to show that the stored one stays \"text\",
    // while the count of 50 and the hold mark are taken over. File 2 goes the opposite way and
    // loses its mark.
    f.library[0].files[0].title = "another title";
    f.library[0].files[0].registered = false;
    f.library[0].files[1].registered = true;
    f.library[0].files.push_back(File(5, "new", 'T'));
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    entries = Entries(library);
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].item.m_nRef, 50);
    EXPECT_STREQ(entries[0].item.m_szTitle, "text");
    EXPECT_NE(entries[0].item.m_dwFlags & ITEM_ON_HOLD, 0u);
    EXPECT_EQ(entries[1].item.m_dwFlags & ITEM_ON_HOLD, 0u);
    EXPECT_EQ(entries[4].item.m_nNumber, 5);
    if ((c.options & RSV_LIB_NEWONLY) != 0) {
        const std::string since = FormatFileTimeString(12, SubtractDays(listTime, 3));
        // The last six characters of the command are its date. For \"SEA LIB:1 DT:>011005\" the
        // first 14 are kept and the new date is put behind them, again three days before the list
        // time, which is now that of the first patrol.
        const std::string again = std::string(c.command).substr(0, std::string(c.command).size() - 6) + since;
        EXPECT_EQ(CountExact(again), 1) << again;
    }
}

// The two option bits give four combinations: RSV_LIB_FULL changes the command itself, and
// RSV_LIB_NEWONLY adds a date to it. The last argument turns the case's name into the test's name,
// for which googletest takes letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Forms, LibraryFileList,
                         ::testing::Values(ListCase{"Fast", 0, "SEA LIB:1"},
                                           ListCase{"FastNewOnly", RSV_LIB_NEWONLY, "SEA LIB:1 DT:>011005"},
                                           ListCase{"Full", RSV_LIB_FULL, "DIR"},
                                           ListCase{"FullNewOnly", RSV_LIB_FULL | RSV_LIB_NEWONLY, "SCA DT:011005"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The host still has the file as not registered, so the missing mark comes from the member's side,
// where the forum is no longer flagged as maintained.
TEST_F(LibraryPatrol, AMemberWhoDoesNotKeepTheForumSeesNoHoldMarksAndANoticeListsNothing)
{
    HostFile held = File(1, "held");
    held.registered = false;
    const int32_t library = KeptLibrary({held}, 0);
    Tree().SetItemFlags(Tree().FindChildByCodeKindNumber(forums, "FA", KIND_FORUM, 0), 0, FORUM_MAINTAINED);
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    std::vector<Stored> entries = Entries(library);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].item.m_dwFlags & ITEM_ON_HOLD, 0u);

    // With the notice in place of the list the patrol must still succeed. File 2 stays unknown and
    // the entry from the first patrol stays where it is.
    world.libraryStyle.noticeOnList = true;
    world.forums[0].library[0].files.push_back(File(2, "unseen"));
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    EXPECT_EQ(Entries(library).size(), 1u);
}

// The reservations of one library, with the program's own B-Plus transfer.
class LibraryReservations : public LibraryPatrol {
protected:
    // The base class comes first because the receive path is installed for the rig's document. The
    // check stops a test early if no transfer is in place, as the downloads and uploads below
    // could not work without one.
    void SetUp() override
    {
        LibraryPatrol::SetUp();
        CComDoc::InstallMaker();
        InstallReceivePath(*rig.m_doc);
        ASSERT_NE(GetPatrolTransfer(), nullptr);
    }
    // The transfer was installed for this fixture's document, so it is taken out before the base
    // class clears up.
    void TearDown() override
    {
        SetPatrolTransfer(nullptr);
        LibraryPatrol::TearDown();
    }
    // An upload entry with its composed description and the file it sends.
    int32_t AddUpload(int32_t library, const std::string& file, uint32_t flags, const char* title = "upload")
    {
        const int32_t number = rig.m_doc->NewMessageFileNumber();
        char name[32];
        std::snprintf(name, sizeof name, "~C%06d.MSG", number);
        std::ofstream(root + "/" + kForumUser + "/" + name, std::ios::binary) << S("アップロードの説明\n二行目");
        const std::string path = root + "/upload.bin";
        std::ofstream(path, std::ios::binary) << file;
        return AddEntry(library, number, KIND_UPLOAD_FILE, title, ENTRY_RSV_POST, "keys", path, flags);
    }
};

// The host has files 1 to 7. Each entry below carries one reservation, and the list also holds a
// file the host does not have, a rename without a name, and a reservation that no library action
// handles.
TEST_F(LibraryReservations, EveryReservationOnceAndASecondPatrolFindsNothingLeft)
{
    constexpr uint32_t IDS_FILE_NOT_FOUND = 28714;
    const std::string download = RandomBytes(5000, 7);
    std::vector<HostFile> files;
    for (int n = 1; n <= 7; ++n)
        files.push_back(File(n, "file" + std::to_string(n) + ".bin"));
    files[1].data = download;
    files[1].description = {"ダウンロードする", "ファイルです"};
    const int32_t library = KeptLibrary(files, -1);
    const std::string upload = RandomBytes(3000, 11);
    AddEntry(library, 1, KIND_LIBRARY_BINARY, "file1.bin", ENTRY_RSV_READ);
    AddEntry(library, 2, KIND_LIBRARY_BINARY, "file2.bin", ENTRY_RSV_DOWNLOAD);
    AddEntry(library, 9, KIND_LIBRARY_BINARY, "gone", ENTRY_RSV_DOWNLOAD);
    // The entry starts with the hold mark so that publishing has something to clear. The delete
    // further down starts the same way and must exchange the mark for the deleted one.
    AddEntry(library, 3, KIND_LIBRARY_BINARY, "file3.bin", ENTRY_RSV_PUBLISH, {}, {}, ITEM_ON_HOLD);
    AddEntry(library, 4, KIND_LIBRARY_BINARY, "file4.bin", ENTRY_RSV_HOLD);
    AddEntry(library, 5, KIND_LIBRARY_BINARY, "file5.bin", ENTRY_RSV_DELETE, {}, {}, ITEM_ON_HOLD);
    AddEntry(library, 6, KIND_LIBRARY_BINARY, "file6.bin", ENTRY_RSV_RETITLE, S("新しい名前"));
    AddEntry(library, 7, KIND_LIBRARY_BINARY, "file7.bin", ENTRY_RSV_RETITLE, "");
    // This entry is added before the upload, so its index is the same with or without the upload
    // behind it and can be compared at the end.
    const int32_t left = AddEntry(library, 8, KIND_LIBRARY_BINARY, "file8.bin", ENTRY_RSV_RELINK);  // not a library action
    // Two type bits are set at once to test which one wins; the command checked below says BIN.
    AddUpload(library, upload, 0x20 | 0x1000);

    ASSERT_EQ(RunPatrol(), PATROL_OK);
    std::vector<Stored> entries = Entries(library);
    const Stored* described = EntryNumbered(entries, 1);
    ASSERT_NE(described, nullptr);
    EXPECT_EQ(CountExact("DOW 1"), 1);
    EXPECT_NE(described->body.find(S("説明です。")), std::string::npos) << described->body;
    EXPECT_NE(described->body.find(S("データ名：file1.bin")), std::string::npos);
    EXPECT_GT(described->item.m_nNew, 0);
    EXPECT_STREQ(described->item.m_szCode, "KAV00001");
    EXPECT_EQ(described->item.m_nRef, 2);
    EXPECT_EQ(described->item.m_nValue, static_cast<int32_t>(files[0].data.size()));
    EXPECT_NE(described->item.m_ftTime, 0u);
    EXPECT_TRUE(described->item.m_strPath.empty()) << "a description only fetches no file";
    EXPECT_EQ(CountLines("DOW 1 PROT:BPL"), 0);

    const Stored* downloaded = EntryNumbered(entries, 2);
    ASSERT_NE(downloaded, nullptr);
    EXPECT_EQ(CountExact("DOW 2 PROT:BPL"), 1);
    ASSERT_FALSE(downloaded->item.m_strPath.empty());
    // A search backwards limited to position 0 succeeds only if the path begins with the download
    // folder.
    EXPECT_EQ(downloaded->item.m_strPath.rfind(rig.m_doc->m_szDownPath, 0), 0u) << downloaded->item.m_strPath;
    // The comparison is made inside EXPECT_TRUE, so a failure prints the short message and not
    // thousands of bytes of binary data.
    EXPECT_TRUE(ReadWholeFile(downloaded->item.m_strPath) == download) << "the downloaded file differs";
    EXPECT_NE(downloaded->body.find(S("ファイルです")), std::string::npos);

    // File 9 is asked for like the others, and the host's refusal ends in an event, no path and no
    // reservation, without stopping the entries after it.
    EXPECT_EQ(CountExact("DOW 9 PROT:BPL"), 1);
    EXPECT_TRUE(rig.HasEvent(IDS_FILE_NOT_FOUND));
    EXPECT_TRUE(EntryNumbered(entries, 9)->item.m_strPath.empty());

    // The mask 0x5 takes the hold bit 0x1 and the deleted bit 0x4 together. Entry 3 goes from 1 to
    // 0, entry 4 from 0 to 1 and entry 5 from 1 to 4.
    EXPECT_EQ(EntryNumbered(entries, 3)->item.m_dwFlags & 0x5u, 0u) << "published";
    EXPECT_EQ(EntryNumbered(entries, 4)->item.m_dwFlags & 0x5u, 0x1u) << "closed";
    EXPECT_EQ(EntryNumbered(entries, 5)->item.m_dwFlags & 0x5u, 0x4u) << "deleted";
    EXPECT_EQ(EntryNumbered(entries, 6)->item.m_szTitle, S("新しい名前"));
    EXPECT_TRUE(EntryNumbered(entries, 6)->item.m_strText.empty());
    EXPECT_STREQ(EntryNumbered(entries, 7)->item.m_szTitle, "file7.bin") << "an empty name changes nothing";
    const auto changes = HostChanges();
    // The host notes the changes in the order they arrive, which is the order of the entries. File
    // 7 does not appear, because an empty name must not reach the host.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"FA/1/3", "open"}, {"FA/1/4", "closed"}, {"FA/1/5", "deleted"}, {"FA/1/6", "title:" + S("新しい名前")}};
    EXPECT_EQ(changes, expected);

    EXPECT_EQ(CountExact("UPL TYPE:BIN PROT:BPL"), 1) << "binary before JPEG";
    {
        // The block ends the lock before the next patrol, whose host needs the same state.
        std::lock_guard lock(world.libraryState->mutex);
        ASSERT_EQ(world.libraryState->uploads.size(), 1u);
        const HostUpload& u = world.libraryState->uploads[0];
        EXPECT_TRUE(u.complete);
        EXPECT_TRUE(u.data == upload) << "the uploaded file differs";
        EXPECT_EQ(u.fileName, "upload.bin") << "the file's own name, not its path here";
        EXPECT_EQ(u.title, "upload");
        EXPECT_EQ(u.keys, "keys");
        EXPECT_EQ(u.description, (std::vector<std::string>{S("アップロードの説明"), S("二行目")}));
    }
    EXPECT_EQ(EntryNumbered(entries, 0, KIND_UPLOAD_FILE), nullptr) << "the upload leaves the list";
    // Each reservation that was handled is gone, also the one on file 9 that failed. Number 8 is
    // the one exception.
    for (const Stored& e : entries)
        EXPECT_TRUE(e.item.m_nReserve == -1 || e.item.m_nNumber == 8) << e.item.m_nNumber;
    EXPECT_EQ(FirstReserved(library), left) << "what is not a library action stays reserved";

    // The host of the next patrol keeps a transcript of its own.
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    for (const char* command : {"DOW ", "UPL ", "OPE ", "CLO ", "DEL ", "CHA "})
        EXPECT_EQ(CountLines(command), 0) << command << " again";
    EXPECT_EQ(FirstReserved(library), left);
}

// The host's description is changed between a read and a download of the same file. The body and
// its offset must stay those of the first patrol, so the download adds the file's path without
// storing the description again.
TEST_F(LibraryReservations, TheDescriptionIsStoredOnceAndALaterDownloadOnlyNamesTheFile)
{
    std::vector<HostFile> files = {File(1, "file1.bin")};
    files[0].data = RandomBytes(700, 5);
    const int32_t library = KeptLibrary(files, -1);
    const int32_t entry = AddEntry(library, 1, KIND_LIBRARY_BINARY, "file1.bin", ENTRY_RSV_READ);
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    const Stored first = Entries(library).at(0);
    ASSERT_GT(first.item.m_nNew, 0);

    world.forums[0].library[0].files[0].description = {"書き換えた説明"};
    CItemArray* list = rig.m_doc->LoadContents2(Tree().GetItem(library));
    ASSERT_NE(list, nullptr);
    list->SetReservationId(entry, ENTRY_RSV_DOWNLOAD);
    rig.m_doc->ReleaseContents(list);
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    const Stored second = Entries(library).at(0);
    EXPECT_EQ(second.body, first.body) << "stored once";
    EXPECT_EQ(second.item.m_nOffset, first.item.m_nOffset);
    EXPECT_TRUE(ReadWholeFile(second.item.m_strPath) == files[0].data);
}

// Runs two patrols over one upload: the first breaks off in the middle of the description, the
// second starts again from the beginning and completes it.
TEST_F(LibraryReservations, ALostLineLeavesTheUploadReservedAndTheNextPatrolSendsIt)
{
    const int32_t library = KeptLibrary({File(1, "file1.bin")}, -1);
    const std::string upload = RandomBytes(2000, 3);
    AddUpload(library, upload, 0, "dropped");
    host.reset();
    world.libraryStyle.refuseKeys = true;
    // The line goes when the host has the description's first line.
    StartHost();
    // The knob belongs to the host object, so it is set after StartHost and before the patrol. The
    // patrol is then started by hand, because RunPatrol would begin with a new host that does not
    // drop the line. The text is converted because the host compares what comes over the line.
    host->Knobs().DropOnLine(S("アップロードの説明"));
    rig.m_doc->StartPatrolIfIdle();
    ASSERT_TRUE(rig.RunUntil([&] { return !rig.m_doc->HasPatrolThread(); }, 90000));
    EXPECT_NE(rig.m_doc->GetLastPatrolResult(), PATROL_OK);
    const std::vector<Stored> entries = Entries(library);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].item.m_nKind, KIND_UPLOAD_FILE);
    EXPECT_EQ(entries[0].item.m_nReserve, ENTRY_RSV_POST) << "still reserved";
    // Indexes of entries begin at 1, so a value above 0 means that the list still leads to the
    // reserved upload.
    EXPECT_GT(FirstReserved(library), 0);

    ASSERT_EQ(RunPatrol(), PATROL_OK);
    EXPECT_EQ(CountExact("UPL TYPE:TXT PROT:BPL"), 1);
    std::lock_guard lock(world.libraryState->mutex);
    // One upload after two patrols: the attempt that broke off has left none at the host.
    ASSERT_EQ(world.libraryState->uploads.size(), 1u);
    EXPECT_TRUE(world.libraryState->uploads[0].data == upload);
    EXPECT_EQ(world.libraryState->uploads[0].keys, "") << "the keys asked again are answered with an empty line";
    EXPECT_EQ(FirstReserved(library), -1);
}

// Three patrols follow one library: one command that works beside one for a missing file, then a
// refused password, then the right password. The host's changes add up over the patrols, so their
// count shows whether a command took effect.
TEST_F(LibraryReservations, ARefusedPasswordOrAMissingFileChangesNoMark)
{
    constexpr uint32_t IDS_FILE_NOT_FOUND = 28714;
    constexpr uint32_t IDS_WRONG_MAINTENANCE_PASSWORD = 28735;
    constexpr uint32_t IDS_NO_MAINTENANCE_PASSWORD = 28743;
    const int32_t library = KeptLibrary({File(1, "file1.bin")}, -1);
    AddEntry(library, 1, KIND_LIBRARY_BINARY, "file1.bin", ENTRY_RSV_HOLD);
    AddEntry(library, 5, KIND_LIBRARY_BINARY, "file5.bin", ENTRY_RSV_DELETE, {}, {}, ITEM_ON_HOLD);
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    EXPECT_TRUE(rig.HasEvent(IDS_FILE_NOT_FOUND)) << "file 5 is not at the host";
    std::vector<Stored> entries = Entries(library);
    EXPECT_EQ(EntryNumbered(entries, 1)->item.m_dwFlags & 0x5u, 0x1u);
    EXPECT_EQ(EntryNumbered(entries, 5)->item.m_dwFlags & 0x5u, 0x1u) << "unchanged";

    // A second entry with number 1, which is why the result is read from the end of the list and
    // not looked up by number.
    AddEntry(library, 1, KIND_LIBRARY_BINARY, "again", ENTRY_RSV_PUBLISH, {}, {}, ITEM_ON_HOLD);
    world.libraryStyle.password = "secret";
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    EXPECT_TRUE(rig.HasEvent(IDS_WRONG_MAINTENANCE_PASSWORD));
    entries = Entries(library);
    EXPECT_EQ(entries.back().item.m_dwFlags & 0x5u, 0x1u) << "still on hold";
    EXPECT_EQ(entries.back().item.m_nReserve, -1) << "not tried again";
    EXPECT_TRUE(rig.HasEvent(IDS_NO_MAINTENANCE_PASSWORD)) << "the forum has no record";
    auto changes = HostChanges();
    // The one change is the close of the first patrol; the refused publish has added nothing.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].second, "closed");

    // With the forum's record and its password the host takes the command.
    const int32_t forum = Tree().FindChildByCodeKindNumber(forums, "FA", KIND_FORUM, 0);
    // The record is found by the forum's path name. Its password is set directly in the record,
    // and the third patrol then sends it when the host asks.
    rig.m_doc->CreateMaintenanceRecord(forum);
    MaintenanceRecord* record = rig.m_doc->LookupMaintenanceRecord(Tree().GetPathName(forum).c_str());
    ASSERT_NE(record, nullptr);
    record->m_szPassword = "secret";
    AddEntry(library, 1, KIND_LIBRARY_BINARY, "third", ENTRY_RSV_PUBLISH, {}, {}, ITEM_ON_HOLD);
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    EXPECT_EQ(Entries(library).back().item.m_dwFlags & 0x5u, 0u) << "published";
    changes = HostChanges();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].second, "open");
    EXPECT_EQ(CountExact("secret"), 0) << "the host's transcript masks it";
}

}  // namespace

namespace {

// A download the host gives up (its failure packet), and one on a line slower
// than the member's receive time-out: the file's reservation stays until the
// file has come, and the transfer's own time-out, not the patrol's, watches
// the slow line.
struct LibraryTransferCase {
    // abortAfter is -1 where the host is not to give up, and bitsPerSecond is 0 where the line has
    // no limit, so each case changes one thing.
    const char* name;
    int abortAfter;
    uint32_t bitsPerSecond;
    int32_t result;
};

class LibraryTransferEnd : public LibraryReservations, public ::testing::WithParamInterface<LibraryTransferCase> {};

// Both cases run the same download. The slow one ends with the first patrol; the aborted one goes
// on to a second patrol, which must fetch the file because the reservation was kept.
TEST_P(LibraryTransferEnd, TheDownloadStaysReservedUntilItsFileHasCome)
{
    constexpr uint32_t IDS_STEP_FAILED = 30320;
    const LibraryTransferCase& c = GetParam();
    std::vector<HostFile> files = {File(1, "file1.bin")};
    files[0].data = RandomBytes(2400, 13);
    const int32_t library = KeptLibrary(files, -1);
    AddEntry(library, 1, KIND_LIBRARY_BINARY, "file1.bin", ENTRY_RSV_DOWNLOAD);
    // At 3500 bits and ten bits to a byte the line carries 350 bytes a second, so the 2400 bytes
    // take about 7 seconds, more than twice this limit of 3000 milliseconds. The patrol gets
    // through only if the limit is not applied to the transfer as a whole.
    rig.Block().m_dwTimeout = 3000;
    StartHost();
    BPlusPeerOptions transfer;
    transfer.faults.abortAfter = c.abortAfter;
    transfer.bitsPerSecond = c.bitsPerSecond;
    // These settings belong to the host just started, so the patrol runs on that host. The later
    // RunPatrol brings up one without them.
    host->Knobs().SetTransfer(transfer);
    // On a slow line the transfer starts a while after the patrol began to
    // wait for the host's answer.
    if (c.bitsPerSecond != 0)
        host->Knobs().SetAnswerDelay(300);
    ASSERT_EQ(RunPatrolOnHost(), c.result);
    EXPECT_EQ(CountExact("BYE"), 1) << "the goodbye comes after the transfer, not inside it";
    const bool failed = c.result != PATROL_OK;
    EXPECT_EQ(rig.HasEvent(IDS_STEP_FAILED), failed);
    Stored entry = Entries(library).at(0);
    if (!failed) {
        EXPECT_EQ(entry.item.m_nReserve, -1);
        EXPECT_TRUE(ReadWholeFile(entry.item.m_strPath) == files[0].data) << "the file over the slow line";
        return;
    }
    EXPECT_EQ(entry.item.m_nReserve, ENTRY_RSV_DOWNLOAD) << "asked for again next time";
    // No path may be stored for a file that did not arrive in full, as the entry would then look
    // downloaded.
    EXPECT_TRUE(entry.item.m_strPath.empty());
    EXPECT_GT(FirstReserved(library), 0);
    ASSERT_EQ(RunPatrol(), PATROL_OK);  // a host on a sound line
    entry = Entries(library).at(0);
    EXPECT_EQ(entry.item.m_nReserve, -1);
    EXPECT_TRUE(ReadWholeFile(entry.item.m_strPath) == files[0].data) << "the file of the second patrol";
}

INSTANTIATE_TEST_SUITE_P(Cases, LibraryTransferEnd,
                         ::testing::Values(LibraryTransferCase{"AbortedByTheHost", 1, 0, PATROL_WORK_FAILED},
                                           // About 350 bytes a second: longer than the time-out.
                                           LibraryTransferCase{"SlowerThanTheTimeout", -1, 3500, PATROL_OK}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
