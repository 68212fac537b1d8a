/*
 * Runs the export wizard, from choosing the messages and format to showing the outcome.
 * RunExportWizard fills the pages from the document's remembered choices, runs the sheet modally
 * and stores the choices again. The later pages hold references to the earlier ones and read their
 * saved fields, so the pages must be built in order. The work page copies these fields into one
 * parameter set, starts a worker thread and gets its progress and result as messages; the result
 * message joins the thread and moves on to the outcome. HTML exports skip the page for the order.
 */
#include "settings/ExportWizard.h"

#include <cstdlib>

#include "platform/XdgFolders.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "framework/AppState.h"
#include "framework/MessageTable.h"
#include "framework/UiServices.h"
#include "mailtext/ExportRun.h"
#include "platform/Codepage.h"
#include "platform/Thread.h"
#include "settings/SheetPaths.h"
#include "settings/SheetText.h"
#include "store/DateTime.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "store/PathUtil.h"
#include "store/ShellServices.h"
#include "store/TrashProgress.h"

namespace {

// The member's documents folder (the home folder without one), a folder for
// the program's pages in it, and one per export named like the text export's
// file.
std::string DefaultHtmlFolder(const std::string& exportName)
{
    // An unset documents folder falls back to HOME. If that is missing too, the result is empty,
    // and the file page then leaves its folder field alone.
    std::string documents = XdgUserDirectory("DOCUMENTS");
    if (documents.empty()) {
        const char* home = std::getenv("HOME");
        documents = home != nullptr ? home : "";
    }
    if (documents.empty())
        return {};
    if (documents.back() != '/')
        documents += '/';
    // With documents in /home/me/Documents and the export name "news" this gives
    // /home/me/Documents/velumin-html/news.
    return documents + "velumin-html/" + exportName;
}

// Compares the paths as text. Both get a closing slash first, so /data/ab is not taken to be
// inside /data/a, while a folder equal to the root counts as inside. An empty path on either side
// gives false.
bool IsInside(const std::string& folder, std::string root)
{
    if (root.empty() || folder.empty())
        return false;
    if (root.back() != '/')
        root += '/';
    const std::string path = folder.back() == '/' ? folder : folder + '/';
    return path.compare(0, root.size(), root) == 0;
}

// The data folder: the member's own, or the root of all members' folders.
bool IsInsideDataFolder(const std::string& folder)
{
    return IsInside(folder, GetUserFolderString()) || IsInside(folder, GetApp().GetBasePath());
}

constexpr uint32_t IDS_EXPORT = 1091;            // "ｴｸｽﾎﾟｰﾄ"
constexpr uint32_t IDS_ALL_FILES_FILTER = 1078;  // "すべてのﾌｧｲﾙ (*.*) |*.*||"
constexpr uint32_t MSG_FILE_EXISTS = 1107;       // "ﾌｧｲﾙ %1 は既に存在します。"
constexpr uint32_t IDS_EXPORT_STOPPED = 1155;    // "ｴｸｽﾎﾟｰﾄは中止されました"
const HelpIdPair kNoHelp[] = {{0, 0}};

// Set while RunExportWizard has a wizard up; a second call in that time is refused with IDCANCEL.
bool g_bWizardOpen = false;

QVBoxLayout* PageLayout(QWidget* page)
{
    page->setMinimumSize(440, 260);
    return new QVBoxLayout(page);
}

QLabel* Text(QWidget* parent, QVBoxLayout* layout, const char* utf8)
{
    auto* label = new QLabel(Tr(utf8), parent);
    label->setWordWrap(true);
    layout->addWidget(label);
    return label;
}

// The parent given here decides the radio group: Qt makes radio buttons exclusive among those
// sharing a parent. That is why a second group on a page needs a widget of its own.
template <class Button>
Button* Control(QWidget* parent, QVBoxLayout* layout, const char* utf8, int id)
{
    auto* button = new Button(Tr(utf8), parent);
    CMyDialog::SetControlId(button, id);
    layout->addWidget(button);
    return button;
}

// The value is the index of the checked button. Saving with none checked leaves the value
// unchanged, and loading a value outside 0 to N-1 checks nothing. A sort key of 3, for example,
// checks the fourth button.
template <size_t N>
void ExchangeRadio(const std::array<QRadioButton*, N>& buttons, int32_t& value, bool save)
{
    if (save) {
        for (size_t i = 0; i < N; ++i)
            if (buttons[i]->isChecked())
                value = static_cast<int32_t>(i);
    } else if (value >= 0 && static_cast<size_t>(value) < N) {
        buttons[size_t(value)]->setChecked(true);
    }
}

// The Qt filter of a string-table filter "text |pattern|...||".
QString DialogFilter(uint32_t id)
{
    // Skipping empty parts drops the closing "||", which leaves texts and patterns in turn.
    const QStringList parts = TrId(id).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QStringList filters;
    // Takes text and pattern in pairs; an odd part at the end is ignored. The pattern *.* becomes
    // * because Qt would otherwise match just the names that contain a dot. "Text |*.*||" turns
    // into "Text (*)".
    for (int i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i].trimmed() + QStringLiteral(" (") + QString(parts[i + 1]).replace(QStringLiteral("*.*"), QStringLiteral("*")) +
                       QStringLiteral(")");
    return filters.join(QStringLiteral(";;"));
}

}  // namespace

