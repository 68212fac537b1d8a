/*
 * Builds and runs the wizard that imports log files, or adds one sent mail typed by hand. The log
 * modes go from the kind page through the files and details to CImportWiz4, which runs ImportLogs
 * on a worker and then moves to the end page; the sent-mail mode jumps to CImportWizByOne and from
 * there to the end page. The pages read each other through references, so the constructor has to
 * create them in dependency order. The views get one hint before the data changes and a matching
 * one afterwards. The document keeps the choices for the next run.
 */
#include "settings/ImportWizard.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "framework/AppState.h"
#include "framework/Hints.h"
#include "framework/MessageTable.h"
#include "framework/UiServices.h"
#include "mailtext/LogImportRun.h"
#include "mailtext/SentMailByHand.h"
#include "patrol/ConnectionSettings.h"
#include "res/StringTable.h"
#include "settings/HowToConnectSheet.h"
#include "settings/SheetText.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "store/NoticeHints.h"

#include <sys/stat.h>

namespace {

constexpr uint32_t IDS_IMPORT = 1026;         // "ｲﾝﾎﾟｰﾄ"
constexpr uint32_t IDS_IMPORT_FILTER = 1027;  // "Kavex ﾛｸﾞ (KA*.LOG) |KA*.LOG|..."
constexpr uint32_t IDS_IMPORT_STOPPED = 1156;
constexpr uint32_t IDS_ROOM_NUMBER_RANGE = 1184;
constexpr uint32_t IDS_ROOM_NAME_MISSING = 1185;
constexpr uint32_t IDS_ROOM_EXISTS = 1186;
// Open rooms are numbered 1 to 20; closed ones start at 21.
constexpr int32_t LAST_OPEN_ROOM = 20;
constexpr size_t TITLE_BYTES = 63;
constexpr size_t NAME_BYTES = 39;
constexpr size_t RECIPIENT_BYTES = 19999;
const HelpIdPair kNoHelp[] = {{0, 0}};

QVBoxLayout* PageLayout(QWidget* page)
{
    page->setMinimumSize(460, 240);
    return new QVBoxLayout(page);
}

QLabel* Text(QWidget* parent, QVBoxLayout* layout, const char* utf8)
{
    auto* label = new QLabel(Tr(utf8), parent);
    label->setWordWrap(true);
    layout->addWidget(label);
    return label;
}

// The room of the number directly below the folder, or -1.
int32_t RoomOfNumber(const CItemArray& tree, int32_t folder, int32_t number)
{
    // Looks at direct children only, and the first match wins if a number occurs twice.
    for (int32_t i = tree.GetFirstChild(folder); i >= 0; i = tree.GetNextSibling(i))
        if (tree.GetNumber(i) == number)
            return i;
    return -1;
}

// The first closed-room number from 21 that the folder's rooms leave free.
int32_t FreeRoomNumber(const CKavDoc& doc, int32_t folder)
{
    // FindFreeChildNumber starts from a child, not from the folder, so a folder without rooms gets
    // 20 + 1 = 21 here. The result can also be NO_FREE_NUMBER, which RunImportWizard checks for
    // before the wizard opens.
    const int32_t child = doc.GetPlaceTree()->GetFirstChild(folder);
    return child >= 0 ? doc.FindFreeChildNumber(child) : LAST_OPEN_ROOM + 1;
}

// The open-file dialog's filters of the string table's filter text, with the
// lower-case spellings too: Linux names are case-sensitive.
QString FileFilters()
{
    const QStringList parts = ScreenSjis(LoadString(IDS_IMPORT_FILTER)).split(u'|');
    QStringList filters;
    // The parts come in pairs of label and pattern; an empty label or a label without a pattern
    // ends the list. The pair "Kavex ﾛｸﾞ (KA*.LOG) " and "KA*.LOG" becomes "Kavex ﾛｸﾞ (KA*.LOG)
    // (KA*.LOG ka*.log)".
    for (qsizetype i = 0; i + 1 < parts.size() && !parts[i].isEmpty(); i += 2) {
        QString pattern = parts[i + 1];
        // On Linux "*.*" would hide names without a dot.
        if (pattern == QStringLiteral("*.*"))
            pattern = QStringLiteral("*");
        else if (pattern != pattern.toLower())
            pattern += u' ' + pattern.toLower();
        filters << parts[i].trimmed() + QStringLiteral(" (") + pattern + u')';
    }
    return filters.join(QStringLiteral(";;"));
}

}  // namespace

