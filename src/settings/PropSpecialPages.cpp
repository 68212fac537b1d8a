/*
 * Each page here copies flags and texts of the selected item, or options of the document, into its
 * members in Load, and DoDataExchange moves them between members and controls. There is no
 * separate apply step: the click and edit handlers write a change straight back to the item or the
 * document. The handlers read the members and not the widgets, so a member must already hold the
 * new state when its handler runs. UpdateControls then greys whatever the current choices make
 * pointless.
 */
#include "settings/PropSpecialPages.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

#include "framework/Hints.h"
#include "settings/ModelessPropSheet.h"
#include "settings/SheetText.h"
#include "store/KavDoc.h"

namespace {

constexpr int IDC_CLIP_NAME = 175;
// This bit and the two below live in the same m_dwFlags word of an item, but each is read only by
// the page for its own kind of place.
constexpr uint32_t CLIP_DELETE_READ = 0x80000000u;
constexpr uint32_t STATUS_SAVE_TO_FILE = 0x800;
constexpr uint32_t STATUS_APPEND = 0x1000;

}  // namespace

// ---- A clipping folder

CPropPlaceClip::CPropPlaceClip()
{
    m_pName = AddField(IDC_CLIP_NAME, "ﾌｫﾙﾀﾞ名(&F):");
    m_pNumber = AddField(112, "番号(&N):");
    m_pCount = AddField(185, "記事数(&M):");
    m_pDeleteRead = AddCheck(IDC_DELETE_READ, "読んだら、削除する(&D)");
    // Of the four controls on this page only this box has a handler, so the three fields serve for
    // display.
    OnClicked(m_pDeleteRead, [this] { SetItemFlag(CLIP_DELETE_READ, m_bDeleteRead); });
}

void CPropPlaceClip::Load(const PropSelection& sel, CKavDoc&)
{
    const CItem& item = *sel.item;
    m_strName = item.m_szTitle;
    m_strNumber = NumberText(item.m_nNumber);
    m_strCount = CountText(item.m_nNew);
    m_bDeleteRead = (item.m_dwFlags & CLIP_DELETE_READ) != 0;
}

bool CPropPlaceClip::DoDataExchange(bool save)
{
    // Name, number and count go one way, from member to field. On saving they are skipped, so text
    // in those fields never reaches the members; the check box below goes both ways.
    if (!save) {
        ExchangeText(m_pName, m_strName, false);
        ExchangeText(m_pNumber, m_strNumber, false);
        ExchangeText(m_pCount, m_strCount, false);
    }
    ExchangeCheck(m_pDeleteRead, m_bDeleteRead, save);
    return true;
}

// ---- The status place

CPropGuest::CPropGuest() : CPropNameGo(true)
{
    m_pSave = AddCheck(IDC_SAVE_TO_FILE, "ﾌｧｲﾙに保存(&S)");
    m_pAppend = AddCheck(IDC_APPEND, "ﾌｧｲﾙの最後に追加'(&P)");
    m_pFile = AddField(IDC_FILE, "ﾌｧｲﾙ(&F):", true);
    m_pBrowse = AddButton(IDC_BROWSE, "...");
    // The file controls depend on this box, so the handler refreshes them as well as storing the
    // flag. The append box below has no dependants and only stores its flag.
    OnClicked(m_pSave, [this] {
        SetItemFlag(STATUS_SAVE_TO_FILE, m_bSaveToFile);
        UpdateControls();
    });
    OnClicked(m_pAppend, [this] { SetItemFlag(STATUS_APPEND, m_bAppend); });
    OnEdited(m_pFile, [this] {
        // Item() can return null, in which case the edited path stays in m_strFile alone.
        if (CItem* item = Item())
            item->m_strText = m_strFile;
    });
    connect(m_pBrowse, &QPushButton::clicked, this, [this] { Browse(); });
}

void CPropGuest::Load(const PropSelection& sel, CKavDoc& doc)
{
    CPropNameGo::Load(sel, doc);
    const CItem& item = *sel.item;
    m_bSaveToFile = (item.m_dwFlags & STATUS_SAVE_TO_FILE) != 0;
    m_bAppend = (item.m_dwFlags & STATUS_APPEND) != 0;
    m_strFile = item.m_strText;
}

bool CPropGuest::DoDataExchange(bool save)
{
    CPropNameGo::DoDataExchange(save);
    ExchangeCheck(m_pSave, m_bSaveToFile, save);
    ExchangeCheck(m_pAppend, m_bAppend, save);
    ExchangeText(m_pFile, m_strFile, save);
    return true;
}

void CPropGuest::UpdateControls()
{
    CPropNameGo::UpdateControls();
    const bool trash = ItemInTrash();
    // The append box, the path and the browse button are usable only while saving is ticked and
    // the item is outside the trash. In the trash the save box itself is locked too, whatever its
    // state. Disabling changes no value, so a path survives switching saving off and on.
    const bool saving = m_pSave->isChecked() && !trash;
    m_pSave->setEnabled(!trash);
    m_pAppend->setEnabled(saving);
    m_pFile->setEnabled(saving);
    m_pBrowse->setEnabled(saving);
}

