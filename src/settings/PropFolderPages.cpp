/*
 * Edits the properties of places in the folder tree and of shortcuts, mostly writing each change
 * at once instead of waiting for a button. Load copies the item's fields into members,
 * DoDataExchange moves them between members and controls, and the handlers set up in the
 * constructors store a member in the item or document. UpdateControls then locks or greys what the
 * current selection does not allow. Several pages keep their own values in general item fields
 * such as m_strText, m_strPath or m_nNew, so a field's meaning depends on the kind of item.
 */
#include "settings/PropFolderPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/Hints.h"
#include "platform/Codepage.h"
#include "settings/ModelessPropSheet.h"
#include "settings/PropPlacePages.h"
#include "settings/SheetText.h"
#include "store/KavDoc.h"

namespace {

// Limits the password fields, and also cuts the new password before it goes to the document.
constexpr int kPasswordChars = 8;
constexpr int kHandleChars = 16;
constexpr uint32_t MAIL_RECORD_COMPRESS = 0x80000000u;
constexpr uint32_t IDS_NOT_IN_THIS_VERSION = 30301;

}  // namespace

// ---- Folder names

CPropFolderName::CPropFolderName(Edit edit) : m_edit(edit)
{
    m_pName = AddField(IDC_FOLDER_NAME, "ﾌｫﾙﾀﾞ名(&S):", edit != Edit::None);
    // Edit::None gets no handler, so the name is only shown. The second argument of RenamePlace is
    // true just for PlaceWithHeader.
    if (edit != Edit::None)
        OnEdited(m_pName, [this] { RenamePlace(m_strName, m_edit == Edit::PlaceWithHeader); });
}

void CPropFolderName::Load(const PropSelection& sel, CKavDoc&)
{
    m_strName = sel.item->m_szTitle;
}

bool CPropFolderName::DoDataExchange(bool save)
{
    ExchangeText(m_pName, m_strName, save);
    return true;
}

void CPropFolderName::UpdateControls()
{
    // With Edit::None the field must stay read-only; without this test a folder outside the trash
    // would have it opened here.
    if (m_edit != Edit::None)
        m_pName->setReadOnly(ItemInTrash());
}

// ---- A sent-mail folder

CPropMailWrite::CPropMailWrite()
{
    m_pSender = AddField(IDC_SENDER, "差出人名(&F):", true);
    AddText("(空白時は本名を使用)");
    // The position in this list is the stored mode, 0 to 4, so the entries can't be reordered
    // without changing the meaning of saved values.
    m_pMime = AddCombo(IDC_MIME_MODE, "MIMEで送信する場合(&T):",
                       {"常に使用しない", "添付ﾌｧｲﾙ付きの場合のみ", "ｲﾝﾀｰﾈｯﾄ宛の場合のみ",
                        "ｲﾝﾀｰﾈｯﾄ宛または添付ﾌｧｲﾙ付きの場合", "常に使用する"});
    OnEdited(m_pSender, [this] {
        if (CItem* item = Item())
            item->SetName(m_strSender.c_str());
    });
    OnChosen(m_pMime, [this] {
        // m_nNew is written only while the mode applies to the selection; for other folders it
        // must not be overwritten with a combo position.
        if (CItem* item = Item(); item && m_bMimeEnabled)
            item->m_nNew = m_nMimeMode;
    });
}

void CPropMailWrite::Load(const PropSelection& sel, CKavDoc&)
{
    m_strSender = sel.item->m_szName;
    // The mode belongs to one place only: the selection has no contents list and its index is
    // PLACE_SENT_MAIL. Other folders show mode 0 in a disabled combo.
    m_bMimeEnabled = sel.list == nullptr && sel.index == PLACE_SENT_MAIL;
    // Keeps a stored value within the five combo entries: 7 becomes 4 and -1 becomes 0.
    m_nMimeMode = m_bMimeEnabled ? std::clamp(sel.item->m_nNew, 0, 4) : 0;
}

bool CPropMailWrite::DoDataExchange(bool save)
{
    ExchangeText(m_pSender, m_strSender, save);
    if (save)
        m_nMimeMode = m_pMime->currentIndex();
    else
        m_pMime->setCurrentIndex(m_nMimeMode);
    return true;
}

