// Pictures of the framework's windows with Japanese texts, written into the
// build folder (next to this test program) for a person to look at, and checked
// here for being drawn at all.

#include "GuiTestSupport.h"
#include "framework/MessageQueue.h"
#include "framework/qt/MainFrameBase.h"
#include "framework/qt/MyHelpDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <map>

namespace {

// The array is handed on as a bare pointer without a length, so the {0, 0} pair has to stay last.
// The first numbers are the control ids set in LoginPicture.
const HelpIdPair kLoginHelp[] = {{104, 4701}, {116, 4702}, {0, 0}};

// Has the parts of a login dialog but no behaviour behind its buttons; it exists to be drawn.
class LoginPicture : public CMyHelpDialog {
public:
    LoginPicture() : CMyHelpDialog(102)
    {
        setWindowTitle(Screen("ﾛｸﾞｲﾝ"));
        // Made with the dialog as parent, the layout also gives it the widgets added below, so
        // nothing has to be deleted by hand.
        auto* form = new QFormLayout(this);
        auto* id = new QLineEdit(Screen("ABC12345"));
        SetControlId(id, 104);
        auto* password = new QLineEdit(Screen("secret"));
        password->setEchoMode(QLineEdit::Password);
        SetControlId(password, 116);
        form->addRow(Screen("ﾕｰｻﾞｰ ID(&I):"), id);
        form->addRow(Screen("ﾊﾟｽﾜｰﾄﾞ(&P):"), password);
        auto* buttons = new QDialogButtonBox;
        buttons->addButton(Screen("OK"), QDialogButtonBox::AcceptRole);
        buttons->addButton(Screen("ｷｬﾝｾﾙ"), QDialogButtonBox::RejectRole);
        buttons->addButton(Screen("新規作成(&N)"), QDialogButtonBox::ActionRole);
        form->addRow(buttons);
    }
    const HelpIdPair* GetHelpIds() const override { return kLoginHelp; }
};

TEST(Screenshot, JapaneseTextIsDrawnWithRealGlyphs)
{
    // Two different words of the same length: drawn with missing-glyph boxes
    // they would look the same.
    QLabel a(Screen("ﾌｧｲﾙ 通信"));
    QLabel b(Screen("ﾍﾙﾌﾟ 表示"));
    for (QLabel* l : {&a, &b}) {
        // Both labels get the same size, because images of different sizes would be unequal
        // whatever was drawn in them.
        l->setFixedSize(160, 40);
        l->show();
    }
    const QImage ia = Snapshot(a);
    const QImage ib = Snapshot(b);
    // Two blank labels would fail the comparison below just as two rows of equal boxes would;
    // these checks tell the cases apart.
    EXPECT_GT(DrawnShare(ia), 0.02);
    EXPECT_GT(DrawnShare(ib), 0.02);
    EXPECT_NE(ia, ib);
}

TEST(Screenshot, MainFrameWithMenuStatusBarAndAChild)
{
    CMessageQueue queue;
    CMainFrameBase frame(queue);
    frame.setWindowTitle(Screen("Velumin - ABC12345"));
    // The menus below name commands by number only, so every number used there needs a row here
    // with its text and shortcut.
    frame.SetCommandTable({
        {32829, Sjis("ﾌﾟﾛﾊﾟﾃｨ(&R)"), "Alt+Return", {}},
        {32790, Sjis("自動巡回(&A)"), "F4", {}},
        {32884, Sjis("確認して巡回(&C)"), "F5", {}},
        {32795, Sjis("巡回の中止(&S)"), "Shift+F5", {}},
        {57664, Sjis("ﾊﾞｰｼﾞｮﾝ情報(&A)..."), {}, {}},
    });
    frame.BuildMenuBar({
        MenuPopup(Sjis("ﾌｧｲﾙ(&F)"), {MenuCommand(32829)}),
        MenuPopup(Sjis("通信(&C)"), {MenuCommand(32790), MenuCommand(32884), MenuSeparator(), MenuCommand(32795)}),
        MenuPopup(Sjis("ﾍﾙﾌﾟ(&H)"), {MenuCommand(57664)}),
    });
    // Empty handlers are enough to make a command count as handled. 32795 gets none, and the last
    // check of this test relies on that.
    frame.OnCommand(32790, [] {});
    frame.OnCommand(32884, [] {});
    frame.OnCommand(32829, [] {});
    frame.OnCommand(57664, [] {});
    // Panes are later read by position and not by id: 2565 is the third entry, hence
    // GetPaneText(2).
    frame.SetIndicators({{0, {}}, {2566, Sjis("00000行, 00桁")}, {2565, Sjis("000分00秒")}});
    frame.OnUpdateCommand(2566, [](CCmdUI& ui) { ui.SetText(Sjis("   12行,  3桁")); });
    frame.OnUpdateCommand(2565, [](CCmdUI& ui) { ui.SetText(Sjis("  5分07秒")); });
    frame.SetMessageText(Sjis("ﾚﾃﾞｨ"));
    auto* text = new QTextEdit;
    text->setPlainText(Screen("ﾌｫｰﾗﾑ 会議室 1 の新着ﾒｯｾｰｼﾞ\nお知らせ: 巡回が終わりました。"));
    frame.AddChild(text)->setWindowTitle(Screen("ABC12345 - ﾌﾞﾗｳｻﾞ"));
    frame.resize(640, 420);
    frame.show();
    // Gives the update handlers their turn before the picture is taken; otherwise the panes could
    // still show the zeros they were set up with.
    frame.RunIdle();
    const QImage picture = Snapshot(frame);
    EXPECT_TRUE(picture.save(OutputPath("gui-mainframe.png")));
    EXPECT_GT(DrawnShare(picture), 0.05);
    EXPECT_EQ(frame.GetPaneText(2), Screen("  5分07秒"));

    QMenu* comm = frame.FindMenu(Sjis("通信(&C)"));
    ASSERT_NE(comm, nullptr);
    // popup() returns at once, unlike exec(), so the picture can be taken while the menu is open.
    comm->popup(frame.mapToGlobal(QPoint(40, 30)));
    const QImage menu = Snapshot(*comm);
    EXPECT_TRUE(menu.save(OutputPath("gui-menu.png")));
    EXPECT_GT(DrawnShare(menu), 0.05);
    EXPECT_FALSE(frame.GetAction(32795)->isEnabled());  // no handler: shown disabled
    comm->hide();
}

TEST(Screenshot, Dialog)
{
    LoginPicture dialog;
    dialog.resize(360, 160);
    dialog.show();
    const QImage picture = Snapshot(dialog);
    EXPECT_TRUE(picture.save(OutputPath("gui-dialog.png")));
    EXPECT_GT(DrawnShare(picture), 0.05);
}

}  // namespace
