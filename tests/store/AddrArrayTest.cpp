// The address book's records: unique names, the tree operations, the stored
// form as another reader writes it, and damaged books.

#include "ItemTestUtil.h"
#include "platform/Codepage.h"
#include "store/AddrArray.h"

#include <gtest/gtest.h>

namespace {

CAddrArray Book(std::initializer_list<const char*> names)
{
    CAddrArray book;
    book.AddRoot();
    for (const char* n : names)
        book.AddEntry(0, CAddr::ADDRESS, 0, "ID", n);
    return book;
}

CAddrArray ReadBook(const std::vector<uint8_t>& bytes)
{
    CAddrArray book;
    CArchive ar = CArchive::ForLoading(bytes);
    book.Serialize(ar);
    return book;
}

}  // namespace

TEST(AddrArray, NamesAreMadeUniqueAcrossFoldersAndAddresses)
{
    CAddrArray book = Book({"Tanaka", "Tanaka~1"});
    EXPECT_EQ(book.GetAt(book.AddEntry(0, CAddr::ADDRESS, 0, "X", "Tanaka"))->m_strName, "Tanaka~2");
    const int32_t folder = book.AddEntry(0, CAddr::FOLDER, 0, {}, "Sato");
    EXPECT_EQ(book.GetAt(book.AddEntry(folder, CAddr::ADDRESS, 0, "Y", "Sato"))->m_strName, "Sato~1");
    EXPECT_EQ(book.GetAt(book.AddEntry(0, CAddr::ADDRESS, 0, "Z", ""))->m_strName, "");
    EXPECT_EQ(book.GetAt(book.AddEntry(0, CAddr::ADDRESS, 0, "Z", ""))->m_strName, "~1");
    EXPECT_EQ(book.CheckLinks(), 0);
}

TEST(AddrArray, RemovingAnEntryMovesTheLinksAboveItDown)
{
    CAddrArray book;
    book.AddRoot();                                                  // 0
    const int32_t f = book.AddEntry(0, CAddr::FOLDER, 0, {}, "f");   // 1
    book.AddEntry(f, CAddr::ADDRESS, 0, "a", "a");                   // 2
    book.AddEntry(0, CAddr::ADDRESS, 0, "b", "b");                   // 3
    book.AddEntry(f, CAddr::ADDRESS, 0, "c", "c");                   // 4
    book.AddEntry(0, CAddr::ADDRESS, 0, "d", "d");                   // 5
    book.RemoveEntry(3);
    ASSERT_EQ(book.GetCount(), 5);
    EXPECT_EQ(book.GetAt(1)->m_nNext, 4);  // d, was 5
    EXPECT_EQ(book.GetAt(2)->m_nNext, 3);  // c, was 4
    EXPECT_EQ(book.GetAt(4)->m_nPrev, 1);
    EXPECT_EQ(book.CheckLinks(), 0);
    std::string names;
    book.CollectNames(0, names);
    EXPECT_EQ(names, "a,c,d");
    EXPECT_EQ(book.GetNextAddress(1), 4);
    EXPECT_EQ(book.GetPrevAddress(4), -1);
    EXPECT_EQ(book.GetFirstFolder(0), 1);
    book.RemoveEntry(99);  // ignored
    EXPECT_EQ(book.GetCount(), 5);
}

// One entry as the stored form has it, byte for byte, and entries whose counts
// hold more than this reader knows (skipped) or less (the first six words and
// five strings are read whatever the count says).
TEST(AddrArray, StoredFormOfOneEntry)
{
    CAddrArray book;
    book.AddRoot();
    CArchive out = CArchive::ForStoring();
    book.Serialize(out);
    RecordBytes expected;
    expected.Word(0).Words({1, 6, -1, -1, -1, -1, 1, 0}).Word(5).Str("").Str(Utf8ToCp932("ｱﾄﾞﾚｽ帳")).Str("").Str("").Str("");
    std::vector<uint8_t> head = {0x01, 0x00, 0xFF, 0xFF, 0x01, 0x00, 0x05, 0x00, 'C', 'A', 'd', 'd', 'r'};
    std::vector<uint8_t> want = head;
    want.insert(want.end(), expected.Bytes().begin() + 4, expected.Bytes().end());
    EXPECT_EQ(out.Bytes(), want);

    RecordBytes longer;
    longer.Words({1, 8, -1, -1, -1, -1, 1, 3, 77, 78}).Word(6).Str("a").Str("root").Str("c").Str("d").Str("m").Str("x");
    std::vector<uint8_t> bytes = head;
    bytes.insert(bytes.end(), longer.Bytes().begin(), longer.Bytes().end());
    CAddrArray read = ReadBook(bytes);
    ASSERT_EQ(read.GetCount(), 1);
    EXPECT_EQ(read.GetAt(0)->m_nSpare, 3);
    EXPECT_EQ(read.GetAt(0)->m_strName, "root");
    EXPECT_EQ(read.GetAt(0)->m_strMemo, "m");
}

// Links that do not hold together are relinked flat under the first entry:
// every address stays and every walk ends.
TEST(AddrArray, DamagedLinksAreRelinkedUnderTheRoot)
{
    struct Case {
        const char* name;
        void (*damage)(CAddrArray&);
    };
    const Case cases[] = {
        {"child outside", [](CAddrArray& b) { b.GetAt(0)->m_nChild = 40; }},
        {"own parent", [](CAddrArray& b) { b.GetAt(2)->m_nParent = 2; }},
        {"sibling loop", [](CAddrArray& b) { b.GetAt(3)->m_nNext = 1; b.GetAt(1)->m_nPrev = 3; }},
        {"second root", [](CAddrArray& b) { b.GetAt(3)->m_nParent = -1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CAddrArray book = Book({"a", "b", "c"});
        c.damage(book);
        CArchive out = CArchive::ForStoring();
        book.Serialize(out);
        CAddrArray read = ReadBook(out.Bytes());
        EXPECT_EQ(read.CheckLinks(), 0);
        std::string names;
        read.CollectNames(0, names);
        EXPECT_EQ(names, "a,b,c");
    }
}
