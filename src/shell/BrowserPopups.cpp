// The browser's popups that are filled when they open: the mail folders the
// shown mail can move to, and the shown mail's attachments to save or open;
// and adding a file to a composed entry.

#include <QMenu>

#include "platform/Codepage.h"
#include "shell/AttachedFiles.h"
#include "shell/PlaceView.h"
#include "shell/SplitterFrame.h"
#include "shell/SubView.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "store/PathUtil.h"
#include "store/ShellServices.h"
#include "store/ShellUtil.h"

namespace {

// A popup of the folder tree holds at most this many mail folders.
constexpr uint32_t MOVE_TO_SLOTS = ID_MOVE_TO_LAST - ID_MOVE_TO_FIRST + 1;
// Both end ids are usable, hence the one added: ids 10 to 14 would give 5 slots. The width of the
// save range limits the open menu too.
constexpr uint32_t ATTACHMENT_SLOTS = ID_SAVE_ATTACHMENT_LAST - ID_SAVE_ATTACHMENT_FIRST + 1;

// Titles and file names are held in code page 932, while Qt is given UTF-8.
QString ScreenText(const std::string& sjis) { return QString::fromStdString(Cp932ToUtf8(sjis)); }

// Searches depth first. An action that opens a submenu is never returned itself, and separators
// are passed over, since an action without data reads as id 0.
QAction* FindAction(QMenu& menu, uint32_t id)
{
    for (QAction* action : menu.actions()) {
        if (action->menu() != nullptr) {
            if (QAction* found = FindAction(*action->menu(), id))
                return found;
        } else if (action->data().toUInt() == id && !action->isSeparator()) {
            return action;
        }
    }
    return nullptr;
}

// The popup that holds the action, searched from the menu down.
QMenu* PopupOf(QMenu& menu, QAction* action)
{
    // The placeholder may sit in a submenu, and new items must be inserted into the menu that
    // holds it. The result is null when the action is nowhere below; the callers pass one just
    // found in the same menu.
    if (menu.actions().contains(action))
        return &menu;
    for (QAction* a : menu.actions())
        if (a->menu() != nullptr)
            if (QMenu* found = PopupOf(*a->menu(), action))
                return found;
    return nullptr;
}

}  // namespace

// ---- Moving a mail to a mail folder

int CSplitterFrame::MovableMailClass() const
{
    // 0 means the shown entry cannot be moved. An entry whose parent is not index 0 is refused, so
    // a mail nested under another does not move by itself.
    if (IsAutoPatrolRunning() || ShownKind() == 0 || SelectedPlace() == nullptr || m_pList->GetOwner() == nullptr ||
        m_pList->GetParent(m_nCurrent) != 0)
        return 0;
    return ClassifyMailKind(ShownKind());
}

// Returns how many items went into this popup; a submenu counts as one, whatever it holds. The ids
// run on through all levels: for folder A, a submenu with B, then C, the slots are 0, 1 and 2,
// matching the positions in m_moveToPlaces.
int CSplitterFrame::AddFolderItems(QMenu& popup, QAction* before, int32_t parent, bool enabled)
{
    const CItemArray& tree = *m_doc.GetPlaceTree();
    int added = 0;
    for (int32_t child = tree.GetFirstChild(parent); child >= 0; child = tree.GetNextSibling(child)) {
        const CItem& place = *tree.GetItem(child);
        // Once the slots are used up, further mail folders are left out, while plain folders still
        // become submenus.
        if (place.m_nKind == KIND_MAIL_FOLDER && m_moveToPlaces.size() < MOVE_TO_SLOTS) {
            // Taken before push_back, when the size is still the index the new element will get.
            const auto id = static_cast<uint32_t>(ID_MOVE_TO_FIRST + m_moveToPlaces.size());
            m_moveToPlaces.push_back(child);
            auto* item = new QAction(ScreenText(place.m_szTitle), &popup);
            item->setData(id);
            item->setEnabled(enabled);
            connect(item, &QAction::triggered, this, [this, id] { OnCmdMsg(id, nullptr); });
            // In a submenu before is null, and Qt then appends the item at the end.
            popup.insertAction(before, item);
            ++added;
        } else if (place.m_nKind == KIND_FOLDER) {
            auto* sub = new QMenu(ScreenText(place.m_szTitle), &popup);
            sub->setEnabled(enabled);
            popup.insertMenu(before, sub);
            AddFolderItems(*sub, nullptr, child, enabled);
            ++added;
        }
    }
    return added;
}