// ---------------------------------------------------------------- what to import

CImportWiz1::CImportWiz1(CKavDoc& doc, int32_t folder)
    : CMyPropertyPage(IDD, IMPORT_WIZARD_CAPTION), m_doc(doc), m_nFolder(folder)
{
    QVBoxLayout* layout = PageLayout(this);
    Text(this, layout, "ﾃﾞｨｽｸ上のﾛｸﾞ ﾌｧｲﾙからVeluminへﾒｯｾｰｼﾞをｲﾝﾎﾟｰﾄします。");
    Text(this, layout, "ｲﾝﾎﾟｰﾄするﾛｸﾞ ﾌｧｲﾙの種類を選択してください。");
    // The index of a row is the mode number: DoDataExchange stores it in m_nMode and OnInitDialog
    // uses it for offered[]. The order here has to match the MODE_ constants.
    const struct { int id; const char* label; } modes[] = {
        {IDC_ALL, "すべての場所にｲﾝﾎﾟｰﾄ(&A)"},
        {IDC_ONE, "現在選択されている場所だけに切り分けられたﾒｯｾｰｼﾞのｲﾝﾎﾟｰﾄ(&S)"},
        {IDC_NEW_ROOM, "現在選択されているﾌｫｰﾗﾑに、新しい電子会議を作成してｲﾝﾎﾟｰﾄ(&M)"},
        {IDC_SENT_MAIL, "現在選択されている場所に送信済ﾒｰﾙを1つずつ追加(&O)"},
    };
    for (int i = 0; i < 4; ++i) {
        m_pModes[i] = new QRadioButton(Tr(modes[i].label), this);
        SetControlId(m_pModes[i], modes[i].id);
        layout->addWidget(m_pModes[i]);
        // The clicked signal comes from the user only, not from setChecked, which is why
        // OnInitDialog calls UpdateControls itself.
        connect(m_pModes[i], &QRadioButton::clicked, this, [this] { UpdateControls(); });
        if (i == MODE_NEW_ROOM) {
            auto* form = new QFormLayout;
            form->setContentsMargins(24, 0, 0, 0);
            m_pClosed = new QCheckBox(Tr("閉鎖した会議室のﾒｯｾｰｼﾞをｲﾝﾎﾟｰﾄ(&C)"), this);
            SetControlId(m_pClosed, IDC_CLOSED_ROOM);
            connect(m_pClosed, &QCheckBox::clicked, this, [this] { UpdateControls(); });
            form->addRow(m_pClosed);
            m_pNumber = new QLineEdit(this);
            SetControlId(m_pNumber, IDC_ROOM_NUMBER);
            form->addRow(Tr("会議室の番号(&U):"), m_pNumber);
            m_pName = new QLineEdit(this);
            SetControlId(m_pName, IDC_ROOM_NAME);
            form->addRow(Tr("会議室名(&T):"), m_pName);
            layout->addLayout(form);
        }
    }
    layout->addStretch(1);
}

const HelpIdPair* CImportWiz1::GetHelpIds() const
{
    return kNoHelp;
}

bool CImportWiz1::OnInitDialog()
{
    const bool offered[] = {true, m_bCanOne, m_bCanNewRoom, m_bCanSentMail};
    // The mode kept from an earlier run may not be possible for the place selected now, so it
    // falls back to importing everywhere. The range is tested before the index is used, and the
    // mode has to be valid before DoDataExchange(false) picks a button with it.
    if (m_nMode < MODE_ALL || m_nMode > MODE_SENT_MAIL || !offered[m_nMode])
        m_nMode = MODE_ALL;
    for (int i = 0; i < 4; ++i)
        m_pModes[i]->setEnabled(offered[i]);
    const bool done = CMyPropertyPage::OnInitDialog();
    UpdateControls();
    return done;
}

