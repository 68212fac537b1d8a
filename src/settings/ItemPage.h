#pragma once
// The common pattern of the Properties window's item pages. A page shows the
// fields of the selected item in members that the window loads (Load) before
// the page is shown, and writes every change of a control into the item at
// once: there is no OK step. The selection is the window's and is read at each
// edit, never kept: the patrol may reload a list between two edits.
//
// Where the item lives decides how the change is announced:
// - an entry of a place's list: the list is marked modified and the main
//   window is told with a posted notice (EntryEdited, EntryListEdited,
//   EntryReserved), which it turns into the views' hints;
// - a place of the place tree: the page broadcasts the place's hint through
//   the document at once (PlaceChanged); places are saved with the document;
// - the document itself: the page calls the document's operation.
//
// A place in the trash is shown, not edited: UpdateControls makes its edit
// fields read-only and its buttons and check boxes disabled.

#include <QString>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include "settings/MyPropertyPage.h"

class CItem;
class CItemArray;
class CKavDoc;
class CModelessPropSheet;
class QCheckBox;
class QFormLayout;
class QLabel;
class QComboBox;
class QPushButton;
struct PropSelection;

// The dialog template of every item page.
inline constexpr uint32_t IDD_ITEM_PAGE = 0x2000;

class CItemPage : public CMyPropertyPage {
    Q_OBJECT
public:
    // caption: the tab text (UTF-8); the main pages are "情報".
    explicit CItemPage(const char* caption = "情報");

    // The window's loading step: the members from the selected item.
    virtual void Load(const PropSelection& sel, CKavDoc& doc) = 0;
    // The read-only and enabled states from the item's state, and the lists
    // that depend on the document.
    virtual void UpdateControls() {}
    // The refresh, then the members into the controls.
    bool OnSetActive() override;
    // Only the active page is refreshed at a selection; the others are when
    // they are next shown.
    void Refresh();

    const HelpIdPair* GetHelpIds() const override;

protected:
    CModelessPropSheet* Sheet() const;
    const PropSelection* Selection() const;
    CKavDoc* Document() const;
    CItem* Item() const;
    int32_t Index() const;
    CItemArray* List() const;
    // The item carries the in-trash flag.
    bool ItemInTrash() const;

    // Building: a row of the page's form.
    QLineEdit* AddField(int id, const char* label, bool editable = false, int maxChars = 0);
    QCheckBox* AddCheck(int id, const char* label);
    QComboBox* AddCombo(int id, const char* label, std::initializer_list<const char*> entries);
    QLabel* AddText(const char* text);
    QPushButton* AddButton(int id, const char* text);
    void AddWidgetRow(const char* label, QWidget* widget);
    QFormLayout* Form() const { return m_pForm; }
    // A changed text or a clicked box runs the handler with the values taken
    // first (nothing when a value is refused).
    void OnEdited(QLineEdit* edit, std::function<void()> handler);
    void OnClicked(QAbstractButton* button, std::function<void()> handler);
    void OnChosen(QComboBox* combo, std::function<void()> handler);
    // Takes the controls' values into the members; false after the refusal.
    bool TakeValues() { return DoDataExchange(true); }

    // ---- Places of the place tree
    // The place's hint (HINT_PLACE_TEXT, HINT_PLACE_STATE, HINT_PLACE_ICON_ONLY)
    // with its tree index.
    void PlaceChanged(int32_t hint);
    // The place's name (63 bytes) and its hint; with header, the header entry
    // of the place's list takes the name too.
    void RenamePlace(const std::string& title, bool header);
    // Patrol ban on: the flag and no reservation; off: the flag only.
    void SetPatrolBan(bool on);
    // The handle (16 characters at most) into the name field, and "change the
    // handle at the next patrol" set.
    void ChangeHandle(const std::string& handle);
    void SetItemFlag(uint32_t flag, bool on);

    // ---- Entries of a place's list (nothing without an owning list)
    void EntryEdited();      // a field the subject tree shows
    void EntryListEdited();  // a field the message view or the attachments show
    void EntryReserved();    // the entry's reservation state
    // The entry's title, cut at the field.
    void RetitleEntry(const std::string& title);

    // The shared refresh of the trash: the fields read-only, the boxes and
    // buttons disabled while the item is in the trash.
    void LockInTrash(std::initializer_list<QWidget*> controls);
    void LockInTrash(std::initializer_list<QWidget*> controls, bool locked);

private:
    void MarkListModified();
    QFormLayout* m_pForm;
};

// The numbers as the pages show them.
std::string NumberText(int32_t n);
// "-" for the unknown count -1.
std::string CountText(int32_t n);
// The leading digits of a text as a number; 0 without any ("(なし)").
int32_t LeadingNumber(const std::string& text);
