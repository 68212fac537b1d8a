/*
 * Checks how a document passes hints to its attached views and how the two let go of each other.
 * Each test view logs what it is told and can then run a callback, which lets a test close or open
 * views, or start another broadcast, while one is still under way. The logs and the view count
 * then show who was reached and who is still attached.
 */
#include "framework/Document.h"
#include "framework/View.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

struct Told {
    CView* sender;
    LPARAM hint;
    CHintObject* object;
};

class CTestView : public CView {
public:
    std::vector<Told> told;
    std::function<void(LPARAM)> onHint;

    void OnUpdate(CView* sender, LPARAM hint, CHintObject* object) override
    {
        // Logged before the callback runs, so a view's own entry comes ahead of whatever a nested
        // broadcast adds.
        told.push_back({sender, hint, object});
        if (onHint)
            onHint(hint);
    }
};

constexpr LPARAM kHintItemState = 25;
constexpr LPARAM kHintNewMarked = 29;

}  // namespace

TEST(DocumentHints, ReachEveryViewButTheSenderWithTheSameObject)
{
    CDocument doc;
    CTestView a, b, c;
    doc.AddView(&a);
    doc.AddView(&b);
    doc.AddView(&c);
    // The views log only this object's address, so it has to stay in scope until the checks below
    // have read through it.
    CUpdateHint hint(nullptr, 7, 1);
    doc.UpdateAllViews(&b, kHintItemState, &hint);
    ASSERT_EQ(a.told.size(), 1u);
    ASSERT_EQ(c.told.size(), 1u);
    EXPECT_TRUE(b.told.empty());
    EXPECT_EQ(a.told[0].sender, &b);
    EXPECT_EQ(a.told[0].hint, kHintItemState);
    EXPECT_EQ(a.told[0].object, &hint);
    auto* got = static_cast<CUpdateHint*>(c.told[0].object);
    EXPECT_EQ(got->m_nIndex, 7);
    EXPECT_EQ(got->m_nFlag, 1);

    doc.UpdateAllViews(nullptr, kHintNewMarked);  // no sender: all, no object
    // One entry, not two, because b was the sender of the first broadcast and was skipped then.
    EXPECT_EQ(b.told.size(), 1u);
    EXPECT_EQ(b.told[0].object, nullptr);
    EXPECT_EQ(a.told.size(), 2u);
}

TEST(DocumentHints, ViewsAttachOnceAndDetachThemselves)
{
    CDocument doc;
    CTestView a;
    doc.AddView(&a);
    doc.AddView(&a);
    EXPECT_EQ(doc.GetViewCount(), 1u);
    EXPECT_EQ(a.GetDocument(), &doc);
    {
        // Destroyed at the end of this block while the document lives on; the count falling back
        // to 1 shows that its destructor detached it.
        CTestView gone;
        doc.AddView(&gone);
        EXPECT_EQ(doc.GetViewCount(), 2u);
    }
    EXPECT_EQ(doc.GetViewCount(), 1u);
    doc.UpdateAllViews(nullptr, 1);
    EXPECT_EQ(a.told.size(), 1u);

    CDocument other;
    other.AddView(&a);  // moving to another document leaves the first
    EXPECT_EQ(doc.GetViewCount(), 0u);
    EXPECT_EQ(a.GetDocument(), &other);
}

TEST(DocumentHints, DocumentGoingFirstDetachesItsViews)
{
    CTestView a;
    {
        CDocument doc;
        doc.AddView(&a);
    }
    EXPECT_EQ(a.GetDocument(), nullptr);  // and a's destructor does not touch the document
}

TEST(DocumentHints, ViewsClosedOrOpenedDuringABroadcastAreNotToldIt)
{
    CDocument doc;
    CTestView first;
    auto closed = std::make_unique<CTestView>();
    CTestView opened;
    first.onHint = [&](LPARAM) {
        // The first view is told first and destroys the next one before its turn, so the broadcast
        // must not follow a pointer it gathered earlier.
        closed.reset();
        doc.AddView(&opened);
    };
    doc.AddView(&first);
    doc.AddView(closed.get());
    doc.UpdateAllViews(nullptr, 40);
    EXPECT_EQ(first.told.size(), 1u);
    EXPECT_TRUE(opened.told.empty());
    // The callback runs again here, harmlessly: closed is already empty and opened is already
    // attached, so it gets this hint once.
    doc.UpdateAllViews(nullptr, 41);
    EXPECT_EQ(opened.told.size(), 1u);
}

TEST(DocumentHints, NestedBroadcastDoesNotLoseTheOuterOne)
{
    CDocument doc;
    CTestView a, c;
    // Held on the heap so that c's callback can destroy it while both broadcasts are still
    // running.
    auto b = std::make_unique<CTestView>();
    a.onHint = [&](LPARAM hint) {
        if (hint == 1)
            doc.UpdateAllViews(&a, 2);  // the inner one closes b
    };
    c.onHint = [&](LPARAM hint) {
        if (hint == 2)
            b.reset();
    };
    doc.AddView(&a);
    doc.AddView(b.get());
    doc.AddView(&c);
    doc.UpdateAllViews(nullptr, 1);
    // a: 1; c: 2 then 1; b was told 2 before c closed it, and is skipped for 1.
    ASSERT_EQ(c.told.size(), 2u);
    EXPECT_EQ(c.told[0].hint, 2);
    EXPECT_EQ(c.told[1].hint, 1);
    EXPECT_EQ(doc.GetViewCount(), 2u);
}