void CPropGuest::Browse()
{
    const QString chosen = QFileDialog::getSaveFileName(this, QString(), PathOnScreen(m_strFile),
                                                        Tr("ﾃｷｽﾄ ﾌｧｲﾙ (*.TXT *.txt);;すべてのﾌｧｲﾙ (*)"));
    // The item is asked for after the file dialog has closed, since a modal dialog runs its own
    // event loop and the selection need not be the same afterwards. A cancelled dialog returns an
    // empty name and leaves path and item untouched.
    CItem* item = Item();
    if (chosen.isEmpty() || item == nullptr)
        return;
    m_strFile = PathFromScreen(chosen);
    item->m_strText = m_strFile;
    // The new path is already in the member and the item; this only brings the field into line
    // with them.
    DoDataExchange(false);
}

// ---- Attribute

CPropAttr::CPropAttr() : CItemPage("属性")
{
    m_pHidden = AddCheck(IDC_HIDDEN, "隠す(&H)");
    OnClicked(m_pHidden, [this] {
        CItem* item = Item();
        CKavDoc* doc = Document();
        if (item == nullptr || doc == nullptr)
            return;
        item->SetFlags(m_bHidden ? PLACE_HIDDEN : 0, PLACE_HIDDEN);
        // Only hiding rebuilds the tree at once; a place shown again comes
        // back at the tree's next rebuild.
        if (m_bHidden)
            doc->UpdateAllViews(nullptr, HINT_PLACE_HIDDEN, nullptr);
    });
}

void CPropAttr::Load(const PropSelection& sel, CKavDoc&)
{
    m_bHidden = (sel.item->m_dwFlags & PLACE_HIDDEN) != 0;
}

bool CPropAttr::DoDataExchange(bool save)
{
    ExchangeCheck(m_pHidden, m_bHidden, save);
    return true;
}

// ---- The trash

CPropTrash::CPropTrash()
{
    m_pEmpty = AddCheck(IDC_EMPTY_ON_EXIT, "終了時にごみ箱を空にする(&E)");
    m_pDelete = AddCheck(IDC_DELETE_AT_ONCE, "ごみ箱に移動しないで、削除と同時に消す(&N)");
    m_pConfirm = AddCheck(IDC_CONFIRM, "ごみ箱に移動時に確認ﾒｯｾｰｼﾞを表示(&P)");
    m_pComments = AddCheck(IDC_WITH_COMMENTS, "ｺﾒﾝﾄ ﾂﾘｰの場合は、ｺﾒﾝﾄもごみ箱に移動する(&C)");
    // One handler serves all four boxes. It stores before it refreshes, and since Store writes the
    // whole set, it need not know which box was clicked.
    for (QCheckBox* box : {m_pEmpty, m_pDelete, m_pConfirm, m_pComments})
        OnClicked(box, [this] {
            Store();
            UpdateControls();
        });
}

void CPropTrash::Load(const PropSelection&, CKavDoc& doc)
{
    // These are options of the document, so the selection is ignored and the page shows the same
    // values whatever is selected.
    m_bEmptyOnExit = doc.m_bEmptyTrashOnExit;
    m_bDeleteAtOnce = doc.m_bDeleteWithoutTrash;
    m_bConfirm = doc.m_bConfirmTrash;
    m_bWithComments = doc.m_bTrashComments;
}

bool CPropTrash::DoDataExchange(bool save)
{
    ExchangeCheck(m_pEmpty, m_bEmptyOnExit, save);
    ExchangeCheck(m_pDelete, m_bDeleteAtOnce, save);
    ExchangeCheck(m_pConfirm, m_bConfirm, save);
    ExchangeCheck(m_pComments, m_bWithComments, save);
    return true;
}

void CPropTrash::UpdateControls()
{
    // Deleting at once bypasses the trash, so both questions about moving there are greyed.
    // Otherwise the comments box is open only while confirmation is off: with delete off and
    // confirm on, confirm is enabled and comments is not. The greyed boxes keep their ticks, and
    // Store still writes them.
    const bool atOnce = m_pDelete->isChecked();
    m_pConfirm->setEnabled(!atOnce);
    m_pComments->setEnabled(!atOnce && !m_pConfirm->isChecked());
}

void CPropTrash::Store()
{
    CKavDoc* doc = Document();
    if (doc == nullptr)
        return;
    doc->m_bEmptyTrashOnExit = m_bEmptyOnExit;
    doc->m_bDeleteWithoutTrash = m_bDeleteAtOnce;
    doc->m_bConfirmTrash = m_bConfirm;
    doc->m_bTrashComments = m_bWithComments;
    // The options belong to the document, so it has to be marked as changed.
    doc->SetModifiedFlag();
}
