// The jump to a room and message number of the current forum, the download
// reservation by library and file number, and the library references of a
// message: each goes to the room first, then to the entry of that number (or
// reserves it when the list does not hold it yet).

#include "shell/SplitterFrame.h"

#include "framework/CmdTarget.h"
#include "framework/UiServices.h"
#include "res/StringTable.h"
#include "settings/MyPropertySheet.h"
#include "settings/SheetText.h"
#include "shell/JumpNumber.h"
#include "shell/PlaceView.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "store/ServiceLink.h"

namespace {

constexpr uint32_t ID_JUMP = 32963;
constexpr uint32_t ID_RESERVE_DOWNLOAD = 32984;
constexpr uint32_t IDS_JUMP = 1098;              // "ｼﾞｬﾝﾌﾟ"
constexpr uint32_t IDS_RESERVE_DOWNLOAD = 1113;  // "ﾀﾞｳﾝﾛｰﾄﾞ予約"

}  // namespace

void CSplitterFrame::RegisterJumpCommands()
{
    OnCommand(ID_JUMP, [this] { OnJump(); });
    OnUpdateCommand(ID_JUMP, [this](CCmdUI& ui) { ui.Enable(CanJump()); });
    OnCommand(ID_RESERVE_DOWNLOAD, [this] { OnReserveDownloadCmd(); });
    OnUpdateCommand(ID_RESERVE_DOWNLOAD, [this](CCmdUI& ui) { ui.Enable(CanReserveDownload()); });
}

int32_t CSplitterFrame::SelectedPlaceKind() const
{
    const CItem* place = m_doc.GetItem(m_pPlaceView->GetSelectedIndex());
    return place != nullptr ? place->m_nKind : KIND_ROOT;
}

bool CSplitterFrame::CanJump() const
{
    switch (SelectedPlaceKind()) {
    case KIND_HOME_PARTY:
    case KIND_CONFERENCE_FOLDER:
    case KIND_LIBRARY_FOLDER:
    case KIND_CONFERENCE_ROOM:
    case KIND_LIBRARY:
    case KIND_PATIO_ROOM:
        return true;
    default:
        return false;
    }
}

bool CSplitterFrame::CanReserveDownload() const
{
    const int32_t kind = SelectedPlaceKind();
    return kind == KIND_LIBRARY || kind == KIND_LIBRARY_FOLDER;
}

bool CSplitterFrame::AskJumpNumbers(uint32_t caption, bool library, int32_t& room, int32_t& number)
{
    CMyPropertySheet sheet(ScreenSjis(LoadString(caption)), this);
    auto* page = new CJumpNumber;
    page->m_nRoom = room;
    page->m_nNumber = number;
    page->m_bLibrary = library;
    sheet.AddPage(page);
    if (sheet.DoModal() != IDOK)
        return false;
    room = page->m_nRoom;
    number = page->m_nNumber;
    return true;
}

bool CSplitterFrame::JumpToRoom(int32_t room, bool library)
{
    // The rooms passed on the way are not the member's choice.
    const bool was = m_bNavigating;
    m_bNavigating = true;
    const bool found = m_pPlaceView->JumpToConference(room, library);
    m_bNavigating = was;
    return found;
}

void CSplitterFrame::OnJump()
{
    if (!CanJump())
        return;
    const CItem* place = m_doc.GetItem(m_pPlaceView->GetSelectedIndex());
    const CItem* entry = GetCurrentMessageRecord();
    int32_t room = place->m_nNumber;
    int32_t number = entry != nullptr && m_nCurrent >= 1 ? entry->m_nNumber : 0;
    if (!AskJumpNumbers(IDS_JUMP, false, room, number) || number <= 0)
        return;
    GoToNumberInRoom(room, number, false);
}

void CSplitterFrame::OnReserveDownloadCmd()
{
    if (!CanReserveDownload())
        return;
    const int32_t kind = SelectedPlaceKind();
    int32_t room = kind == KIND_LIBRARY ? m_doc.GetItem(m_pPlaceView->GetSelectedIndex())->m_nNumber : 0;
    int32_t number = 1;
    if (!AskJumpNumbers(IDS_RESERVE_DOWNLOAD, true, room, number) || number <= 0)
        return;
    GoToNumberInRoom(room, number, true);
}

bool CSplitterFrame::GoToNumberInRoom(int32_t room, int32_t number, bool library)
{
    // A file asked for is reserved at once; a missing message is offered.
    if (JumpToRoom(room, library))
        return ReserveDownload(number, library);
    PushHistory();
    return false;
}

bool CSplitterFrame::OpenLibraryReference(const std::string& text)
{
    const std::optional<LibraryReference> reference = ParseLibraryReference(text);
    if (!reference)
        return false;
    // A file number alone names a file of the library shown.
    if (reference->library == 0) {
        if (SelectedPlaceKind() == KIND_LIBRARY)
            return ReserveDownload(reference->file, true);
        PushHistory();
        return false;
    }
    return GoToNumberInRoom(reference->library, reference->file, true);
}