void CPropMailWrite::UpdateControls()
{
    m_pSender->setReadOnly(ItemInTrash());
    m_pMime->setEnabled(m_bMimeEnabled);
}

// ---- The mail send record

CPropMailSDL::CPropMailSDL()
{
    m_pCompress = AddCheck(IDC_COMPRESS, "取得後、圧縮する(&C)");
    // Only this bit of the item's flags is handed on, with the new state of the box.
    OnClicked(m_pCompress, [this] { SetItemFlag(MAIL_RECORD_COMPRESS, m_bCompress); });
}

void CPropMailSDL::Load(const PropSelection& sel, CKavDoc&)
{
    // The comparison gives 0 or 1 for the check box instead of the raw mask value.
    m_bCompress = (sel.item->m_dwFlags & MAIL_RECORD_COMPRESS) != 0;
}

bool CPropMailSDL::DoDataExchange(bool save)
{
    ExchangeCheck(m_pCompress, m_bCompress, save);
    return true;
}

void CPropMailSDL::UpdateControls()
{
    LockInTrash({m_pCompress});
}

// ---- Home parties and patios

CPropHP::CPropHP()
{
    m_pName = AddField(IDC_PLACE_NAME, "名称(&N):", true);
    // The owner's ID is shown only and has no handler; the other fields here store what is typed.
    m_pOwner = AddField(IDC_OWNER, "ID(&I):");
    m_pPassword = AddField(IDC_PASSWORD, "現在の利用者ﾊﾟｽﾜｰﾄﾞ(&P):", true, kPasswordChars);
    m_pPassword->setEchoMode(QLineEdit::Password);
    m_pNewPassword = AddField(IDC_NEW_PASSWORD, "新しい利用者ﾊﾟｽﾜｰﾄﾞ(&W):", true, kPasswordChars);
    m_pNewPassword->setEchoMode(QLineEdit::Password);
    m_pHandle = AddField(IDC_HANDLE, "ﾊﾝﾄﾞﾙ(&H):", true, kHandleChars);
    m_pChangeHandle = AddCheck(IDC_CHANGE_HANDLE, "次の巡回でﾊﾝﾄﾞﾙ変更(&C)");
    OnEdited(m_pName, [this] { RenamePlace(m_strName, true); });
    // The current password is kept in the item's m_szID, the field from which Load shows it.
    OnEdited(m_pPassword, [this] {
        if (CItem* item = Item())
            CopyField(item->m_szID, m_strPassword);
    });
    // The new password goes to the document's maintenance data and not to the item, so it is
    // stored only when the place belongs to the user. It is cut to the first 8 characters:
    // "abcdefghij" is kept as "abcdefgh".
    OnEdited(m_pNewPassword, [this] {
        if (CKavDoc* doc = Document(); doc && IsOwnPlace())
            doc->m_OwnMaintenance.m_szNewUserPassword = m_strNewPassword.substr(0, kPasswordChars);
    });
    // A new handle also ticks the change box. The exchange with false puts that tick on screen;
    // without it the member and the box would differ, and the next save would read the old state
    // back.
    OnEdited(m_pHandle, [this] {
        ChangeHandle(m_strHandle);
        m_bChangeHandle = 1;
        DoDataExchange(false);
    });
    OnClicked(m_pChangeHandle, [this] { SetItemFlag(ITEM_CHANGE_HANDLE, m_bChangeHandle); });
}

bool CPropHP::IsOwnPlace() const
{
    const CItem* item = Item();
    const CKavDoc* doc = Document();
    // The place is the user's own when its code equals the session's user ID exactly, upper and
    // lower case included. Without an item or a document the answer is no.
    return item != nullptr && doc != nullptr && std::strcmp(item->m_szCode, doc->GetHostSession().m_szUserID) == 0;
}

