/*
 * Builds the property-sheet pages that show or edit the stored data of one item or place: template
 * choices, attached files, a downloaded file, a mail header, raw data positions, send status and a
 * board post. Load copies values from the selection into members, and DoDataExchange moves them
 * between members and widgets; pages with lists or state-dependent buttons rebuild those in
 * UpdateControls. Button and edit handlers fetch the item, list and document anew instead of
 * keeping pointers, and give up when one they need is missing. Edits of file paths and data
 * positions also mark the list modified and notify the sheet or the views.
 */
#include "settings/PropDataPages.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "framework/Hints.h"
#include "framework/UiServices.h"
#include "framework/UpdateHint.h"
#include "platform/Codepage.h"
#include "settings/ModelessPropSheet.h"
#include "settings/SheetText.h"
#include "store/DateTime.h"
#include "store/ItemArray.h"
#include "store/KavDoc.h"
#include "store/AttachmentFiles.h"
#include "store/AttachmentRecord.h"
#include "store/ShellServices.h"

namespace {

namespace fs = std::filesystem;

// Counted by the edit field in UTF-16 units, not in bytes of the stored text.
constexpr int kSearchKeyChars = 20;

// The attachment lists of composed and received items: name, size and lines.
QTreeWidget* MakeEnclosureList(QWidget* page, int id)
{
    auto* list = new QTreeWidget(page);
    CMyDialog::SetControlId(list, id);
    list->setRootIsDecorated(false);
    list->setHeaderLabels({Tr("ﾌｧｲﾙ名"), Tr("ｻｲｽﾞ"), Tr("行数")});
    list->setColumnWidth(0, 220);
    list->setColumnWidth(1, 48);
    return list;
}

// Rows are appended in call order, and the pages use a row's index as the index into their own
// vector, so the list must stay unsorted. The tree owns the row and deletes it on clear().
void AddEnclosureRow(QTreeWidget* list, const QString& name, int64_t kb, int64_t lines)
{
    auto* row = new QTreeWidgetItem(list);
    row->setText(0, name);
    row->setText(1, QString::number(kb) + "KB");
    row->setText(2, QString::number(lines));
}

// False for an empty path, a directory, or a path whose status can't be read; the error code keeps
// the last case from throwing.
bool FileExists(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(fs::path(path), ec);
}

// The argument goes in after the conversion, so its bytes are not converted a second time. Only
// the first %1 is replaced; the result is the button pressed.
int Ask(const char* utf8, uint32_t style, const std::string& arg = {})
{
    std::string text = Utf8ToCp932(utf8);
    if (const size_t at = text.find("%1"); at != std::string::npos)
        text.replace(at, 2, arg);
    return SheetMessageText(text, style);
}

// Labels of a place's three template slots, in the order of TemplateField. A null label means the
// kind has no such slot and its row is hidden.
struct TemplateLabels {
    const char* first;
    const char* second;
    const char* third;
};

TemplateLabels LabelsFor(int32_t kind)
{
    switch (kind) {
    case KIND_LIBRARY: return {"新規ｱｯﾌﾟﾛｰﾄﾞ(&N):", nullptr, "ｱｯﾌﾟﾛｰﾄﾞ者へﾒｰﾙ(&M):"};
    case KIND_RECEIVED_MAIL_FOLDER:
    case KIND_MAIL_FOLDER: return {"新規ﾒｰﾙ(&N):", "返信ﾒｰﾙ(&R):", "転送ﾒｰﾙ(&F):"};
    case KIND_SENT_MAIL_FOLDER: return {"新規ﾒｰﾙ(&N):", nullptr, nullptr};
    case KIND_PATIO:
    case KIND_OWNER_MESSAGE: return {"新規ｵｰﾌﾟﾆﾝｸﾞ ﾒｯｾｰｼﾞ(&N):", nullptr, nullptr};
    default: return {"新規発言(&N):", "ｺﾒﾝﾄ(&C):", "発言者へﾒｰﾙ(&M):"};
    }
}

// The three slots live in separately named fields of the place; this order ties them to the labels
// and combos. The pointer is used for both reading and writing, and which must be below 3.
int32_t* TemplateField(CItem& place, size_t which)
{
    int32_t* fields[] = {&place.m_nExtra, &place.m_nExtra2, &place.m_nTemplate};
    return fields[which];
}

}  // namespace