// ---------------------------------------------------------------- which and how

CExportWiz1::CExportWiz1() : CMyPropertyPage(IDD, EXPORT_WIZARD_CAPTION)
{
    QVBoxLayout* layout = PageLayout(this);
    Text(this, layout, "ｴｸｽﾎﾟｰﾄするﾒｯｾｰｼﾞを選んでください。");
    m_pAll = Control<QRadioButton>(this, layout, "すべてのﾒｯｾｰｼﾞ(&A)", IDC_ALL);
    m_pMarked = Control<QRadioButton>(this, layout, "ﾏｰｸしたﾒｯｾｰｼﾞのみ(&M)", IDC_MARKED);
    m_pComments = Control<QCheckBox>(this, layout, "ﾏｰｸしたﾒｯｾｰｼﾞのｺﾒﾝﾄも含める(&C)", IDC_COMMENTS);
    m_pComments->setContentsMargins(20, 0, 0, 0);
    layout->addSpacing(12);
    Text(this, layout, "ｴｸｽﾎﾟｰﾄする形式を選んでください。");
    auto* formats = new QWidget(this);  // a radio group of its own
    auto* formatLayout = new QVBoxLayout(formats);
    formatLayout->setContentsMargins(0, 0, 0, 0);
    m_pText = Control<QRadioButton>(formats, formatLayout, "通常のﾃｷｽﾄ形式(&T)", IDC_TEXT);
    m_pHtml = Control<QRadioButton>(formats, formatLayout, "HTML形式(&H)", IDC_HTML);
    layout->addWidget(formats);
    layout->addStretch(1);
    // One connection is enough: the two buttons exclude each other, so a change between them also
    // toggles this one. The first state is handled by OnSetActive.
    connect(m_pAll, &QRadioButton::toggled, this, &CExportWiz1::UpdateComments);
}

const HelpIdPair* CExportWiz1::GetHelpIds() const
{
    return kNoHelp;
}

// Both choices are kept as 0 or 1. On loading, a value other than 1 falls back to all messages or
// to plain text.
bool CExportWiz1::DoDataExchange(bool save)
{
    if (save) {
        m_nWhich = IsMarkedOnly() ? 1 : 0;
        m_nFormat = IsHtml() ? 1 : 0;
    } else {
        (m_nWhich == 1 ? m_pMarked : m_pAll)->setChecked(true);
        (m_nFormat == 1 ? m_pHtml : m_pText)->setChecked(true);
    }
    ExchangeCheck(m_pComments, m_bWithComments, save);
    return true;
}

bool CExportWiz1::IsHtml() const
{
    return m_pHtml->isChecked();
}

bool CExportWiz1::IsMarkedOnly() const
{
    return m_pMarked->isChecked();
}

bool CExportWiz1::WithComments() const
{
    return m_pComments->isChecked();
}

bool CExportWiz1::OnSetActive()
{
    // No Back button, since this is the first page.
    GetSheet()->SetWizardButtons(PSWIZB_NEXT);
    m_pMarked->setEnabled(m_bHasMarked);
    UpdateComments();
    return true;
}