void CPropHP::Load(const PropSelection& sel, CKavDoc& doc)
{
    const CItem& item = *sel.item;
    m_strName = item.m_szTitle;
    m_strOwner = item.m_szCode;
    m_strPassword = item.m_szID;
    m_strHandle = item.m_szName;
    m_bChangeHandle = (item.m_dwFlags & ITEM_CHANGE_HANDLE) != 0;
    // The pending new password is shown only for the user's own patio outside the trash. In other
    // cases the field is empty, so a password meant for one place doesn't appear on another.
    const bool own = item.m_nKind == KIND_PATIO && (item.m_dwFlags & ITEM_IN_TRASH) == 0 &&
                     std::strcmp(item.m_szCode, doc.GetHostSession().m_szUserID) == 0;
    m_strNewPassword = own ? doc.m_OwnMaintenance.m_szNewUserPassword : std::string();
}

bool CPropHP::DoDataExchange(bool save)
{
    ExchangeText(m_pName, m_strName, save);
    ExchangeText(m_pOwner, m_strOwner, save);
    ExchangeText(m_pPassword, m_strPassword, save);
    ExchangeText(m_pNewPassword, m_strNewPassword, save);
    ExchangeText(m_pHandle, m_strHandle, save);
    ExchangeCheck(m_pChangeHandle, m_bChangeHandle, save);
    return true;
}

void CPropHP::UpdateControls()
{
    LockInTrash({m_pName, m_pPassword, m_pHandle, m_pChangeHandle});
    // Depends on who owns the place, so it is set apart from the controls locked by the trash.
    m_pNewPassword->setEnabled(IsOwnPlace());
}

// ---- The handle separators of a home party

CPropHpSep::CPropHpSep() : CItemPage("題名表示")
{
    m_pShow = AddCheck(IDC_SHOW_SEPARATED, "ﾊﾝﾄﾞﾙの区切りを有効にして表示(&E)");
    m_pSeparators = AddField(IDC_SEPARATORS, "有効な区切り文字(&S):", true);
    m_pPost = AddCheck(IDC_POST_SEPARATED, "発言時にﾊﾝﾄﾞﾙの区切りを有効にする(&W)");
    m_pPostSeparator = AddField(IDC_POST_SEPARATOR, "区切り文字(&L):", true);
    // The flag is stored first, then the separator field is enabled or greyed to match the box.
    OnClicked(m_pShow, [this] {
        SetItemFlag(PLACE_SHOW_HANDLE_SEPARATOR, m_bShowSeparated);
        UpdateControls();
        ReapplySeparators();
    });
    OnEdited(m_pSeparators, [this] {
        // For such a place m_strText holds the separators used for showing titles, and m_strPath
        // the one used when posting.
        if (CItem* item = Item())
            item->m_strText = m_strSeparators;
        ReapplySeparators();
    });
    OnClicked(m_pPost, [this] {
        SetItemFlag(PLACE_POST_HANDLE_SEPARATOR, m_bPostSeparated);
        UpdateControls();
    });
    OnEdited(m_pPostSeparator, [this] {
        if (CItem* item = Item())
            item->m_strPath = m_strPostSeparator;
    });
}

void CPropHpSep::Load(const PropSelection& sel, CKavDoc&)
{
    const CItem& item = *sel.item;
    m_bShowSeparated = (item.m_dwFlags & PLACE_SHOW_HANDLE_SEPARATOR) != 0;
    m_bPostSeparated = (item.m_dwFlags & PLACE_POST_HANDLE_SEPARATOR) != 0;
    m_strSeparators = item.m_strText;
    m_strPostSeparator = item.m_strPath;
}

bool CPropHpSep::DoDataExchange(bool save)
{
    ExchangeCheck(m_pShow, m_bShowSeparated, save);
    ExchangeText(m_pSeparators, m_strSeparators, save);
    ExchangeCheck(m_pPost, m_bPostSeparated, save);
    ExchangeText(m_pPostSeparator, m_strPostSeparator, save);
    return true;
}

void CPropHpSep::UpdateControls()
{
    // Reads the boxes and not the members, so after a load DoDataExchange(false) has to run before
    // this.
    m_pSeparators->setEnabled(m_pShow->isChecked());
    m_pPostSeparator->setEnabled(m_pPost->isChecked());
}

void CPropHpSep::ReapplySeparators()
{
    // The stored titles are split again by the separators once the store can
    // re-split a raw title line; until then the new ones hold for what the
    // next patrol stores.
    CKavDoc* doc = Document();
    // The event log gets one note per page object, however often the separators change. Without a
    // document the mark stays unset, so a later call can still write it.
    if (doc == nullptr || m_bReapplyNoted)
        return;
    m_bReapplyNoted = true;
    doc->AddEventLogFormat(IDS_NOT_IN_THIS_VERSION, Utf8ToCp932("保存済みの題名の区切り直し"));
}

