/*
 * Builds the two dialog pages that edit one mail-assistant rule, one for received and one for sent
 * mail. The base class owns a group box with a grid, and its helpers append rows of controls to it
 * from the derived constructors. OnInitDialog then fills the place lists from the place tree, and
 * DoDataExchange moves values between the controls and the public members. A list entry carries an
 * index into the place tree, while the members hold a folder number taken from GetRef2, so loading
 * and saving both translate between the two.
 */
#include "settings/AssistCondition.h"

#include "framework/qt/ThemeIcon.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>

#include "platform/Codepage.h"
#include "settings/SheetText.h"
#include "store/Assist.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"

namespace {

// The topics point into a help file of the original program's; these are ours.
const HelpIdPair kReceiveHelpIds[] = {{CAssistConditionBase::IDC_SUBJECT, 0x4f8},
                                      {CAssistCondition::IDC_NAME, 0x4f9},
                                      {CAssistCondition::IDC_ID, 0x4fa},
                                      {CAssistCondition::IDC_REPLY_TO, 0x4fb},
                                      {CAssistConditionBase::IDC_TEXT, 0x4fc},
                                      {CAssistConditionBase::IDC_BINARY, 0x4fc},
                                      {CAssistCondition::IDC_NAPLPS, 0x4fc},
                                      {CAssistConditionBase::IDC_DESTINATION, 0x4fd},
                                      {0, 0}};
// The text and binary boxes share one topic. GetHelpIds hands out a bare pointer without a length,
// so the closing {0, 0} has to stay last.
const HelpIdPair kSendHelpIds[] = {{CAssistConditionBase::IDC_SUBJECT, 0x4f8},
                                   {CAssistConditionSend::IDC_RECIPIENT, 0x4fe},
                                   {CAssistConditionSend::IDC_SOURCE, 0x4ff},
                                   {CAssistConditionBase::IDC_TEXT, 0x4fc},
                                   {CAssistConditionBase::IDC_BINARY, 0x4fc},
                                   {CAssistConditionBase::IDC_DESTINATION, 0x4fd},
                                   {0, 0}};

// Must stay Qt::UserRole: QComboBox::addItem stores the value AddPlace gives it under that role,
// and PlaceAt reads it back through this constant.
constexpr int PLACE_ROLE = Qt::UserRole;

// A number outside 2 to 4 gives a null icon; the sent page passes 0 for its entry that names no
// place.
QIcon PlaceIcon(int icon)
{
    switch (icon) {
    case 2: return ThemeIcon("velumin-place-received-mail");
    case 3: return ThemeIcon("velumin-place-sent-mail");
    case 4: return ThemeIcon("velumin-place-mail-folder");
    default: return {};
    }
}

// The places of the tree in the order of the tree fully expanded; a damaged
// tree that names a node twice stops at the bound.
std::vector<int32_t> PlacesInTreeOrder(const CItemArray& tree)
{
    // Walks the tree depth first with an explicit stack, parents before their children. With node
    // 0 holding 1 and 4, and 1 holding 2, the stack goes {0}, {4, 1}, {4, 2}, {4}, and the result
    // is 0, 1, 2, 4.
    std::vector<int32_t> order;
    if (tree.GetCount() == 0)
        return order;
    // The walk starts from index 0 alone, so a node that cannot be reached from there does not
    // appear in the lists.
    std::vector<int32_t> pending{0};
    while (!pending.empty() && order.size() < static_cast<size_t>(tree.GetCount())) {
        const int32_t at = pending.back();
        pending.pop_back();
        order.push_back(at);
        std::vector<int32_t> children;
        // Starts from 0 for each parent, so WalkGoesOn judges every chain of siblings by itself.
        int32_t steps = 0;
        for (int32_t c = tree.GetFirstChild(at); tree.WalkGoesOn(c, steps); c = tree.GetNextSibling(c))
            children.push_back(c);
        // Pushed in reverse because the stack is popped from its end: the first child comes out
        // next, and its whole branch is finished before the second child's.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return order;
}

}  // namespace

// ---- CAssistConditionBase

CAssistConditionBase::CAssistConditionBase(uint32_t templateId, const char* caption, CKavDoc& doc)
    : CMyPropertyPage(templateId, caption), m_doc(doc)
{
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(Tr("条件"), this);
    m_pConditions = group;
    // The grid becomes the group's layout through its parent argument. The Add helpers fetch it
    // again with m_pConditions->layout() and cast it unchecked, so the group must keep a
    // QGridLayout.
    new QGridLayout(group);
    layout->addWidget(group);
}

// Appends one row with the label in column 0 and the field in column 1. Only the second addWidget
// advances m_nRow, so both land on the same row. The buddy link makes the label's & key move the
// focus to the field.
QLineEdit* CAssistConditionBase::AddEdit(int id, const char* label)
{
    auto* grid = static_cast<QGridLayout*>(m_pConditions->layout());
    auto* edit = new QLineEdit(m_pConditions);
    SetControlId(edit, id);
    auto* text = new QLabel(Tr(label), m_pConditions);
    text->setBuddy(edit);
    grid->addWidget(text, m_nRow, 0);
    grid->addWidget(edit, m_nRow++, 1);
    return edit;
}

// Only creates the box; it has no cell in the grid until it is passed to AddKindRow.
QCheckBox* CAssistConditionBase::AddCheck(int id, const char* label)
{
    auto* box = new QCheckBox(Tr(label), m_pConditions);
    SetControlId(box, id);
    return box;
}

void CAssistConditionBase::AddKindRow(std::initializer_list<QCheckBox*> boxes)
{
    auto* grid = static_cast<QGridLayout*>(m_pConditions->layout());
    auto* kinds = new QHBoxLayout;
    for (QCheckBox* box : boxes)
        kinds->addWidget(box);
    // Takes up the spare width, so the boxes stay together at the left whether there are two or
    // three.
    kinds->addStretch(1);
    grid->addWidget(new QLabel(Tr("種類:"), m_pConditions), m_nRow, 0);
    grid->addLayout(kinds, m_nRow++, 1);
}

// The list starts empty. Its entries come in OnInitDialog, because they depend on the place tree.
QComboBox* CAssistConditionBase::AddPlaceList(int id, const char* label)
{
    auto* grid = static_cast<QGridLayout*>(m_pConditions->layout());
    auto* list = new QComboBox(m_pConditions);
    SetControlId(list, id);
    list->setMinimumContentsLength(30);
    list->setIconSize(QSize(16, 16));
    list->setStyleSheet(QStringLiteral("QComboBox QAbstractItemView::item { min-height: %1px; }").arg(ITEM_HEIGHT));
    auto* text = new QLabel(Tr(label), m_pConditions);
    text->setBuddy(list);
    grid->addWidget(text, m_nRow, 0);
    grid->addWidget(list, m_nRow++, 1);
    return list;
}

void CAssistConditionBase::AddPlace(QComboBox* list, int32_t place, const std::string& sjisText, int icon)
{
    list->addItem(PlaceIcon(icon), ScreenSjis(sjisText), place);
}

// Titles need not be unique, so the owner's title follows in brackets: a folder "A" lying in "B"
// shows as "A (B)". An owner index outside the tree leaves the brackets empty. The place itself
// must be a valid index, as its item is used unchecked.
void CAssistConditionBase::AddMailFolder(QComboBox* list, int32_t place)
{
    const CItemArray& tree = *m_doc.GetPlaceTree();
    std::string text = tree.GetItem(place)->m_szTitle;
    // The folder's owner is the place it lies in.
    const int32_t owner = tree.GetParent(place);
    text += " (";
    if (owner >= 0 && owner < tree.GetCount())
        text += tree.GetItem(owner)->m_szTitle;
    text += ")";
    AddPlace(list, place, text, 4);
}

// Gives -1 both for a row outside the list, such as the -1 of a combo box with no selection, and
// for an entry stored with place -1. Callers can therefore pass currentIndex() straight in.
int32_t CAssistConditionBase::PlaceAt(const QComboBox* list, int row) const
{
    return row >= 0 && row < list->count() ? list->itemData(row, PLACE_ROLE).toInt() : -1;
}

int32_t CAssistConditionBase::PlaceIdAt(const QComboBox* list, int row) const
{
    const int32_t place = PlaceAt(list, row);
    return place >= 0 ? m_doc.GetPlaceTree()->GetRef2(place) : -1;
}

// The kind is compared as well as the number, so an entry of another kind never matches, whatever
// its GetRef2 holds.
int CAssistConditionBase::FindFolder(const QComboBox* list, int32_t id) const
{
    const CItemArray& tree = *m_doc.GetPlaceTree();
    for (int row = 0; row < list->count(); ++row) {
        const int32_t place = PlaceAt(list, row);
        if (place >= 0 && tree.GetKind(place) == KIND_MAIL_FOLDER && tree.GetRef2(place) == id)
            return row;
    }
    return -1;
}

// ---- CAssistCondition

CAssistCondition::CAssistCondition(CKavDoc& doc) : CAssistConditionBase(IDD, "受信ﾒｰﾙの条件と移動先", doc)
{
    // The order of these calls fixes the rows: the four fields take 0 to 3, the boxes together row
    // 4, the destination row 5. It is also the default tab order.
    m_pSubject = AddEdit(IDC_SUBJECT, "題名(&S):");
    m_pName = AddEdit(IDC_NAME, "名前(&N):");
    m_pID = AddEdit(IDC_ID, "ID(&I):");
    m_pReplyTo = AddEdit(IDC_REPLY_TO, "返信先(&R):");
    m_pText = AddCheck(IDC_TEXT, "ﾃｷｽﾄ(&T)");
    m_pBinary = AddCheck(IDC_BINARY, "ﾊﾞｲﾅﾘ(&B)");
    m_pNaplps = AddCheck(IDC_NAPLPS, "NAPLPS(&P)");
    AddKindRow({m_pText, m_pBinary, m_pNaplps});
    m_pDestination = AddPlaceList(IDC_DESTINATION, "移動先(&M):");
}

const HelpIdPair* CAssistCondition::GetHelpIds() const
{
    return kReceiveHelpIds;
}

bool CAssistCondition::OnInitDialog()
{
    // The lists are filled before the base's exchange chooses the rule's entries.
    const CItemArray& tree = *Doc().GetPlaceTree();
    for (const int32_t place : PlacesInTreeOrder(tree)) {
        const int32_t kind = tree.GetKind(place);
        if (kind == KIND_RECEIVED_MAIL_FOLDER)
            AddPlace(m_pDestination, place, Utf8ToCp932("変更なし"), 2);
        else if (kind == KIND_MAIL_FOLDER)
            AddMailFolder(m_pDestination, place);
    }
    return CMyPropertyPage::OnInitDialog();
}

bool CAssistCondition::DoDataExchange(bool save)
{
    ExchangeText(m_pSubject, m_strSubject, save);
    ExchangeText(m_pName, m_strName, save);
    ExchangeText(m_pID, m_strID, save);
    ExchangeText(m_pReplyTo, m_strReplyTo, save);
    ExchangeCheck(m_pText, m_bText, save);
    ExchangeCheck(m_pBinary, m_bBinary, save);
    ExchangeCheck(m_pNaplps, m_bNaplps, save);
    const CItemArray& tree = *Doc().GetPlaceTree();
    if (!save) {
        int row = FindFolder(m_pDestination, m_nDestination);
        // Runs only when no folder matched and the number is 0, meaning no move; row < 0 in the
        // condition stops it at the first received-mail entry.
        for (int i = 0; i < m_pDestination->count() && row < 0 && m_nDestination == 0; ++i)
            if (tree.GetKind(PlaceAt(m_pDestination, i)) == KIND_RECEIVED_MAIL_FOLDER)
                row = i;
        // A number whose folder is not in the list falls back to the first entry.
        m_pDestination->setCurrentIndex(row >= 0 ? row : 0);
        return true;
    }
    // The received-mail place stands for leaving the mail where it is.
    const int row = m_pDestination->currentIndex();
    const int32_t place = PlaceAt(m_pDestination, row);
    // place < 0 is tested first, so the tree is not asked for the kind of index -1 when nothing is
    // selected.
    const bool stays = place < 0 || tree.GetKind(place) == KIND_RECEIVED_MAIL_FOLDER;
    m_nDestination = stays ? 0 : PlaceIdAt(m_pDestination, row);
    return true;
}

// ---- CAssistConditionSend

CAssistConditionSend::CAssistConditionSend(CKavDoc& doc) : CAssistConditionBase(IDD, "送信ﾒｰﾙの条件と移動先", doc)
{
    m_pSubject = AddEdit(IDC_SUBJECT, "題名(&S):");
    m_pRecipient = AddEdit(IDC_RECIPIENT, "宛先(&I):");
    m_pSource = AddPlaceList(IDC_SOURCE, "返信/転送元(&R):");
    m_pText = AddCheck(IDC_TEXT, "ﾃｷｽﾄ(&T)");
    m_pBinary = AddCheck(IDC_BINARY, "ﾊﾞｲﾅﾘ(&B)");
    AddKindRow({m_pText, m_pBinary});
    m_pDestination = AddPlaceList(IDC_DESTINATION, "移動先(&M):");
}

const HelpIdPair* CAssistConditionSend::GetHelpIds() const
{
    return kSendHelpIds;
}

bool CAssistConditionSend::OnInitDialog()
{
    const CItemArray& tree = *Doc().GetPlaceTree();
    // This entry is added even when the tree is too short to hold the sent-mail place, so row 0 of
    // the destination list always means no move. DoDataExchange relies on that, and on row 0 of
    // the source list meaning no source.
    AddPlace(m_pDestination, PLACE_SENT_MAIL < tree.GetCount() ? PLACE_SENT_MAIL : -1, Utf8ToCp932("変更なし"), 3);
    AddPlace(m_pSource, -1, Utf8ToCp932("指定なし"), 0);
    if (PLACE_RECEIVED_MAIL < tree.GetCount())
        AddPlace(m_pSource, PLACE_RECEIVED_MAIL, tree.GetItem(PLACE_RECEIVED_MAIL)->m_szTitle, 2);
    for (const int32_t place : PlacesInTreeOrder(tree)) {
        if (tree.GetKind(place) != KIND_MAIL_FOLDER || Doc().IsInTrash(place))
            continue;
        AddMailFolder(m_pDestination, place);
        AddMailFolder(m_pSource, place);
    }
    return CMyPropertyPage::OnInitDialog();
}

bool CAssistConditionSend::DoDataExchange(bool save)
{
    ExchangeText(m_pSubject, m_strSubject, save);
    ExchangeText(m_pRecipient, m_strRecipient, save);
    ExchangeCheck(m_pText, m_bText, save);
    ExchangeCheck(m_pBinary, m_bBinary, save);
    // Row 1 is the received-mail entry only if OnInitDialog could add it; otherwise a mail folder
    // may stand there and must be treated by its number.
    const bool hasReceived = m_pSource->count() > 1 && PlaceAt(m_pSource, 1) == PLACE_RECEIVED_MAIL;
    if (!save) {
        const int destination = m_nDestination != 0 ? FindFolder(m_pDestination, m_nDestination) : 0;
        m_pDestination->setCurrentIndex(destination > 0 ? destination : 0);
        // m_nSource is -1 for no source, 0 for the received-mail place, otherwise a folder number.
        // With 7 stored and folder 7 at row 3, row 3 is chosen; with -1, or a folder not listed,
        // row 0.
        int source = m_nSource != -1 && m_nSource != 0 ? FindFolder(m_pSource, m_nSource) : -1;
        if (m_nSource == 0 && hasReceived)
            source = 1;
        m_pSource->setCurrentIndex(source > 0 ? source : 0);
        return true;
    }
    const int destination = m_pDestination->currentIndex();
    // Row 0 is saved as 0 without looking at its place, so the sent-mail place's own number does
    // not get into the rule.
    m_nDestination = destination <= 0 ? 0 : PlaceIdAt(m_pDestination, destination);
    const int source = m_pSource->currentIndex();
    if (source <= 0)
        m_nSource = -1;
    else if (hasReceived && source == 1)
        m_nSource = 0;
    else
        m_nSource = PlaceIdAt(m_pSource, source);
    return true;
}
