// What a patrol is about to send, checked before it starts: the recipients of
// reserved mail resolved through the address book, the reserved mail and the
// other reservations, each failure with its message and the place it shows.

#include "common/RecordingBrowser.h"
#include "KavDocTestUtil.h"

#include "store/DocBrowser.h"
#include "store/DocSheets.h"
#include "store/ItemKinds.h"
#include "store/MailAddress.h"

#include <cstring>

namespace {

constexpr const char* kID = "ABC12345";

class PrePatrolChecks : public DocFolderFixture {
public:
    void SetUp() override
    {
        DocFolderFixture::SetUp();
        doc = CKavDoc::OpenMemberDocument(DocPath(kID));
        ASSERT_NE(doc, nullptr);
        CAddrArray& book = *doc->GetAddrBook();
        if (book.GetCount() == 0)
            book.AddRoot();
        book.AddEntry(0, CAddr::ADDRESS, 0, "DEF67890", Sjis("山田"));
        book.AddEntry(0, CAddr::ADDRESS, 0, "INET:hana@example.org", "hana");
        // Names are made unique when added; a book from elsewhere may still hold one twice.
        book.AddEntry(0, CAddr::ADDRESS, 0, "GHI11111", "twice");
        const int32_t second = book.AddEntry(0, CAddr::ADDRESS, 0, "GHI22222", "twice2");
        book.GetAt(second)->m_strName = "twice";
        // A folder is no recipient, whatever its name.
        book.AddEntry(0, CAddr::FOLDER, 0, {}, "friends");
        doc->m_bMailByNewmail = false;
        m_previousBrowser = GetDocBrowser();
        browser.shown.clear();
        SetDocBrowser(&browser);
    }
    void TearDown() override
    {
        SetDocBrowser(m_previousBrowser);
        doc.reset();
        DocFolderFixture::TearDown();
    }

    // A reserved entry at the end of the place's list; its index there.
    int32_t AddEntry(int32_t place, int32_t kind, int32_t reserve, const std::string& title, int32_t lines,
                     const std::function<void(CItem&)>& fill = {})
    {
        CItemArray* list = doc->LoadContents2(doc->GetItem(place));
        EXPECT_NE(list, nullptr);
        const int32_t index = list->InsertItem(0, 100 + list->GetCount(), 0, "", title.c_str(), kind, lines);
        CItem& entry = *list->GetItem(index);
        entry.m_nReserve = reserve;
        if (fill)
            fill(entry);
        list->m_bModified = 1;
        doc->GetItem(place)->m_dwFlags |= PLACE_HAS_RESERVED;
        doc->ReleaseContents(list);
        return index;
    }
    int32_t AddMail(int32_t kind, const std::string& title, const std::string& recipients, int32_t lines,
                    const std::function<void(CItem&)>& fill = {})
    {
        return AddEntry(PLACE_SENT_MAIL, kind, 5, title, lines, [&](CItem& entry) {
            entry.m_strText = recipients;
            if (fill)
                fill(entry);
        });
    }
    // A file of that many bytes in the scratch folder.
    std::string MakeFile(const std::string& name, size_t bytes) const
    {
        const std::string path = m_dir + "/" + name;
        WriteTextFile(path, std::string(bytes, 'x'));
        return path;
    }
    int32_t AddPlace(int32_t parent, int32_t kind, const char* code, const char* title, int32_t number = 21)
    {
        return doc->GetPlaceTree()->InsertItem(parent, number, 0, code, Sjis(title).c_str(), kind, 0);
    }

    const std::string& Dir() const { return m_dir; }

    // A case of a table starts on a fresh member with the member's answers queued.
    void Begin(const std::vector<int>& replies)
    {
        TearDown();
        SetUp();
        m_scope.Ui().Clear();
        for (int reply : replies)
            m_scope.Ui().QueueReply(reply);
    }
    // What the check answered, the boxes it showed in order, the long-mail flag
    // it left and, when it failed, where it took the member.
    void ExpectOutcome(bool passed, bool passes, const std::vector<uint32_t>& asked, int32_t longMail,
                       const Shown& failedAt)
    {
        EXPECT_EQ(passed, passes);
        EXPECT_EQ(m_scope.Ui().AskedIds(), asked);
        EXPECT_EQ(doc->GetHostSession().m_nLongMail.load(), longMail);
        EXPECT_EQ(browser.shown, passes ? std::vector<Shown>{} : std::vector<Shown>{failedAt});
    }

