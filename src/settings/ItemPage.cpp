/*
 * Gives the item pages their shared machinery: building form rows, reaching the selected item
 * through the window, and writing edits into it. A control's signal first takes all values into
 * the page's members, then runs the page's handler, which usually ends in one of the place or
 * entry methods here. Those change the item and announce it, places by a direct broadcast and
 * entries by a posted message after marking their list modified. Item, list and document are
 * fetched anew through the sheet at each call, so every user has to cope with null.
 */
#include "settings/ItemPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "framework/Hints.h"
#include "framework/MessageTable.h"
#include "framework/UpdateHint.h"
#include "settings/ModelessPropSheet.h"
#include "settings/SheetText.h"
#include "store/ItemArray.h"
#include "store/KavDoc.h"
#include "store/NoticeHints.h"

namespace {

const HelpIdPair kNoHelp[] = {{0, 0}};

constexpr size_t kHandleChars = 16;

// A missing list or a list without an owner gives id 0.
UniqueId OwnerOf(const CItemArray* list)
{
    const CItem* owner = list ? list->GetOwner() : nullptr;
    return {owner ? owner->m_nUID : 0};
}

}  // namespace

std::string NumberText(int32_t n)
{
    return std::to_string(n);
}

std::string CountText(int32_t n)
{
    return n == -1 ? std::string("-") : std::to_string(n);
}

// Reads digits up to the first other character, so "12/30" gives 12, and "-5" gives 0 because the
// sign is no digit.
int32_t LeadingNumber(const std::string& text)
{
    int64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9' || n > INT32_MAX / 10)
            break;
        n = n * 10 + (c - '0');
    }
    // The loop can leave 2147483649 at most (214748364 followed by a 9), which int32_t cannot
    // hold; hence the 64-bit n and the cap here.
    return static_cast<int32_t>(std::min<int64_t>(n, INT32_MAX));
}

CItemPage::CItemPage(const char* caption) : CMyPropertyPage(IDD_ITEM_PAGE, caption)
{
    m_pForm = new QFormLayout(this);
    m_pForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
}

const HelpIdPair* CItemPage::GetHelpIds() const
{
    return kNoHelp;
}

bool CItemPage::OnSetActive()
{
    // The controls are updated before the values go in, because a value may have to be shown in a
    // list that UpdateControls fills.
    UpdateControls();
    DoDataExchange(false);
    return true;
}

void CItemPage::Refresh()
{
    // A refresh writes into the controls, so they must be initialised even if the page has not
    // been shown yet.
    EnsureInitialised();
    UpdateControls();
    DoDataExchange(false);
}

CModelessPropSheet* CItemPage::Sheet() const
{
    // The cast gives null when the page sits in no sheet or in one of another type; the accessors
    // below then answer null or -1.
    return dynamic_cast<CModelessPropSheet*>(GetSheet());
}

const PropSelection* CItemPage::Selection() const
{
    CModelessPropSheet* sheet = Sheet();
    return sheet ? &sheet->GetSelection() : nullptr;
}

CKavDoc* CItemPage::Document() const
{
    CModelessPropSheet* sheet = Sheet();
    return sheet ? sheet->GetDocument() : nullptr;
}

CItem* CItemPage::Item() const
{
    const PropSelection* sel = Selection();
    return sel ? sel->item : nullptr;
}

int32_t CItemPage::Index() const
{
    const PropSelection* sel = Selection();
    return sel ? sel->index : -1;
}

CItemArray* CItemPage::List() const
{
    const PropSelection* sel = Selection();
    return sel ? sel->list : nullptr;
}

bool CItemPage::ItemInTrash() const
{
    const CItem* item = Item();
    return item != nullptr && (item->m_dwFlags & ITEM_IN_TRASH) != 0;
}

// ---- Building

QLineEdit* CItemPage::AddField(int id, const char* label, bool editable, int maxChars)
{
    auto* edit = new QLineEdit(this);
    SetControlId(edit, id);
    edit->setReadOnly(!editable);
    // With maxChars 0 the edit keeps Qt's own default limit.
    if (maxChars > 0)
        edit->setMaxLength(maxChars);
    AddWidgetRow(label, edit);
    return edit;
}

QCheckBox* CItemPage::AddCheck(int id, const char* label)
{
    auto* box = new QCheckBox(Tr(label), this);
    SetControlId(box, id);
    m_pForm->addRow(box);
    return box;
}

QComboBox* CItemPage::AddCombo(int id, const char* label, std::initializer_list<const char*> entries)
{
    auto* combo = new QComboBox(this);
    SetControlId(combo, id);
    for (const char* entry : entries)
        combo->addItem(Tr(entry));
    AddWidgetRow(label, combo);
    return combo;
}

QLabel* CItemPage::AddText(const char* text)
{
    auto* label = new QLabel(Tr(text), this);
    label->setWordWrap(true);
    m_pForm->addRow(label);
    return label;
}

QPushButton* CItemPage::AddButton(int id, const char* text)
{
    auto* button = new QPushButton(Tr(text), this);
    // Otherwise Enter in an edit field of a dialog could press this button.
    button->setAutoDefault(false);
    SetControlId(button, id);
    m_pForm->addRow(QString(), button);
    return button;
}

void CItemPage::AddWidgetRow(const char* label, QWidget* widget)
{
    auto* name = new QLabel(Tr(label), this);
    name->setBuddy(widget);
    m_pForm->addRow(name, widget);
}