void CExportWiz1::UpdateComments()
{
    // Disabling the box does not clear its tick, so m_bWithComments can be true while all messages
    // are chosen. Code that uses it has to look at m_nWhich as well, as the note on the file page
    // does.
    m_pComments->setEnabled(m_bHasMarked && m_pMarked->isChecked());
}

// Returns the template id of the page to jump to, or 0 for the next in order. HTML passes over the
// order page, and CExportWiz3::OnWizardBack makes the same jump backwards. The button is asked
// directly, so the answer does not depend on m_nFormat being saved yet.
int CExportWiz1::OnWizardNext()
{
    return IsHtml() ? static_cast<int>(CExportWiz3::IDD) : 0;
}

// ---------------------------------------------------------------- the order

CExportWiz2::CExportWiz2() : CMyPropertyPage(IDD, EXPORT_WIZARD_CAPTION)
{
    QVBoxLayout* layout = PageLayout(this);
    Text(this, layout, "ﾒｯｾｰｼﾞを書き出す順序を選んでください。");
    // A row's position in this table is the sort key that m_nSortKey holds and the document
    // remembers, so moving rows would change the meaning of a kept choice. The control ids follow
    // no order and must stay with their texts.
    struct Key {
        const char* text;
        int id;
    } keys[6] = {{"登録順(&G)", 229}, {"番号順(&U)", 232},   {"名称順(&L)", 230},
                 {"ID順(&I)", 231},   {"ﾊﾝﾄﾞﾙ順(&S)", 235}, {"日付順(&D)", 234}};
    for (size_t i = 0; i < m_pSort.size(); ++i)
        m_pSort[i] = Control<QRadioButton>(this, layout, keys[i].text, keys[i].id);
    layout->addSpacing(12);
    m_pReverse = Control<QCheckBox>(this, layout, "逆に整列(&R)", IDC_REVERSE);
    layout->addStretch(1);
}

const HelpIdPair* CExportWiz2::GetHelpIds() const
{
    return kNoHelp;
}

bool CExportWiz2::DoDataExchange(bool save)
{
    ExchangeRadio(m_pSort, m_nSortKey, save);
    ExchangeCheck(m_pReverse, m_bReverse, save);
    return true;
}

bool CExportWiz2::OnSetActive()
{
    GetSheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    return true;
}

// ---------------------------------------------------------------- the file

CExportWiz3::CExportWiz3(const CExportWiz1& choice) : CMyPropertyPage(IDD, EXPORT_WIZARD_CAPTION), m_choice(choice)
{
    QVBoxLayout* layout = PageLayout(this);
    auto* grid = new QGridLayout;
    auto* nameLabel = new QLabel(Tr("ﾌｧｲﾙ名(&N):"), this);
    m_pName = new QLineEdit(this);
    SetControlId(m_pName, IDC_NAME);
    nameLabel->setBuddy(m_pName);
    auto* folderLabel = new QLabel(Tr("ﾌｫﾙﾀﾞ(&F):"), this);
    m_pFolder = new QLineEdit(this);
    SetControlId(m_pFolder, IDC_FOLDER);
    folderLabel->setBuddy(m_pFolder);
    m_pBrowse = new QPushButton(Tr("参照(&R)..."), this);
    SetControlId(m_pBrowse, IDC_BROWSE);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(m_pName, 0, 1, 1, 2);
    grid->addWidget(folderLabel, 1, 0);
    grid->addWidget(m_pFolder, 1, 1);
    grid->addWidget(m_pBrowse, 1, 2);
    layout->addLayout(grid);

    m_pExistingLabel = Text(this, layout, "同じ名前のﾌｧｲﾙがある場合:");
    SetControlId(m_pExistingLabel, IDC_EXISTING_LABEL);
    auto* existing = new QWidget(this);  // a radio group of its own
    auto* existingLayout = new QVBoxLayout(existing);
    existingLayout->setContentsMargins(20, 0, 0, 0);
    m_pExisting[0] = Control<QRadioButton>(existing, existingLayout, "以前のﾌｧｲﾙを削除して、上書き(&W)", IDC_OVERWRITE);
    m_pExisting[1] = Control<QRadioButton>(existing, existingLayout, "以前のﾌｧｲﾙの最後に追加(&A)", IDC_APPEND);
    m_pExisting[2] = Control<QRadioButton>(existing, existingLayout, "ｴｸｽﾎﾟｰﾄを中止(&T)", IDC_ABORT);
    layout->addWidget(existing);

    m_pDeleteLabel = Text(this, layout, "ｴｸｽﾎﾟｰﾄの後:");
    SetControlId(m_pDeleteLabel, IDC_DELETE_LABEL);
    m_pDelete = Control<QCheckBox>(this, layout, "ｴｸｽﾎﾟｰﾄしたﾒｯｾｰｼﾞを削除する(&D)", IDC_DELETE);
    m_pNote = Text(this, layout,
                   "ﾌｫﾙﾀﾞの中身のうち、ﾒｯｾｰｼﾞのｺﾒﾝﾄは削除されませんが、ｼｮｰﾄｶｯﾄや作文中のｺﾒﾝﾄは削除されます。");
    SetControlId(m_pNote, IDC_NOTE);
    layout->addStretch(1);

    // textEdited comes from the user's typing and not from setText, so code that sets these fields
    // itself has to call UpdateControls afterwards.
    connect(m_pName, &QLineEdit::textEdited, this, &CExportWiz3::UpdateControls);
    connect(m_pFolder, &QLineEdit::textEdited, this, &CExportWiz3::UpdateControls);
    connect(m_pBrowse, &QPushButton::clicked, this, &CExportWiz3::Browse);
}

