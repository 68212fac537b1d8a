// What a patrol is about to send, checked before it starts: the recipients of
// reserved mail resolved through the address book.

#include "KavDocTestUtil.h"

#include "store/MailAddress.h"

#include <cstring>

namespace {

constexpr const char* kID = "ABC12345";

class PrePatrolChecks : public DocFolderFixture {
protected:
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
    }
    void TearDown() override
    {
        doc.reset();
        DocFolderFixture::TearDown();
    }
    std::unique_ptr<CKavDoc> doc;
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

}  // namespace
