// The tree view base over the lazy tree model: children are asked for only
// when a node is first shown, the folder commands, copying and renaming a
// label (whose keys never reach the menus' shortcuts), the right button during
// a drag, a double-click on a mark, and scrolling while dragging.

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "framework/qt/CommonCommands.h"
#include "framework/qt/LazyTreeModel.h"
#include "framework/qt/MyTreeView.h"
#include "platform/Codepage.h"

namespace {

// A tree of named nodes: ids are positions in the table.
class TableSource : public ITreeSource {
public:
    struct Node {
        std::string text;
        NodeId parent;
        // Toggling turns 0 into 1 and anything else into 0, so a test sets 0 first to get a
        // predictable start.
        int state = -1;
    };
    // Nodes may be removed only from the end: taking one from the middle would shift the later ids
    // and make the parent links point at the wrong nodes.
    std::vector<Node> nodes;
    mutable std::map<NodeId, int> childCountAsked;
    mutable int childAsked = 0;
    int toggles = 0;

    // Text comes in as UTF-8 and is stored as CP932, the encoding in which GetText and Rename
    // exchange labels.
    NodeId Add(const char* utf8, NodeId parent)
    {
        nodes.push_back({Utf8ToCp932(utf8), parent});
        return static_cast<NodeId>(nodes.size() - 1);
    }
    // Scans the whole table, so siblings keep the order in which they were added. For the
    // fixture's forum (id 1) it gives ids 2 and 3, the room and the library.
    std::vector<NodeId> Children(NodeId parent) const
    {
        std::vector<NodeId> out;
        for (size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i].parent == parent)
                out.push_back(static_cast<NodeId>(i));
        return out;
    }
    int GetChildCount(NodeId parent) const override
    {
        ++childCountAsked[parent];
        return static_cast<int>(Children(parent).size());
    }
    NodeId GetChild(NodeId parent, int row) const override
    {
        ++childAsked;
        // A row outside the children throws instead of yielding a wrong node.
        return Children(parent).at(static_cast<size_t>(row));
    }
    NodeId GetParent(NodeId node) const override { return nodes.at(static_cast<size_t>(node)).parent; }
    // The inverse of GetChild: the library's parent is the forum, whose children are 2 and 3, so
    // id 3 is row 1. A top node works too, being found among the children of kRoot.
    int GetRow(NodeId node) const override
    {
        const std::vector<NodeId> siblings = Children(GetParent(node));
        return static_cast<int>(std::find(siblings.begin(), siblings.end(), node) - siblings.begin());
    }
    std::string GetText(NodeId node) const override { return nodes.at(static_cast<size_t>(node)).text; }
    int GetStateImage(NodeId node) const override { return nodes.at(static_cast<size_t>(node)).state; }
    bool ToggleStateImage(NodeId node) override
    {
        auto& n = nodes.at(static_cast<size_t>(node));
        n.state = n.state == 0 ? 1 : 0;
        ++toggles;
        return true;
    }
    bool Rename(NodeId node, const std::string& sjis) override
    {
        nodes.at(static_cast<size_t>(node)).text = sjis;
        return true;
    }
};

// A small tree in a shown view: the root holds the forum and the mail, and the forum holds the
// room and the library. It starts collapsed, so tests expand a node before working with what lies
// below. The view refers to the model and the model to the source, so the members are declared in
// the order source, model, view and destroyed in reverse.
class TreeView : public testing::Test {
protected:
    void SetUp() override
    {
        root = source.Add("ｻｰﾋﾞｽ", ITreeSource::kRoot);
        forum = source.Add("ﾌｫｰﾗﾑ", root);
        room = source.Add("会議室", forum);
        library = source.Add("ﾗｲﾌﾞﾗﾘ", forum);
        mail = source.Add("ﾒｰﾙ", root);
        model = std::make_unique<CLazyTreeModel>(source);
        view.setModel(model.get());
        view.resize(300, 200);
        view.show();
        RunEventsFor(20);
    }

    // Looks the index up anew from the node's id, so tests need not keep an index across changes
    // to the model.
    QModelIndex At(ITreeSource::NodeId node) const { return model->IndexOf(node); }

    TableSource source;
    ITreeSource::NodeId root = 0, forum = 0, room = 0, library = 0, mail = 0;
    std::unique_ptr<CLazyTreeModel> model;
    CMyTreeView view;
};

