/*
 * Provides the pages for a place's reservation definition, an entry's reservation state, a
 * one-time starting number and the automatic deletion rule. Load takes the values from the
 * selected item, and the handlers write a choice back to it at once. Three of the pages have a
 * combo whose rows depend on the item or the document, so UpdateControls fills it and
 * DoDataExchange selects the row by id, state or position. On the two pages for definitions and
 * rules, filling clears the selection, so showing the values has to come after it.
 */
#include "settings/PropReservePages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "framework/Hints.h"
#include "platform/Codepage.h"
#include "res/StringTable.h"
#include "settings/ModelessPropSheet.h"
#include "settings/SheetText.h"
#include "store/Delete.h"
#include "store/ItemArray.h"
#include "store/KavDoc.h"
#include "store/ShellUtil.h"

namespace {

// A state number is also its bit position in the mask from GetItemStateFlags: state 11 is allowed
// when bit 1u << 11 is set.
constexpr int kStateDelete = 7;
constexpr int kStateHold = 8;
constexpr int kStateRelink = 10;
constexpr int kStateRetitle = 11;
// The state texts follow the string table from state 2 on.
constexpr uint32_t IDS_STATE_BASE = 17622;
constexpr int kTextChars = 40;
// The next two names reuse general item flags: on this page the same bits mean that links are
// included and that the entry is deleted at the host.
constexpr uint32_t ENTRY_LINKS_TOO = ITEM_AUTO_TITLE;
constexpr uint32_t ITEM_DELETED_AT_HOST = ITEM_TITLE_FIXED;
// The definitions sheet's pages.
constexpr int32_t kDefinitionsPage = 0;
constexpr int32_t kDefaultDeletePage = 4;

bool IsRoomKind(int kind)
{
    return kind == KIND_CONFERENCE_ROOM || kind == KIND_PATIO_ROOM;
}

QLabel* LabelOf(QFormLayout* form, QWidget* field)
{
    // The cast gives null when the row has no label or the label is not a QLabel.
    return qobject_cast<QLabel*>(form->labelForField(field));
}

}  // namespace

// ---- The place's reservation definition

CPropReservePlace::CPropReservePlace() : CItemPage("予約")
{
    m_pCombo = AddCombo(IDC_RESERVE_COMBO, "予約(&R):", {});
    m_pPriority = new QLabel(this);
    SetControlId(m_pPriority, IDC_PRIORITY);
    AddWidgetRow("優先度:", m_pPriority);
    m_pDefinitions = AddButton(IDC_DEFINITIONS, "定義(&D)...");
    OnChosen(m_pCombo, [this] {
        CItem* place = Item();
        if (place == nullptr)
            return;
        // The item must have the new id before ShowPriority runs, because that looks the
        // definition up through the item.
        place->m_nReserve = m_nReserve;
        ShowPriority();
        PlaceChanged(HINT_PLACE_ICON_ONLY);
    });
    connect(m_pDefinitions, &QPushButton::clicked, this, [this] {
        CKavDoc* doc = Document();
        CItem* place = Item();
        if (doc == nullptr || place == nullptr)
            return;
        // The sheet can change the definitions that the combo lists, hence the Refresh after it.
        doc->DoDefinitionsSheet(kDefinitionsPage, place->m_nKind);
        Refresh();
    });
}

void CPropReservePlace::Load(const PropSelection& sel, CKavDoc&)
{
    m_nReserve = sel.item->m_nReserve;
}

void CPropReservePlace::UpdateControls()
{
    CKavDoc* doc = Document();
    const CItem* place = Item();
    // Clearing also drops the current row; DoDataExchange(false) selects it again from m_nReserve.
    m_pCombo->clear();
    m_pCombo->addItem(Tr("(なし)"), 0);
    const CReserveArray* defs = doc && place ? doc->GetReserveArray(place->m_nKind) : nullptr;
    for (int i = 0; defs && i < defs->GetSize(); ++i) {
        const CReserve* def = defs->GetAt(i);
        // The id travels as the row's data because it differs from the position. With ids 5 and 9
        // the rows are 1 and 2, and choosing row 2 stores 9.
        m_pCombo->addItem(ScreenSjis(def->m_strTitle), static_cast<qint64>(def->m_nId));
    }
    ShowPriority();
}

