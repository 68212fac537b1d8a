// Service links of a message: the place (and message) of the service that a
// link names, in this window or a new one. A link to a room the tree does not
// hold yet opens the forum around it; a link to no known place is offered as
// a new unknown place.

#include "shell/SplitterFrame.h"

#include "framework/AppState.h"
#include "framework/UiServices.h"
#include "platform/Codepage.h"
#include "shell/PlaceView.h"
#include "shell/SubView.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "store/ServiceLink.h"
#include "store/ShellUtil.h"

namespace {

constexpr uint32_t IDS_LINK_NOT_FOUND = 1042;    // "%1 が見つかりません"
constexpr uint32_t IDS_ADD_LINKED_PLACE = 1201;  // "'%1' は見つかりませんでした。追加しますか?"

// Builds the form shown in messages and the event log; the lookups take the path without the
// prefix.
std::string LinkText(const std::string& path)
{
    return "KAVEX:" + path;
}

// A function-local static, so the one opener is shared by all windows and is constructed on first
// use.
CSplitterFrame::BrowserOpener& Opener()
{
    static CSplitterFrame::BrowserOpener opener;
    return opener;
}

}  // namespace

void CSplitterFrame::SetBrowserOpener(BrowserOpener opener)
{
    Opener() = std::move(opener);
}

CSplitterFrame* CSplitterFrame::WindowForNewView()
{
    // The test for an unset opener has to come first, because calling an empty std::function
    // throws.
    if (m_doc.m_bNoNewBrowser || !Opener())
        return this;
    SaveSettings();
    CSplitterFrame* opened = Opener()(m_doc);
    return opened != nullptr ? opened : this;
}

void CSplitterFrame::ReportLinkNotFound(const std::string& path)
{
    if (CUiServices* ui = GetApp().m_pUiServices)
        ui->Beep();
    m_doc.AddEventLogFormat(IDS_LINK_NOT_FOUND, LinkText(path));
}

// The place is looked up before a window is chosen, so a link that names no place opens no new
// window. The lookup runs here, but the showing runs in whichever window was chosen.
int CSplitterFrame::ResolveLink(const std::string& path)
{
    const ServiceLinkTarget target = ResolveServiceLink(*m_doc.GetPlaceTree(), path);
    if (target.place < 0)
        return LINK_NOT_FOUND;
    return WindowForNewView()->ShowLinkTarget(target, path);
}

int CSplitterFrame::ShowLinkTarget(const ServiceLinkTarget& target, const std::string& path)
{
    // The old value is put back rather than false, so a walk already under way stays marked as
    // one.
    const bool was = m_bNavigating;
    m_bNavigating = true;
    const bool shown = m_pPlaceView->SelectItem(target.place, true);
    m_bNavigating = was;
    if (!shown)
        return LINK_NOT_SHOWN;
    // Without a message number the place itself is the goal. A partial match is shown too but
    // still returns LINK_NOT_FOUND, which makes OpenLink go on to its report and its offer of a
    // new place.
    if (target.number <= 0) {
        PushHistory();
        return target.partial ? LINK_NOT_FOUND : LINK_DONE;
    }
    const int32_t found = m_pList != nullptr ? m_pList->FindByNumber(target.number) : -1;
    if (found > 0 && m_pSubView->SelectMessage(found))
        return LINK_DONE;
    const CItem* place = m_doc.GetItem(target.place);
    if (TakesReservationsByNumber(place->m_nKind)) {
        if (ReserveDownload(target.number, false))
            return LINK_DONE;
    } else {
        ReportLinkNotFound(path);
    }
    PushHistory();
    return LINK_MESSAGE_MISSING;
}

bool CSplitterFrame::OpenLink(const std::string& path)
{
    if (path.empty())
        return false;
    // LINK_MESSAGE_MISSING counts as success here, since the place was reached, while
    // LINK_NOT_SHOWN is a failure that leads to no further attempt.
    const int result = ResolveLink(path);
    // While a patrol runs the place tree is the patrol's: nothing is asked.
    if (result != LINK_NOT_FOUND || IsAutoPatrolRunning())
        return result == LINK_DONE || result == LINK_MESSAGE_MISSING;
    ReportLinkNotFound(path);
    const std::string cut = CutServiceLinkAtArea(path);
    if (!cut.empty()) {
        // The second try ends the matter only when the shorter path was shown or could not be
        // shown. A partial match comes back as LINK_NOT_FOUND and falls through to the offer,
        // which then names the shorter path.
        const int shorter = ResolveLink(cut);
        if (shorter == LINK_NOT_SHOWN || shorter == LINK_DONE)
            return shorter == LINK_DONE;
    }
    return OfferUnknownPlace(cut.empty() ? path : cut);
}

bool CSplitterFrame::OfferUnknownPlace(const std::string& path)
{
    CUiServices* ui = GetApp().m_pUiServices;
    // Without a user interface the question counts as answered with no, and nothing is inserted.
    if (ui == nullptr || ui->MessageBox(IDS_ADD_LINKED_PLACE, MB_YESNO | MB_ICONEXCLAMATION, 0, LinkText(path)) != IDYES)
        return false;
    const int32_t index = m_doc.InsertUnknownPlace(0, path.c_str());
    return index >= 0 && m_pPlaceView->SelectItem(index, true);
}

bool CSplitterFrame::GotoNumber(int32_t number)
{
    if (m_pList == nullptr || number <= 0)
        return false;
    const int32_t index = m_pList->FindByNumber(number);
    // A number the list does not hold is passed on as a reservation, so the result then tells
    // whether that succeeded.
    return index >= 0 ? m_pSubView->SelectMessage(index) : ReserveDownload(number, false);
}