const HelpIdPair* CExportWiz3::GetHelpIds() const
{
    return kNoHelp;
}

// Saving also rebuilds the full path from both fields, so the parameters taken later have a path
// that matches the name and folder.
bool CExportWiz3::DoDataExchange(bool save)
{
    if (save) {
        m_strFileName = PathFromScreen(m_pName->text());
        m_strFolder = PathFromScreen(m_pFolder->text());
        m_strFullPath = ExportFullPath(m_strFolder, m_strFileName);
    } else {
        m_pName->setText(PathOnScreen(m_strFileName));
        m_pFolder->setText(PathOnScreen(m_strFolder));
    }
    ExchangeRadio(m_pExisting, m_nExistingMode, save);
    ExchangeCheck(m_pDelete, m_bDelete, save);
    return true;
}

bool CExportWiz3::OnSetActive()
{
    GetSheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    // Page 1's saved field is read here, so its data exchange must have run before this page
    // becomes active.
    const bool html = m_choice.m_nFormat == 1;
    // HTML gets a fixed starting name, overwrites and never deletes. This happens at each
    // activation, so a name typed earlier is replaced on coming back. Fields and controls are set
    // together, because a later save would otherwise bring the old control states back.
    if (html) {
        m_strFileName = "file";
        m_nExistingMode = 0;
        m_bDelete = false;
        m_pName->setText(PathOnScreen(m_strFileName));
        // The folder is changed just when it lies in the data folder; one chosen elsewhere stays.
        if (!m_strHtmlFolder.empty() && IsInsideDataFolder(PathFromScreen(m_pFolder->text())))
            m_pFolder->setText(PathOnScreen(m_strHtmlFolder));
        m_pExisting[0]->setChecked(true);
        m_pDelete->setChecked(false);
    }
    // The note concerns comments exported along with marked messages, so it shows for text exports
    // with both choices made.
    m_pNote->setVisible(!html && m_choice.m_nWhich == 1 && m_choice.m_bWithComments);
    UpdateControls();
    return true;
}

// Brings the full path and the enabled states in line with the two fields. The choices for an
// existing file are open just when a text export would hit one; deletion afterwards is offered for
// text alone. OnWizardNext relies on the path being refreshed here.
void CExportWiz3::UpdateControls()
{
    const bool text = m_choice.m_nFormat != 1;
    m_strFullPath = ExportFullPath(PathFromScreen(m_pFolder->text()), PathFromScreen(m_pName->text()));
    const bool existing = text && IsExistingFile(m_strFullPath);
    m_pExistingLabel->setEnabled(existing);
    for (QRadioButton* button : m_pExisting)
        button->setEnabled(existing);
    m_pDeleteLabel->setEnabled(text);
    m_pDelete->setEnabled(text);
}

void CExportWiz3::TakeChosenFile(const std::string& path)
{
    // An HTML export keeps the name without its extension, so choosing "index.html" puts "index"
    // in the name field.
    std::string name = GetFileNameOfPath(path);
    if (m_choice.m_nFormat == 1)
        name = WithoutExtension(name);
    m_pFolder->setText(PathOnScreen(GetFolderOfPath(path)));
    m_pName->setText(PathOnScreen(name));
    UpdateControls();
}