// ---- A place's templates

CPropTemplateMes::CPropTemplateMes() : CItemPage("ﾃﾝﾌﾟﾚｰﾄ")
{
    for (size_t i = 0; i < m_pCombo.size(); ++i) {
        // Control ids run on from IDC_TEMPLATE, one per slot. The label starts empty because its
        // text depends on the place's kind, which UpdateControls looks up.
        m_pCombo[i] = AddCombo(static_cast<int>(IDC_TEMPLATE + i), "", {});
        m_pLabel[i] = qobject_cast<QLabel*>(Form()->labelForField(m_pCombo[i]));
        OnChosen(m_pCombo[i], [this, i] { Choose(i); });
    }
    QPushButton* definitions = AddButton(326, "通常の定義(&D)...");
    connect(definitions, &QPushButton::clicked, this, [this] {
        // The default-template page of the definitions sheet, for no kind.
        if (CKavDoc* doc = Document())
            doc->DoDefinitionsSheet(1, -1);
        Refresh();
    });
}

// Combo row for a stored template number: row 0 stands for 0, row 1 for no template, and the
// template at list index i sits in row i + 1. A number found at index 3 gives row 4. A negative
// number, or one no longer in the list, falls back to row 1.
int32_t CPropTemplateMes::NumberToPos(const CItemArray* templates, int32_t number)
{
    if (number == 0)
        return 0;
    for (int32_t i = 1; templates && number > 0 && i < templates->GetCount(); ++i)
        if (templates->GetNumber(i) == number)
            return i + 1;
    return 1;
}

// The inverse of NumberToPos: row 4 reads the number at list index 3. Row 1 and rows past the end
// of the list give -1, the stored form of no template.
int32_t CPropTemplateMes::PosToNumber(const CItemArray* templates, int32_t pos)
{
    if (templates == nullptr)
        return -1;
    if (pos == 0)
        return 0;
    return pos >= 2 && pos - 1 < templates->GetCount() ? templates->GetNumber(pos - 1) : -1;
}

void CPropTemplateMes::Load(const PropSelection& sel, CKavDoc& doc)
{
    // Each successful LoadTemplateList is paired with a ReleaseContents once the numbers are
    // turned into rows; from here on the page works with rows alone.
    CItemArray* templates = doc.LoadTemplateList();
    for (size_t i = 0; i < m_nPos.size(); ++i)
        m_nPos[i] = NumberToPos(templates, *TemplateField(*sel.item, i));
    if (templates)
        doc.ReleaseContents(templates);
}

// The rows must follow the layout NumberToPos assumes: two fixed entries, then the templates from
// index 1. Clearing a combo drops its choice, so the current row can be set only after this has
// run.
void CPropTemplateMes::UpdateControls()
{
    CKavDoc* doc = Document();
    CItemArray* templates = doc ? doc->LoadTemplateList() : nullptr;
    const CItem* place = Item();
    const TemplateLabels labels = LabelsFor(place ? place->m_nKind : 0);
    const char* texts[] = {labels.first, labels.second, labels.third};
    for (size_t i = 0; i < m_pCombo.size(); ++i) {
        m_pCombo[i]->clear();
        m_pCombo[i]->addItem(Tr("(通常)"));
        m_pCombo[i]->addItem(Tr("(なし)"));
        for (int32_t t = 1; templates && t < templates->GetCount(); ++t)
            m_pCombo[i]->addItem(ScreenSjis(templates->GetTitle(t)));
        // A hidden combo is still filled, because DoDataExchange goes through all three and needs
        // a usable row in each.
        const bool shown = texts[i] != nullptr;
        m_pCombo[i]->setVisible(shown);
        m_pLabel[i]->setVisible(shown);
        m_pLabel[i]->setText(shown ? Tr(texts[i]) : QString());
    }
    if (templates)
        doc->ReleaseContents(templates);
}