bool CPropReservePlace::DoDataExchange(bool save)
{
    if (save) {
        // Without a current row the data is invalid and converts to 0, the value of the none row.
        m_nReserve = static_cast<int32_t>(m_pCombo->currentData().toLongLong());
        return true;
    }
    // A definition that is gone shows as none.
    const int at = m_nReserve > 0 ? m_pCombo->findData(static_cast<qint64>(m_nReserve)) : -1;
    m_pCombo->setCurrentIndex(at < 0 ? 0 : at);
    return true;
}

void CPropReservePlace::ShowPriority()
{
    CKavDoc* doc = Document();
    // Reads the definition from the item, not from m_nReserve, so the label is empty when the item
    // has no definition.
    const CReserve* def = doc ? doc->GetItemReservation(Item()) : nullptr;
    m_pPriority->setText(def ? ScreenSjis(def->GetPriorityText()) : QString());
}

// ---- An entry's reservation state

QString CPropReserveSub::StateText(int state)
{
    // State 7, for example, takes string 17622 + 7 = 17629. The none state has fixed text instead.
    return state <= ENTRY_STATE_NONE ? Tr("(なし)") : TrId(IDS_STATE_BASE + static_cast<uint32_t>(state));
}

CPropReserveSub::CPropReserveSub() : CItemPage("予約")
{
    m_pCombo = AddCombo(IDC_RESERVE_COMBO, "予約(&R):", {});
    m_pText = AddField(IDC_TEXT, "削除ﾒｯｾｰｼﾞ(&D)", true, kTextChars);
    // The labels are kept because UpdateControls enables them with their fields and changes the
    // text of this one.
    m_pTextLabel = LabelOf(Form(), m_pText);
    SetControlId(m_pTextLabel, IDC_TEXT_LABEL);
    m_pLink = AddField(IDC_LINK, "ﾘﾝｸ変更先(&L)", true);
    m_pLinkLabel = LabelOf(Form(), m_pLink);
    SetControlId(m_pLinkLabel, IDC_LINK_LABEL);
    m_pLinkToo = AddCheck(IDC_LINK_TOO, "ﾘﾝｸ削除(&L)");
    OnChosen(m_pCombo, [this] { OnStateChosen(); });
    OnEdited(m_pText, [this] {
        if (CItem* item = Item(); item && List()) {
            // The entry is part of its list, so each edit also marks the list as modified.
            item->m_strText = m_strText;
            List()->m_bModified = 1;
        }
    });
    OnEdited(m_pLink, [this] {
        if (CItem* item = Item(); item && List()) {
            item->m_nExtra = LeadingNumber(m_strLink);
            List()->m_bModified = 1;
        }
    });
    OnClicked(m_pLinkToo, [this] {
        if (CItem* item = Item(); item && List()) {
            item->SetFlags(m_bLinkToo ? ENTRY_LINKS_TOO : 0, ENTRY_LINKS_TOO);
            List()->m_bModified = 1;
        }
    });
}

int CPropReserveSub::OwnerKind() const
{
    const CItemArray* list = List();
    const CItem* owner = list ? list->GetOwner() : nullptr;
    // With no list or owner, -1 keeps the kind tests in UpdateControls from matching, and both
    // fields stay disabled.
    return owner ? owner->m_nKind : -1;
}