void CExportWiz3::Browse()
{
    // Qt's own overwrite question is turned off because this page has its own choices for an
    // existing file. Cancelling gives an empty string and leaves the fields alone.
    const QString chosen =
        QFileDialog::getSaveFileName(this, TrId(IDS_EXPORT), m_pFolder->text(), DialogFilter(IDS_ALL_FILES_FILTER),
                                     nullptr, QFileDialog::DontConfirmOverwrite);
    if (!chosen.isEmpty())
        TakeChosenFile(PathFromScreen(chosen));
}

// Checks the name first, then the folder, then a clash with an existing file. Returning -1 keeps
// the page open and 0 goes on to the work.
int CExportWiz3::OnWizardNext()
{
    // The extension goes before the check for an empty name, so the check sees the name that will
    // be used.
    if (m_choice.m_nFormat == 1)
        m_pName->setText(PathOnScreen(WithoutExtension(PathFromScreen(m_pName->text()))));
    if (m_pName->text().trimmed().isEmpty()) {
        RefuseControl(m_pName, Utf8ToCp932("ﾌｧｲﾙ名を入力してください。"));
        return -1;
    }
    // An absolute folder that exists (or that the member let us make).
    std::string folder = PathFromScreen(m_pFolder->text());
    if (!ValidateSheetPath(folder, VALIDATE_ASK)) {
        m_pFolder->setFocus();
        return -1;
    }
    m_pFolder->setText(PathOnScreen(folder));
    // Rebuilds the path from the fields just written, since the test for an existing file below
    // uses it.
    UpdateControls();
    const bool abort = m_pExisting[2]->isChecked();
    // Choosing to abort is settled here, before any work starts. Overwriting and appending pass on
    // to the export as existingMode.
    if (m_choice.m_nFormat != 1 && abort && IsExistingFile(m_strFullPath)) {
        SheetMessage(MSG_FILE_EXISTS, MB_OK | MB_ICONEXCLAMATION, m_strFullPath);
        return -1;
    }
    return 0;
}

int CExportWiz3::OnWizardBack()
{
    return m_choice.m_nFormat == 1 ? static_cast<int>(CExportWiz1::IDD) : 0;
}

// ---------------------------------------------------------------- the work

CExportWiz4::CExportWiz4(CKavDoc& doc, CItemArray* list, std::function<std::vector<int32_t>()> treeOrder,
                         const CExportWiz1& choice, const CExportWiz2& order, const CExportWiz3& file,
                         CMessageQueue& queue)
    : CMyPropertyPage(IDD, EXPORT_WIZARD_CAPTION),
      m_doc(doc),
      m_pList(list),
      m_treeOrder(std::move(treeOrder)),
      m_choice(choice),
      m_order(order),
      m_file(file),
      m_pReceiver(std::make_unique<CHandlerWnd>(
          queue, [this](uint32_t message, WPARAM wParam, LPARAM lParam) { return OnWorkerMessage(message, wParam, lParam); }))
{
    // Holds the list for as long as the page needs it; the destructor gives it back through
    // ReleaseContents.
    if (m_pList != nullptr)
        m_pList->AddRef();
    QVBoxLayout* layout = PageLayout(this);
    m_pExportLabel = Text(this, layout, "ｴｸｽﾎﾟｰﾄしています...");
    SetControlId(m_pExportLabel, IDC_EXPORT_LABEL);
    m_pExportBar = new QProgressBar(this);
    SetControlId(m_pExportBar, IDC_EXPORT_BAR);
    layout->addWidget(m_pExportBar);
    m_pDeleteLabel = Text(this, layout, "削除しています...");
    SetControlId(m_pDeleteLabel, IDC_DELETE_LABEL);
    m_pDeleteBar = new QProgressBar(this);
    SetControlId(m_pDeleteBar, IDC_DELETE_BAR);
    layout->addWidget(m_pDeleteBar);
    // The deletion controls stay hidden until the parameters call for a deletion or the worker
    // reports that stage.
    m_pDeleteLabel->hide();
    m_pDeleteBar->hide();
    layout->addStretch(1);
    Text(this, layout, "[ｷｬﾝｾﾙ] を押すと、ｴｸｽﾎﾟｰﾄを中止します。");
}