// A row outside the combo is shown as row 0: with 5 entries, position 5 selects the first. That
// changes only the display, as the place is written in Choose.
bool CPropTemplateMes::DoDataExchange(bool save)
{
    for (size_t i = 0; i < m_pCombo.size(); ++i) {
        if (save)
            m_nPos[i] = m_pCombo[i]->currentIndex();
        else
            m_pCombo[i]->setCurrentIndex(m_nPos[i] >= 0 && m_nPos[i] < m_pCombo[i]->count() ? m_nPos[i] : 0);
    }
    return true;
}

// Stores one slot and leaves the other two alone. It reads m_nPos rather than the combo, so the
// chosen row must have been taken into the member first.
void CPropTemplateMes::Choose(size_t which)
{
    CKavDoc* doc = Document();
    CItem* place = Item();
    if (doc == nullptr || place == nullptr)
        return;
    CItemArray* templates = doc->LoadTemplateList();
    *TemplateField(*place, which) = PosToNumber(templates, m_nPos[which]);
    if (templates)
        doc->ReleaseContents(templates);
}

// ---- Files attached to a composed item

CPropWriteEnclosure::CPropWriteEnclosure() : CItemPage("添付ﾌｧｲﾙ")
{
    m_pList = MakeEnclosureList(this, IDC_LIST);
    Form()->addRow(m_pList);
    m_pAdd = AddButton(IDC_ADD, "追加(&A)...");
    m_pRemove = AddButton(IDC_REMOVE, "削除(&D)");
    connect(m_pList, &QTreeWidget::currentItemChanged, this,
            [this] { m_pRemove->setEnabled(m_pList->currentItem() != nullptr); });
    connect(m_pAdd, &QPushButton::clicked, this, [this] {
        CKavDoc* doc = Document();
        if (doc == nullptr || Item() == nullptr)
            return;
        std::string folder = doc->m_szAddEnclosurePath;
        // The remembered folder ends in a separator, which is cut off for the dialog. The length
        // test keeps a bare "/" from becoming an empty path.
        if (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
            folder.pop_back();
        const QString chosen = QFileDialog::getOpenFileName(this, Tr("添付ﾌｧｲﾙの追加"), PathOnScreen(folder),
                                                            Tr("すべてのﾌｧｲﾙ (*)"));
        // An empty name means the dialog was cancelled; the remembered folder then stays as it
        // was.
        if (chosen.isEmpty())
            return;
        const std::string path = PathFromScreen(chosen);
        doc->m_szAddEnclosurePath = fs::path(path).parent_path().string() + "/";
        AddFile(path);
    });
    connect(m_pRemove, &QPushButton::clicked, this, [this] { RemoveSelected(); });
}

// Splits the item's newline-separated paths. "a\nb\n" gives a and b, and a last path without a
// newline is taken too; empty lines are skipped.
void CPropWriteEnclosure::Load(const PropSelection& sel, CKavDoc&)
{
    m_paths.clear();
    const std::string& text = sel.item->m_strPath;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        const std::string path = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!path.empty())
            m_paths.push_back(path);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
}

// -1 rebuilds the list with no row selected.
void CPropWriteEnclosure::UpdateControls()
{
    Fill(-1);
}

void CPropWriteEnclosure::Fill(int select)
{
    m_pList->clear();
    for (const std::string& path : m_paths) {
        std::error_code ec;
        // file_size reports failure as the largest unsigned value, which the cast turns into -1,
        // so a file that vanishes after the check is treated like a missing one.
        const auto size = FileExists(path) ? static_cast<int64_t>(fs::file_size(fs::path(path), ec)) : -1;
        // Rounded down, so a file of 1023 bytes shows 0KB; a missing file also shows 0.
        const int64_t kb = size < 0 ? 0 : size / 1024;
        // One line for each started 45 bytes, plus 4: 100 bytes give 144 / 45 = 3, so 7 lines, and
        // an empty file gives 4. A missing file shows 0.
        const int64_t lines = size < 0 ? 0 : (size + 44) / 45 + 4;
        AddEnclosureRow(m_pList, PathOnScreen(path), kb, lines);
    }
    if (select >= 0 && select < m_pList->topLevelItemCount())
        m_pList->setCurrentItem(m_pList->topLevelItem(select));
    // Set here as well as by the signal, so the button is right even if the rebuild ends without a
    // change of current item.
    m_pRemove->setEnabled(m_pList->currentItem() != nullptr);
}