void CPropReserveSub::Load(const PropSelection& sel, CKavDoc& doc)
{
    const CItem& entry = *sel.item;
    const CItem* owner = sel.list ? sel.list->GetOwner() : nullptr;
    // Without an owner the permitted states cannot be worked out, so only none is offered.
    m_dwMask = owner ? GetItemStateFlags(entry, true, *owner, MakeItemStateContext(doc, owner))
                     : (1u << ENTRY_STATE_NONE);
    // OnStateChosen hands -1 to the list for none; anything below the none state is raised to it
    // here so that the combo can find it.
    m_nState = entry.m_nReserve < ENTRY_STATE_NONE ? ENTRY_STATE_NONE : entry.m_nReserve;
    // These defaults stand for entries of other kinds. Messages in rooms replace them all where
    // they have a value, while library files bring only their text.
    m_strText.clear();
    m_strLink = Utf8ToCp932("(なし)");
    m_bLinkToo = 0;
    const int ownerKind = owner ? owner->m_nKind : -1;
    if (entry.m_nKind == KIND_MESSAGE && IsRoomKind(ownerKind)) {
        m_strText = entry.m_strText;
        if (entry.m_nExtra > 0)
            m_strLink = NumberText(entry.m_nExtra);
        m_bLinkToo = (entry.m_dwFlags & ENTRY_LINKS_TOO) != 0;
    } else if (entry.m_nKind >= KIND_LIBRARY_FILE_FIRST && entry.m_nKind <= KIND_LIBRARY_FILE_LAST) {
        m_strText = entry.m_strText;
    }
}

void CPropReserveSub::FillStates()
{
    // The combo is rebuilt only for a different mask, which keeps the chosen row. The count test
    // makes sure that the first call fills it even if the masks happen to be equal.
    if (m_dwFilledMask == m_dwMask && m_pCombo->count() > 0)
        return;
    m_dwFilledMask = m_dwMask;
    m_pCombo->clear();
    // None is listed whatever the mask says, so row 0 exists as a fallback. A mask with bits 7 and
    // 11 gives three rows: none, delete and retitle.
    for (int state = ENTRY_STATE_NONE; state <= ENTRY_STATE_LAST; ++state)
        if (state == ENTRY_STATE_NONE || (m_dwMask & (1u << state)))
            m_pCombo->addItem(StateText(state), state);
}

bool CPropReserveSub::DoDataExchange(bool save)
{
    if (save) {
        m_nState = m_pCombo->currentData().toInt();
    } else {
        const int at = m_pCombo->findData(m_nState);
        // A state that the mask does not allow has no row and is shown as none.
        m_pCombo->setCurrentIndex(at < 0 ? 0 : at);
    }
    // A refused text ends the exchange after the state has been taken but before the link and the
    // check box.
    if (!ExchangeText(m_pText, m_strText, save, kTextChars))
        return false;
    ExchangeText(m_pLink, m_strLink, save);
    ExchangeCheck(m_pLinkToo, m_bLinkToo, save);
    return true;
}

void CPropReserveSub::UpdateControls()
{
    FillStates();
    const int state = m_pCombo->currentIndex() >= 0 ? m_pCombo->currentData().toInt() : m_nState;
    const int owner = OwnerKind();
    // Mode 1 opens the text field, mode 2 the link target and mode 0 neither. Relinking, state 10,
    // gives mode 2 for a room message but mode 1 for a library file.
    int mode = 0;
    if ((IsRoomKind(owner) && (state == kStateDelete || state == kStateHold || state == kStateRetitle)) ||
        (owner == KIND_LIBRARY &&
         (state == kStateDelete || state == kStateHold || state == kStateRelink || state == kStateRetitle)))
        mode = 1;
    else if (IsRoomKind(owner) && state == kStateRelink)
        mode = 2;
    m_pText->setEnabled(mode == 1);
    m_pTextLabel->setEnabled(mode == 1);
    m_pLink->setEnabled(mode == 2);
    m_pLinkLabel->setEnabled(mode == 2);
    const CItem* item = Item();
    const bool deleted = item && (item->m_dwFlags & ITEM_DELETED_AT_HOST);
    // Both deletion and retitling need the retitle bit in the mask. Retitling also excludes
    // library entries and entries marked as deleted at the host: a live room message in state 11
    // gets the box, a library file in that state does not.
    const bool linkToo = mode != 0 && (state == kStateDelete || state == kStateRetitle) &&
                         (state != kStateRetitle || (!deleted && owner != KIND_LIBRARY)) &&
                         (m_dwMask & (1u << kStateRetitle));
    m_pLinkToo->setEnabled(linkToo);
    // One text field and one check box serve deletion and retitling, so their captions follow the
    // state.
    const bool retitle = state == kStateRetitle;
    m_pTextLabel->setText(Tr(retitle ? "新しい題名(&N)" : "削除ﾒｯｾｰｼﾞ(&D)"));
    m_pLinkToo->setText(Tr(retitle ? "ﾘﾝｸ一括(&L)" : "ﾘﾝｸ削除(&L)"));
}