// A worker still running is stopped and waited for before the list goes back.
CExportWiz4::~CExportWiz4()
{
    // A join here bypasses OnWorkDone, so the shared cancel event has to be reset here too.
    if (m_worker.IsRunning()) {
        m_worker.Cancel();
        m_worker.Join();
        GetTrashCancelEvent().ResetEvent();
    }
    m_doc.ReleaseContents(m_pList);
}

const HelpIdPair* CExportWiz4::GetHelpIds() const
{
    return kNoHelp;
}

// Gathers the choices of the first three pages into one set, which the worker gets as a copy. It
// must run after those pages have saved their controls.
void CExportWiz4::FillParams()
{
    ExportParams& p = m_params;
    p = ExportParams{};
    p.format = m_choice.m_nFormat;
    p.which = m_choice.m_nWhich;
    p.withComments = m_choice.m_bWithComments;
    p.sortKey = m_order.m_nSortKey;
    p.reverse = m_order.m_bReverse;
    p.fileName = m_file.m_strFileName;
    p.folder = m_file.m_strFolder;
    p.fullPath = m_file.m_strFullPath;
    p.existingMode = m_file.m_nExistingMode;
    // The list's owner tells whether the messages already lie in the trash, which together with
    // the document's setting decides the way of deletion. A list without an owner counts as
    // outside the trash.
    const CItem* owner = m_pList != nullptr ? m_pList->GetOwner() : nullptr;
    const bool inTrash = owner != nullptr && (owner->m_dwFlags & ITEM_IN_TRASH) != 0;
    // A tick for deletion counts for format 0, plain text, alone.
    p.deleteMode = ExportDeleteMode(p.format == 0 && m_file.m_bDelete, m_doc.m_bDeleteWithoutTrash, inTrash);
}

bool CExportWiz4::OnSetActive()
{
    // Takes all wizard buttons away: from here the page moves on by itself when the worker is
    // done.
    GetSheet()->SetWizardButtons(0);
    // Being activated again during an export must not start a second worker or reset the bars.
    if (IsExporting())
        return true;
    for (QProgressBar* bar : {m_pExportBar, m_pDeleteBar}) {
        bar->setRange(0, 100);
        bar->setValue(0);
    }
    FillParams();
    m_pDeleteBar->setVisible(m_params.deleteMode != EXPORT_DELETE_KEEP);
    ExportJob job;
    job.params = m_params;
    job.list = m_pList;
    // The HTML request is built before the worker starts, so the caller's tree order function runs
    // on this thread. Without such a function the order is an empty list.
    if (m_params.format == 1 && m_pList != nullptr)
        job.html = MakeHtmlExportRequest(m_params, *m_pList, m_doc.GetHostSession().m_szUserID,
                                         m_treeOrder ? m_treeOrder() : std::vector<int32_t>{});
    // Set before the start, so that a cancel or a new activation already sees the export as
    // running. OnWorkDone clears it, also after a failed start.
    m_bExporting = true;
    CKavDoc& doc = m_doc;
    CWnd* receiver = m_pReceiver.get();
    // The job is captured by value, so the worker does not read the pages' fields. Document and
    // receiver are used in place and must outlive the thread, which the destructor ensures by
    // joining it. The returned 1 or 0 arrives in OnWorkDone as the result. A failed start posts
    // its result instead of calling the handler, so the page change comes after this activation
    // has ended.
    if (!m_worker.Start(receiver, &GetTrashCancelEvent(), [&doc, job, receiver](CWorkerContext&) -> WPARAM {
            return RunExport(doc, job, receiver, &GetTrashCancelEvent()) ? 1 : 0;
        })) {
        // No thread: the export ends as failed, and page 5 says so.
        PostTo<WM_KAV_WORKDONE>(*m_pReceiver, Code{0}, Code{0});
    }
    return true;
}

// A cancel during the export just asks the worker to stop and returns false to keep the sheet
// open. The worker's final message then leads to the outcome page.
bool CExportWiz4::OnQueryCancel()
{
    if (!IsExporting())
        return true;
    // The worker runs below normal: this thread steps back until it has stopped.
    m_worker.Cancel();
    SetCurrentThreadPriority(ThreadPriority::BelowNormal);
    return false;
}