// The path is appended without a search for duplicates, so adding the same file twice gives two
// rows. The new last row is selected.
void CPropWriteEnclosure::AddFile(const std::string& path)
{
    if (Item() == nullptr)
        return;
    m_paths.push_back(path);
    Store();
    Fill(static_cast<int>(m_paths.size()) - 1);
}

void CPropWriteEnclosure::RemoveSelected()
{
    // With no current row the index is -1, which the next test rejects.
    const int row = m_pList->indexOfTopLevelItem(m_pList->currentItem());
    if (row < 0 || row >= static_cast<int>(m_paths.size()) || Item() == nullptr)
        return;
    m_paths.erase(m_paths.begin() + row);
    Store();
    // The selection stays at the same place or moves to the new last row: removing row 2 of three
    // selects min(2, 1) = 1. Removing the only row gives -1, which selects nothing.
    Fill(std::min(row, static_cast<int>(m_paths.size()) - 1));
}

// Writes the whole vector back in the form Load splits, each path followed by a newline. Callers
// must have checked that Item() is not null.
void CPropWriteEnclosure::Store()
{
    CItem* item = Item();
    std::string text;
    for (const std::string& path : m_paths)
        text += path + "\n";
    item->m_strPath = text;
    if (CItemArray* list = List())
        list->m_bModified = 1;
    if (CModelessPropSheet* sheet = Sheet())
        sheet->RebroadcastMessage();
}

// ---- Attachments of a received mail

