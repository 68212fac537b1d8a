// The toolbars' drop-down buttons: a button whose command opens a menu of the
// favorites, the definitions of new, the entries being written, the marked
// entries or the reserved places, under the button the cursor is on. The
// items lead into the browser.

#include "shell/MainFrame.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QScreen>

#include "framework/CmdTarget.h"
#include "platform/Codepage.h"
#include "shell/FlatToolBar.h"
#include "shell/MainMenu.h"
#include "shell/PlaceView.h"
#include "shell/SplitterFrame.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/JumpMenus.h"
#include "store/KavDoc.h"

namespace {

constexpr uint32_t kDropDowns[] = {ID_DROP_FAVORITES, ID_DROP_NEW_DEFINITION, ID_DROP_COMPOSED, ID_DROP_MARKED,
                                   ID_DROP_RESERVED};
// Each pair is the first and last id of one kind of jump item, both ends included. All five ranges
// share the handler in RegisterDropDownCommands, which hands the id to CJumpMenus.
constexpr uint32_t kJumpRanges[][2] = {{ID_NEW_DEFINITION_FIRST, ID_NEW_DEFINITION_LAST},
                                       {ID_FAVORITE_FIRST, ID_FAVORITE_LAST},
                                       {ID_COMPOSED_FIRST, ID_COMPOSED_LAST},
                                       {ID_MARKED_FIRST, ID_MARKED_LAST},
                                       {ID_RESERVED_FIRST, ID_RESERVED_LAST}};

// How many items a menu shows before it would be taller than the screen.
size_t ItemsThatFit(const QWidget& owner)
{
    const QScreen* screen = owner.screen() != nullptr ? owner.screen() : QGuiApplication::primaryScreen();
    const int height = screen != nullptr ? screen->availableGeometry().height() : 480;
    // A row is estimated as the font height plus 6 pixels, and at least 1 so that the division
    // below cannot be by zero.
    const int row = std::max(1, owner.fontMetrics().height() + 6);
    // One row is held back, and the result is never below 1. With 1040 pixels available and a font
    // height of 20, a row is 26, 1040 / 26 gives 40, and 39 items fit.
    return static_cast<size_t>(std::max(1, height / row - 1));
}

// Calls itself for each submenu, so the Qt menu nests as deep as the items do.
void FillJumpMenu(QMenu& menu, const std::vector<JumpMenuItem>& items, CMainFrame& frame)
{
    for (const JumpMenuItem& item : items) {
        const QString text = QString::fromStdString(Cp932ToUtf8(item.text));
        // An item with text but no id counts as a submenu even when its popup is empty, so an
        // empty folder still appears as one. The separator test below relies on this one coming
        // first.
        if (!item.popup.empty() || (item.id == 0 && !item.text.empty())) {
            FillJumpMenu(*menu.addMenu(text), item.popup, frame);
            continue;
        }
        if (item.id == 0) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(text);
        action->setEnabled(item.enabled);
        // Only an item that is already checked becomes checkable; choosing any other leaves no
        // mark on it.
        action->setCheckable(item.checked);
        action->setChecked(item.checked);
        action->setData(item.id);
        // The id is copied because the items may be gone when the action fires: BuildDropDownMenu
        // passes a temporary vector.
        const uint32_t id = item.id;
        QObject::connect(action, &QAction::triggered, &frame, [&frame, id] { frame.ExecuteCommand(id); });
    }
}

}  // namespace

void CMainFrame::RegisterDropDownCommands()
{
    for (const uint32_t id : kDropDowns) {
        OnCommand(id, [this, id] { OnDropDown(id); });
        OnUpdateCommand(id, [this](CCmdUI& cmdUI) { cmdUI.Enable(GetDocument() != nullptr); });
    }
    for (const auto& range : kJumpRanges)
        OnCommandRange(range[0], range[1], [this](uint32_t id) {
            // An id has a meaning only in the menu built last, so it is dropped when no menu was
            // built or the current document is not the one that menu was built for.
            if (m_pJumpMenus != nullptr && GetDocument() == m_pJumpDoc)
                m_pJumpMenus->Choose(id);
        });
    OnUpdateCommandRange(ID_NEW_DEFINITION_FIRST, ID_NEW_DEFINITION_LAST, [this](CCmdUI& cmdUI) {
        CKavDoc* doc = GetDocument();
        cmdUI.Enable(doc != nullptr);
        // The offset in the range is compared with the document's choice: with m_nNewPatrols at 2,
        // the item ID_NEW_DEFINITION_FIRST + 2 gets the radio mark.
        cmdUI.SetRadio(doc != nullptr && doc->m_nNewPatrols == static_cast<int32_t>(cmdUI.m_nID - ID_NEW_DEFINITION_FIRST));
    });
    OnCommand(ID_ORGANIZE_FAVORITES, [this] { OrganizeFavorites(); });
}

