/*
 * Turns a key press into an accelerator entry and edits the table that binds such entries to
 * commands. Choosing a category refills the command list, and choosing a command lists its keys
 * and description. A press in the capture field runs on its own path: the field stores the entry
 * and emits KeyChanged, and the page then looks up which command holds that key. Both paths end in
 * UpdateButtons. m_accel is a reference to the sheet data's table, so assign, remove and reset
 * change that table at once, and the lists must be rebuilt after each.
 */
#include "settings/KeyboardPage.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "framework/qt/VirtualKeys.h"
#include "platform/Codepage.h"
#include "settings/KeyboardCommands.h"
#include "settings/SheetText.h"
#include "store/DocSheets.h"

namespace {

// The topics point into a help file of the original program's; these are ours.
const HelpIdPair kHelpIds[] = {{CKeyboardPage::IDC_CATEGORY, 0x5e0},  {CKeyboardPage::IDC_COMMANDS, 0x5e1},
                               {CKeyboardPage::IDC_NEW_KEY, 0x5e2},   {CKeyboardPage::IDC_ASSIGNED_TO, 0x5e3},
                               {CKeyboardPage::IDC_KEYS, 0x5e4},      {CKeyboardPage::IDC_DESCRIPTION, 0x5e5},
                               {CKeyboardPage::IDC_ASSIGN, 0x5e6},    {CKeyboardPage::IDC_REMOVE, 0x5e7},
                               {CKeyboardPage::IDC_RESET_ALL, 0x5e8}, {0, 0}};

// Virtual keys from here on are the layout's punctuation keys, taken by the
// character they type.
constexpr uint32_t VK_NAMED_LIMIT = 146;

// The command is left out of the comparison, so this finds a key whoever owns it. FNOINVERT is
// masked because it says nothing about the key: FVIRTKEY with and without it match when the key
// values are equal.
bool SameKey(const AccelEntry& a, const AccelEntry& b)
{
    return a.key == b.key && (a.fVirt & ~FNOINVERT) == (b.fVirt & ~FNOINVERT);
}

QString KeyText(const AccelEntry& entry)
{
    return ScreenSjis(GetAccelKeyText(entry));
}

}  // namespace

// The tests run from special to general: reserved keys, plain F1, lone modifiers, named virtual
// keys, then typed characters. An empty result with passOn false means the press is swallowed,
// while passOn true hands it back to normal handling.
std::optional<AccelEntry> AcceleratorOfKeyPress(int key, Qt::KeyboardModifiers modifiers, const QString& text,
                                                bool& passOn)
{
    const bool shift = modifiers & Qt::ShiftModifier, ctrl = modifiers & Qt::ControlModifier,
               alt = modifiers & Qt::AltModifier;
    passOn = false;
    // Keys the sheet and the window manager keep for themselves.
    const bool keep = key == Qt::Key_Escape || key == Qt::Key_Tab || key == Qt::Key_Backtab ||
                      ((key == Qt::Key_Return || key == Qt::Key_Enter) && !shift && !ctrl && !alt) ||
                      (key == Qt::Key_F10 && !alt) || (key == Qt::Key_F4 && (ctrl || alt) && !shift) ||
                      (key == Qt::Key_F6 && ctrl && !shift && !alt);
    // The modifiers decide much here: plain Enter is kept for the sheet, but Ctrl+Enter goes on
    // and can be assigned. Likewise Ctrl+F4 is kept, while Ctrl+Shift+F4 is not.
    if (keep) {
        passOn = true;
        return std::nullopt;
    }
    // Help is not opened from here, and F1 alone is no key to assign.
    if (key == Qt::Key_F1 && !shift && !ctrl && !alt)
        return std::nullopt;
    // A modifier alone names no key.
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
        key == Qt::Key_AltGr)
        return std::nullopt;
    // A result of 0, or one from VK_NAMED_LIMIT up, falls through to the character branch below.
    const uint32_t vk = VirtualKeyOfQtKey(key, modifiers);
    if (vk != 0 && vk < VK_NAMED_LIMIT) {
        AccelEntry entry;
        // FVIRTKEY marks the key value as a virtual key code, with the modifiers held as flags.
        // Ctrl+Shift+F5 gives FNOINVERT, FVIRTKEY, FSHIFT and FCONTROL together.
        entry.fVirt = static_cast<uint8_t>(FNOINVERT | FVIRTKEY | (shift ? FSHIFT : 0) | (ctrl ? FCONTROL : 0) |
                                           (alt ? FALT : 0));
        entry.key = static_cast<uint16_t>(vk);
        return entry;
    }
    const std::string typed = FromScreen(text);
    // A character entry lacks FVIRTKEY, so its key value is the character's byte. Characters that
    // convert to two bytes are refused by the size test and control characters by the 0x20 limit.
    // The cast keeps bytes from 0x80 up from comparing as negative where char is signed.
    if (!ctrl && !alt && typed.size() == 1 && static_cast<unsigned char>(typed[0]) >= 0x20) {
        AccelEntry entry;
        entry.fVirt = static_cast<uint8_t>(FNOINVERT | (shift ? FSHIFT : 0));
        entry.key = static_cast<unsigned char>(typed[0]);
        return entry;
    }
    passOn = true;
    return std::nullopt;
}

