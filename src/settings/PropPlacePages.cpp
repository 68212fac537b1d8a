/*
 * Builds the main property pages of the service root, forums, conference rooms, libraries and
 * simpler places with a name and a GO command. Load copies the selected item's fields into the
 * page's members, and DoDataExchange moves them between members and controls. The handlers set up
 * in the constructors carry an edited value from its member to the item, so the members must be up
 * to date before a handler runs. UpdateControls then locks what the trash, the item or the mode
 * does not allow to be edited.
 */
#include "settings/PropPlacePages.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "framework/AppState.h"
#include "framework/Hints.h"
#include "framework/UiServices.h"
#include "platform/Codepage.h"
#include "settings/ModelessPropSheet.h"
#include "settings/SheetText.h"
#include "store/DateTime.h"
#include "store/KavDoc.h"

namespace {

constexpr int kHandleChars = 16;
// This is the top bit of the flag word, hence the unsigned constant. Load reduces it to 0 or 1
// with a comparison, so the int32_t member never holds the bit itself.
constexpr uint32_t ROOT_OPENING_ONLY = 0x80000000u;
// Rooms numbered up to this count as open: 20 still shows its figures and can be saved, 21 shows
// as closed.
constexpr int32_t kOpenRoomLast = 20;
constexpr uint32_t IDS_NOT_IN_THIS_VERSION = 30301;

// Digits, capital letters, '-', '#' and '!': what the host takes as a short name.
bool IsForumCode(const std::string& code)
{
    // The loop below finds no bad character in an empty code and would accept it, so it is refused
    // first.
    if (code.empty())
        return false;
    // "AB-1" passes, while "ab-1" and "AB_1" fail. Bytes of double-byte text fail too, because a
    // lead byte lies outside the ranges.
    for (char c : code)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '-' || c == '#' || c == '!'))
            return false;
    return true;
}

void NoteNotBuilt(CKavDoc* doc, const char* what)
{
    if (doc != nullptr)
        doc->AddEventLogFormat(IDS_NOT_IN_THIS_VERSION, Utf8ToCp932(what));
}

bool Confirm(const char* question, uint32_t style)
{
    // The caller's style is added to the flags, so it can move the default button. Any answer but
    // Yes counts as a refusal.
    return SheetMessageText(Utf8ToCp932(question), MB_YESNO | MB_ICONEXCLAMATION | style) == IDYES;
}

}  // namespace

// ---- The service root

CPropRoot::CPropRoot()
{
    m_pHandle = AddField(IDC_HANDLE, "通常のﾊﾝﾄﾞﾙ(&H):", true, kHandleChars);
    m_pChangeHandle = AddCheck(IDC_CHANGE_HANDLE, "次の巡回でﾊﾝﾄﾞﾙ変更(&C)");
    m_pStay = AddCheck(IDC_STAY_LOGGED_IN, "巡回後ﾛｸﾞｱｳﾄしない(&D)");
    m_pForumList = AddCheck(IDC_FORUM_LIST, "ﾌｫｰﾗﾑ一覧を取得[次回のみ](&F)");
    m_pOpening = AddCheck(IDC_OPENING_ONLY, "重要なｵｰﾌﾟﾆﾝｸﾞ ﾒｯｾｰｼﾞのみ取得(&G)");
    // A new handle implies the request to change it, so the member is set to 1 and the exchange
    // ticks the box. Without that last call the box would go on showing its old state.
    OnEdited(m_pHandle, [this] {
        ChangeHandle(m_strHandle);
        m_bChangeHandle = 1;
        DoDataExchange(false);
    });
    OnClicked(m_pChangeHandle, [this] { SetItemFlag(ITEM_CHANGE_HANDLE, m_bChangeHandle); });
    OnClicked(m_pStay, [this] { SetItemFlag(ROOT_STAY_LOGGED_IN, m_bStayLoggedIn); });
    OnClicked(m_pForumList, [this] { SetItemFlag(ROOT_FETCH_FORUM_LIST, m_bForumList); });
    OnClicked(m_pOpening, [this] { SetItemFlag(ROOT_OPENING_ONLY, m_bOpeningOnly); });
}

void CPropRoot::Load(const PropSelection& sel, CKavDoc&)
{
    const CItem& item = *sel.item;
    m_strHandle = item.m_szName;
    m_bChangeHandle = (item.m_dwFlags & ITEM_CHANGE_HANDLE) != 0;
    m_bStayLoggedIn = (item.m_dwFlags & ROOT_STAY_LOGGED_IN) != 0;
    m_bForumList = (item.m_dwFlags & ROOT_FETCH_FORUM_LIST) != 0;
    m_bOpeningOnly = (item.m_dwFlags & ROOT_OPENING_ONLY) != 0;
}

bool CPropRoot::DoDataExchange(bool save)
{
    ExchangeText(m_pHandle, m_strHandle, save);
    ExchangeCheck(m_pChangeHandle, m_bChangeHandle, save);
    ExchangeCheck(m_pStay, m_bStayLoggedIn, save);
    ExchangeCheck(m_pForumList, m_bForumList, save);
    ExchangeCheck(m_pOpening, m_bOpeningOnly, save);
    return true;
}