std::vector<JumpMenuItem> CMainFrame::DropDownItems(uint32_t id)
{
    CKavDoc* doc = GetDocument();
    if (doc == nullptr)
        return {};
    // This object must outlast the menu, since the range handlers call Choose on it. Each call
    // replaces it, so the ids of an earlier menu are from then on read against the new one.
    m_pJumpMenus = std::make_unique<CJumpMenus>(*doc);
    m_pJumpDoc = doc;
    const size_t fit = ItemsThatFit(*this);
    switch (id) {
    // Two fixed commands and a separator stand before the document's own favorites. This menu and
    // the one of new definitions are built without the screen limit.
    case ID_DROP_FAVORITES: {
        std::vector<JumpMenuItem> items{{ID_ADD_TO_FAVORITES, Utf8ToCp932("お気に入りに追加(&A)...")},
                                        {ID_ORGANIZE_FAVORITES, Utf8ToCp932("お気に入りの整理(&E)")},
                                        {}};
        for (JumpMenuItem& item : m_pJumpMenus->BuildFavorites())
            items.push_back(std::move(item));
        return items;
    }
    case ID_DROP_NEW_DEFINITION:
        return m_pJumpMenus->BuildNewDefinitions();
    case ID_DROP_COMPOSED:
        return m_pJumpMenus->BuildComposed(fit);
    case ID_DROP_MARKED:
        return m_pJumpMenus->BuildMarked(fit);
    case ID_DROP_RESERVED:
        return m_pJumpMenus->BuildReserved(fit);
    default:
        return {};
    }
}

// Builds the menu without looking at the cursor; that check belongs to OnDropDown. The caller owns
// the menu although the frame is its parent.
std::unique_ptr<QMenu> CMainFrame::BuildDropDownMenu(uint32_t id)
{
    auto menu = std::make_unique<QMenu>(this);
    FillJumpMenu(*menu, DropDownItems(id), *this);
    return menu;
}

bool CMainFrame::DropDownCorner(uint32_t id, QPoint& corner) const
{
    // A drop-down command from the keyboard (the cursor on no such button)
    // opens nothing.
    const QPoint cursor = QCursor::pos();
    // The widget under the cursor may be a child of the toolbar, so the search climbs through the
    // parents. The first toolbar met decides, and it must have this very command at the cursor.
    for (QWidget* w = QApplication::widgetAt(cursor); w != nullptr; w = w->parentWidget())
        if (auto* bar = qobject_cast<CFlatToolBar*>(w))
            return bar->CommandAt(cursor) == id && bar->ButtonCorner(id, corner);
    return false;
}

void CMainFrame::OnDropDown(uint32_t id)
{
    QPoint corner;
    if (GetDocument() == nullptr || !DropDownCorner(id, corner))
        return;
    // exec returns when the menu has closed, and the temporary pointer keeps the menu alive until
    // the end of this statement.
    BuildDropDownMenu(id)->exec(corner);
}

void CMainFrame::OrganizeFavorites()
{
    CKavDoc* doc = GetDocument();
    if (doc == nullptr)
        return;
    // The favorites folder is looked up among the children of item 0; a negative index means there
    // is none.
    const int32_t folder = doc->GetPlaceTree()->FindChildByKind(0, KIND_FAVORITES);
    if (folder < 0)
        return;
    doc->ShowPlace(folder, -1, false, false);
    // Several windows may show the document, so the folder is expanded in the first browser that
    // has it selected, and in none if no browser does.
    for (CMyChildFrame* frame : CMyChildFrame::FramesOf(doc))
        if (auto* browser = dynamic_cast<CSplitterFrame*>(frame);
            browser != nullptr && browser->GetPlaceView()->GetSelectedIndex() == folder) {
            browser->GetPlaceView()->ExpandItem(folder);
            return;
        }
}
