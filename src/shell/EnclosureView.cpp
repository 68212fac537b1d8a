/*
 * Shows the files that belong to the current message as icons and runs the commands on them.
 * Refill chooses between two sources: attachment records held by the frame, or file names split
 * from the entry's path field. That choice is kept in m_bRecordMode, and the other methods index
 * the chosen source by row number, so rows and source must stay in step. Commands that change the
 * names write to the entry first and then have the frame show the message again, which refills the
 * list. Keys and the context menu both go through the command handlers.
 */
#include "shell/EnclosureView.h"

#include <QContextMenuEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeDatabase>
#include <QStyle>
#include <QTimer>
#include <cstdio>
#include <filesystem>

#include "framework/AppState.h"
#include "framework/UiServices.h"
#include "framework/qt/MainFrameBase.h"
#include "platform/Codepage.h"
#include "shell/AttachedFiles.h"
#include "shell/SplitterFrame.h"
#include "shell/SubView.h"
#include "store/AttachmentDecoder.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "store/PathUtil.h"
#include "store/ShellServices.h"
#include "store/TextUtil.h"

namespace {

constexpr uint32_t IDS_DELETE_FILE_TOO = 18305;  // "ﾌｧｲﾙ本体も削除しますか?"
constexpr uint32_t MAIL_FILE_FLAGS = 0x20 | 0x800 | 0x1000;
constexpr size_t kPathMax = 259;
constexpr int kIconSize = 32;

QString ToQt(const std::string& sjis)
{
    return QString::fromStdString(Cp932ToUtf8(sjis));
}

// Rounds down, so a file of 1023 bytes gives 0, the same as one whose size cannot be read.
int FileSizeKB(const std::string& path)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return ec ? 0 : static_cast<int>(size / 1024);
}

// The icon of a record comes from the type its name suggests: nothing is
// written to disk to ask for it.
QIcon RecordIcon(const std::string& name, const QStyle* style)
{
    // Matching by extension alone means that the name need not belong to an existing file.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(ToQt(name), QMimeDatabase::MatchExtension);
    // Falls back in steps, from the icon of the exact type to the generic one and then to the
    // style's plain file icon.
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    return icon.isNull() ? style->standardIcon(QStyle::SP_FileIcon) : icon;
}

// A name with no file behind it gets a question mark, so a missing file can be told from a present
// one.
QIcon FileIcon(const std::string& path, const QStyle* style)
{
    std::string cut = path.substr(0, kPathMax);
    if (IsExistingFile(cut))
        return QFileIconProvider().icon(QFileInfo(ToQt(cut)));
    return style->standardIcon(QStyle::SP_MessageBoxQuestion);
}

int Ask(uint32_t id, uint32_t style)
{
    CUiServices* ui = GetApp().m_pUiServices;
    // Without a user interface the answer is a cancel, which makes OnDelete leave everything as it
    // was.
    return ui ? ui->MessageBox(id, style) : IDCANCEL;
}

}  // namespace

CEnclosureView::CEnclosureView(CSplitterFrame* frame, QWidget* parent) : QListWidget(parent), m_pFrame(frame)
{
    setViewMode(QListView::IconMode);
    setIconSize(QSize(kIconSize, kIconSize));
    // Selected() looks at the first chosen item only, which relies on this mode.
    setSelectionMode(QAbstractItemView::SingleSelection);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setWrapping(true);
    // Editing starts only through the rename command, which also sets the flag that the change
    // handler below tests.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(this, &QListWidget::itemDoubleClicked, this, [this] { OnOpen(); });
    // The list is rebuilt once the edit has closed, not inside the signal of
    // the item it replaces.
    connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem* changed) {
        // The signal also fires when Refill sets texts and flags. Only a change that follows the
        // rename command is taken as typed input.
        if (m_bFilling || !m_bLabelEditing)
            return;
        m_bLabelEditing = false;
        // The row number is kept instead of the item, because a refill before the delayed call
        // would delete the item.
        const int i = row(changed);
        const std::string typed = TrimString(Utf8ToCp932(changed->text().toStdString()));
        // With this view as the context, the call is dropped if the view is destroyed first.
        QTimer::singleShot(0, this, [this, i, typed] { OnEndLabelEdit(i, typed); });
    });
    RegisterCommands();
}

// ---- Entry classes

bool CEnclosureView::IsComposed(const CItem* e)
{
    return e != nullptr && (e->m_nKind == KIND_MAIL_TO_SEND || e->m_nKind == KIND_FORWARD_MAIL ||
                            e->m_nKind == KIND_POST || e->m_nKind == KIND_POST_OFFLINE);
}