// ---- A forum

CPropForum::CPropForum()
{
    m_pName = AddField(IDC_PLACE_NAME, "ﾌｫｰﾗﾑ名(&N):", true);
    m_pShortName = AddField(IDC_SHORT_NAME, "略名(&S):", true);
    // IsForumCode refuses small letters, so the field works in capitals from the start.
    MakeUpperCaseEdit(m_pShortName);
    m_pRename = AddButton(IDC_RENAME_CODE, "略名変更(&R)");
    m_pHandle = AddField(IDC_HANDLE, "ﾊﾝﾄﾞﾙ(&H):", true, kHandleChars);
    m_pChangeHandle = AddCheck(IDC_CHANGE_HANDLE, "次の巡回でﾊﾝﾄﾞﾙ変更(&C)");
    m_pGo = AddField(IDC_GO_COMMAND, "GOｺﾏﾝﾄﾞ(&G):");
    OnEdited(m_pName, [this] { RenamePlace(m_strName, true); });
    // The short name changes only with its button; typing only tells whether
    // the button may be used.
    connect(m_pShortName, &QLineEdit::textEdited, this, [this] {
        if (TakeValues())
            UpdateRenameButton();
    });
    OnEdited(m_pHandle, [this] {
        ChangeHandle(m_strHandle);
        m_bChangeHandle = 1;
        DoDataExchange(false);
    });
    OnClicked(m_pChangeHandle, [this] { SetItemFlag(ITEM_CHANGE_HANDLE, m_bChangeHandle); });
    OnClicked(m_pRename, [this] {
        // The button's state depends only on the length and on a difference from the stored code,
        // so the characters are checked here. A code with a bad character ends quietly, before the
        // question.
        if (!IsForumCode(m_strShortName))
            return;
        if (Confirm("本当に略名を変更しますか?", 0))
            NoteNotBuilt(Document(), "略名変更");
    });
}

void CPropForum::Load(const PropSelection& sel, CKavDoc&)
{
    const CItem& item = *sel.item;
    m_strName = item.m_szTitle;
    m_strShortName = item.m_szCode;
    m_strHandle = item.m_szName;
    m_strGo = item.m_strPath;
    m_bChangeHandle = (item.m_dwFlags & ITEM_CHANGE_HANDLE) != 0;
}

bool CPropForum::DoDataExchange(bool save)
{
    ExchangeText(m_pName, m_strName, save);
    // When the short name is refused against its limit of 8, the exchange stops with false. The
    // name above has been exchanged by then, but the handle, the check box and the GO command have
    // not.
    if (!ExchangeText(m_pShortName, m_strShortName, save, kShortNameChars))
        return false;
    ExchangeText(m_pHandle, m_strHandle, save);
    ExchangeCheck(m_pChangeHandle, m_bChangeHandle, save);
    ExchangeText(m_pGo, m_strGo, save);
    // The button depends on the loaded short name as well as on typing. Right after Load the two
    // codes are equal, so it starts disabled.
    if (!save)
        UpdateRenameButton();
    return true;
}

void CPropForum::UpdateControls()
{
    const bool trash = ItemInTrash();
    const CItem* item = Item();
    // A code that begins with '~' cannot be edited, even outside the trash.
    m_pShortName->setEnabled(!trash && item != nullptr && item->m_szCode[0] != '~');
    LockInTrash({m_pName, m_pHandle, m_pChangeHandle}, trash);
}

void CPropForum::UpdateRenameButton()
{
    const CItem* item = Item();
    // With "FABC" stored, typing "FABCD" enables the button; going back to "FABC", or emptying the
    // field, disables it again.
    const bool differs = item != nullptr && m_strShortName != item->m_szCode;
    m_pRename->setEnabled(differs && !m_strShortName.empty() && m_strShortName.size() <= kShortNameChars);
}

// ---- A conference room

CPropForumMes::CPropForumMes()
{
    m_pName = AddField(IDC_PLACE_NAME, "電子会議名(&S):", true);
    m_pNumber = AddField(112, "番号(&N):");
    m_pCount = AddField(185, "発言数(&M):");
    m_pUnread = AddField(186, "未読数(&U):");
    m_pUpdated = AddField(113, "最新更新日(&T):");
    m_pSave = AddButton(IDC_SAVE_CLOSED, "閉鎖会議として保存(&C)");
    OnEdited(m_pName, [this] { RenamePlace(m_strName, true); });
    OnClicked(m_pSave, [this] {
        // No is the default button here, unlike in the short name's question, so a plain Enter
        // does not confirm.
        if (Confirm("本当にこの会議室を閉鎖して保存してもよろしいですか?", MB_DEFBUTTON2))
            NoteNotBuilt(Document(), "閉鎖会議として保存");
    });
}