// ---- CKeyCaptureEdit

CKeyCaptureEdit::CKeyCaptureEdit(QWidget* parent) : QLineEdit(parent)
{
    // The field shows the captured key; typing never edits it.
    setReadOnly(true);
}

// The signal makes the page clear its "assigned to" text and disable the assign button, so callers
// need not do either.
void CKeyCaptureEdit::ClearKey()
{
    m_key.reset();
    clear();
    emit KeyChanged();
}

bool CKeyCaptureEdit::event(QEvent* e)
{
    // Alt and F10 would otherwise reach the window before the field.
    if (e->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(e);
        bool passOn = false;
        // The call sets passOn before the right-hand test reads it. Accepting the override makes
        // Qt deliver the press to this field as an ordinary key press instead of running a
        // shortcut, so nothing is stored here and keyPressEvent does the capture. Plain F1 is
        // accepted too, although it gives no entry.
        if (AcceleratorOfKeyPress(key->key(), key->modifiers(), key->text(), passOn) || !passOn) {
            e->accept();
            return true;
        }
    }
    return QLineEdit::event(e);
}

// Each press replaces the last result, even with nothing: pressing Ctrl alone empties the field
// until the full combination arrives. The signal goes out after both the entry and the text are
// set, so listeners see them agree.
void CKeyCaptureEdit::keyPressEvent(QKeyEvent* e)
{
    m_key.reset();
    bool passOn = false;
    m_key = AcceleratorOfKeyPress(e->key(), e->modifiers(), e->text(), passOn);
    setText(m_key ? KeyText(*m_key) : QString());
    emit KeyChanged();
    if (passOn)
        QLineEdit::keyPressEvent(e);
    else
        e->accept();
}

// ---- CKeyboardPage