TEST_F(TreeView, ChildrenAreFetchedOnlyWhenTheirNodeIsFirstExpanded)
{
    // Showing the view has fetched the top level alone, which is the single root node.
    EXPECT_EQ(model->FetchedCount(ITreeSource::kRoot), 1);
    EXPECT_EQ(model->FetchedCount(root), 0);
    EXPECT_EQ(model->FetchedCount(forum), 0);
    // The expander shows without the children being fetched.
    EXPECT_TRUE(model->hasChildren(At(root)));
    view.expand(At(root));
    RunEventsFor(10);
    EXPECT_EQ(model->FetchedCount(root), 2);
    EXPECT_EQ(model->FetchedCount(forum), 0);
    EXPECT_EQ(At(forum).data().toString(), QStringLiteral("ﾌｫｰﾗﾑ"));

    // A node's children that changed are fetched again when next shown.
    source.Add("新しい会議室", forum);
    // The forum was not fetched before, so this first expansion finds the room, the library and
    // the added node.
    view.expand(At(forum));
    RunEventsFor(10);
    EXPECT_EQ(model->FetchedCount(forum), 3);
    // The added node is the last in the table, so removing it leaves the other ids valid.
    source.nodes.pop_back();
    // Drops the fetched children without asking for new ones, hence the 0 below; the fetch waits
    // for the next expansion.
    model->ChildrenChanged(forum);
    EXPECT_EQ(model->FetchedCount(forum), 0);
    // Collapsed first, because expanding a node that already counts as expanded does nothing.
    view.collapse(At(forum));
    view.expand(At(forum));
    RunEventsFor(10);
    EXPECT_EQ(model->FetchedCount(forum), 2);
}

TEST_F(TreeView, FolderCommandsExpandAndGoUpKeepingTheSelection)
{
    view.setCurrentIndex(At(root));
    view.OnExpandAll();
    EXPECT_TRUE(view.isExpanded(At(root)));
    EXPECT_TRUE(view.isExpanded(At(forum)));
    EXPECT_EQ(view.currentIndex(), At(root));

    // Undoes the expansion above, so that the forum can only be open again through OnExpandThis.
    view.collapseAll();
    view.expand(At(root));
    view.setCurrentIndex(At(forum));
    view.OnExpandThis();
    EXPECT_TRUE(view.isExpanded(At(forum)));
    EXPECT_EQ(view.currentIndex(), At(forum));

    view.setCurrentIndex(At(room));
    view.OnGoUpFolder();
    EXPECT_EQ(view.currentIndex(), At(forum));
    view.OnGoUpFolder();
    // The call before this one went from the forum to the root, so this one already finds no
    // parent and changes nothing.
    view.OnGoUpFolder();
    EXPECT_EQ(view.currentIndex(), At(root));
    view.OnGoUpFolder();  // the root has no parent: nothing happens
    EXPECT_EQ(view.currentIndex(), At(root));

    // Enabled as the table says.
    for (uint32_t id : {ID_EXPAND_ALL, ID_EXPAND_THIS, ID_EDIT_COPY, ID_GO_UP_FOLDER, ID_RENAME}) {
        CCmdUI state(id);
        // Passing a CCmdUI asks for the state without running the command; true shows that the
        // view answers for this id.
        ASSERT_TRUE(view.OnCmdMsg(id, &state));
        EXPECT_TRUE(state.m_bEnabled) << id;
    }
    // Without a current item these two commands have nothing to act on, so they must be disabled.
    view.setCurrentIndex({});
    CCmdUI copy(ID_EDIT_COPY), expandThis(ID_EXPAND_THIS);
    view.OnCmdMsg(ID_EDIT_COPY, &copy);
    view.OnCmdMsg(ID_EXPAND_THIS, &expandThis);
    EXPECT_FALSE(copy.m_bEnabled);
    EXPECT_FALSE(expandThis.m_bEnabled);
}

TEST_F(TreeView, CopyTakesExactlyTheSelectedLabelAndNothingWithoutOne)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // A known text in the clipboard shows whether a copy without a selection leaves it alone.
    clipboard->setText(QStringLiteral("before"));
    view.setCurrentIndex({});
    view.OnEditCopy();
    EXPECT_EQ(clipboard->text(), QStringLiteral("before"));
    view.expand(At(root));
    view.setCurrentIndex(At(mail));
    view.OnEditCopy();
    EXPECT_EQ(clipboard->text(), QStringLiteral("ﾒｰﾙ"));
}

TEST_F(TreeView, WhileALabelIsEditedItsKeysNeverReachTheShortcuts)
{
    QMainWindow window;
    auto* tree = new CMyTreeView;
    // Shares the fixture's model. The window owns the tree and is a local, so both are gone before
    // the model is.
    tree->setModel(model.get());
    window.setCentralWidget(tree);
    int deletes = 0;
    auto* del = new QAction(&window);
    del->setShortcut(QKeySequence(Qt::Key_Delete));
    QObject::connect(del, &QAction::triggered, [&] { ++deletes; });
    window.addAction(del);
    window.show();
    // Shortcuts fire only in the active window, so without this the first Delete would not be
    // counted.
    window.activateWindow();
    RunEventsFor(20);

    tree->setCurrentIndex(model->IndexOf(root));
    tree->setFocus();
    // Proves that the shortcut works at all; otherwise a count that stays at 1 during editing
    // would mean nothing.
    QTest::keyClick(tree, Qt::Key_Delete);
    EXPECT_EQ(deletes, 1);  // outside editing the shortcut is the menus'

    tree->OnRename();
    ASSERT_TRUE(tree->IsEditing());
    auto* editor = tree->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    editor->setText(QStringLiteral("ABCD"));
    // With the cursor at the start Delete removes the A, so ABCD becomes BCD and shows that the
    // key reached the editor.
    editor->setCursorPosition(0);
    QTest::keyClick(editor, Qt::Key_Delete);
    EXPECT_EQ(editor->text(), QStringLiteral("BCD"));
    EXPECT_EQ(deletes, 1);
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor commits and closes through queued calls, so events must run before the result is
    // checked.
    RunEventsFor(10);
    EXPECT_FALSE(tree->IsEditing());
    EXPECT_EQ(source.nodes[static_cast<size_t>(root)].text, "BCD");
}

