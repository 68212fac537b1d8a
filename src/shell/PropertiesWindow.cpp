/*
 * Creates the Properties window on demand and keeps its sheet supplied with a selection, carried
 * as an ItemCursor. Show works the selection out from the active child window and hands it over
 * before the window appears. The free functions at the end go another way: they reach the sheet
 * through CModelessPropSheet::Current() and do nothing when there is none. Places, entries and
 * "nothing" are each turned into a cursor by the helpers at the top, so a missing item becomes an
 * empty selection, not a null pointer in a cursor marked as an item.
 */
#include "shell/PropertiesWindow.h"

#include "framework/qt/ScreenPlacement.h"

#include <QMdiSubWindow>

#include "framework/AppState.h"
#include "framework/qt/MainFrameBase.h"
#include "framework/qt/PropertyFrame.h"
#include "settings/ModelessPropSheet.h"
#include "settings/ModelessSheetHost.h"
#include "shell/EventLogFrame.h"
#include "shell/PlaceView.h"
#include "shell/SplitterFrame.h"
#include "shell/SubView.h"
#include "store/ItemArray.h"
#include "store/KavDoc.h"

namespace {

// These must match the frame's pane numbers, which the place tree's pane commands also use.
constexpr int kSubjectPane = 2;
constexpr int kMessagePane = 3;

ItemCursor Nothing(int32_t kind = SELECTION_NOTHING)
{
    ItemCursor cursor;
    cursor.m_nSelectionKind = kind;
    return cursor;
}

// The list member is not set here; only an entry's cursor names the list it comes from.
ItemCursor PlaceCursor(CKavDoc& doc, int32_t place)
{
    CItem* item = doc.GetItem(place);
    if (item == nullptr)
        return Nothing();
    ItemCursor cursor;
    cursor.m_nIndex = place;
    cursor.m_pItem = item;
    cursor.m_nSelectionKind = SELECTION_ITEM;
    return cursor;
}

ItemCursor EntryCursor(CItemArray* list, int32_t index)
{
    // The list and the range are checked before GetItem is called, so a null list or an index of
    // -1 gives the empty cursor.
    CItem* item = list != nullptr && index >= 0 && index < list->GetCount() ? list->GetItem(index) : nullptr;
    if (item == nullptr)
        return Nothing();
    ItemCursor cursor;
    cursor.m_nIndex = index;
    cursor.m_pItem = item;
    cursor.m_pList = list;
    cursor.m_nSelectionKind = SELECTION_ITEM;
    return cursor;
}

}  // namespace

CPropertiesWindow::CPropertiesWindow(CMainFrameBase& main) : m_main(main) {}

// Null when there is no window yet or its sheet is of another type, so callers must test the
// result.
CModelessPropSheet* CPropertiesWindow::Sheet() const
{
    return m_pFrame ? dynamic_cast<CModelessPropSheet*>(m_pFrame->GetSheet()) : nullptr;
}

void CPropertiesWindow::Show()
{
    // Remembered now, because sizing and placing further down are for a new window only; a later
    // Show leaves it where the member put it.
    const bool made = m_pFrame == nullptr;
    if (made) {
        m_pFrame = CreateModelessSheetHost(&m_main, false, [](QWidget* host) {
            auto* sheet = new CModelessPropSheet(host);
            // The sheet knows its browser only as a QWidget. The hooks cast it back to the frame,
            // and another kind of widget or null is ignored.
            sheet->SetRebroadcastHook([](QWidget* browser) {
                if (auto* frame = dynamic_cast<CSplitterFrame*>(browser))
                    frame->BroadcastCurrentMessage();
            });
            sheet->SetAttachmentsHook([](QWidget* browser) -> const std::vector<AttachmentRecord>* {
                auto* frame = dynamic_cast<CSplitterFrame*>(browser);
                // The pointer leads to the frame's own records, not to a copy.
                return frame ? &frame->GetAttachments() : nullptr;
            });
            return sheet;
        });
        if (m_pFrame == nullptr)
            return;
    }
    QWidget* browser = nullptr;
    // This call also fills in browser, so it must come before SetSelection.
    const ItemCursor selection = ActiveSelection(browser);
    if (CModelessPropSheet* sheet = Sheet())
        sheet->SetSelection(selection, browser);
    if (made) {
        // The size is settled first, since centring depends on it.
        m_pFrame->adjustSize();
        // Centred on the main window, inside the screen.
        PlaceOnScreen(*m_pFrame, &m_main);
    }
    m_pFrame->show();
    m_pFrame->raise();
    m_pFrame->activateWindow();
}

bool CPropertiesWindow::HideIfVisible()
{
    CModelessPropSheet* sheet = Sheet();
    if (sheet == nullptr || !m_pFrame->isVisible())
        return false;
    sheet->Hide();
    return true;
}

bool CPropertiesWindow::InsertAddress(const std::string& address)
{
    CModelessPropSheet* sheet = Sheet();
    return sheet != nullptr && sheet->InsertAddress(address);
}

void CPropertiesWindow::RefreshEmpty()
{
    if (CModelessPropSheet* sheet = Sheet())
        sheet->SetSelection(Nothing());
}

// The event log comes first, as it has a selection kind of its own. Otherwise the active pane
// decides between an entry and a place. The browser is set only for an entry and stays null in the
// other cases.
ItemCursor CPropertiesWindow::ActiveSelection(QWidget*& browser) const
{
    browser = nullptr;
    QMdiSubWindow* frame = m_main.GetActiveChild();
    if (dynamic_cast<CEventLogFrame*>(frame))
        return Nothing(SELECTION_EVENTLOG);
    auto* splitter = dynamic_cast<CSplitterFrame*>(frame);
    CKavDoc* doc = GetApp().GetCurrentDoc();
    if (splitter == nullptr || doc == nullptr)
        return Nothing();
    const int pane = splitter->GetActivePane();
    CSubView* subject = splitter->GetSubView();
    // Without a selected entry, the subject and message panes fall through to the place: pane 2
    // with index -1 shows the place's properties.
    if ((pane == kSubjectPane || pane == kMessagePane) && subject && subject->GetSelectedIndex() >= 0) {
        browser = splitter;
        return EntryCursor(subject->GetList(), subject->GetSelectedIndex());
    }
    CPlaceView* places = splitter->GetPlaceView();
    return places ? PlaceCursor(*doc, places->GetSelectedIndex()) : Nothing();
}

// ---- The views' hand-over

void ShowPlaceProperties(CKavDoc& doc, int32_t place)
{
    if (CModelessPropSheet* sheet = CModelessPropSheet::Current())
        sheet->SetSelection(PlaceCursor(doc, place));
}

void ShowEntryProperties(CItemArray* list, int32_t index, QWidget* browser)
{
    if (CModelessPropSheet* sheet = CModelessPropSheet::Current())
        sheet->SetSelection(EntryCursor(list, index), browser);
}

void ShowWindowProperties(int32_t selectionKind)
{
    if (CModelessPropSheet* sheet = CModelessPropSheet::Current())
        sheet->SetSelection(Nothing(selectionKind));
}