// ---- Shortcuts

CPropShortcutBase::CPropShortcutBase(bool message) : m_bMessage(message)
{
    m_pName = AddField(IDC_SHORTCUT_NAME, "ｼｮｰﾄｶｯﾄ名(&N):", true);
    m_pTarget = AddField(IDC_TARGET, "ﾘﾝｸ先(&T):");
    // Created for message shortcuts only; otherwise the pointer stays null, which DoDataExchange
    // tests.
    if (message)
        m_pTargetTitle = AddField(IDC_TARGET_TITLE, "題名(&S):");
    OnEdited(m_pName, [this] {
        // A message shortcut is an entry in a contents list and is renamed through RetitleEntry. A
        // place shortcut has its title set directly, and the views are then told of the new text.
        if (m_bMessage) {
            RetitleEntry(m_strName);
        } else if (CItem* item = Item()) {
            item->SetTitle(m_strName.c_str());
            PlaceChanged(HINT_PLACE_TEXT);
        }
    });
}

std::string CPropShortcutBase::TargetPath(const CKavDoc& doc, uint32_t placeUid)
{
    const CItemArray* tree = doc.GetPlaceTree();
    // Unique ID 0 means no target. Like an ID that isn't found, it gives a negative index, skips
    // the walk and returns an empty path.
    const int32_t target = placeUid == 0 ? -1 : tree->FindByUniqueID(placeUid);
    std::vector<const char*> titles;
    int32_t steps = 0;
    // Climbs from the target to its parents and stops before index 0, so the root's title is left
    // out. WalkGoesOn can end the walk earlier through the step count.
    for (int32_t i = target; i > 0 && tree->WalkGoesOn(i, steps); i = tree->GetParent(i))
        titles.push_back(tree->GetTitle(i));
    std::string path;
    // The titles were gathered from the target upwards, so they are joined in reverse: C inside B
    // inside A gives "A / B / C".
    for (auto it = titles.rbegin(); it != titles.rend(); ++it) {
        if (!path.empty())
            path += " / ";
        path += *it;
    }
    return path;
}

void CPropShortcutBase::Load(const PropSelection& sel, CKavDoc& doc)
{
    const CItem& item = *sel.item;
    m_strName = item.m_szTitle;
    // A shortcut keeps the unique ID of its target place in m_nNumber, and a message shortcut also
    // keeps the entry's unique ID in m_nOffset.
    m_strTarget = TargetPath(doc, static_cast<uint32_t>(item.m_nNumber));
    // Cleared first, so that a place or entry that can't be found leaves the title empty and not
    // that of the last selection.
    m_strTargetTitle.clear();
    if (!m_bMessage)
        return;
    const int32_t place = doc.GetPlaceTree()->FindByUniqueID(static_cast<uint32_t>(item.m_nNumber));
    // Index 0 and a failed search both count as no place, and nothing is loaded for them.
    CItemArray* list = place > 0 ? doc.LoadContentsByIndex(place, false) : nullptr;
    if (list == nullptr)
        return;
    const int32_t entry = list->FindByUniqueID(static_cast<uint32_t>(item.m_nOffset));
    if (entry >= 0)
        m_strTargetTitle = list->GetTitle(entry);
    // Pairs with the load above, also when the entry wasn't found. The title has been copied into
    // a string by then, so it doesn't depend on the list.
    doc.ReleaseContents(list);
}

bool CPropShortcutBase::DoDataExchange(bool save)
{
    ExchangeText(m_pName, m_strName, save);
    ExchangeText(m_pTarget, m_strTarget, save);
    if (m_pTargetTitle)
        ExchangeText(m_pTargetTitle, m_strTargetTitle, save);
    return true;
}

void CPropShortcutBase::UpdateControls()
{
    // Only place shortcuts follow the trash lock here; the name field of a message shortcut is
    // left as it is.
    if (!m_bMessage)
        m_pName->setReadOnly(ItemInTrash());
}