CPropReadEnclosure::CPropReadEnclosure() : CItemPage("添付ﾌｧｲﾙ")
{
    m_pList = MakeEnclosureList(this, IDC_LIST);
    Form()->addRow(m_pList);
    m_pOpen = AddButton(IDC_OPEN, "開く(&O)");
    m_pSave = AddButton(IDC_SAVE, "保存(&S)...");
    connect(m_pList, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(m_pList, &QTreeWidget::itemDoubleClicked, this, [this] { OpenSelected(); });
    connect(m_pOpen, &QPushButton::clicked, this, [this] { OpenSelected(); });
    connect(m_pSave, &QPushButton::clicked, this, [this] { SaveSelected(); });
}

// The records come from the sheet's browser, not from the item. Rows keep the order of the
// records, which Selected relies on; without a sheet or records the list is empty.
void CPropReadEnclosure::UpdateControls()
{
    m_pList->clear();
    const CModelessPropSheet* sheet = Sheet();
    if (const std::vector<AttachmentRecord>* records = sheet ? sheet->BrowserAttachments() : nullptr)
        for (const AttachmentRecord& r : *records)
            AddEnclosureRow(m_pList, ScreenSjis(r.m_strFileName), AttachmentSizeKB(r), AttachmentLineCount(r));
    UpdateButtons();
}

// -1 when nothing is selected. The tree keeps its default single selection, so the first selected
// item is the only one.
int CPropReadEnclosure::SelectedRow() const
{
    const QList<QTreeWidgetItem*> selected = m_pList->selectedItems();
    return selected.isEmpty() ? -1 : m_pList->indexOfTopLevelItem(selected.front());
}

void CPropReadEnclosure::UpdateButtons()
{
    const bool selected = SelectedRow() >= 0;
    m_pOpen->setEnabled(selected);
    m_pSave->setEnabled(selected);
}

// The records are fetched again and the row checked against their present number, since they may
// have changed after the list was filled. The pointer leads into that vector and must not be kept
// across anything that can replace it.
const AttachmentRecord* CPropReadEnclosure::Selected() const
{
    const CModelessPropSheet* sheet = Sheet();
    const std::vector<AttachmentRecord>* records = sheet ? sheet->BrowserAttachments() : nullptr;
    const int row = SelectedRow();
    if (records == nullptr || row < 0 || row >= static_cast<int>(records->size()))
        return nullptr;
    return &(*records)[static_cast<size_t>(row)];
}

// A copy of the record: the viewer's start or the save dialog may let the
// frame move on to another message.
void CPropReadEnclosure::OpenSelected()
{
    if (const AttachmentRecord* r = Selected())
        OpenAttachmentCopy(AttachmentRecord(*r));
}

void CPropReadEnclosure::SaveSelected()
{
    CKavDoc* doc = Document();
    const AttachmentRecord* selected = Selected();
    if (doc == nullptr || selected == nullptr)
        return;
    const AttachmentRecord r = *selected;
    SaveAttachmentAs(r, doc->m_szSaveEnclosurePath);
}

// ---- A downloaded file

CPropFileDown::CPropFileDown() : CItemPage("ﾌｧｲﾙ")
{
    m_pFile = AddField(IDC_FILE_NAME, "ﾌｧｲﾙ名(&F):", true);
    m_pRename = AddButton(IDC_RENAME, "変更(&C)");
    m_pForget = AddButton(IDC_FORGET, "削除(&D)");
    m_pRename->setEnabled(false);
    // Typed text differs from the stored path, so only renaming is offered until the field is
    // reloaded. textEdited fires for user input alone, so filling the field from the item doesn't
    // switch the buttons.
    connect(m_pFile, &QLineEdit::textEdited, this, [this] {
        m_pRename->setEnabled(true);
        m_pForget->setEnabled(false);
    });
    connect(m_pRename, &QPushButton::clicked, this, [this] { Rename(); });
    connect(m_pForget, &QPushButton::clicked, this, [this] { Forget(); });
}

void CPropFileDown::Load(const PropSelection& sel, CKavDoc&)
{
    m_strFile = sel.item->m_strPath;
}

bool CPropFileDown::DoDataExchange(bool save)
{
    ExchangeText(m_pFile, m_strFile, save);
    // The field shows the stored path again, so the buttons return to their resting state: nothing
    // to rename, forgetting allowed.
    if (!save) {
        m_pRename->setEnabled(false);
        m_pForget->setEnabled(true);
    }
    return true;
}

// Stores the new path, empty for no file, then marks the list and tells the sheet. The item is not
// checked here; Rename and Forget do that before they call.
void CPropFileDown::Changed(const std::string& path)
{
    CItem* item = Item();
    item->m_strPath = path;
    if (CItemArray* list = List())
        list->m_bModified = 1;
    if (CModelessPropSheet* sheet = Sheet())
        sheet->RebroadcastMessage();
}

// Works on the text in the field and the path in the item, not on m_strFile. What happens depends
// on which of the two files exists; the item is changed only when done is set.
void CPropFileDown::Rename()
{
    CItem* item = Item();
    if (item == nullptr)
        return;
    const std::string stored = item->m_strPath;
    const std::string typed = PathFromScreen(m_pFile->text());
    bool done = false;
    // The stored file is gone, perhaps moved by hand. If the typed one exists, the item can be
    // pointed at it after a question, and nothing on disk is touched.
    if (!FileExists(stored)) {
        if (!FileExists(typed))
            Ask("ﾌｧｲﾙ %1 が見つかりません。", MB_OK | MB_ICONERROR, typed);
        else
            done = Ask("ﾌｧｲﾙ %1 をここでﾀﾞｳﾝﾛｰﾄﾞしたﾌｧｲﾙと見なしますか?", MB_YESNO | MB_ICONQUESTION, typed) == IDYES;
    } else if (FileExists(typed)) {
        // Refused because a rename may silently replace an existing target. Typing the unchanged
        // path ends here too.
        Ask("ﾌｧｲﾙ %1 は既に存在します。", MB_OK | MB_ICONERROR, typed);
    } else {
        std::error_code ec;
        // A failure, such as a target folder that doesn't exist, comes back in ec and is reported
        // instead of thrown.
        fs::rename(fs::path(stored), fs::path(typed), ec);
        done = !ec;
        if (!done)
            Ask("ﾌｧｲﾙ名が変更できませんでした", MB_OK | MB_ICONERROR);
    }
    if (done)
        Changed(typed);
    // The field is reloaded from the item: the new path after success, the old one after a refusal
    // or failure, when the typed text is dropped.
    m_strFile = item->m_strPath;
    DoDataExchange(false);
}

// Clears the item's path, and deletes the file itself only if the user says so. Without an
// existing file there is no question, and the path is cleared at once.
void CPropFileDown::Forget()
{
    CItem* item = Item();
    if (item == nullptr)
        return;
    const std::string stored = item->m_strPath;
    if (!stored.empty() && FileExists(stored)) {
        const int answer = Ask("ﾌｧｲﾙ本体も削除しますか?", MB_YESNOCANCEL | MB_ICONQUESTION);
        // Cancel leaves file and path untouched; No keeps the file and drops just the path.
        if (answer == IDCANCEL)
            return;
        if (answer == IDYES) {
            std::error_code ec;
            fs::remove(fs::path(stored), ec);
        }
    }
    Changed({});
    m_strFile.clear();
    DoDataExchange(false);
}

// ---- A received mail's header

CPropMailReceivedDetail::CPropMailReceivedDetail() : CItemPage("ﾍｯﾀﾞ")
{
    m_pHeader = new QPlainTextEdit(this);
    m_pHeader->setReadOnly(true);
    // Long header lines scroll sideways instead of being folded, so the line breaks seen are those
    // of the header.
    m_pHeader->setLineWrapMode(QPlainTextEdit::NoWrap);
    Form()->addRow(m_pHeader);
}

void CPropMailReceivedDetail::Load(const PropSelection& sel, CKavDoc&)
{
    m_strHeader = sel.list ? sel.list->GetMailHeader(sel.index, true) : std::string();
}

bool CPropMailReceivedDetail::DoDataExchange(bool save)
{
    // The field is read-only, so a save has nothing to take back.
    if (!save)
        m_pHeader->setPlainText(ScreenSjis(m_strHeader));
    return true;
}

// ---- Stored data (advanced mode)

CPropAdvanced::CPropAdvanced() : CItemPage("高度")
{
    m_pDataFile = AddField(IDC_DATA_FILE, "ﾌｧｲﾙ名(&F):");
    // The range starts at 0, so neither position nor length can be entered as negative.
    m_pOffset = new CSpinEdit(0, INT32_MAX, this);
    SetControlId(m_pOffset, IDC_OFFSET);
    AddWidgetRow("位置(&P):", m_pOffset);
    m_pLength = new CSpinEdit(0, INT32_MAX, this);
    SetControlId(m_pLength, IDC_LENGTH);
    AddWidgetRow("ﾊﾞｲﾄ数(&B):", m_pLength);
    QPushButton* apply = AddButton(IDC_APPLY, "確定(&C)");
    m_pSource = AddButton(IDC_SOURCE, "ﾒｯｾｰｼﾞのｿｰｽ(&M)...");
    connect(apply, &QPushButton::clicked, this, [this] { Apply(); });
    connect(m_pSource, &QPushButton::clicked, this, [this] { ShowSource(); });
}

// The file name belongs to the whole list, the offset and length to this item. Apply writes back
// only the last two.
void CPropAdvanced::Load(const PropSelection& sel, CKavDoc&)
{
    m_strDataFile = sel.list ? sel.list->MakeDataFileName() : std::string();
    m_nOffset = sel.item->m_nOffset;
    m_nLength = sel.item->m_nLength;
}

// The offset is exchanged first; if that fails, the length is not touched and the failure is
// returned.
bool CPropAdvanced::DoDataExchange(bool save)
{
    ExchangeText(m_pDataFile, m_strDataFile, save);
    return ExchangeInt(m_pOffset, m_nOffset, save) && ExchangeInt(m_pLength, m_nLength, save);
}

void CPropAdvanced::UpdateControls()
{
    const CItem* item = Item();
    m_pSource->setEnabled(item != nullptr && item->m_nLength > 0);
}

// The only place where typed positions reach the item; until then they stay in the page's members.
// TakeValues comes last in the test, so the controls are read only when there is something to
// store into.
void CPropAdvanced::Apply()
{
    CItem* item = Item();
    CItemArray* list = List();
    CKavDoc* doc = Document();
    if (item == nullptr || list == nullptr || doc == nullptr || !TakeValues())
        return;
    item->m_nOffset = m_nOffset;
    item->m_nLength = m_nLength;
    list->m_bModified = 1;
    CUpdateHint hint(list->GetOwner(), Index(), 1);
    // Sent after both fields are set, so a view that reloads the message on this hint finds the
    // new position and length.
    doc->UpdateAllViews(nullptr, HINT_MESSAGE_RELOAD, &hint);
    // The new length may be zero or no longer zero, which decides whether the source can be shown.
    UpdateControls();
}

void CPropAdvanced::ShowSource()
{
    CItemArray* list = List();
    if (list == nullptr || Item() == nullptr || Item()->m_nLength <= 0)
        return;
    // The name is fixed, so each call overwrites the copy of the one before.
    const std::string path = GetPrivateTempFolder() + Utf8ToCp932("ﾒｯｾｰｼﾞのｿｰｽ.txt");
    // Binary mode keeps the body's bytes and line ends as they are stored.
    std::ofstream out(fs::path(path), std::ios::binary | std::ios::trunc);
    const std::string body = list->ReadBody(Index());
    out.write(body.data(), static_cast<std::streamsize>(body.size()));
    // Closed before the shell is called, so the other program finds the complete text and not a
    // partly buffered file.
    out.close();
    OpenWithShell(path, {});
}

// ---- Send status

CPropStatus::CPropStatus() : CItemPage("状態")
{
    m_pStatus = AddField(120, "状態(&S):");
}

void CPropStatus::Load(const PropSelection& sel, CKavDoc&)
{
    // One flag bit decides the text: set, it reports that not every ID could be sent to; clear, it
    // shows a dash.
    m_strStatus = (sel.item->m_dwFlags & ITEM_ALT_MAIL_ICON) ? Utf8ToCp932("すべてのID宛には送信できませんでした")
                                                            : std::string("-");
}

bool CPropStatus::DoDataExchange(bool save)
{
    if (!save)
        ExchangeText(m_pStatus, m_strStatus, false);
    return true;
}

// ---- A board post being written

CPropWriteBbs::CPropWriteBbs()
{
    AddTitle();
    m_pSearchKey = new QComboBox(this);
    m_pSearchKey->setEditable(true);
    m_pSearchKey->lineEdit()->setMaxLength(kSearchKeyChars);
    SetControlId(m_pSearchKey, IDC_SEARCH_KEY);
    AddWidgetRow("検索ｷｰ(&K):", m_pSearchKey);
    AddMade();
    AddTemplate();
    // One handler serves both signals, because picking an entry and typing are reported
    // separately. Neither fires when code sets the text, so refilling the combo doesn't write to
    // the item.
    const auto store = [this] {
        m_strSearchKey = FromScreen(m_pSearchKey->currentText());
        StoreText(m_strSearchKey, true);
    };
    connect(m_pSearchKey, &QComboBox::activated, this, store);
    connect(m_pSearchKey->lineEdit(), &QLineEdit::textEdited, this, store);
}

void CPropWriteBbs::Load(const PropSelection& sel, CKavDoc& doc)
{
    CPropComposed::Load(sel, doc);
    m_strSearchKey = sel.item->m_strText;
}

bool CPropWriteBbs::DoDataExchange(bool save)
{
    // Nothing is read back on save, because the handler above has already put each edit into
    // m_strSearchKey and the item.
    if (!save)
        m_pSearchKey->setEditText(ScreenSjis(m_strSearchKey));
    return CPropComposed::DoDataExchange(save);
}

void CPropWriteBbs::UpdateControls()
{
    CPropComposed::UpdateControls();
    // Every distinct key of the list's entries, letter case aside.
    m_pSearchKey->clear();
    QStringList seen;
    const CItemArray* list = List();
    // Entries count from index 1, as in the template list.
    for (int32_t i = 1; list && i < list->GetCount(); ++i) {
        const QString key = ScreenSjis(list->GetItem(i)->m_strText);
        // The first spelling met is kept: after "Abc", a later "ABC" adds no row.
        if (!key.isEmpty() && !seen.contains(key, Qt::CaseInsensitive)) {
            seen.push_back(key);
            m_pSearchKey->addItem(key);
        }
    }
    // Clearing empties the edit field, and the first entry added to an empty combo becomes its
    // current text. The item's own key is therefore put back last.
    m_pSearchKey->setEditText(ScreenSjis(m_strSearchKey));
}

// A fixed title; unlike a reply title it depends neither on another message nor on the argument.
std::string CPropWriteBbs::AutoTitle(bool)
{
    return Utf8ToCp932("新しいﾌｧｲﾙ");
}