// Library files count by their range of kinds, both ends included. A received mail counts as soon
// as one of the bits in MAIL_FILE_FLAGS is set.
bool CEnclosureView::IsReceivedFiles(const CItem* e)
{
    if (e == nullptr)
        return false;
    if (e->m_nKind >= KIND_LIBRARY_FILE_FIRST && e->m_nKind <= KIND_LIBRARY_FILE_LAST)
        return true;
    return e->m_nKind == KIND_RECEIVED_MAIL && (e->m_dwFlags & MAIL_FILE_FLAGS) != 0;
}

bool CEnclosureView::IsBinaryMail(const CItem* e)
{
    return e != nullptr && (e->m_nKind == KIND_BINARY_MAIL || e->m_nKind == KIND_UPLOAD_FILE ||
                            e->m_nKind == KIND_FORWARDED_BINARY_MAIL);
}

// Covers whatever the three tests above do not claim. A null entry fails all of them and so counts
// as using records.
bool CEnclosureView::UsesRecords(const CItem* e)
{
    return !IsComposed(e) && !IsReceivedFiles(e) && !IsBinaryMail(e);
}

// ---- Filling

const CItem* CEnclosureView::Entry() const
{
    return m_pFrame->GetCurrentMessageRecord();
}

bool CEnclosureView::InRecordMode() const
{
    return m_bRecordMode;
}

// Rebuilds the list from the current entry: it picks the source, adds one icon per file, and then
// sets the texts. m_bFilling stays set throughout, so the change handler ignores the signals
// raised here.
void CEnclosureView::Refill()
{
    m_bFilling = true;
    clear();
    m_names.clear();
    const CItem* entry = Entry();
    m_bRecordMode = UsesRecords(entry);
    if (m_bRecordMode) {
        for (const AttachmentRecord& r : m_pFrame->GetAttachments()) {
            auto* item = new QListWidgetItem(RecordIcon(r.m_strFileName, style()), QString(), this);
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        }
    } else if (entry != nullptr) {
        // One name per line; WriteNamesBack joins them again with the same separator.
        SplitToStringArray(m_names, entry->m_strPath, "\n");
        // Only received files can be renamed, and the editable flag set here is what the rename
        // command checks.
        const bool editable = IsReceivedFiles(entry);
        for (const std::string& name : m_names) {
            auto* item = new QListWidgetItem(FileIcon(name, style()), QString(), this);
            item->setFlags(editable ? item->flags() | Qt::ItemIsEditable : item->flags() & ~Qt::ItemIsEditable);
        }
    }
    for (int i = 0; i < count(); ++i)
        item(i)->setText(ToQt(GetItemText(i)));
    if (count() > 0)
        Select(0);
    m_bFilling = false;
}

// Counts the source and not the rows, so it is already right while Refill is still setting the
// texts.
int CEnclosureView::GetItemCount() const
{
    return m_bRecordMode ? static_cast<int>(m_pFrame->GetAttachments().size()) : static_cast<int>(m_names.size());
}

int CEnclosureView::RecordSizeKB(const AttachmentRecord& r)
{
    const auto length = static_cast<int64_t>(r.m_strContent.size());
    int64_t crs = 0;
    for (char c : r.m_strContent)
        crs += c == '\r';
    // Each CR stands for a line end of the encoded text: a uuencoded line also
    // loses its count character.
    const int64_t perLine = r.m_nEncoding == ATTACH_UUENCODE ? 3 : 2;
    // Four encoded characters carry three bytes. A thousand base64 lines of 76 characters plus CR
    // and LF make 78000, less 2000 leaves 76000, which gives 57000 bytes or 55 KB. A full
    // uuencoded line has 63 characters with its line end, less 3 leaves 60, which stand for 45
    // bytes.
    const int64_t kb = (length - perLine * crs) * 3 / 4 / 1024;
    // Blank uuencoded lines lose more than they hold, so the estimate can fall below zero.
    return static_cast<int>(std::max<int64_t>(0, kb));
}

std::string CEnclosureView::GetItemText(int i) const
{
    if (i < 0 || i >= GetItemCount())
        return std::string();
    char text[600];
    if (m_bRecordMode) {
        const AttachmentRecord& r = m_pFrame->GetAttachments()[static_cast<size_t>(i)];
        std::snprintf(text, sizeof text, "%s (%dKB)", r.m_strFileName.c_str(), RecordSizeKB(r));
        return text;
    }
    const std::string& name = m_names[static_cast<size_t>(i)];
    // No size is added here: this is the text a rename starts from, and OnEndLabelEdit compares
    // the typed name with it.
    if (IsReceivedFiles(Entry()))
        return ExpandEnvironment(name);
    const std::string path = ExpandEnvironment(name);
    std::snprintf(text, sizeof text, "%s (%dKB)", GetFileNameOfPath(path).c_str(), FileSizeKB(path));
    return text;
}