    std::unique_ptr<CKavDoc> doc;
    RecordingBrowser browser;

private:
    IDocBrowser* m_previousBrowser = nullptr;
};

TEST_F(PrePatrolChecks, RecipientsResolveToAddressesAndTheirFlags)
{
    struct Case {
        const char* what;
        std::string list;
        bool checkIDs, byNewmail;
        int result;
        std::string resolved;
    };
    const Case cases[] = {
        {"ID and INET", "ABC12345,INET:someone", true, false, RECIPIENT_INET, "ABC12345,INET:someone"},
        {"ID with trailing blanks", "ABC12345  ", true, false, 0, "ABC12345  "},
        {"short ID", "ABC1234", true, false, CKavDoc::RESOLVE_INVALID, ""},
        {"two letters", "AB123456", true, false, CKavDoc::RESOLVE_INVALID, ""},
        {"lower case", "abc12345", true, false, CKavDoc::RESOLVE_INVALID, ""},
        {"ID check off", "AB123456", false, false, 0, "AB123456"},
        {"NEWMAIL checks nothing", "AB123456", true, true, 0, "AB123456"},
        {"blank after the comma stays", "ABC12345, DEF67890", true, false, CKavDoc::RESOLVE_INVALID, ""},
        {"at sign", "hana@example.org", true, false, RECIPIENT_INET, "hana@example.org"},
        {"gateways", "PCV>taro,NTT>jiro,CIS>saburo", true, false, RECIPIENT_PCV | RECIPIENT_NTT | RECIPIENT_CIS,
         "PCV>taro,NTT>jiro,CIS>saburo"},
        {"F code", "F5", true, false, RECIPIENT_F_CODE, "F5"},
        {"F9 is no F code", "F9", true, false, CKavDoc::RESOLVE_INVALID, ""},
        {"nickname", Sjis("山田"), true, false, 0, "DEF67890"},
        {"nickname to INET", "hana,ABC12345", true, false, RECIPIENT_INET, "INET:hana@example.org,ABC12345"},
        {"name twice in the book", "ABC12345,twice", true, false, CKavDoc::RESOLVE_SAME_NAME, ""},
        {"folder name is no address", "friends", true, false, CKavDoc::RESOLVE_INVALID, ""},
        {"empty names skipped", ",ABC12345,,", true, false, 0, "ABC12345"},
        {"empty list", "", true, false, 0, ""},
        // 0x40 is the second byte of "院" (0x89 0x40): a Japanese name that the
        // book does not hold is no Internet address.
        {"kanji with an 0x40 byte", Sjis("病院"), true, false, CKavDoc::RESOLVE_INVALID, ""},
        {"kanji before a real at sign", Sjis("院") + "x@example.org", true, false, RECIPIENT_INET,
         Sjis("院") + "x@example.org"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc->m_bCheckMailIDs = c.checkIDs;
        doc->m_bMailByNewmail = c.byNewmail;
        std::string out = "left over";
        EXPECT_EQ(doc->ResolveMailAddresses(out, c.list), c.result);
        EXPECT_EQ(out, c.resolved);
    }
}

TEST_F(PrePatrolChecks, ANicknameWithAnAtSignByteResolvesThroughTheBook)
{
    doc->GetAddrBook()->AddEntry(0, CAddr::ADDRESS, 0, "JKL33333", Sjis("院長"));
    doc->m_bMailByNewmail = false;
    std::string out;
    EXPECT_EQ(doc->ResolveMailAddresses(out, Sjis("院長")), 0);
    EXPECT_EQ(out, "JKL33333");
}

TEST_F(PrePatrolChecks, ALongListIsRefusedNotCut)
{
    doc->m_bMailByNewmail = false;
    std::string list;
    while (list.size() + 9 < CKavDoc::RESOLVED_ADDRESSES_SIZE)
        list += "ABC12345,";
    list.pop_back();
    // 2,222 IDs: 19,997 bytes, which fit with the end byte.
    std::string out;
    ASSERT_EQ(doc->ResolveMailAddresses(out, list), 0);
    EXPECT_EQ(out, list);

    // A list of 19,999 bytes or more was cut there, maybe inside a name.
    EXPECT_EQ(doc->ResolveMailAddresses(out, list + ",ABC1"), CKavDoc::RESOLVE_TOO_LONG);
    EXPECT_EQ(out, "");
    // A short list whose names grow past the buffer.
    doc->GetAddrBook()->AddEntry(0, CAddr::ADDRESS, 0, "INET:" + std::string(10000, 'a') + "@example.org", "big");
    EXPECT_EQ(doc->ResolveMailAddresses(out, "big,big"), CKavDoc::RESOLVE_TOO_LONG);
    EXPECT_EQ(doc->ResolveMailAddresses(out, "big"), RECIPIENT_INET);
}

TEST_F(PrePatrolChecks, TheBufferFormWritesTheResolvedText)
{
    doc->m_bMailByNewmail = false;
    std::vector<char> buffer(CKavDoc::RESOLVED_ADDRESSES_SIZE, 'x');
    EXPECT_EQ(doc->ResolveMailAddresses(buffer.data(), "hana"), RECIPIENT_INET);
    EXPECT_STREQ(buffer.data(), "INET:hana@example.org");
    EXPECT_EQ(doc->ResolveMailAddresses(buffer.data(), "AB1"), CKavDoc::RESOLVE_INVALID);
    EXPECT_STREQ(buffer.data(), "");
}

// ---------------------------------------------------------------- reserved mail

struct MailCase {
    const char* what;
    std::function<int32_t(PrePatrolChecks&)> add;  // adds the mail, answers its index
    std::vector<int> replies;                       // the member's answers, in order
    std::vector<uint32_t> asked;                    // the boxes shown, in order
    bool passes;
    int32_t longMail;
};

TEST_F(PrePatrolChecks, ReservedMailIsCheckedBeforeThePatrol)
{
    using T = PrePatrolChecks;
    const std::string longList = [] {
        std::string list = "ABC12345";
        while (list.size() < CKavDoc::RESOLVED_ADDRESSES_SIZE)
            list += ",ABC12345";
        return list;
    }();
    const MailCase cases[] = {
        {"an ID and an Internet address", [](T& t) { return t.AddMail(KIND_MAIL_TO_SEND, "Hi", "ABC12345,INET:a@b", 10); },
         {}, {}, true, 0},
        {"a nickname", [](T& t) { return t.AddMail(KIND_MAIL_TO_SEND, "Hi", Sjis("山田"), 10); }, {}, {}, true, 0},
        {"an ID the check refuses", [](T& t) { return t.AddMail(KIND_MAIL_TO_SEND, "Hi", "AB123456", 10); }, {},
         {1050}, false, 0},
        {"a Japanese name with an 0x40 byte", [](T& t) { return t.AddMail(KIND_MAIL_TO_SEND, "Hi", Sjis("病院"), 10); },
         {}, {1050}, false, 0},
        {"no recipients", [](T& t) { return t.AddMail(KIND_MAIL_TO_SEND, "Hi", "", 10); }, {}, {1050}, false, 0},
        {"only commas", [](T& t) { return t.AddMail(KIND_MAIL_TO_SEND, "Hi", ",,", 10); }, {}, {1050}, false, 0},
        {"a name twice in the book", [](T& t) { return t.AddMail(KIND_MAIL_TO_SEND, "Hi", "twice", 10); }, {},
         {1237}, false, 0},
        {"a list too long", [&](T& t) { return t.AddMail(KIND_MAIL_TO_SEND, "Hi", longList, 10); }, {}, {1088}, false,
         0},
        {"no title", [](T& t) { return t.AddMail(KIND_MAIL_TO_SEND, "", "ABC12345", 10); }, {}, {18323}, false, 0},
        {"the default title, the member stops",
         [](T& t) { return t.AddMail(KIND_MAIL_TO_SEND, Sjis("新しいﾒｰﾙ"), "ABC12345", 10); }, {IDNO}, {18307}, false,
         0},
        {"the default title, the member goes on",
         [](T& t) { return t.AddMail(KIND_MAIL_TO_SEND, Sjis("新しいﾒｰﾙ"), "ABC12345", 10); }, {IDYES}, {18307},
         true, 0},
        {"a binary mail without a file",
         [](T& t) { return t.AddMail(KIND_BINARY_MAIL, "Bin", "ABC12345", 0); }, {}, {18310}, false, 0},
        {"a binary mail whose file is gone",
         [](T& t) {
             return t.AddMail(KIND_BINARY_MAIL, "Bin", "ABC12345", 0,
                              [&](CItem& e) { e.m_strPath = t.Dir() + "/gone.bin"; });
         },
         {}, {1106}, false, 0},
        {"a binary mail of any size",
         [](T& t) {
             return t.AddMail(KIND_BINARY_MAIL, "Bin", "ABC12345", 5000,
                              [&](CItem& e) { e.m_strPath = t.MakeFile("big.bin", 1000); });
         },
         {}, {}, true, 0},
        {"an attached file that is gone",
         [](T& t) {
             return t.AddMail(KIND_MAIL_TO_SEND, "Hi", "ABC12345", 10, [&](CItem& e) {
                 e.m_strPath = t.MakeFile("a.txt", 10) + "\n" + t.Dir() + "/gone.txt";
             });
         },
         {}, {1106}, false, 0},
        // 165 + (4,500 + 44) / 45 + 4 + 1 = 270 lines: not yet a long mail; a
        // handle makes it 271.
        {"270 lines with an attached file",
         [](T& t) {
             t.doc->GetItem(PLACE_SENT_MAIL)->m_nNew = 0;  // never MIME: files go uuencoded
             return t.AddMail(KIND_MAIL_TO_SEND, "Hi", "ABC12345", 165,
                              [&](CItem& e) { e.m_strPath = t.MakeFile("a.txt", 4500); });
         },
         {}, {}, true, 0},
        {"271 lines with an attached file and a handle",
         [](T& t) {
             t.doc->GetItem(PLACE_SENT_MAIL)->m_nNew = 0;
             return t.AddMail(KIND_MAIL_TO_SEND, "Hi", "ABC12345", 165, [&](CItem& e) {
                 e.m_strPath = t.MakeFile("a.txt", 4500);
                 std::strcpy(e.m_szName, "Taro");
             });
         },
         {}, {}, true, 1},
        {"an attached file as MIME: lines do not count",
         [](T& t) {
             t.doc->GetItem(PLACE_SENT_MAIL)->m_nNew = 1;
             return t.AddMail(KIND_MAIL_TO_SEND, "Hi", "ABC12345", 2999,
                              [&](CItem& e) { e.m_strPath = t.MakeFile("a.txt", 4500); });
         },
         {}, {}, true, 0},
        {"271 lines", [](T& t) { return t.AddMail(KIND_MAIL_TO_SEND, "Hi", "ABC12345", 270); }, {}, {}, true, 1},
        {"3,000 lines", [](T& t) { return t.AddMail(KIND_MAIL_TO_SEND, "Hi", "ABC12345", 2999); }, {}, {}, true, 1},
        {"3,001 lines", [](T& t) { return t.AddMail(KIND_MAIL_TO_SEND, "Hi", "ABC12345", 3000); }, {}, {18308},
         false, 0},
        {"a forward of 10 lines", [](T& t) { return t.AddMail(KIND_FORWARD_MAIL, "Fw", "ABC12345", 9); }, {}, {},
         true, 0},
        {"a forward of 11 lines", [](T& t) { return t.AddMail(KIND_FORWARD_MAIL, "Fw", "ABC12345", 10); }, {},
         {18308}, false, 0},
        {"a forward without its extra line",
         [](T& t) {
             return t.AddMail(KIND_FORWARD_MAIL, "Fw", "ABC12345", 10, [](CItem& e) { e.m_dwFlags |= 0x10; });
         },
         {}, {}, true, 0},
        {"a forward sent as MIME counts no lines",
         [](T& t) {
             return t.AddMail(KIND_FORWARD_MAIL, "Fw", "ABC12345", 5000, [](CItem& e) { e.m_dwFlags |= 0x800000; });
         },
         {}, {}, true, 0},
        {"MIME for an Internet address: lines do not count",
         [](T& t) {
             t.doc->GetItem(PLACE_SENT_MAIL)->m_nNew = 2;
             return t.AddMail(KIND_MAIL_TO_SEND, "Hi", "INET:a@b", 5000);
         },
         {}, {}, true, 0},
        {"MIME over 750,000 bytes",
         [](T& t) {
             t.doc->GetItem(PLACE_SENT_MAIL)->m_nNew = 4;
             return t.AddMail(KIND_MAIL_TO_SEND, "Hi", "ABC12345", 10,
                              [&](CItem& e) { e.m_strPath = t.MakeFile("big.txt", 750001); });
         },
         {}, {18308}, false, 0},
        {"MIME of 750,000 bytes",
         [](T& t) {
             t.doc->GetItem(PLACE_SENT_MAIL)->m_nNew = 4;
             return t.AddMail(KIND_MAIL_TO_SEND, "Hi", "ABC12345", 10,
                              [&](CItem& e) { e.m_strPath = t.MakeFile("big.txt", 750000); });
         },
         {}, {}, true, 0},
        {"mail not reserved to send is left alone",
         [](T& t) {
             return t.AddEntry(PLACE_SENT_MAIL, KIND_MAIL_TO_SEND, 1, "", 10);
         },
         {}, {}, true, 0},
    };
    for (const MailCase& c : cases) {
        SCOPED_TRACE(c.what);
        Begin(c.replies);
        doc->GetHostSession().m_nLongMail = 7;  // whatever an earlier patrol left
        const int32_t entry = c.add(*this);
        ExpectOutcome(doc->CheckOutgoingMail(), c.passes, c.asked, c.longMail, {PLACE_SENT_MAIL, entry, true});
    }
}

TEST_F(PrePatrolChecks, MailMessagesNameTheMailAndTheFile)
{
    AddMail(KIND_MAIL_TO_SEND, "Report", "ABC12345", 3000);
    EXPECT_FALSE(doc->CheckOutgoingMail());
    const auto asked = m_scope.Ui().GetAsked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].request.args, std::vector<std::string>{"Report"});
    EXPECT_EQ(asked[0].request.style & MB_ICONMASK, MB_ICONEXCLAMATION);