void CPropForumMes::Load(const PropSelection& sel, CKavDoc&)
{
    const CItem& item = *sel.item;
    m_strName = item.m_szTitle;
    // The same test decides whether the figures are shown and whether UpdateControls enables the
    // save button.
    m_bCanSave = item.m_nNumber <= kOpenRoomLast;
    if (m_bCanSave) {
        m_strNumber = NumberText(item.m_nNumber);
        m_strCount = NumberText(item.m_nNew);
        m_strUnread = NumberText(item.m_nRef);
        m_strUpdated = FormatFileTimeString(FFT_MONTH_DAY, item.m_ftTime);
    } else {
        m_strNumber = Utf8ToCp932("閉鎖");
        m_strCount = m_strUnread = m_strUpdated = "-";
    }
}

bool CPropForumMes::DoDataExchange(bool save)
{
    ExchangeText(m_pName, m_strName, save);
    // The four figures are for display only and are not read back from their fields.
    if (!save) {
        ExchangeText(m_pNumber, m_strNumber, save);
        ExchangeText(m_pCount, m_strCount, save);
        ExchangeText(m_pUnread, m_strUnread, save);
        ExchangeText(m_pUpdated, m_strUpdated, save);
    }
    return true;
}

void CPropForumMes::UpdateControls()
{
    const bool trash = ItemInTrash();
    // Read-only rather than disabled, so the name can still be selected and copied in the trash.
    m_pName->setReadOnly(trash);
    m_pSave->setEnabled(!trash && m_bCanSave);
}

// ---- A library

CPropForumLib::CPropForumLib()
{
    m_pName = AddField(IDC_PLACE_NAME, "ﾗｲﾌﾞﾗﾘ名(&L):", true);
    m_pNumber = AddField(112, "番号(&N):");
    m_pTotal = AddField(185, "総数(&M):");
    m_pRegistered = AddField(186, "登録済(&U):");
    m_pUpdated = AddField(113, "最新更新日(&T):");
    OnEdited(m_pName, [this] { RenamePlace(m_strName, true); });
}

void CPropForumLib::Load(const PropSelection& sel, CKavDoc&)
{
    const CItem& item = *sel.item;
    m_strName = item.m_szTitle;
    m_strNumber = NumberText(item.m_nNumber);
    // Libraries use the same item fields as rooms with another meaning: m_nNew is the total and
    // m_nRef the registered count, where a room shows its messages and its unread ones.
    m_strTotal = NumberText(item.m_nNew);
    m_strRegistered = NumberText(item.m_nRef);
    m_strUpdated = FormatFileTimeString(FFT_MONTH_DAY, item.m_ftTime);
}

bool CPropForumLib::DoDataExchange(bool save)
{
    ExchangeText(m_pName, m_strName, save);
    if (!save) {
        ExchangeText(m_pNumber, m_strNumber, save);
        ExchangeText(m_pTotal, m_strTotal, save);
        ExchangeText(m_pRegistered, m_strRegistered, save);
        ExchangeText(m_pUpdated, m_strUpdated, save);
    }
    return true;
}

// ---- Name, GO command and patrol ban

CPropNameGo::CPropNameGo(bool ban, const char* nameLabel)
{
    m_pName = AddField(IDC_PLACE_NAME, nameLabel, true);
    m_pGo = AddField(IDC_GO_COMMAND, "GOｺﾏﾝﾄﾞ(&G):");
    // Without the ban there is no check box and m_pBan stays null, so the exchange tests it first.
    // The default LocksInTrash relies on the same pointer.
    if (ban) {
        m_pBan = AddCheck(IDC_PATROL_BAN, "自動巡回を禁止する(&D)");
        OnClicked(m_pBan, [this] { SetPatrolBan(m_bBan); });
    }
    // RenamesHeader is called when the name is edited, not during construction, so a derived
    // page's override takes effect.
    OnEdited(m_pName, [this] { RenamePlace(m_strName, RenamesHeader()); });
    // Only the advanced mode's own editing changes the GO command, without a hint.
    OnEdited(m_pGo, [this] {
        if (CItem* item = Item(); item && GoEditable() && GetApp().m_bAdvancedMode)
            item->m_strPath = m_strGo;
    });
}

void CPropNameGo::Load(const PropSelection& sel, CKavDoc&)
{
    const CItem& item = *sel.item;
    m_strName = item.m_szTitle;
    m_strGo = item.m_strPath;
    m_bBan = (item.m_dwFlags & PLACE_PATROL_BAN) != 0;
}

bool CPropNameGo::DoDataExchange(bool save)
{
    ExchangeText(m_pName, m_strName, save);
    ExchangeText(m_pGo, m_strGo, save);
    if (m_pBan)
        ExchangeCheck(m_pBan, m_bBan, save);
    return true;
}

void CPropNameGo::UpdateControls()
{
    // By default only pages with a patrol ban lock their name in the trash; a derived page can
    // decide otherwise.
    if (LocksInTrash())
        LockInTrash({m_pName, m_pBan});
    // Three conditions must hold before the command can be typed over: the page allows it,
    // advanced mode is on and the place is outside the trash.
    m_pGo->setReadOnly(!GoEditable() || !GetApp().m_bAdvancedMode || ItemInTrash());
}