void CImportWiz1::UpdateControls()
{
    const bool newRoom = m_pModes[MODE_NEW_ROOM]->isChecked();
    m_pClosed->setEnabled(newRoom);
    m_pName->setEnabled(newRoom);
    // A closed room gets its number from FreeRoomNumber, so there is nothing to type.
    m_pNumber->setEnabled(newRoom && !m_pClosed->isChecked());
}

bool CImportWiz1::DoDataExchange(bool save)
{
    if (save) {
        for (int i = 0; i < 4; ++i)
            if (m_pModes[i]->isChecked())
                m_nMode = i;
        bool ok = false;
        const int number = m_pNumber->text().trimmed().toInt(&ok);
        // Text that is not a number becomes 0, which OnWizardNext refuses for an open room and
        // which is shown as an empty field.
        m_nRoomNumber = ok ? number : 0;
    } else {
        m_pModes[m_nMode]->setChecked(true);
        m_pNumber->setText(m_nRoomNumber != 0 ? QString::number(m_nRoomNumber) : QString());
    }
    ExchangeCheck(m_pClosed, m_bClosedRoom, save);
    return ExchangeText(m_pName, m_strRoomName, save, TITLE_BYTES);
}

bool CImportWiz1::OnSetActive()
{
    GetSheet()->SetWizardButtons(PSWIZB_NEXT);
    return true;
}

