/*
 * Finds the menu of a mail-sending service in text captured from the host and keeps the sent-mail
 * folder below the place in step with it. A visit to a known place and the conversion of a newly
 * explored one both end in UpdateSentMailFolder, which takes the capture and the offset where the
 * menu starts. That offset divides the text: the lines above become the opening message, the start
 * of the menu's own line the title. Texts are compared as code page 932 bytes, so offsets count
 * bytes, not characters.
 */
#include "patrol/MailSendPlace.h"

#include "patrol/AutoPatrol.h"
#include "patrol/ExploredPlaces.h"
#include "patrol/PatrolNotices.h"
#include "platform/Codepage.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/TextUtil.h"

#include <vector>

namespace {

constexpr uint32_t IDS_NEW_PLACE = 18322;    // "新しい場所 '%1' を追加しました"
constexpr uint32_t IDS_UNREACHABLE = 28722;  // "'%1' へ移動できませんでした"

// The menus of a mail-send service, as exploring finds them.
const std::vector<std::string>& ExploredMenus()
{
    static const std::vector<std::string> menus = {Utf8ToCp932("(1:送信  2:アップロード  E:終了)"),
                                                   Utf8ToCp932("（1:送信　2:アップロード　E:終了）"),
                                                   Utf8ToCp932("メール送信 (1:送信  E:終了)")};
    return menus;
}

// The same menus as the place's own visit finds them.
const std::vector<std::string>& VisitedMenus()
{
    // Two of these stop before the menu's end, so further choices behind the upload still match;
    // exploring asks for the whole line before it changes a place's kind.
    static const std::vector<std::string> menus = {Utf8ToCp932("(1:送信  2:アップロード"),
                                                   Utf8ToCp932("（1:送信　2:アップロード"),
                                                   Utf8ToCp932("メール送信 (1:送信  E:終了)")};
    return menus;
}

// The order of parts decides, not the position in the text: a hit for the first part wins even
// where a later part stands further ahead.
size_t FindFirst(const std::string& text, const std::vector<std::string>& parts)
{
    for (const std::string& p : parts)
        if (const size_t at = text.find(p); at != std::string::npos)
            return at;
    return std::string::npos;
}

}  // namespace

size_t CMailSendPlace::FindMailSendMenu(const std::string& capture)
{
    return FindFirst(capture, ExploredMenus());
}

void CMailSendPlace::DoMailSendPlace(ItemCursor& cursor)
{
    if (m_engine.m_pBlock->GetStatus() != PATROL_OK || !cursor.m_pItem)
        return;
    std::string cap;
    const int r = m_engine.GoToPlace(cursor, &cap);
    if (m_engine.m_pBlock->GetStatus() != PATROL_OK)
        return;
    // A failed move, an empty capture and a text without the menu all give npos and close the
    // place; a patrol that is no longer OK has returned above and leaves the place as it was.
    const size_t at = r == 0 && !cap.empty() ? FindFirst(cap, VisitedMenus()) : std::string::npos;
    if (at != std::string::npos) {
        UpdateSentMailFolder(cursor, cap, at);
        return;
    }
    // Closed to the patrol, but the member's reservation stays.
    CItemArray* tree = m_engine.m_pPlaceTree;
    PatrolStatusText(IDS_UNREACHABLE, cursor.m_pItem->m_szTitle);
    tree->SetItemFlags(cursor.m_nIndex, ITEM_ALT_ICON, ITEM_ALT_ICON);
    NotifyPlaceChanged(tree, cursor.m_nIndex);
}

void CMailSendPlace::MakeMailSendPlace(ItemCursor& cursor, const std::string& capture, size_t position)
{
    CExploredPlaces(m_engine).ChangeKind(cursor.m_nIndex, KIND_MAIL_TO_ID, 0);
    UpdateSentMailFolder(cursor, capture, position);
}

void CMailSendPlace::UpdateSentMailFolder(ItemCursor& cursor, const std::string& capture, size_t position)
{
    // Position 0 is handled apart because position - 1 would wrap round and search the whole text.
    // With "ABC\r\nMail (1:" the menu is at 10 and the line feed at 4: the title is the 5 bytes
    // from 5, trimmed to "Mail", and the opening message is the first 3 bytes, without the CR.
    const size_t lf = position == 0 ? std::string::npos : capture.rfind('\n', position - 1);
    if (lf == std::string::npos)
        return;
    const std::string title = TrimString(capture.substr(lf + 1, position - lf - 1));
    CItemArray* tree = m_engine.m_pPlaceTree;
    const int32_t index = cursor.m_nIndex;
    CItem* place = cursor.m_pItem;
    // What the service shows above its menu, without the menu's line.
    if (lf > 3)
        m_engine.StoreOpeningMessage(capture.substr(0, lf - 1), place, 1, 0);
    CExploredPlaces places(m_engine);
    const int32_t folder = tree->FindChildByKind(index, KIND_SENT_MAIL_FOLDER);
    if (folder >= 0) {
        // Renaming only on a difference keeps an unchanged menu from causing a notice at each
        // visit.
        if (title != tree->GetTitle(folder)) {
            places.Rename(folder, title);
            NotifyPlaceChanged(tree, folder);
        }
        return;
    }
    // A code that starts with '~' is not handed down to the folder; of others the first 8 bytes
    // are.
    const std::string code = place->m_szCode[0] == '~' ? std::string() : std::string(place->m_szCode).substr(0, 8);
    if (places.Add(index, KIND_SENT_MAIL_FOLDER, 0, title, place->m_strPath, code) >= 0)
        PatrolStatusText(IDS_NEW_PLACE, title.c_str());
}