int CEnclosureView::Selected() const
{
    const QList<QListWidgetItem*> chosen = selectedItems();
    return chosen.isEmpty() ? -1 : row(chosen.front());
}

void CEnclosureView::Select(int i)
{
    // An index outside the list clears the selection, which OnDelete relies on when it passes -1.
    if (i < 0 || i >= count()) {
        clearSelection();
        return;
    }
    setCurrentRow(i);
    item(i)->setSelected(true);
}

void CEnclosureView::OnUpdate(CView*, LPARAM hint, CHintObject*)
{
    // Other hints are about changes that leave this list as it is.
    if (hint == 0)
        Refill();
}

// ---- Commands

void CEnclosureView::OnOpen()
{
    const int i = Selected();
    if (i < 0)
        return;
    if (m_bRecordMode) {
        OpenAttachment(m_pFrame->GetAttachments()[static_cast<size_t>(i)]);
        return;
    }
    // In this mode the file is already on disk, so its name goes to the shell as it stands in the
    // entry.
    OpenWithShell(m_names[static_cast<size_t>(i)], GetUserFolderString());
}

void CEnclosureView::OnSaveAs()
{
    const int i = Selected();
    if (i < 0 || !m_bRecordMode)
        return;
    SaveAttachmentAs(m_pFrame->GetAttachments()[static_cast<size_t>(i)], m_pFrame->GetKavDoc());
}

// Stores the names in the entry in the form that Refill splits, and marks the list as modified.
void CEnclosureView::WriteNamesBack()
{
    CItem* entry = m_pFrame->GetCurrentMessageRecord();
    if (entry == nullptr)
        return;
    entry->m_strPath = m_names.empty() ? std::string() : JoinStringArray(m_names, "\n");
    if (CItemArray* list = m_pFrame->GetCurrentPlace())
        list->m_bModified = 1;
}

void CEnclosureView::OnDelete()
{
    const int i = Selected();
    const CItem* entry = Entry();
    // Records cannot be deleted from here, and neither can the files of binary mail, which are in
    // neither of the two classes.
    if (i < 0 || m_bRecordMode || !(IsComposed(entry) || IsReceivedFiles(entry)))
        return;
    // Copied because the name is erased from m_names before the file itself is removed.
    const std::string file = m_names[static_cast<size_t>(i)];
    bool deleteFile = false;
    // The question comes up only for a received file that exists. For a composed entry just the
    // name is dropped, and the user's file stays.
    if (IsReceivedFiles(entry) && IsExistingFile(file)) {
        const int answer = Ask(IDS_DELETE_FILE_TOO, MB_YESNOCANCEL | MB_ICONEXCLAMATION);
        // Nothing has been changed yet, so a cancel needs nothing undone.
        if (answer != IDYES && answer != IDNO)
            return;
        deleteFile = answer == IDYES;
    }
    m_names.erase(m_names.begin() + i);
    WriteNamesBack();
    // Keeps the selection near the gap. Of three names, deleting index 0 selects the new 0, and
    // deleting index 2 selects 1. Deleting the only name gives -1.
    const int next = i < static_cast<int>(m_names.size()) ? i : i - 1;
    m_pFrame->RefreshCurrentMessage();
    // The entry shown anew refilled the list (or hid it with the last name).
    if (m_pFrame->GetEnclosureView() == this)
        Select(next);
    // Removed last, when the entry no longer names it.
    if (deleteFile)
        std::remove(file.c_str());
}

// Runs from the timer after the editor has closed, so the entry is fetched anew and the index
// checked again. An empty or unchanged name renames nothing.
void CEnclosureView::OnEndLabelEdit(int i, const std::string& typed)
{
    CItem* entry = m_pFrame->GetCurrentMessageRecord();
    if (entry != nullptr && i >= 0 && i < static_cast<int>(m_names.size()) && !typed.empty() &&
        typed != GetItemText(i)) {
        const std::string newPath = MakeFullPath(GetFolderOfPath(entry->m_strPath), typed);
        if (RenameAttachedFile(entry->m_strPath, newPath)) {
            entry->m_strPath = newPath;
            m_pFrame->RefreshCurrentMessage();
        }
        if (CItemArray* list = m_pFrame->GetCurrentPlace())
            list->m_bModified = 1;
    }
    // The label comes from the entry, not from what was typed.
    if (m_pFrame->GetEnclosureView() == this)
        Refill();
}