    m_scope.Ui().Clear();
    TearDown();
    SetUp();
    const std::string gone = m_dir + "/gone.txt";
    AddMail(KIND_MAIL_TO_SEND, "Report", "ABC12345", 3, [&](CItem& e) { e.m_strPath = gone; });
    EXPECT_FALSE(doc->CheckOutgoingMail());
    ASSERT_EQ(m_scope.Ui().AskedCount(), 1u);
    EXPECT_EQ(m_scope.Ui().GetAsked()[0].request.args, std::vector<std::string>{gone});
}

TEST_F(PrePatrolChecks, ReceivedMailPlaceFirstAndPlacesInTheTrashSkipped)
{
    const int32_t received = AddEntry(PLACE_RECEIVED_MAIL, KIND_MAIL_TO_SEND, 5, "Hi", 3,
                                      [](CItem& e) { e.m_strText = "AB1"; });
    AddMail(KIND_MAIL_TO_SEND, "", "ABC12345", 3);
    EXPECT_FALSE(doc->CheckOutgoingMail());
    EXPECT_EQ(m_scope.Ui().AskedIds(), std::vector<uint32_t>{1050});
    EXPECT_EQ(browser.shown, (std::vector<Shown>{{PLACE_RECEIVED_MAIL, received, true}}));

    m_scope.Ui().Clear();
    browser.shown.clear();
    doc->GetItem(PLACE_RECEIVED_MAIL)->m_dwFlags |= ITEM_IN_TRASH;
    EXPECT_FALSE(doc->CheckOutgoingMail());
    EXPECT_EQ(m_scope.Ui().AskedIds(), std::vector<uint32_t>{18323});
}


