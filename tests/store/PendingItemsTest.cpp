// A list read from bytes held whole makes each entry from its record when the
// entry is first used, and saves the ones never used from their records: what
// the list gives and writes must be what a list made entry by entry as it is
// read gives and writes.

#include "store/ItemArray.h"
#include "ItemTestUtil.h"

#include <fstream>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr uint16_t ITEM_CLASS_REFERENCE = 0x8001;  // the class written first has index 1

// An older-form record (13 words, four strings), as a list of an early version holds it.
std::vector<uint8_t> OlderRecordBytes(int32_t parent, int32_t prev, int32_t next)
{
    RecordBytes r;
    r.Word(13).Word(0).Word(0);
    r.OldDate(0, 36526.5);
    r.Words({parent, next, prev, -1, 77, 100, 1, KIND_MESSAGE, 5, 0x402, 9, 10, -1});
    r.Word(4).Str("OLD").Str("an older entry").Str("name").Str("text");
    r.Word(0xCAFE);
    return r.Bytes();
}

// A header and n entries under it; every tenth entry in the older form, every
// seventh with a long text, the others with every field set.
std::vector<uint8_t> ListBytes(int32_t n)
{
    CArchive ar = CArchive::ForStoring();
    ar.WriteCount(static_cast<uint32_t>(n + 1));
    CItem header(-1, -1, 0, 0, "HDR", "header", KIND_LIST_HEADER, 0, 0, "", "", 0, 0, 256);
    header.m_nChild = n > 0 ? 1 : -1;
    ar.WriteObject(&header);
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t prev = i > 1 ? i - 1 : -1, next = i < n ? i + 1 : -1;
        if (i % 10 == 0) {
            ar.WriteUInt16(ITEM_CLASS_REFERENCE);
            const std::vector<uint8_t> older = OlderRecordBytes(0, prev, next);
            ar.WriteBytes(older.data(), older.size());
            continue;
        }
        CItem it = FullItem(KIND_MESSAGE);
        it.m_nParent = 0;
        it.m_nPrev = prev;
        it.m_nNext = next;
        it.m_nChild = -1;
        it.m_nNumber = i;
        if (i % 7 == 0)
            it.m_strText = std::string(300 + i, 'x');
        ar.WriteOwnedObject(&it);
    }
    for (uint32_t w : {0xFFFFFFFEu, 6u, 6u, 0u, 1u, 0xFFFFFFFFu, 300u, 0u, 0u, 0u, 1u})
        ar.WriteUInt32(w);
    ar.WriteUInt64(0);
    ar.WriteUInt32(0);
    return ar.TakeBytes();
}

std::vector<uint8_t> Saved(CItemArray& list)
{
    CArchive ar = CArchive::ForStoring();
    list.Serialize(ar);
    return ar.TakeBytes();
}

class PendingItemsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char dir[] = "/tmp/velumin-pending-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        m_dir = dir;
        m_bytes = ListBytes(500);
        const std::string path = m_dir + "/L.lst";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(m_bytes.data()), static_cast<std::streamsize>(m_bytes.size()));
        // Read part by part from the file: every entry made as it is read.
        CArchive ar = CArchive::ForLoadingFile(path, UINT64_MAX);
        ASSERT_EQ(m_made.LoadAndCheckLinks(ar), 0);
        CArchive pending = CArchive::ForLoading(m_bytes);
        ASSERT_EQ(m_pending.LoadAndCheckLinks(pending), 0);
    }
    void TearDown() override { std::system(("rm -rf '" + m_dir + "'").c_str()); }

    std::string m_dir;
    std::vector<uint8_t> m_bytes;
    CItemArray m_made, m_pending;
};

TEST_F(PendingItemsTest, EntriesNeverUsedAreSavedAsTheyWouldBeIfMade)
{
    ASSERT_EQ(m_pending.GetCount(), m_made.GetCount());
    const std::vector<uint8_t> expected = Saved(m_made);
    EXPECT_EQ(Saved(m_pending), expected);
    // Some used, some not: the same bytes again.
    for (int32_t i = 0; i < m_pending.GetCount(); i += 3)
        m_pending.GetItem(i);
    EXPECT_EQ(Saved(m_pending), expected);
}

TEST_F(PendingItemsTest, EveryEntryReadsAsTheEntryMadeWhenRead)
{
    for (int32_t i = m_pending.GetCount() - 1; i >= 0; --i)
        ExpectSameItem(*m_pending.GetItem(i), *m_made.GetItem(i));
    EXPECT_EQ(m_pending.CheckLinks(), 0);
}

TEST_F(PendingItemsTest, ChangesAndRemovalsWorkOnEntriesNotMadeYet)
{
    for (CItemArray* list : {&m_made, &m_pending}) {
        list->SetTitle(250, "renamed");
        list->RemoveItem(3);  // every later index moves down by one
        list->MoveItem(5, 100);
        list->InsertItem(0, 9999, 0, "", "added", KIND_MESSAGE, 0);
    }
    EXPECT_EQ(m_pending.CheckLinks(), 0);
    EXPECT_EQ(Saved(m_pending), Saved(m_made));
}

// The patrol and the views use one list from two threads: each entry is made
// once, whichever thread comes to it first.
TEST_F(PendingItemsTest, TwoThreadsUsingTheSameEntriesSeeTheSameItems)
{
    std::vector<const CItem*> seen[2];
    auto walk = [this](std::vector<const CItem*>& out, bool backwards) {
        const int32_t n = m_pending.GetCount();
        out.resize(static_cast<size_t>(n));
        for (int32_t k = 0; k < n; ++k) {
            const int32_t i = backwards ? n - 1 - k : k;
            const CItem* it = m_pending.GetItem(i);
            out[static_cast<size_t>(i)] = it->m_nNumber == m_made.GetItem(i)->m_nNumber ? it : nullptr;
        }
    };
    std::thread other(walk, std::ref(seen[1]), true);
    walk(seen[0], false);
    other.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(std::count(seen[0].begin(), seen[0].end(), nullptr), 0);
}

}  // namespace