void CPropReserveSub::OnStateChosen()
{
    CItem* item = Item();
    CItemArray* list = List();
    if (item == nullptr || list == nullptr)
        return;
    // Undoes the filling-in below: a text that still equals the title is dropped when none is
    // chosen, while any other text stays.
    if (m_nState == ENTRY_STATE_NONE) {
        if (m_strText == item->m_szTitle)
            m_strText.clear();
    } else if (m_nState == kStateRetitle) {
        // The check box is disabled for this combination, so a tick left from another state is
        // removed here.
        if (item->m_dwFlags & ITEM_DELETED_AT_HOST)
            m_bLinkToo = 0;
        // The old title is offered as a starting point, but a text already typed is not
        // overwritten.
        if (m_strText.empty())
            m_strText = item->m_szTitle;
    }
    item->m_strText = m_strText;
    item->SetFlags(m_bLinkToo ? ENTRY_LINKS_TOO : 0, ENTRY_LINKS_TOO);
    // The members may have been changed above, so they are shown first; UpdateControls then reads
    // the state from the combo.
    DoDataExchange(false);
    UpdateControls();
    // None is passed on as -1, not as its state number.
    list->SetReservationId(Index(), m_nState == ENTRY_STATE_NONE ? -1 : m_nState);
    EntryReserved();
}

// ---- The one-time starting number

CPropReserveForumMes::CPropReserveForumMes() : CItemPage("一回予約")
{
    m_pChange = AddCheck(IDC_CHANGE_START, "次に読み始めるﾒｯｾｰｼﾞを変更(&C)");
    m_pStart = new QLineEdit(this);
    SetControlId(m_pStart, IDC_START);
    AddWidgetRow("番の次のﾒｯｾｰｼﾞから読む(&R):", m_pStart);
    OnClicked(m_pChange, [this] {
        CItem* place = Item();
        if (place == nullptr)
            return;
        int32_t start = 0;
        // A number that cannot be read leaves start at 0, because ReadStart does not touch its
        // argument on failure.
        ReadStart(start);
        place->SetFlags(m_bChangeStart ? ROOM_READ_MARK_CHANGED : 0, ROOM_READ_MARK_CHANGED);
        place->m_nRef2 = m_bChangeStart ? start : 0;
        m_nStart = place->m_nRef2;
        UpdateControls();
    });
    connect(m_pStart, &QLineEdit::textEdited, this, [this] {
        CItem* place = Item();
        int32_t start = 0;
        // Typing reaches the place only while the box is ticked. Halfway through an unreadable
        // text, the last good number stays.
        if (place != nullptr && m_pChange->isChecked() && ReadStart(start)) {
            place->m_nRef2 = start;
            m_nStart = start;
        }
    });
}

bool CPropReserveForumMes::ReadStart(int32_t& value) const
{
    bool ok = false;
    // " 120 " gives 120; an empty field, "12a" or a number too large for int fails.
    const int n = m_pStart->text().trimmed().toInt(&ok);
    if (ok)
        value = n;
    return ok;
}

void CPropReserveForumMes::Load(const PropSelection& sel, CKavDoc& doc)
{
    CItem& place = *sel.item;
    m_bChangeStart = (place.m_dwFlags & ROOM_READ_MARK_CHANGED) != 0;
    // Rooms show their own number even without the flag. Other kinds do so only when a changed
    // start is already set.
    if (m_bChangeStart || IsRoomKind(place.m_nKind)) {
        m_nStart = place.m_nRef2;
        return;
    }
    // A home party keeps the last number read in its list.
    m_nStart = 0;
    // Contents that were loaded must be released again; when there are none the start stays 0.
    if (CItemArray* list = doc.LoadContents(&place, false)) {
        // A negative read mark is shown as 0.
        m_nStart = std::max(list->m_nReadMark, 0);
        doc.ReleaseContents(list);
    }
}