LRESULT CExportWiz4::OnWorkerMessage(uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_KAV_WORKPROGRESS) {
        // The first value picks the bar and the second is its percentage: 1 with 40 puts the
        // deletion bar at 40. A value other than 0 or 1 marks the change from exporting to
        // deleting.
        const intptr_t bar = ReadW<WM_KAV_WORKPROGRESS>(wParam).value;
        const int percent = static_cast<int>(ReadL<WM_KAV_WORKPROGRESS>(lParam).value);
        if (bar == 0) {
            m_pExportBar->setValue(percent);
        } else if (bar == 1) {
            m_pDeleteBar->setValue(percent);
        } else {
            m_pExportLabel->setText(Tr("ｴｸｽﾎﾟｰﾄが終了しました"));
            m_pDeleteLabel->show();
            m_pDeleteBar->show();
        }
    } else if (message == WM_KAV_WORKDONE) {
        OnWorkDone(static_cast<int>(ReadW<WM_KAV_WORKDONE>(wParam).value));
    }
    return 0;
}

void CExportWiz4::OnWorkDone(int result)
{
    // Kept for the outcome page, which shows the stopped text when this is 0.
    m_nResult = result;
    // The message can arrive while the thread is still ending, so it is joined before the shared
    // state is reset.
    m_worker.Join();
    // The event is the trash's too: a cancel of this export must not stop the
    // next quiet delete.
    GetTrashCancelEvent().ResetEvent();
    m_bExporting = false;
    // Undoes the lower priority that OnQueryCancel gave this thread.
    GetApp().RestoreThreadPriority();
    // Everything written and deleted without the trash: the list goes with
    // its files (its entries' composed texts went with the deletion).
    if (result == 1 && m_params.deleteMode == EXPORT_DELETE_NOW && m_params.which == 0 && m_pList != nullptr) {
        m_doc.DeleteMessageList(m_pList);
        // Cleared so that the destructor does not hand back a list that was just deleted.
        m_pList = nullptr;
    }
    // The buttons are off, so this call is what brings the user to the outcome, after success and
    // failure alike.
    GetSheet()->SetActivePage(GetSheet()->FindPageByTemplate(CExportWiz5::IDD));
}

// ---------------------------------------------------------------- the outcome

CExportWiz5::CExportWiz5(const CExportWiz4& work) : CMyPropertyPage(IDD, EXPORT_WIZARD_CAPTION), m_work(work)
{
    QVBoxLayout* layout = PageLayout(this);
    m_pOutcome = Text(this, layout, "ｴｸｽﾎﾟｰﾄが終了しました。");
    SetControlId(m_pOutcome, IDC_OUTCOME);
    m_pOpen = Control<QCheckBox>(this, layout, "すぐに表示(&V)", IDC_OPEN);
    layout->addStretch(1);
    Text(this, layout, "[完了] を押すと、このｳｨｻﾞｰﾄﾞを終了します。");
}

const HelpIdPair* CExportWiz5::GetHelpIds() const
{
    return kNoHelp;
}

bool CExportWiz5::DoDataExchange(bool save)
{
    ExchangeCheck(m_pOpen, m_bOpenAtOnce, save);
    return true;
}

bool CExportWiz5::OnSetActive()
{
    // Uses the parameters of the finished run, not the controls of the earlier pages.
    const bool html = m_work.m_params.format == 1;
    if (!html)
        m_bOpenAtOnce = false;
    // The label already holds the text for success, so it is replaced just for a result of 0.
    if (m_work.m_nResult == 0)
        m_pOutcome->setText(TrId(IDS_EXPORT_STOPPED));
    m_pOpen->setChecked(m_bOpenAtOnce);
    m_pOpen->setEnabled(html);
    GetSheet()->SetWizardButtons(PSWIZB_FINISH);
    return true;
}

// Shows the exported frame page when the box was ticked, with the export folder as the second
// argument. Text exports open nothing.
bool CExportWiz5::OnWizardFinish()
{
    const ExportParams& p = m_work.m_params;
    if (m_bOpenAtOnce && p.format == 1)
        OpenWithShell(HtmlFramePath(p), p.folder);
    return true;
}

// ---------------------------------------------------------------- the sheet