// ---------------------------------------------------------------- other reservations

class ReservationChecks : public PrePatrolChecks {
public:
    // A place below the forum folder with a code of its own (lists are named by code).
    int32_t Place(int32_t kind, int32_t number = 21)
    {
        const std::string code = "P" + std::to_string(++m_nCodes);
        return AddPlace(PLACE_FORUMS, kind, code.c_str(), "place", number);
    }
    Shown Entry(int32_t place, int32_t kind, int32_t reserve, const std::string& title, int32_t lines,
                const std::function<void(CItem&)>& fill = {})
    {
        return {place, AddEntry(place, kind, reserve, title, lines, fill), true};
    }
    Shown Post(int32_t lines, const std::function<void(CItem&)>& fill = {})
    {
        return Entry(Place(KIND_CONFERENCE_ROOM), KIND_POST, 6, "Hi", lines, fill);
    }
    Shown Delete(int32_t placeKind, int32_t reserve, const char* owner, const std::string& note)
    {
        return Entry(Place(placeKind), KIND_MESSAGE, reserve, "Old", 3, [&](CItem& e) {
            std::strcpy(e.m_szCode, owner);
            e.m_strText = note;
        });
    }
    int32_t OwnPatio()
    {
        const int32_t patio = AddPlace(PLACE_PATIOS, KIND_PATIO, kID, "own patio");
        m_nMaintenance = doc->GetPlaceTree()->AddMaintenanceArea(patio);
        return patio;
    }
    Shown ToPatio(int32_t patio) const { return {patio, -1, true}; }
    Shown ToMaintenance() const { return {m_nMaintenance, -1, true}; }

private:
    int m_nCodes = 0;
    int32_t m_nMaintenance = -1;
};