CKeyboardPage::CKeyboardPage(DefinitionsSheetData& data)
    : CMyPropertyPage(IDD, "ｷｰﾎﾞｰﾄﾞ"),
      m_accel(data.m_accel),
      m_pCategory(new QComboBox(this)),
      m_pCommands(new QListWidget(this)),
      m_pNewKey(new CKeyCaptureEdit(this)),
      m_pAssignedTo(new QLabel(this)),
      m_pKeys(new QListWidget(this)),
      m_pDescription(new QLabel(this))
{
    SetControlId(m_pCategory, IDC_CATEGORY);
    SetControlId(m_pCommands, IDC_COMMANDS);
    SetControlId(m_pNewKey, IDC_NEW_KEY);
    SetControlId(m_pAssignedTo, IDC_ASSIGNED_TO);
    SetControlId(m_pKeys, IDC_KEYS);
    SetControlId(m_pDescription, IDC_DESCRIPTION);
    m_pDescription->setWordWrap(true);
    m_pCommands->setMinimumSize(200, 200);
    m_pKeys->setMinimumSize(160, 90);

    auto* grid = new QGridLayout(this);
    // The buddy receives the focus when the label's mnemonic is pressed.
    const auto label = [this](const char* text, QWidget* buddy) {
        auto* l = new QLabel(Tr(text), this);
        l->setBuddy(buddy);
        return l;
    };
    grid->addWidget(label("分類(&C):", m_pCategory), 0, 0);
    grid->addWidget(m_pCategory, 1, 0);
    grid->addWidget(label("ｺﾏﾝﾄﾞ(&O):", m_pCommands), 2, 0);
    grid->addWidget(m_pCommands, 3, 0, 4, 1);
    grid->addWidget(label("追加するｼｮｰﾄｶｯﾄ ｷｰ(&N):", m_pNewKey), 0, 1);
    grid->addWidget(m_pNewKey, 1, 1);
    grid->addWidget(new QLabel(Tr("現在の割り当て:"), this), 2, 1);
    grid->addWidget(m_pAssignedTo, 3, 1);
    grid->addWidget(label("現在のｷｰ(&U):", m_pKeys), 4, 1);
    grid->addWidget(m_pKeys, 5, 1);
    auto* about = new QGroupBox(Tr("説明"), this);
    (new QVBoxLayout(about))->addWidget(m_pDescription);
    grid->addWidget(about, 7, 0, 1, 2);
    auto* buttons = new QVBoxLayout;
    const struct {
        int id;
        const char* text;
    } kButtons[] = {{IDC_ASSIGN, "割り当て(&A)"}, {IDC_REMOVE, "削除(&D)"}, {IDC_RESET_ALL, "すべてﾘｾｯﾄ(&R)"}};
    for (const auto& b : kButtons) {
        auto* button = new QPushButton(Tr(b.text), this);
        // Without this, Enter in a dialog could press one of these buttons.
        button->setAutoDefault(false);
        SetControlId(button, b.id);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    grid->addLayout(buttons, 1, 2, 6, 1);

    connect(m_pCategory, &QComboBox::currentIndexChanged, this, &CKeyboardPage::FillCommands);
    connect(m_pCommands, &QListWidget::currentRowChanged, this, &CKeyboardPage::ShowCommand);
    connect(m_pKeys, &QListWidget::itemSelectionChanged, this, &CKeyboardPage::UpdateButtons);
    connect(m_pNewKey, &CKeyCaptureEdit::KeyChanged, this, &CKeyboardPage::ShowCapturedKey);
    // Button finds its widget by control id, so these connections have to come after the loop that
    // sets the ids.
    connect(Button(IDC_ASSIGN), &QPushButton::clicked, this, &CKeyboardPage::OnAssign);
    connect(Button(IDC_REMOVE), &QPushButton::clicked, this, &CKeyboardPage::OnRemove);
    connect(Button(IDC_RESET_ALL), &QPushButton::clicked, this, &CKeyboardPage::OnResetAll);
}

const HelpIdPair* CKeyboardPage::GetHelpIds() const
{
    return kHelpIds;
}

// Null when no control has the id or when the control is not a push button.
QPushButton* CKeyboardPage::Button(int id) const
{
    return qobject_cast<QPushButton*>(GetDlgItem(id));
}

bool CKeyboardPage::OnInitDialog()
{
    CMyPropertyPage::OnInitDialog();
    // Adding the first item already moves the combo box from no index to 0 and so fills the
    // command list once. SelectCategory(0) then finds the index unchanged and fills it directly.
    for (int c = 0; c < KEYBOARD_CATEGORIES; ++c)
        m_pCategory->addItem(Tr(KeyboardCategoryName(c)));
    SelectCategory(0);
    ShowCapturedKey();
    return true;
}

// Setting a combo box to the index it already has emits no signal, so that case must call
// FillCommands itself.
void CKeyboardPage::SelectCategory(int category)
{
    if (m_pCategory->currentIndex() == category)
        FillCommands();
    else
        m_pCategory->setCurrentIndex(category);
}

void CKeyboardPage::SelectCommand(int row)
{
    m_pCommands->setCurrentRow(row);
}

void CKeyboardPage::FillCommands()
{
    const int category = m_pCategory->currentIndex();
    m_pCommands->clear();
    for (const KeyboardCommand& c : KeyboardCatalogue()) {
        if (c.category != category)
            continue;
        auto* item = new QListWidgetItem(Tr(c.name), m_pCommands);
        // The id travels with the row, which lets GetSelectedCommand work without searching the
        // catalogue by name.
        item->setData(Qt::UserRole, c.id);
    }
    m_pCommands->setCurrentRow(0);
    // In a category without commands, setting row 0 changes nothing and need not signal, so the
    // keys and description of the former command would stay on show without this call.
    ShowCommand();
}

// 0 stands for no selection, and the callers test for it, so a listed command needs a nonzero id.
uint16_t CKeyboardPage::GetSelectedCommand() const
{
    const QListWidgetItem* item = m_pCommands->currentItem();
    return item ? static_cast<uint16_t>(item->data(Qt::UserRole).toUInt()) : 0;
}

// Rebuilds the key list in table order. Clearing it also drops the selection, which is why the
// remove button must be brought up to date at the end.
void CKeyboardPage::ShowCommand()
{
    const uint16_t id = GetSelectedCommand();
    m_pKeys->clear();
    for (const AccelEntry& entry : m_accel) {
        if (id == 0 || entry.cmd != id)
            continue;
        auto* item = new QListWidgetItem(KeyText(entry), m_pKeys);
        // OnRemove rebuilds the entry from these two values, so the displayed text never has to be
        // parsed back.
        item->setData(Qt::UserRole, entry.fVirt);
        item->setData(Qt::UserRole + 1, entry.key);
    }
    const KeyboardCommand* command = FindKeyboardCommand(id);
    m_pDescription->setText(command ? Tr(command->description) : QString());
    UpdateButtons();
}

// Shows nothing without a captured key, the owner's name or bare id when the key is taken, and the
// "undefined" text when it is free.
void CKeyboardPage::ShowCapturedKey()
{
    const std::optional<AccelEntry>& key = m_pNewKey->GetKey();
    if (!key) {
        m_pAssignedTo->clear();
    } else {
        const int found = FindKey(*key);
        const KeyboardCommand* command =
            found >= 0 ? FindKeyboardCommand(m_accel[static_cast<size_t>(found)].cmd) : nullptr;
        if (command != nullptr)
            m_pAssignedTo->setText(Tr(command->name));
        else if (found >= 0)  // a command the page does not list
            m_pAssignedTo->setText(QString::number(m_accel[static_cast<size_t>(found)].cmd));
        else
            m_pAssignedTo->setText(Tr("[未定義]"));
    }
    UpdateButtons();
}

void CKeyboardPage::UpdateButtons()
{
    Button(IDC_ASSIGN)->setEnabled(m_pNewKey->GetKey().has_value() && GetSelectedCommand() != 0);
    Button(IDC_REMOVE)->setEnabled(!m_pKeys->selectedItems().isEmpty());
}

// Returns the first match, whichever command it belongs to.
int CKeyboardPage::FindKey(const AccelEntry& key) const
{
    for (size_t i = 0; i < m_accel.size(); ++i)
        if (SameKey(m_accel[i], key))
            return static_cast<int>(i);
    return -1;
}

void CKeyboardPage::OnAssign()
{
    const std::optional<AccelEntry>& key = m_pNewKey->GetKey();
    const uint16_t command = GetSelectedCommand();
    if (!key || command == 0)
        return;
    AccelEntry entry = *key;
    // The captured entry carries no command, so the copy gets it here. The copy also stays valid
    // when ClearKey resets the optional that key refers to.
    entry.cmd = command;
    // Erasing before appending moves a key rather than doubling it. If F5 belongs to command A and
    // is assigned to B, A's entry goes and B's is added at the end; assigning it to A again only
    // moves the entry there.
    if (const int found = FindKey(entry); found >= 0)
        m_accel.erase(m_accel.begin() + found);
    m_accel.push_back(entry);
    ShowCommand();
    m_pNewKey->ClearKey();
}

void CKeyboardPage::OnRemove()
{
    // The row must be read now, because ShowCommand clears the list and destroys the item. The
    // current item can be unselected, so both are tested.
    const int row = m_pKeys->currentRow();
    const QListWidgetItem* item = m_pKeys->currentItem();
    if (item == nullptr || !item->isSelected())
        return;
    AccelEntry key;
    key.fVirt = static_cast<uint8_t>(item->data(Qt::UserRole).toUInt());
    key.key = static_cast<uint16_t>(item->data(Qt::UserRole + 1).toUInt());
    if (const int found = FindKey(key); found >= 0)
        m_accel.erase(m_accel.begin() + found);
    ShowCommand();
    // The selection moves to the row above: removing row 2 selects row 1. Removing row 0 leaves
    // nothing selected.
    if (row > 0) {
        m_pKeys->setCurrentRow(row - 1);
        m_pKeys->currentItem()->setSelected(true);
    }
    UpdateButtons();
    // The captured key may be the one just removed, so its owner is looked up again.
    ShowCapturedKey();
}

void CKeyboardPage::OnResetAll()
{
    // The captured key stays in its field; only its owner is looked up again in the reset table.
    CopyAccelerators(m_accel);
    ShowCommand();
    ShowCapturedKey();
}