CExportWizard::CExportWizard(CKavDoc& doc, CItemArray* list, std::function<std::vector<int32_t>()> treeOrder,
                             CMessageQueue& queue, QWidget* parent)
    : CMyPropertySheet(TrId(IDS_EXPORT), parent)
{
    SetWizardMode();
    // Built from first to last because pages 3 to 5 take references to earlier ones. The order in
    // which they are added is also the one that a return of 0 from OnWizardNext or OnWizardBack
    // follows.
    m_p1 = new CExportWiz1;
    m_p2 = new CExportWiz2;
    m_p3 = new CExportWiz3(*m_p1);
    m_p4 = new CExportWiz4(doc, list, std::move(treeOrder), *m_p1, *m_p2, *m_p3, queue);
    m_p5 = new CExportWiz5(*m_p4);
    for (CMyPropertyPage* page : std::initializer_list<CMyPropertyPage*>{m_p1, m_p2, m_p3, m_p4, m_p5})
        AddPage(page);
}

void CExportWizard::LoadChoices(const CKavDoc& doc, const CItemArray& list)
{
    const ExportChoices& c = doc.m_exportChoices;
    const CItem* owner = list.GetOwner();
    m_p1->m_bHasMarked = owner != nullptr && (owner->m_dwFlags & PLACE_HAS_MARKED) != 0;
    // This choice is not remembered: it starts at the marked messages if the place has some,
    // otherwise at all of them.
    m_p1->m_nWhich = m_p1->m_bHasMarked ? 1 : 0;
    m_p1->m_bWithComments = c.withComments;
    m_p1->m_nFormat = c.format;
    m_p2->m_nSortKey = c.sortKey;
    m_p2->m_bReverse = c.reverse;
    m_p3->m_bDelete = c.deleteAfter;
    m_p3->m_strFolder = doc.m_szExportPath;
    m_p3->m_strFileName = DefaultExportFileName(owner != nullptr ? owner->m_szTitle : "", GetLocalFileTime());
    m_p3->m_strFullPath = ExportFullPath(m_p3->m_strFolder, m_p3->m_strFileName);
    // Derived now from the dated default name, because the file page replaces that name with
    // "file" once HTML is chosen.
    m_p3->m_strHtmlFolder = DefaultHtmlFolder(WithoutExtension(m_p3->m_strFileName));
    m_p3->m_nExistingMode = c.existingMode;
    m_p5->m_bOpenAtOnce = c.openAtOnce;
}

void CExportWizard::KeepChoices(CKavDoc& doc) const
{
    ExportChoices& c = doc.m_exportChoices;
    c.format = m_p1->m_nFormat;
    c.withComments = m_p1->m_bWithComments;
    c.sortKey = m_p2->m_nSortKey;
    c.reverse = m_p2->m_bReverse;
    c.deleteAfter = m_p3->m_bDelete;
    // The outcome page clears this field for text exports, so it is kept for HTML alone; otherwise
    // a text export would wipe the remembered choice.
    if (c.format == 1)
        c.openAtOnce = m_p5->m_bOpenAtOnce;
    // The folder comes from the full path, and an empty one leaves the remembered folder as it
    // was.
    const std::string folder = GetFolderOfPath(m_p3->m_strFullPath);
    if (!folder.empty())
        doc.m_szExportPath = folder;
}

bool IsExportWizardOpen()
{
    return g_bWizardOpen;
}

int RunExportWizard(CKavDoc& doc, CItemArray* list, std::function<std::vector<int32_t>()> treeOrder,
                    QWidget* parent)
{
    CWnd* main = GetApp().GetMainWnd();
    // The main window's queue is required because it carries the worker's messages to the work
    // page.
    if (g_bWizardOpen || list == nullptr || main == nullptr || main->GetQueue() == nullptr)
        return IDCANCEL;
    g_bWizardOpen = true;
    int result = IDCANCEL;
    {
        // The inner block destroys the wizard, which stops a running worker and gives the list
        // back, before the flag allows another one.
        CExportWizard wizard(doc, list, std::move(treeOrder), *main->GetQueue(), parent);
        wizard.LoadChoices(doc, *list);
        result = wizard.DoModal();
        // Runs after a cancel as well, so the choices are remembered whatever the result.
        wizard.KeepChoices(doc);
    }
    g_bWizardOpen = false;
    return result;
}