TEST_F(TreeView, TheRightButtonDuringADragOpensNoMenu)
{
    int menus = 0;
    // With this policy the view emits a signal in place of opening a menu, so the requests can be
    // counted.
    view.setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(&view, &QWidget::customContextMenuRequested, [&] { ++menus; });
    const auto rightClick = [&] {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), view.viewport()->mapToGlobal(QPoint(10, 10)));
        QCoreApplication::sendEvent(view.viewport(), &event);
    };
    // The click outside a drag must count first, or the unchanged 1 below would prove nothing.
    rightClick();
    EXPECT_EQ(menus, 1);
    view.SetDragging(true);
    rightClick();
    EXPECT_EQ(menus, 1);
    view.SetDragging(false);
}

TEST_F(TreeView, ADoubleClickOnAMarkActsAsTwoSingleClicks)
{
    source.nodes[static_cast<size_t>(mail)].state = 0;
    view.expand(At(root));
    RunEventsFor(10);
    const QRect item = view.visualRect(At(mail));
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.rect = item;
    // Without this feature the style reserves no room for a mark, and the computed point would
    // miss it.
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QPoint mark = view.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &view).center();
    // Press, release, double-click, release, as the system delivers them.
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, mark);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, mark);
    EXPECT_EQ(source.toggles, 1);
    const QPointF at(mark);
    // Sent by hand because QTest's double-click adds presses of its own, which would upset the
    // count of toggles.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, view.viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &dbl);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, mark);
    RunEventsFor(10);
    // One toggle from the first press and one from the double-click: the state went from 0 to 1
    // and back to 0.
    EXPECT_EQ(source.toggles, 2);
    EXPECT_FALSE(view.IsEditing());
}

TEST_F(TreeView, DraggingNearTheEdgesScrollsOneNodeAtATime)
{
    // Sixty more nodes cannot fit into a view 120 pixels high, so there is something to scroll.
    for (int i = 0; i < 60; ++i)
        source.Add(("項目" + std::to_string(i)).c_str(), mail);
    // The nodes were added to the source behind the model's back; the reset makes it ask again.
    model->Reset();
    view.resize(200, 120);
    view.OnExpandAll();
    RunEventsFor(20);
    const auto firstVisible = [&] { return view.indexAt(QPoint(1, 1)); };
    const QModelIndex top = firstVisible();
    view.DragScroll(QPoint(10, 5));  // already at the top
    EXPECT_EQ(firstVisible(), top);
    // Three pixels from the bottom edge lies in the scrolling zone, and one call moves exactly one
    // node.
    view.DragScroll(QPoint(10, view.viewport()->height() - 3));
    EXPECT_EQ(firstVisible(), view.indexBelow(top));
    // The middle of the view is outside both zones, so the top node stays the same.
    view.DragScroll(QPoint(10, view.viewport()->height() / 2));
    EXPECT_EQ(firstVisible(), view.indexBelow(top));
    view.DragScroll(QPoint(10, 2));
    EXPECT_EQ(firstVisible(), top);
}

TEST(TreeFont, DefaultsToNinePointsAndIsSharedByEveryPane)
{
    InitTreeFontDefaults();
    EXPECT_EQ(GetTreeLogFont(), DefaultTreeLogFont());
    EXPECT_DOUBLE_EQ(GetTreeFont().pointSizeF(), 9.0);
    LogFont bigger = DefaultTreeLogFont();
    bigger.height = LogFontHeightOfPoints(14);
    SetTreeLogFont(bigger);
    // Setting the LogFont changes only the description; the shared font is built anew from it
    // here, and each view takes it over in OnUpdate.
    RecreateTreeFont();
    CMyTreeView a, b;
    a.OnUpdate(nullptr, 0, nullptr);
    b.OnUpdate(nullptr, 0, nullptr);
    // The tolerance leaves room for rounding when points are turned into a font height and back.
    EXPECT_NEAR(a.font().pointSizeF(), 14.0, 0.3);
    EXPECT_EQ(a.font(), b.font());
    // The font is shared by the whole process, so the defaults are put back for the tests that
    // follow.
    InitTreeFontDefaults();
}

}  // namespace