void CSplitterFrame::FillMoveToMenu(QMenu& popup, QAction* placeholder)
{
    // The slots belong to the menu filled last, so the old ones must go before new ids are given
    // out.
    m_moveToPlaces.clear();
    const bool enabled = MovableMailClass() != 0;
    if (AddFolderItems(popup, placeholder, PLACE_MAIL, enabled) > 0) {
        // Removed only after filling, because it marks where the items are inserted.
        popup.removeAction(placeholder);
        return;
    }
    placeholder->setText(QString::fromUtf8("(なし)"));
    placeholder->setEnabled(false);
}

void CSplitterFrame::OnMoveToFolder(uint32_t id)
{
    // An id below the range wraps to a very large slot and fails the size test, so one comparison
    // covers both ends.
    const size_t slot = id - ID_MOVE_TO_FIRST;
    if (IsAutoPatrolRunning() || slot >= m_moveToPlaces.size() || ShownKind() == 0 || SelectedPlace() == nullptr)
        return;
    const int32_t target = m_moveToPlaces[slot];
    const CItem* place = m_doc.GetItem(target);
    // The index was stored when the menu was filled, so the place is looked up and its kind tested
    // again before the move.
    if (place != nullptr && place->m_nKind == KIND_MAIL_FOLDER)
        m_doc.MoveItems(m_pPlaceView->GetSelectedIndex(), m_nCurrent, target);
}

// ---- The shown mail's attachments

void CSplitterFrame::FillAttachmentMenu(QMenu& popup, QAction* placeholder, uint32_t firstId)
{
    const size_t count = std::min<size_t>(m_attachments.size(), ATTACHMENT_SLOTS);
    for (size_t i = 0; i < count; ++i) {
        // firstId decides between saving and opening; subtracting the same base in the handler
        // gives back the index in m_attachments.
        const auto id = static_cast<uint32_t>(firstId + i);
        auto* item = new QAction(ScreenText(m_attachments[i].m_strFileName), &popup);
        item->setData(id);
        connect(item, &QAction::triggered, this, [this, id] { OnCmdMsg(id, nullptr); });
        popup.insertAction(placeholder, item);
    }
    if (count > 0) {
        popup.removeAction(placeholder);
        return;
    }
    placeholder->setText(QString::fromUtf8("(なし)"));
    placeholder->setEnabled(false);
}

// A placeholder is recognised by the first id of its range. A menu without that id is left as it
// is.
void CSplitterFrame::FillEntryPopups(QMenu& menu)
{
    if (QAction* at = FindAction(menu, ID_MOVE_TO_FIRST))
        FillMoveToMenu(*PopupOf(menu, at), at);
    for (const uint32_t first : {ID_SAVE_ATTACHMENT_FIRST, ID_OPEN_ATTACHMENT_FIRST})
        if (QAction* at = FindAction(menu, first))
            FillAttachmentMenu(*PopupOf(menu, at), at, first);
}

void CSplitterFrame::OnSaveAttachment(uint32_t id)
{
    const size_t record = id - ID_SAVE_ATTACHMENT_FIRST;
    if (record < m_attachments.size())
        SaveAttachmentAs(m_attachments[record], m_doc);
}

void CSplitterFrame::OnOpenAttachment(uint32_t id)
{
    const size_t record = id - ID_OPEN_ATTACHMENT_FIRST;
    if (record < m_attachments.size())
        OpenAttachment(m_attachments[record]);
}

// ---- Adding a file to a composed entry

bool CSplitterFrame::CanAddAttachment() const
{
    const int32_t kind = ShownKind();
    return kind == KIND_MAIL_TO_SEND || kind == KIND_FORWARD_MAIL || kind == KIND_POST;
}

void CSplitterFrame::AddAttachment()
{
    if (!CanAddAttachment())
        return;
    IShellServices* shell = GetShellServices();
    // Without shell services the path stays empty and is handled like a cancelled dialog.
    const std::string path = shell != nullptr ? shell->BrowseForOpenFile(m_doc.m_szAddEnclosurePath) : std::string();
    if (path.empty())
        return;
    // Remembered so that the next browse is given the folder of this file.
    m_doc.m_szAddEnclosurePath = GetFolderOfPath(path);
    CItem& entry = *m_pList->GetItem(m_nCurrent);
    // The paths form one text with a line break after each: "a.txt\n" plus b.txt becomes
    // "a.txt\nb.txt\n". Going through c_str ends the old text at its first null character.
    entry.m_strPath = std::string(entry.m_strPath.c_str()) + path + "\n";
    // The entry was changed in place, so the list has to be marked as modified by hand.
    m_pList->m_bModified = 1;
    RefreshCurrentMessage();
}