// Returns -1 to stay on the page, 0 for the next page in order, or a page's ID to jump there. The
// new-room checks run in the order number, name, existing room, and the first two put the focus on
// the field to correct.
int CImportWiz1::OnWizardNext()
{
    if (!DoDataExchange(true))
        return -1;
    if (m_nMode == MODE_NEW_ROOM) {
        // For an open room both 0 and 21 are refused.
        if (!m_bClosedRoom && (m_nRoomNumber < 1 || m_nRoomNumber > LAST_OPEN_ROOM)) {
            SheetMessage(IDS_ROOM_NUMBER_RANGE, MB_OK | MB_ICONEXCLAMATION);
            m_pNumber->setFocus();
            return -1;
        }
        if (m_strRoomName.empty()) {
            SheetMessage(IDS_ROOM_NAME_MISSING, MB_OK | MB_ICONEXCLAMATION);
            m_pName->setFocus();
            return -1;
        }
        // Yes means importing into the room that already has this number: MakeNewRoom then returns
        // it rather than inserting one. A closed room takes a free number, so the question does
        // not arise.
        if (!m_bClosedRoom && RoomOfNumber(*m_doc.GetPlaceTree(), m_nFolder, m_nRoomNumber) >= 0 &&
            SheetMessage(IDS_ROOM_EXISTS, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return -1;
    }
    return m_nMode == MODE_SENT_MAIL ? static_cast<int>(CImportWizByOne::IDD) : 0;
}

// ---------------------------------------------------------------- the files

CImportWiz2::CImportWiz2(CKavDoc& doc) : CMyPropertyPage(IDD, IMPORT_WIZARD_CAPTION), m_doc(doc)
{
    QVBoxLayout* layout = PageLayout(this);
    Text(this, layout, "ｲﾝﾎﾟｰﾄするﾛｸﾞ ﾌｧｲﾙの一覧(&L):");
    auto* row = new QHBoxLayout;
    m_pList = new QTreeWidget(this);
    SetControlId(m_pList, IDC_FILES);
    m_pList->setRootIsDecorated(false);
    m_pList->setHeaderLabels({Tr("ﾌｧｲﾙ名"), Tr("ｻｲｽﾞ")});
    m_pList->header()->resizeSection(0, 350);
    m_pList->header()->resizeSection(1, 48);
    row->addWidget(m_pList, 1);
    auto* buttons = new QVBoxLayout;
    m_pAdd = new QPushButton(Tr("追加(&A)..."), this);
    SetControlId(m_pAdd, IDC_ADD);
    m_pRemove = new QPushButton(Tr("削除(&D)"), this);
    SetControlId(m_pRemove, IDC_REMOVE);
    buttons->addWidget(m_pAdd);
    buttons->addWidget(m_pRemove);
    buttons->addStretch(1);
    row->addLayout(buttons);
    layout->addLayout(row, 1);
    Text(this, layout, "ｲﾝﾎﾟｰﾄ終了後、ﾌｧｲﾙをごみ箱に移動しますか?");
    m_pRecycle = new QCheckBox(Tr("ｲﾝﾎﾟｰﾄしたﾌｧｲﾙをごみ箱に移動する(&R)"), this);
    SetControlId(m_pRecycle, IDC_RECYCLE);
    layout->addWidget(m_pRecycle);
    Text(this, layout, "[次へ] を押すと、ｲﾝﾎﾟｰﾄを開始します。");
    connect(m_pList, &QTreeWidget::currentItemChanged, this, [this] { UpdateButtons(); });
    connect(m_pAdd, &QPushButton::clicked, this, [this] { Browse(); });
    connect(m_pRemove, &QPushButton::clicked, this, [this] { RemoveSelected(); });
    m_pRemove->setEnabled(false);
}

const HelpIdPair* CImportWiz2::GetHelpIds() const
{
    return kNoHelp;
}

bool CImportWiz2::DoDataExchange(bool save)
{
    ExchangeCheck(m_pRecycle, m_bRecycle, save);
    return true;
}

bool CImportWiz2::OnSetActive()
{
    UpdateButtons();
    return true;
}

void CImportWiz2::UpdateButtons()
{
    m_pRemove->setEnabled(m_pList->currentItem() != nullptr);
    // The wizard buttons belong to the sheet, so they are set only while this page is the active
    // one. Next needs at least one file in the list.
    if (GetSheet() && GetSheet()->GetActivePage() == this)
        GetSheet()->SetWizardButtons(m_aFiles.empty() ? PSWIZB_BACK : PSWIZB_BACK | PSWIZB_NEXT);
}

void CImportWiz2::Browse()
{
    // The kept path ends in a slash, which is dropped for the dialog; the root "/" stays as it is.
    std::string folder = m_doc.m_szImportPath;
    if (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const QStringList filters = FileFilters().split(QStringLiteral(";;"));
    // A kept index outside the list falls back to the first filter.
    QString filter = filters.value(m_doc.m_nImportFilter, filters.value(0));
    QFileDialog dialog(this, TrId(IDS_IMPORT), PathOnScreen(folder));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filter);
    dialog.setDefaultSuffix(QStringLiteral("LOG"));
    dialog.setOption(QFileDialog::ReadOnly, false);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // indexOf gives -1 for a filter it does not find; 0 is kept then.
    m_doc.m_nImportFilter = static_cast<int32_t>(std::max<qsizetype>(0, filters.indexOf(dialog.selectedNameFilter())));
    AddChosenFiles(dialog.selectedFiles());
}

void CImportWiz2::AddChosenFiles(const QStringList& chosen)
{
    for (const QString& name : chosen) {
        const std::string path = PathFromScreen(name);
        // Path and row are appended together, so that row n stands for m_aFiles[n]; RemoveSelected
        // relies on this. A file chosen twice is listed twice.
        m_aFiles.push_back(path);
        AddRow(path);
        // Overwritten for each file, so the folder of the last one remains for the next dialog.
        m_doc.m_szImportPath = PathFromScreen(QFileInfo(name).absolutePath()) + "/";
    }
    UpdateButtons();
}

void CImportWiz2::AddRow(const std::string& path)
{
    struct stat st {};
    // Whole kilobytes, rounded down: 1023 bytes show as 0KB and 1536 as 1KB. A file that stat
    // cannot read also shows 0KB.
    const long long kilobytes = ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) / 1024 : 0;
    auto* row = new QTreeWidgetItem(m_pList, {PathOnScreen(path), QStringLiteral("%1KB").arg(kilobytes)});
    row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
}

void CImportWiz2::RemoveSelected()
{
    QTreeWidgetItem* row = m_pList->currentItem();
    if (row == nullptr)
        return;
    // The index has to be taken while the row is still in the list.
    const int index = m_pList->indexOfTopLevelItem(row);
    if (index >= 0 && static_cast<size_t>(index) < m_aFiles.size())
        m_aFiles.erase(m_aFiles.begin() + index);
    // Deleting the item removes it from the tree and may change the current row, which runs
    // UpdateButtons; m_aFiles has already been shortened by then.
    delete row;
    UpdateButtons();
}

// ---------------------------------------------------------------- details

CImportWiz3::CImportWiz3(CKavDoc& doc) : CMyPropertyPage(IDD, IMPORT_WIZARD_CAPTION), m_doc(doc)
{
    QVBoxLayout* layout = PageLayout(this);
    Text(this, layout, "ｲﾝﾎﾟｰﾄの詳細を指定します。");
    m_pDLM = new QCheckBox(Tr("電子会議のﾒｯｾｰｼﾞの終わりには、ｽﾍﾟｰｽ + BS (DLM) が必ず付いている(&D)"), this);
    SetControlId(m_pDLM, IDC_DLM);
    layout->addWidget(m_pDLM);
    layout->addStretch(1);
    Text(this, layout, "[次へ] を押すと、ｲﾝﾎﾟｰﾄを開始します。");
}

const HelpIdPair* CImportWiz3::GetHelpIds() const
{
    return kNoHelp;
}

bool CImportWiz3::DoDataExchange(bool save)
{
    ExchangeCheck(m_pDLM, m_bDLM, save);
    return true;
}

bool CImportWiz3::OnSetActive()
{
    GetSheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    return true;
}

// Puts the choice into the document as the page is left, because the job that CImportWiz4 fills is
// not given it.
bool CImportWiz3::OnKillActive()
{
    if (!DoDataExchange(true))
        return false;
    m_doc.m_nImportOption = m_bDLM;
    return true;
}

// ---------------------------------------------------------------- the import

CImportWiz4::CImportWiz4(CKavDoc& doc, const CImportWiz1& kind, const CImportWiz2& files, CMessageQueue& queue,
                         CEvent* cancel)
    : CWorkerPage(IDD, IMPORT_WIZARD_CAPTION, queue, cancel), m_doc(doc), m_kind(kind), m_files(files)
{
    QVBoxLayout* layout = PageLayout(this);
    Text(this, layout, "ｲﾝﾎﾟｰﾄしています...");
    SetControlId(m_ctlProgress, IDC_PROGRESS);
    layout->addWidget(m_ctlProgress);
    layout->addStretch(1);
    Text(this, layout, "[ｷｬﾝｾﾙ] を押すと、ｲﾝﾎﾟｰﾄを中止します。");
}

const HelpIdPair* CImportWiz4::GetHelpIds() const
{
    return kNoHelp;
}

// The new conference room of the forum (or the one of that number it has).
int32_t CImportWiz4::MakeNewRoom()
{
    // Runs on the UI thread before the worker starts. A result of -1, for a missing folder or a
    // failed insertion, becomes the import's target and leaves it with no files.
    CItemArray& tree = *m_doc.GetPlaceTree();
    const CItem* folder = m_doc.GetItem(m_nFolder);
    if (folder == nullptr)
        return -1;
    const int32_t number = m_kind.m_bClosedRoom ? FreeRoomNumber(m_doc, m_nFolder) : m_kind.m_nRoomNumber;
    // A room that exists is used as it is: the name typed is ignored and no hint is sent.
    if (const int32_t room = RoomOfNumber(tree, m_nFolder, number); room >= 0)
        return room;
    // Copied because InsertItem changes the tree that the folder pointer leads into.
    const std::string code = folder->m_szCode;
    const int32_t room =
        m_doc.InsertItem(m_nFolder, code.c_str(), m_kind.m_strRoomName.c_str(), KIND_CONFERENCE_ROOM, "", number);
    // The views are told the new room's unique ID, not its index in the tree.
    if (room >= 0)
        BroadcastPlaceHint(m_doc, HINT_PLACE_INSERTED, UniqueId{tree.GetItem(room)->m_nUID});
    return room;
}

bool CImportWiz4::OnSetActive()
{
    // Neither Back nor Next while the worker runs.
    GetSheet()->SetWizardButtons(0);
    // Being shown again during the import must not start a second one.
    if (IsWorking())
        return true;
    // Kept as a member because OnWorkDone has to send the hints that match this mode.
    m_nMode = m_kind.m_nMode;
    if (m_nMode == CImportWiz1::MODE_NEW_ROOM)
        m_nTarget = MakeNewRoom();
    LogImportJob job;
    // Only the all-places mode is translated. The other modes go through unchanged, so their
    // numbers have to agree with those LogImportJob uses.
    job.mode = m_nMode == CImportWiz1::MODE_ALL ? LogImportJob::MODE_ALL_PLACES : m_nMode;
    job.target = m_nTarget;
    job.recycle = m_files.m_bRecycle != 0;
    job.files = m_files.m_aFiles;
    // The views hold still while the worker changes the tree and the lists;
    // they catch up when it has ended.
    if (m_nMode == CImportWiz1::MODE_ALL) {
        // Importing everywhere can touch the whole tree, so all views are held; otherwise only the
        // target's list is announced.
        m_doc.UpdateAllViews(HINT_BEGIN_BULK, nullptr);
    } else if (const CItem* target = m_doc.GetItem(m_nTarget)) {
        BroadcastPlaceRecordHint(m_doc, HINT_LIST_REPLACED, UniqueId{target->m_nUID});
    } else {
        job.files.clear();  // no place to import into: nothing is read, and the end says so
    }
    // Summed after the files may have been dropped, so that without a target the total covers no
    // files.
    m_nTotal = SumOfFileSizes(job.files);
    CKavDoc& doc = m_doc;
    const bool any = !job.files.empty();
    // The job is captured by value because the worker may outlive this call, while the document is
    // captured by reference and has to outlive the worker. Without files ImportLogs is not called
    // and the result is 0, which the end page shows as a stopped import.
    StartWork([&doc, job, any](CWorkerContext& context) { return WPARAM(any && ImportLogs(doc, job, context)); },
              WPARAM(0));
    return true;
}

void CImportWiz4::OnWorkDone(WPARAM result, LPARAM)
{
    // Has to be set before the jump below, since the end page reads it when it becomes active.
    m_bResult = ReadW<WM_KAV_WORKDONE>(result).value != 0;
    if (m_nMode == CImportWiz1::MODE_ALL) {
        // Answers HINT_BEGIN_BULK whether or not the import succeeded, so the views do not stay
        // held after a failure.
        m_doc.UpdateAllViews(HINT_END_BULK, nullptr);
        // The target is looked up again by index rather than through a pointer kept from before
        // the import, which changed the lists.
        m_doc.UpdateAllViews(HINT_PLACE_RELOADED, nullptr);  // the places the screens showed are new
    } else if (const CItem* target = m_doc.GetItem(m_nTarget)) {
        BroadcastPlaceRecordHint(m_doc, HINT_LIST_COUNTS, UniqueId{target->m_nUID});
    }
    // With both wizard buttons off, the page has to move the sheet on by itself.
    GetSheet()->SetActivePage(GetSheet()->FindPageByTemplate(CImportWiz5::IDD));
}

// ---------------------------------------------------------------- the end

CImportWiz5::CImportWiz5(const CImportWiz4& import) : CMyPropertyPage(IDD, IMPORT_WIZARD_CAPTION), m_import(import)
{
    QVBoxLayout* layout = PageLayout(this);
    m_pOutcome = Text(this, layout, "ｲﾝﾎﾟｰﾄが終了しました。");
    SetControlId(m_pOutcome, IDC_OUTCOME);
    layout->addStretch(1);
    Text(this, layout, "[完了] を押すと、このｳｨｻﾞｰﾄﾞを終了します。");
}

const HelpIdPair* CImportWiz5::GetHelpIds() const
{
    return kNoHelp;
}

bool CImportWiz5::OnSetActive()
{
    GetSheet()->SetWizardButtons(PSWIZB_FINISH);
    // A mail added by hand gets here without running CImportWiz4, whose m_bResult then says
    // nothing about the outcome; m_bByOne stands in for it.
    m_pOutcome->setText(m_bByOne || m_import.m_bResult ? Tr("ｲﾝﾎﾟｰﾄが終了しました。") : TrId(IDS_IMPORT_STOPPED));
    return true;
}

int CImportWiz5::OnWizardBack()
{
    // Refuses to go back, since the import has already been done.
    return -1;
}

// ---------------------------------------------------------------- one sent mail

CImportWizByOne::CImportWizByOne(CKavDoc& doc, int32_t place, CImportWiz5& end)
    : CMyPropertyPage(IDD, IMPORT_WIZARD_CAPTION), m_doc(doc), m_nPlace(place), m_end(end)
{
    auto* form = new QFormLayout(this);
    setMinimumSize(460, 240);
    m_pSubject = new QLineEdit(this);
    SetControlId(m_pSubject, IDC_SUBJECT);
    form->addRow(Tr("題名(&S):"), m_pSubject);
    m_pDate = new QLineEdit(this);
    SetControlId(m_pDate, IDC_DATE);
    form->addRow(Tr("作成日時(&D):"), m_pDate);
    m_pTo = new QLineEdit(this);
    SetControlId(m_pTo, IDC_TO);
    form->addRow(Tr("宛先ID(&I):"), m_pTo);
    m_pFrom = new QLineEdit(this);
    SetControlId(m_pFrom, IDC_FROM);
    form->addRow(Tr("差出人名(&F):"), m_pFrom);
    m_pBody = new QPlainTextEdit(this);
    SetControlId(m_pBody, IDC_BODY);
    form->addRow(Tr("本文(&C):"), m_pBody);
}

const HelpIdPair* CImportWizByOne::GetHelpIds() const
{
    return kNoHelp;
}

bool CImportWizByOne::DoDataExchange(bool save)
{
    if (save) {
        std::string body = FromScreen(m_pBody->toPlainText());
        m_strBody.clear();
        // The edit separates lines with a bare LF and the body is kept with CR LF, so "a\nb"
        // becomes "a\r\nb". Going byte by byte is correct for Shift-JIS, where the second byte of
        // a character is never LF. Loading takes the CRs out again.
        for (char c : body) {
            if (c == '\n')
                m_strBody += '\r';
            m_strBody += c;
        }
    } else {
        m_pBody->setPlainText(ScreenSjis(m_strBody).remove(u'\r'));
    }
    // The first field that fails ends the exchange, and the fields after it keep their former
    // values.
    return ExchangeText(m_pSubject, m_strSubject, save, TITLE_BYTES) && ExchangeText(m_pDate, m_strDate, save) &&
           ExchangeText(m_pTo, m_strTo, save, RECIPIENT_BYTES) && ExchangeText(m_pFrom, m_strFrom, save, NAME_BYTES);
}

bool CImportWizByOne::OnSetActive()
{
    GetSheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    return true;
}

int CImportWizByOne::OnWizardBack()
{
    // Named explicitly because this page was added last: the page before it in order is the end
    // page, not the kind page.
    return static_cast<int>(CImportWiz1::IDD);
}

int CImportWizByOne::OnWizardNext()
{
    // The limit itself is already too many: a body of SENT_MAIL_MAX_LINES lines is refused and the
    // page stays.
    if (!DoDataExchange(true) || CountBodyLines(m_strBody) >= SENT_MAIL_MAX_LINES)
        return -1;
    const CItem* place = m_doc.GetItem(m_nPlace);
    if (place == nullptr)
        return -1;
    // The unique ID is copied so that the second hint need not read the place pointer after the
    // mail has been added.
    const UniqueId uid{place->m_nUID};
    // Sent before the list changes; HINT_LIST_COUNTS follows once the mail is in, the same pair
    // the worker page uses for a single place.
    BroadcastPlaceRecordHint(m_doc, HINT_LIST_REPLACED, uid);
    if (!AddSentMailByHand(m_doc, m_nPlace, {m_strBody, m_strSubject, m_strDate, m_strTo, m_strFrom}))
        return -1;
    BroadcastPlaceRecordHint(m_doc, HINT_LIST_COUNTS, uid);
    // Set before the jump, because the end page chooses its text on becoming active.
    m_end.m_bByOne = true;
    return static_cast<int>(CImportWiz5::IDD);
}

// ---------------------------------------------------------------- the sheet

CImportWizard::CImportWizard(CKavDoc& doc, QWidget* parent, int32_t place, bool canOnePlace, int32_t folder,
                             CMessageQueue& queue, CEvent* cancel)
    : CMyPropertySheet(TrId(IDS_IMPORT), parent)
{
    SetWizardMode();
    m_pKind = new CImportWiz1(doc, folder);
    // May be a mode this place does not offer; CImportWiz1::OnInitDialog corrects it with the
    // three flags set below.
    m_pKind->m_nMode = doc.m_nImportMode;
    m_pKind->m_bCanOne = canOnePlace;
    // A folder of -1 means there is no forum to put a new room into.
    m_pKind->m_bCanNewRoom = folder >= 0;
    const CItem* target = doc.GetItem(place);
    m_pKind->m_bCanSentMail =
        place >= 0 && target && (target->m_nKind == KIND_SENT_MAIL_FOLDER || target->m_nKind == KIND_MAIL_FOLDER);
    m_pFiles = new CImportWiz2(doc);
    m_pFiles->m_bRecycle = doc.m_bImportRecycle;
    m_pDetail = new CImportWiz3(doc);
    m_pDetail->m_bDLM = doc.m_nImportOption;
    m_pImport = new CImportWiz4(doc, *m_pKind, *m_pFiles, queue, cancel);
    // Only the starting value: in the new-room mode the page replaces it with the room MakeNewRoom
    // returns.
    m_pImport->m_nTarget = place;
    m_pImport->m_nFolder = folder;
    m_pEnd = new CImportWiz5(*m_pImport);
    m_pByOne = new CImportWizByOne(doc, place, *m_pEnd);
    // A plain Next follows this order. The sent-mail page stands after the end page, which offers
    // only Finish, so it is reached by its ID alone.
    AddPage(m_pKind);
    AddPage(m_pFiles);
    AddPage(m_pDetail);
    AddPage(m_pImport);
    AddPage(m_pEnd);
    AddPage(m_pByOne);
}

int RunImportWizard(CKavDoc& doc, QWidget* parent, int32_t place, bool canOnePlace, int32_t folder)
{
    CWnd* main = GetApp().GetMainWnd();
    // The worker page needs the main window's queue for its messages, so without one the wizard
    // does not open.
    if (main == nullptr || main->GetQueue() == nullptr)
        return IDCANCEL;
    SheetGuard guard;
    if (!guard.Acquired())
        return IDCANCEL;
    // With no number left for a closed room, the whole new-room mode is switched off, open rooms
    // included.
    if (folder >= 0 && FreeRoomNumber(doc, folder) == NO_FREE_NUMBER)
        folder = -1;
    CImportWizard wizard(doc, parent, place, canOnePlace, folder, *main->GetQueue(),
                         GetConnectionSettings().GetLogImportCancelEvent());
    const int result = wizard.DoModal();
    // Kept after Cancel as well as Finish. The import path, the filter and the detail option are
    // not copied here because their pages write them into the document themselves.
    doc.m_nImportMode = wizard.KindPage()->m_nMode;
    doc.m_bImportRecycle = wizard.FilesPage()->m_bRecycle;
    return result;
}