void CItemPage::OnEdited(QLineEdit* edit, std::function<void()> handler)
{
    // Only what the member types: the window's own loading is no edit.
    connect(edit, &QLineEdit::textEdited, this, [this, handler = std::move(handler)] {
        if (TakeValues())
            handler();
    });
}

void CItemPage::OnClicked(QAbstractButton* button, std::function<void()> handler)
{
    // Qt sends clicked for the user's click but not for setChecked, so loading the page does not
    // run the handler.
    connect(button, &QAbstractButton::clicked, this, [this, handler = std::move(handler)] {
        if (TakeValues())
            handler();
    });
}

void CItemPage::OnChosen(QComboBox* combo, std::function<void()> handler)
{
    // Unlike currentIndexChanged, activated comes only from the user's choice, though also when
    // the same entry is chosen again.
    connect(combo, &QComboBox::activated, this, [this, handler = std::move(handler)] {
        if (TakeValues())
            handler();
    });
}

// ---- Places

void CItemPage::PlaceChanged(int32_t hint)
{
    CKavDoc* doc = Document();
    CItem* item = Item();
    if (doc == nullptr || item == nullptr)
        return;
    BroadcastPlaceHint(*doc, hint, UniqueId{item->m_nUID});
}

void CItemPage::RenamePlace(const std::string& title, bool header)
{
    CKavDoc* doc = Document();
    CItem* place = Item();
    if (doc == nullptr || place == nullptr)
        return;
    place->SetTitle(title.c_str());
    PlaceChanged(HINT_PLACE_TEXT);
    if (!header || !CKavDoc::HasContentsList(place->m_nKind))
        return;
    CItemArray* list = doc->LoadContents(place, false);
    if (list == nullptr)
        return;
    if (list->GetCount() > 0) {
        // The header takes the title from the place's own field rather than from the argument, so
        // both show the same text even where the field cut it.
        list->SetTitle(0, place->m_szTitle);
        CUpdateHint hint(list->GetOwner(), 0, 1);
        doc->UpdateAllViews(nullptr, HINT_ITEM_CHANGED, &hint);
    }
    // Each list obtained from LoadContents is released here, an empty one too; only the null
    // return above has nothing to release.
    doc->ReleaseContents(list);
}

void CItemPage::SetPatrolBan(bool on)
{
    CItem* place = Item();
    if (place == nullptr)
        return;
    // The second argument names the bit concerned, so a first argument of 0 clears it and leaves
    // the other flags alone.
    place->SetFlags(on ? PLACE_PATROL_BAN : 0, PLACE_PATROL_BAN);
    // The ban drops the reservation; lifting the ban does not bring it back.
    if (on)
        place->m_nReserve = -1;
    PlaceChanged(HINT_PLACE_STATE);
}

// Changes the item without announcing it, as SetItemFlag does too; the calling page has to follow
// with the notice that suits a place or an entry.
void CItemPage::ChangeHandle(const std::string& handle)
{
    CItem* item = Item();
    if (item == nullptr)
        return;
    // The smaller of the two limits wins, and the - 1 keeps a byte for the terminator.
    CopyFieldBounded(item->m_szName, std::min(kHandleChars, sizeof item->m_szName - 1), handle);
    item->SetFlags(ITEM_CHANGE_HANDLE, ITEM_CHANGE_HANDLE);
}

void CItemPage::SetItemFlag(uint32_t flag, bool on)
{
    if (CItem* item = Item())
        item->SetFlags(on ? flag : 0, flag);
}

// ---- Entries

void CItemPage::MarkListModified()
{
    if (CItemArray* list = List())
        list->m_bModified = 1;
}

void CItemPage::EntryEdited()
{
    if (List() == nullptr)
        return;
    MarkListModified();
    // The notice is handled later, so it carries the index and the owner's id instead of pointers
    // that a reload could leave dangling. The :: is needed because the member function Index hides
    // the type of that name.
    PostToMain<WM_KAV_ITEMEDITED>(::Index{Index()}, OwnerOf(List()));
}

void CItemPage::EntryListEdited()
{
    if (List() == nullptr)
        return;
    MarkListModified();
    PostToMain<WM_KAV_LISTITEMEDITED>(::Index{Index()}, OwnerOf(List()));
}

void CItemPage::EntryReserved()
{
    if (List() == nullptr)
        return;
    MarkListModified();
    PostToMain<WM_KAV_ITEMRESERVED>(::Index{Index()}, OwnerOf(List()));
}

void CItemPage::RetitleEntry(const std::string& title)
{
    // Both are checked before the title is touched, so an entry is never renamed without its list
    // being marked modified.
    CItem* item = Item();
    if (item == nullptr || List() == nullptr)
        return;
    item->SetTitle(title.c_str());
    EntryEdited();
}

// ---- The trash

void CItemPage::LockInTrash(std::initializer_list<QWidget*> controls)
{
    LockInTrash(controls, ItemInTrash());
}

// Line edits become read-only instead of disabled, so their text can still be selected and copied.
// Unlocking makes every line edit passed in editable, including one that AddField made read-only,
// so pass only fields meant for editing. Null entries are skipped.
void CItemPage::LockInTrash(std::initializer_list<QWidget*> controls, bool locked)
{
    for (QWidget* control : controls) {
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            edit->setReadOnly(locked);
        else if (control)
            control->setEnabled(!locked);
    }
}