bool CPropReserveForumMes::DoDataExchange(bool save)
{
    ExchangeCheck(m_pChange, m_bChangeStart, save);
    // The result is not needed: on failure m_nStart keeps its previous value.
    if (save)
        ReadStart(m_nStart);
    else
        m_pStart->setText(QString::number(m_nStart));
    return true;
}

void CPropReserveForumMes::UpdateControls()
{
    m_pStart->setEnabled(m_pChange->isChecked());
}

// ---- The auto-delete rule

CPropDelete::CPropDelete() : CItemPage("自動削除")
{
    m_pCombo = AddCombo(IDC_RULE, "自動削除(&L):", {});
    m_pDescription = new QLabel(this);
    m_pDescription->setWordWrap(true);
    SetControlId(m_pDescription, IDC_PRIORITY);
    AddWidgetRow("実際の動作:", m_pDescription);
    m_pDeleteNow = AddButton(IDC_DELETE_NOW, "すぐに削除(&N)");
    m_pDefinitions = AddButton(IDC_DEFINITIONS, "通常の定義(&D)...");
    OnChosen(m_pCombo, [this] {
        CKavDoc* doc = Document();
        CItem* place = Item();
        if (doc == nullptr || place == nullptr)
            return;
        // The rule is stored by id, not by position. It must be in the place before ShowRule asks
        // which rule applies.
        place->m_nDeleteRule = doc->RuleComboPosToId(m_nPos);
        ShowRule();
    });
    connect(m_pDeleteNow, &QPushButton::clicked, this, [this] {
        CKavDoc* doc = Document();
        CItem* place = Item();
        bool askOnce = true;
        if (doc != nullptr && place != nullptr)
            doc->AutoDeletePlace(place, &askOnce, false, nullptr);
        // The deletion can change whether there is more to delete, so the button's state is worked
        // out again.
        ShowRule();
    });
    connect(m_pDefinitions, &QPushButton::clicked, this, [this] {
        CKavDoc* doc = Document();
        CItem* place = Item();
        if (doc == nullptr || place == nullptr)
            return;
        doc->DoDefinitionsSheet(kDefaultDeletePage, place->m_nKind);
        Refresh();
    });
}

void CPropDelete::Load(const PropSelection& sel, CKavDoc& doc)
{
    m_nPos = doc.RuleIdToComboPos(sel.item->m_nDeleteRule);
}

void CPropDelete::UpdateControls()
{
    CKavDoc* doc = Document();
    m_pCombo->clear();
    // Two fixed rows come first, so the rule at index i is at position i + 2: index 2 is row 4.
    // The document's conversions between position and id must follow the same order.
    m_pCombo->addItem(Tr("(通常)"));
    m_pCombo->addItem(Tr("(なし)"));
    const CDeleteArray* rules = doc ? doc->GetDeleteRules() : nullptr;
    for (int i = 0; rules && i < rules->GetSize(); ++i)
        m_pCombo->addItem(ScreenSjis(rules->GetAt(i)->m_strName));
    ShowRule();
}

bool CPropDelete::DoDataExchange(bool save)
{
    // A position outside the list falls back to row 1, none. With three rules there are five rows,
    // and 0 to 4 are valid.
    if (save)
        m_nPos = m_pCombo->currentIndex();
    else
        m_pCombo->setCurrentIndex(m_nPos >= 0 && m_nPos < m_pCombo->count() ? m_nPos : 1);
    return true;
}

void CPropDelete::ShowRule()
{
    CKavDoc* doc = Document();
    CItem* place = Item();
    // The text comes from the rule the document finds for the place, not from the name chosen in
    // the combo.
    const CDelete* rule = doc ? doc->GetAutoDeleteRule(place) : nullptr;
    m_pDescription->setText(rule ? ScreenSjis(rule->GetDescription()) : Tr("(なし)"));
    // The null tests come first, so the document is asked only when both it and the place exist.
    m_pDeleteNow->setEnabled(doc != nullptr && place != nullptr && doc->CanAutoDeletePlace(place));
}
