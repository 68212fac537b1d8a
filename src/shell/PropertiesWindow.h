#pragma once
// The main window's Properties window (the Properties command, Alt+Enter):
// made on the first command, hidden rather than closed, and kept until the main
// window goes. The command hands it the selection of the active view; the
// views hand it theirs whenever it changes, while the window exists.

#include <cstdint>
#include <string>

class CItemArray;
class CKavDoc;
class CMainFrameBase;
class CModelessPropSheet;
class CPropertyFrame;
class QWidget;
struct ItemCursor;

class CPropertiesWindow {
public:
    explicit CPropertiesWindow(CMainFrameBase& main);

    // The command: the window made when missing, the active view's selection,
    // the window shown and brought to the front.
    void Show();
    // Esc in the main window: true when a visible window was hidden.
    bool HideIfVisible();
    // The address book's address for the main page's recipients; false when
    // there is no window or its page takes none.
    bool InsertAddress(const std::string& address);
    // Nothing selected.
    void RefreshEmpty();
    CModelessPropSheet* Sheet() const;
    CPropertyFrame* Frame() const { return m_pFrame; }

private:
    // The active view's selection, and the browser frame it comes from.
    ItemCursor ActiveSelection(QWidget*& browser) const;

    CMainFrameBase& m_main;
    CPropertyFrame* m_pFrame = nullptr;
};

// What the views call when their selection changes or they become active;
// nothing while no Properties window exists.
void ShowPlaceProperties(CKavDoc& doc, int32_t place);
void ShowEntryProperties(CItemArray* list, int32_t index, QWidget* browser);
void ShowWindowProperties(int32_t selectionKind);