struct ReserveCase {
    const char* what;
    std::function<Shown(class ReservationChecks&)> add;  // builds the case, answers where a failure goes
    std::vector<int> replies;
    std::vector<uint32_t> asked;
    bool passes;
    int32_t longMail;
};

TEST_F(ReservationChecks, EachReservationIsCheckedWithItsMessageAndPlace)
{
    using T = ReservationChecks;
    const ReserveCase cases[] = {
        // Posts and mail from rooms: titles, lines, files.
        {"a post of 299 lines", [](T& t) { return t.Post(299); }, {}, {}, true, 0},
        {"a post of 300 lines", [](T& t) { return t.Post(300); }, {}, {18308}, false, 0},
        {"a post of 196 lines and a 4,500-byte file",
         [](T& t) { return t.Post(196, [&](CItem& e) { e.m_strPath = t.MakeFile("a.txt", 4500); }); }, {}, {18308},
         false, 0},
        {"a post of 195 lines and a 4,500-byte file",
         [](T& t) { return t.Post(195, [&](CItem& e) { e.m_strPath = t.MakeFile("a.txt", 4500); }); }, {}, {}, true,
         0},
        {"a post whose file is gone",
         [](T& t) { return t.Post(3, [&](CItem& e) { e.m_strPath = t.Dir() + "/gone.txt"; }); }, {}, {1106}, false, 0},
        {"a mail of 300 lines",
         [](T& t) { return t.Entry(t.Place(KIND_CONFERENCE_ROOM), KIND_MAIL_TO_SEND, 5, "Hi", 300); }, {}, {}, true,
         1},
        {"a mail of 270 lines and a handle",
         [](T& t) {
             return t.Entry(t.Place(KIND_CONFERENCE_ROOM), KIND_MAIL_TO_SEND, 5, "Hi", 270,
                            [](CItem& e) { std::strcpy(e.m_szName, "Taro"); });
         },
         {}, {}, true, 1},
        {"a mail of 3,000 lines",
         [](T& t) { return t.Entry(t.Place(KIND_CONFERENCE_ROOM), KIND_MAIL_TO_SEND, 5, "Hi", 3000); }, {}, {18308},
         false, 0},
        {"a post without a title",
         [](T& t) { return t.Entry(t.Place(KIND_CONFERENCE_ROOM), KIND_POST, 6, "", 3); }, {}, {18323}, false, 0},
        {"a post with the default title, the member stops",
         [](T& t) { return t.Entry(t.Place(KIND_CONFERENCE_ROOM), KIND_POST, 6, Sjis("新しいﾒｯｾｰｼﾞ"), 3); }, {IDNO},
         {18307}, false, 0},
        {"a post with the default title, the member goes on",
         [](T& t) { return t.Entry(t.Place(KIND_CONFERENCE_ROOM), KIND_POST, 6, Sjis("新しいﾒｯｾｰｼﾞ"), 3); }, {IDYES},
         {18307}, true, 0},
        {"a mail with the mail's default title",
         [](T& t) { return t.Entry(t.Place(KIND_PATIO_ROOM), KIND_MAIL_TO_SEND, 5, Sjis("新しいﾒｰﾙ"), 3); }, {IDNO},
         {18307}, false, 0},
        {"a post to a conference folder needs no title",
         [](T& t) { return t.Entry(t.Place(KIND_CONFERENCE_FOLDER), KIND_POST, 6, "", 3); }, {}, {}, true, 0},
        {"a mail to an ID place needs no title",
         [](T& t) { return t.Entry(t.Place(KIND_MAIL_TO_ID), KIND_MAIL_TO_SEND, 5, "", 3); }, {}, {}, true, 0},
        {"owner message 17 of 100 lines",
         [](T& t) { return t.Entry(t.Place(KIND_OWNER_MESSAGE, 17), KIND_POST, 6, "Hi", 100); }, {}, {}, true, 0},
        {"owner message 17 of 101 lines",
         [](T& t) { return t.Entry(t.Place(KIND_OWNER_MESSAGE, 17), KIND_POST, 6, "Hi", 101); }, {}, {18308}, false,
         0},
        {"owner message 17 needs a title",
         [](T& t) { return t.Entry(t.Place(KIND_OWNER_MESSAGE, 17), KIND_POST, 6, "", 1); }, {}, {18323}, false, 0},
        {"owner message 16 of one line and no title",
         [](T& t) { return t.Entry(t.Place(KIND_OWNER_MESSAGE, 16), KIND_POST, 6, "", 1); }, {}, {}, true, 0},
        {"owner message 16 of two lines",
         [](T& t) { return t.Entry(t.Place(KIND_OWNER_MESSAGE, 16), KIND_POST, 6, "", 2); }, {}, {18308}, false, 0},
        // Uploads and search keys.
        {"an upload with the default title",
         [](T& t) { return t.Entry(t.Place(KIND_LIBRARY), KIND_UPLOAD_FILE, 6, Sjis("新しいﾌｧｲﾙ"), 3); }, {IDNO},
         {18307}, false, 0},
        {"an upload without a file",
         [](T& t) {
             return t.Entry(t.Place(KIND_LIBRARY), KIND_UPLOAD_FILE, 6, "Up", 3, [](CItem& e) { e.m_strText = "k"; });
         },
         {}, {18310}, false, 0},
        {"an upload whose file is gone",
         [](T& t) {
             return t.Entry(t.Place(KIND_LIBRARY), KIND_UPLOAD_FILE, 6, "Up", 3, [&](CItem& e) {
                 e.m_strText = "k";
                 e.m_strPath = t.Dir() + "/gone.lzh";
             });
         },
         {}, {1106}, false, 0},
        {"an upload without a search key",
         [](T& t) {
             return t.Entry(t.Place(KIND_LIBRARY), KIND_UPLOAD_FILE, 6, "Up", 3,
                            [&](CItem& e) { e.m_strPath = t.MakeFile("up.lzh", 10); });
         },
         {}, {18311}, false, 0},
        // The file goes up as it is: its size counts no lines.
        {"an upload of a large file",
         [](T& t) {
             return t.Entry(t.Place(KIND_LIBRARY), KIND_UPLOAD_FILE, 6, "Up", 3, [&](CItem& e) {
                 e.m_strText = "k";
                 e.m_strPath = t.MakeFile("up.lzh", 200000);
             });
         },
         {}, {}, true, 0},
        {"a board post without a search key",
         [](T& t) { return t.Entry(t.Place(KIND_BOARD), KIND_POST, 6, "Hi", 3); }, {}, {18311}, false, 0},
        {"a forum board post without a search key",
         [](T& t) { return t.Entry(t.Place(KIND_FORUM_BOARD), KIND_POST, 6, "Hi", 3); }, {}, {18311}, false, 0},
        // Deletions and comments.
        {"deleting another's message, the member stops",
         [](T& t) { return t.Delete(KIND_CONFERENCE_ROOM, 7, "XYZ99999", ""); }, {IDNO}, {1187}, false, 0},
        {"deleting another's message, the member goes on",
         [](T& t) { return t.Delete(KIND_CONFERENCE_ROOM, 7, "XYZ99999", ""); }, {IDYES}, {1187}, true, 0},
        {"deleting one's own message", [](T& t) { return t.Delete(KIND_CONFERENCE_ROOM, 7, kID, ""); }, {}, {}, true,
         0},
        {"deleting with the confirmation off",
         [](T& t) {
             t.doc->m_bConfirmOwnerDelete = false;
             return t.Delete(KIND_CONFERENCE_ROOM, 7, "XYZ99999", "");
         },
         {}, {}, true, 0},
        {"deleting from a mail folder", [](T& t) { return t.Delete(KIND_MAIL_FOLDER, 7, "XYZ99999", ""); }, {}, {},
         true, 0},
        {"deleting from the mail send record",
         [](T& t) { return t.Delete(KIND_MAIL_SEND_RECORD, 7, "XYZ99999", ""); }, {}, {}, true, 0},
        {"a deletion note of 28 bytes",
         [](T& t) { return t.Delete(KIND_CONFERENCE_ROOM, 8, "XYZ99999", std::string(28, 'n')); }, {}, {}, true, 0},
        {"a deletion note of 29 bytes",
         [](T& t) { return t.Delete(KIND_CONFERENCE_ROOM, 8, "XYZ99999", std::string(29, 'n')); }, {}, {28752},
         false, 0},
        {"a deletion note of 15 double-byte characters",
         [](T& t) { return t.Delete(KIND_CONFERENCE_ROOM, 7, kID, Sjis("削除します削除します削除します")); }, {},
         {28752}, false, 0},
        {"a long note in a mail folder",
         [](T& t) { return t.Delete(KIND_MAIL_FOLDER, 8, "XYZ99999", std::string(40, 'n')); }, {}, {}, true, 0},
        {"a comment to an earlier message",
         [](T& t) {
             return t.Entry(t.Place(KIND_CONFERENCE_ROOM), KIND_MESSAGE, 10, "Hi", 3, [](CItem& e) {
                 e.m_nExtra = e.m_nNumber - 1;
             });
         },
         {}, {}, true, 0},
        {"a comment to itself",
         [](T& t) {
             return t.Entry(t.Place(KIND_CONFERENCE_ROOM), KIND_MESSAGE, 10, "Hi", 3,
                            [](CItem& e) { e.m_nExtra = e.m_nNumber; });
         },
         {}, {28750}, false, 0},
        // Which entries and places are looked at.
        {"entries before the first reserved one",
         [](T& t) {
             const Shown bad = t.Post(300);
             CItemArray* list = t.doc->LoadContents2(t.doc->GetItem(bad.place));
             list->InsertItem(0, 500, 0, "", "later", KIND_POST, 3);
             list->SetFirstReservedIndex(bad.entry + 1);
             t.doc->ReleaseContents(list);
             return bad;
         },
         {}, {}, true, 0},
        {"a place without reserved entries",
         [](T& t) {
             const Shown bad = t.Post(300);
             t.doc->GetItem(bad.place)->m_dwFlags &= ~PLACE_HAS_RESERVED;
             return bad;
         },
         {}, {}, true, 0},
        {"a place in the trash",
         [](T& t) {
             const Shown bad = t.Post(300);
             t.doc->GetItem(bad.place)->m_dwFlags |= ITEM_IN_TRASH;
             return bad;
         },
         {}, {}, true, 0},
        // Forums.
        {"a forum without a short name",
         [](T& t) { return Shown{t.AddPlace(PLACE_FORUMS, KIND_FORUM, "", "forum"), -1, true}; }, {}, {1111}, false,
         0},
        {"a maintained forum's new password, the member stops",
         [](T& t) {
             const int32_t forum = t.AddPlace(PLACE_FORUMS, KIND_FORUM, "FX", "forum");
             t.doc->GetPlaceTree()->GetItem(forum)->m_strPath = "FX";
             t.doc->CreateMaintenanceRecord(forum);
             MaintenanceRecord* record = t.doc->LookupMaintenanceRecord("FX");
             record->m_szPassword = "old12345";
             record->m_szNewPassword = "new12345";
             return Shown{t.doc->GetPlaceTree()->FindChildByKind(forum, KIND_MAINTENANCE), -1, true};
         },
         {IDNO}, {28737}, false, 0},
        {"a maintained forum's first password is no change",
         [](T& t) {
             const int32_t forum = t.AddPlace(PLACE_FORUMS, KIND_FORUM, "FX", "forum");
             t.doc->GetPlaceTree()->GetItem(forum)->m_strPath = "FX";
             t.doc->CreateMaintenanceRecord(forum);
             t.doc->LookupMaintenanceRecord("FX")->m_szNewPassword = "new12345";
             return Shown{forum, -1, true};
         },
         {}, {}, true, 0},
        // The member's own patio.
        {"a new approval method, the member stops",
         [](T& t) {
             t.OwnPatio();
             t.doc->m_OwnMaintenance.m_nModeChange = 2;
             t.doc->m_OwnMaintenance.m_szPassword = "main1234";
             return t.ToMaintenance();
         },
         {IDNO}, {28740}, false, 0},
        {"a new approval method without the maintenance password",
         [](T& t) {
             t.OwnPatio();
             t.doc->m_OwnMaintenance.m_nModeChange = 2;
             return t.ToMaintenance();
         },
         {IDYES}, {28740, 28743}, false, 0},
        {"a change to passwords without a new user password",
         [](T& t) {
             const int32_t patio = t.OwnPatio();
             t.doc->m_OwnMaintenance.m_nModeChange = 1;
             t.doc->m_OwnMaintenance.m_szPassword = "main1234";
             return t.ToPatio(patio);
         },
         {IDYES}, {28740, 28741}, false, 0},
        {"a change to passwords with a new user password",
         [](T& t) {
             const int32_t patio = t.OwnPatio();
             t.doc->m_OwnMaintenance.m_nModeChange = 1;
             t.doc->m_OwnMaintenance.m_szPassword = "main1234";
             t.doc->m_OwnMaintenance.m_szNewUserPassword = "user1234";
             return t.ToPatio(patio);
         },
         {IDYES, IDYES}, {28740, 28736}, true, 0},
        {"a new user password, the member stops",
         [](T& t) {
             const int32_t patio = t.OwnPatio();
             std::strcpy(t.doc->GetItem(patio)->m_szID, "user0000");
             t.doc->m_OwnMaintenance.m_szNewUserPassword = "user1234";
             return t.ToPatio(patio);
         },
         {IDNO}, {28736}, false, 0},
        {"the same user password again",
         [](T& t) {
             const int32_t patio = t.OwnPatio();
             std::strcpy(t.doc->GetItem(patio)->m_szID, "user1234");
             t.doc->m_OwnMaintenance.m_szNewUserPassword = "user1234";
             return t.ToPatio(patio);
         },
         {}, {}, true, 0},
        {"a new maintenance password, the member stops",
         [](T& t) {
             t.OwnPatio();
             t.doc->m_OwnMaintenance.m_szPassword = "main1234";
             t.doc->m_OwnMaintenance.m_szNewPassword = "main5678";
             return t.ToMaintenance();
         },
         {IDNO}, {28737}, false, 0},
        {"another member's patio",
         [](T& t) {
             t.AddPlace(PLACE_PATIOS, KIND_PATIO, "XYZ99999", "patio");
             t.doc->m_OwnMaintenance.m_nModeChange = 2;
             return Shown{};
         },
         {}, {}, true, 0},
    };
    for (const ReserveCase& c : cases) {
        SCOPED_TRACE(c.what);
        Begin(c.replies);
        const Shown target = c.add(*this);
        ExpectOutcome(doc->CheckReservationsBeforePatrol(), c.passes, c.asked, c.longMail, target);
    }
}

