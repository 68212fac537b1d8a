// The document's changes to the address book: each marks the document
// modified and tells the views, and the refusals leave the book whole.

#include "store/KavDoc.h"

#include "framework/Hints.h"
#include "framework/UpdateHint.h"
#include "framework/View.h"

#include <gtest/gtest.h>

namespace {

// Keeps each notification as three numbers: the hint and the two indices of its CUpdateHint. -9
// marks an object of another type or none, and so stays distinct from -1, which is a real value in
// a rebuild hint.
struct HintLog : CView {
    void OnUpdate(CView*, LPARAM hint, CHintObject* object) override
    {
        const auto* update = dynamic_cast<CUpdateHint*>(object);
        hints.push_back({static_cast<int32_t>(hint), update ? update->m_nFirst : -9, update ? update->m_nIndex : -9});
    }
    std::vector<std::array<int32_t, 3>> hints;
};

class AddrBookEdit : public testing::Test {
protected:
    void SetUp() override
    {
        // The book is filled directly, giving root 0, folder 1, inside 2 and taro 3. The view is
        // added and the modified flag cleared after that, so a test sees its own changes and
        // nothing from the setup.
        Book().AddRoot();
        m_folder = Book().AddEntry(0, CAddr::FOLDER, 0, {}, "folder");
        m_inside = Book().AddEntry(m_folder, CAddr::ADDRESS, 0, "i@x", "inside");
        m_taro = Book().AddEntry(0, CAddr::ADDRESS, 7, "t@x", "taro");
        m_doc.AddView(&m_log);
        m_doc.SetModifiedFlag(false);
    }
    CAddrArray& Book() { return *m_doc.GetAddrBook(); }

    CKavDoc m_doc;
    HintLog m_log;
    int32_t m_folder = -1, m_inside = -1, m_taro = -1;
};

}  // namespace

TEST_F(AddrBookEdit, RefusalsChangeNothingAndTellNobody)
{
    CAddr fields;
    fields.m_strName = "x";
    EXPECT_EQ(m_doc.AddAddrEntry(nullptr, m_taro, fields), -1) << "an address holds no entries";
    // taro comes first in the list and could go by itself, so the whole list has to be checked
    // before anything is removed; the count of 4 below proves that it stayed.
    EXPECT_FALSE(m_doc.RemoveAddrEntries(nullptr, {m_taro, m_folder})) << "a folder with an entry: none goes";
    EXPECT_FALSE(m_doc.RemoveAddrEntries(nullptr, {0})) << "the root stays";
    EXPECT_FALSE(m_doc.MoveAddrEntries(nullptr, {m_taro, m_folder}, m_folder)) << "folders are not moved";
    EXPECT_FALSE(m_doc.MoveAddrEntries(nullptr, {m_taro}, m_inside)) << "into an address";
    EXPECT_FALSE(m_doc.SwapAddrEntries(nullptr, 0, m_taro));
    EXPECT_EQ(Book().GetCount(), 4);
    EXPECT_EQ(Book().CheckLinks(), 0);
    EXPECT_FALSE(m_doc.IsModified());
    EXPECT_TRUE(m_log.hints.empty());
}

TEST_F(AddrBookEdit, ChangesMarkTheDocumentAndNameWhatChanged)
{
    CAddr fields;
    fields.m_strName = "taro";
    fields.m_strAddress = "t2@x";
    // The name taro is already taken at the top level, and names are unique across folders, so the
    // new entry gets a suffix.
    const int32_t added = m_doc.AddAddrEntry(nullptr, m_folder, fields);
    EXPECT_EQ(Book().GetAt(added)->m_strName, "taro~1");
    EXPECT_TRUE(m_doc.IsModified());
    fields.m_strName = "taro";
    // Changing fields does not make the name unique, so from here on two entries are called taro.
    EXPECT_TRUE(m_doc.SetAddrFields(nullptr, added, fields));
    EXPECT_EQ(Book().GetAt(added)->m_strName, "taro") << "as typed";
    // The contents change places, not the entries: index m_inside now holds t2@x while its parent
    // and position stay as they were.
    EXPECT_TRUE(m_doc.SwapAddrEntries(nullptr, m_inside, added));
    EXPECT_EQ(Book().GetAt(m_inside)->m_strAddress, "t2@x");
    EXPECT_EQ(Book().GetAt(m_inside)->m_nParent, m_folder) << "links stay";
    // A move removes the entry and adds it again at the end. Removal shifts the higher indices
    // down, so m_taro and added are stale afterwards and the moved entry is looked up as the
    // folder's last child.
    EXPECT_TRUE(m_doc.MoveAddrEntries(nullptr, {m_taro}, m_folder));
    // Added again, it is made unique like any new entry: the name typed
    // twice above gives way.
    EXPECT_EQ(Book().GetAt(Book().GetLastChild(m_folder))->m_strName, "taro~1");
    EXPECT_EQ(Book().GetAt(Book().GetLastChild(m_folder))->m_nSpare, 0) << "added again as a plain address";
    EXPECT_EQ(Book().CheckLinks(), 0);
    using Hint = std::array<int32_t, 3>;
    // The swap gives two hints, one for each index, while the move gives a single rebuild hint
    // with no index of its own.
    EXPECT_EQ(m_log.hints, (std::vector<Hint>{{HINT_ADDR_ADDED, m_folder, added},
                                              {HINT_ADDR_CHANGED, m_folder, added},
                                              {HINT_ADDR_CHANGED, m_folder, m_inside},
                                              {HINT_ADDR_CHANGED, m_folder, added},
                                              {HINT_ADDR_REBUILT, m_folder, -1}}));
    m_doc.RemoveView(&m_log);
}