// The update handlers repeat the conditions under which the commands act, so change both together.
void CEnclosureView::RegisterCommands()
{
    auto selected = [this](CCmdUI& ui) { ui.Enable(Selected() >= 0); };
    OnCommand(ID_ENCLOSURE_OPEN, [this] { OnOpen(); });
    OnUpdateCommand(ID_ENCLOSURE_OPEN, selected);
    OnCommand(ID_ENCLOSURE_SAVE_AS, [this] { OnSaveAs(); });
    OnUpdateCommand(ID_ENCLOSURE_SAVE_AS, [this](CCmdUI& ui) { ui.Enable(Selected() >= 0 && m_bRecordMode); });
    OnCommand(ID_ENCLOSURE_ADD, [this] { m_pFrame->AddAttachment(); });
    OnUpdateCommand(ID_ENCLOSURE_ADD, [this](CCmdUI& ui) { ui.Enable(IsComposed(Entry())); });
    OnCommand(ID_ENCLOSURE_DELETE, [this] { OnDelete(); });
    OnUpdateCommand(ID_ENCLOSURE_DELETE, [this](CCmdUI& ui) {
        ui.Enable(Selected() >= 0 && (IsComposed(Entry()) || IsReceivedFiles(Entry())));
    });
    OnCommand(ID_ENCLOSURE_RENAME, [this] {
        const int i = Selected();
        if (i >= 0 && (item(i)->flags() & Qt::ItemIsEditable)) {
            // Must be set before the editor opens, or the change handler would ignore the result.
            m_bLabelEditing = true;
            editItem(item(i));
        }
    });
    OnCommand(ID_NEXT_PANE, [this] { m_pFrame->SetActivePane(1); });
    OnCommand(ID_PREV_PANE, [this] { m_pFrame->SetActivePane(3); });
    OnCommand(ID_NEXT_PANE_OR_ICON, [this] {
        const int i = Selected();
        // With nothing selected the index is -1, so this selects row 0. From the last row it
        // leaves for another pane.
        if (i + 1 < count())
            Select(i + 1);
        else
            m_pFrame->SetActivePane(1);
    });
    OnCommand(ID_PREV_PANE_OR_ICON, [this] {
        const int i = Selected();
        if (i > 0)
            Select(i - 1);
        else
            m_pFrame->SetActivePane(3);
    });
}

void CEnclosureView::keyPressEvent(QKeyEvent* event)
{
    // While a label is being edited, Enter and Delete belong to the editor and must not open or
    // delete the file.
    if (state() == QAbstractItemView::EditingState) {
        QListWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        OnCmdMsg(ID_ENCLOSURE_OPEN, nullptr);
        return;
    case Qt::Key_Delete:
        OnCmdMsg(ID_ENCLOSURE_DELETE, nullptr);
        return;
    case Qt::Key_F2:
        OnCmdMsg(ID_ENCLOSURE_RENAME, nullptr);
        return;
    default:
        QListWidget::keyPressEvent(event);
    }
}

void CEnclosureView::contextMenuEvent(QContextMenuEvent* event)
{
    // Composed entries take files; the others are opened and saved.
    const bool composed = IsComposed(Entry());
    const std::vector<std::pair<uint32_t, const char*>> items =
        composed ? std::vector<std::pair<uint32_t, const char*>>{{ID_ENCLOSURE_OPEN, "開く"},
                                                                 {ID_ENCLOSURE_ADD, "添付ﾌｧｲﾙを追加..."},
                                                                 {ID_ENCLOSURE_DELETE, "削除"}}
                 : std::vector<std::pair<uint32_t, const char*>>{{ID_ENCLOSURE_OPEN, "開く"},
                                                                 {ID_ENCLOSURE_SAVE_AS, "名前を付けて保存..."},
                                                                 {ID_ENCLOSURE_DELETE, "削除"},
                                                                 {ID_ENCLOSURE_RENAME, "名前の変更"}};
    QMenu menu(this);
    for (const auto& [id, text] : items) {
        // The id is copied into a capture of its own, since C++17 does not let a lambda capture a
        // structured binding by name.
        QAction* action = menu.addAction(QString::fromUtf8(text), this, [this, id = id] { OnCmdMsg(id, nullptr); });
        CCmdUI state(id);
        OnCmdMsg(id, &state);
        // A command whose update handler sets no state stays enabled.
        action->setEnabled(!state.m_bEnableChanged || state.m_bEnabled);
    }
    QPoint at = event->globalPos();
    // Opened by keyboard, the menu appears at the selected icon, 8 pixels in from its left edge
    // and just above its bottom, or at the corner of the view when nothing is selected.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        const int i = Selected();
        const QRect r = i >= 0 ? visualItemRect(item(i)) : QRect(0, 0, 0, 0);
        at = viewport()->mapToGlobal(i >= 0 ? QPoint(r.left() + 8, r.bottom() - 1) : QPoint(0, 0));
    }
    menu.exec(at);
}