TEST_F(ReservationChecks, ReservedEntriesAreCollectedWithAUseOfTheirLists)
{
    const Shown a = Post(3);
    const Shown b = Entry(a.place, KIND_MESSAGE, 7, "Old", 1);
    Entry(a.place, KIND_MESSAGE, 1, "nothing to do", 1);
    const Shown c = Entry(Place(KIND_LIBRARY), KIND_MESSAGE, 4, "file", 1);
    const Shown gone = Post(3);
    doc->GetItem(gone.place)->m_dwFlags |= ITEM_IN_TRASH;

    std::vector<ReservedEntryRecord> records;
    doc->CollectReservedMessages(records);
    ASSERT_EQ(records.size(), 3u);
    const std::pair<int32_t, int32_t> expected[] = {{a.place, a.entry}, {b.place, b.entry}, {c.place, c.entry}};
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].m_nPlace, expected[i].first);
        EXPECT_EQ(records[i].m_nEntry, expected[i].second);
        EXPECT_EQ(records[i].m_pPlace, doc->GetItem(records[i].m_nPlace));
        EXPECT_EQ(records[i].m_pEntry, records[i].m_pList->GetItem(records[i].m_nEntry));
    }
    CItemArray* list = records[0].m_pList;
    EXPECT_EQ(list->m_nUsers, 2);  // one per record of the place
    const size_t cached = doc->GetCachedListCount();
    doc->FreeReservedMessageList(records);
    EXPECT_TRUE(records.empty());
    EXPECT_LT(doc->GetCachedListCount(), cached);  // nobody holds the lists any more
}

}  // namespace
