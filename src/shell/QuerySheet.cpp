/*
 * Runs the search dialog, whose three pages take the word, the dates and the kind of message. The
 * pages are filled from the document; PressStart reads and checks them, writes the settings back
 * and starts a worker thread that searches the same document. The worker's closing message reaches
 * OnWorkDone, which ends the sheet when something was found and otherwise makes it ready for
 * another try. While m_bSearching is set the pages are disabled and the sheet can be neither
 * started again nor closed. OnQuery opens the sheet and afterwards shows or refreshes the result
 * window.
 */
#include "shell/QuerySheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QVBoxLayout>

#include "framework/AppState.h"
#include "framework/MessageTable.h"
#include "platform/Thread.h"
#include "settings/HowToConnectSheet.h"
#include "settings/SheetText.h"
#include "shell/MainFrame.h"
#include "store/DateTime.h"
#include "store/KavDoc.h"
#include "store/Query.h"
#include "store/TextUtil.h"

namespace {

constexpr uint32_t IDS_QUERY = 1116;          // "ｸｴﾘｰ"
constexpr uint32_t IDS_BAD_DATES = 1117;      // "日付の指定が正しくありません"
const HelpIdPair kNoHelp[] = {{0, 0}};
// The button column: 50 by 14 dialog units with 4-unit margins, at the
// dialog font's two pixels per unit across and about 1.6 down.
constexpr int kButtonWidth = 100;
// 14 units at 1.6 are 22.4, rounded up to 23.
constexpr int kButtonHeight = 23;
constexpr int kAnimationHeight = 64;

QCheckBox* Check(QWidget* page, QVBoxLayout* layout, const char* text, int id)
{
    auto* box = new QCheckBox(Tr(text), page);
    CMyDialog::SetControlId(box, id);
    layout->addWidget(box);
    return box;
}

QPushButton* ColumnButton(QWidget* sheet, const char* text, int id)
{
    auto* button = new QPushButton(Tr(text), sheet);
    // With auto-default on, a button that has the focus would take Enter for itself. Off, Enter
    // stays with the button set as default, the one that starts the search.
    button->setAutoDefault(false);
    button->setFixedSize(kButtonWidth, kButtonHeight);
    CMyDialog::SetControlId(button, id);
    return button;
}

}  // namespace

// ---------------------------------------------------------------- the word

CQueryWordPage::CQueryWordPage() : CMyPropertyPage(IDD, "単語")
{
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(Tr("現在の場所から、次の単語を含むﾒｯｾｰｼﾞを検索します(&W):"), this);
    layout->addWidget(label);
    m_pWord = new QComboBox(this);
    m_pWord->setEditable(true);
    // Typed words do not enter the drop-down by themselves; its items come from m_recent alone.
    m_pWord->setInsertPolicy(QComboBox::NoInsert);
    // Counted in Qt's UTF-16 units, not in the Shift-JIS bytes the word is stored in.
    m_pWord->lineEdit()->setMaxLength(static_cast<int>(QUERY_TEXT_MAX_CHARS));
    SetControlId(m_pWord, IDC_WORD);
    label->setBuddy(m_pWord);
    layout->addWidget(m_pWord);
    m_pSubFolders = Check(this, layout, "ｻﾌﾞ ﾌｫﾙﾀﾞも検索(&F)", IDC_SUBFOLDERS);
    m_pSubjectsOnly = Check(this, layout, "題名のみ検索(&T)", IDC_SUBJECTS_ONLY);
    m_pMatchCase = Check(this, layout, "大文字と小文字を区別(&C)", IDC_MATCH_CASE);
    layout->addStretch(1);
    setMinimumSize(320, 170);
}

const HelpIdPair* CQueryWordPage::GetHelpIds() const
{
    return kNoHelp;
}

bool CQueryWordPage::OnInitDialog()
{
    // The first item added to an empty editable box becomes its current text. The word itself
    // therefore has to be set after this loop, by DoDataExchange(false).
    for (const std::string& word : m_recent)
        m_pWord->addItem(ScreenSjis(word));
    return CMyPropertyPage::OnInitDialog();
}

bool CQueryWordPage::DoDataExchange(bool save)
{
    // save reads the controls into the members, otherwise the members go to the controls. An empty
    // word is accepted here.
    if (save)
        m_strWord = FromScreen(m_pWord->currentText());
    else
        m_pWord->setEditText(ScreenSjis(m_strWord));
    ExchangeCheck(m_pSubFolders, m_bSubFolders, save);
    ExchangeCheck(m_pSubjectsOnly, m_bSubjectsOnly, save);
    ExchangeCheck(m_pMatchCase, m_bMatchCase, save);
    return true;
}

void CQueryWordPage::EnableControls(bool enable)
{
    // The casts give the list one common element type; with the different pointer types it would
    // not compile.
    for (QWidget* w : {static_cast<QWidget*>(m_pWord), static_cast<QWidget*>(m_pSubFolders),
                       static_cast<QWidget*>(m_pSubjectsOnly), static_cast<QWidget*>(m_pMatchCase)})
        w->setEnabled(enable);
}

// ---------------------------------------------------------------- the dates

CQueryDatePage::CQueryDatePage() : CMyPropertyPage(IDD, "日付")
{
    auto* grid = new QGridLayout(this);
    // The place in these arrays is the date mode itself: SelectedMode returns the index of the
    // checked button, and the edits below sit in the grid row of their mode. Reordering them would
    // change what the stored mode means.
    const char* texts[] = {"すべてのﾒｯｾｰｼﾞ(&L)", "日付指定(&T)", "過去(&M)", "過去(&D)"};
    const int ids[] = {IDC_ALL, IDC_RANGE, IDC_MONTHS_MODE, IDC_DAYS_MODE};
    for (int m = 0; m < 4; ++m) {
        m_pModes[m] = new QRadioButton(Tr(texts[m]), this);
        SetControlId(m_pModes[m], ids[m]);
        grid->addWidget(m_pModes[m], m, 0);
        // Sent by the button going off as well as by the one going on, so this runs twice for a
        // change. It passes m_bEnabled on, so a change of mode does not wake a disabled page. No
        // button may be checked before the edits below exist, because EnableControls touches them.
        connect(m_pModes[m], &QRadioButton::toggled, this, [this] { EnableControls(m_bEnabled); });
    }
    m_pFrom = new QLineEdit(this);
    m_pTo = new QLineEdit(this);
    SetControlId(m_pFrom, IDC_FROM);
    SetControlId(m_pTo, IDC_TO);
    auto* range = new QHBoxLayout;
    range->addWidget(m_pFrom);
    range->addWidget(new QLabel(Tr("から"), this));
    range->addWidget(m_pTo);
    grid->addLayout(range, 1, 1);
    // Builds one line of spin edit and unit text in the given grid row and returns the edit. The
    // reference captures are fine because it is used only inside this constructor.
    const auto span = [&](int row, int id, const char* unit) {
        auto* edit = new CSpinEdit(QUERY_SPAN_MIN, QUERY_SPAN_MAX, this);
        SetControlId(edit, id);
        auto* line = new QHBoxLayout;
        line->addWidget(edit);
        line->addWidget(new QLabel(Tr(unit), this));
        line->addStretch(1);
        grid->addLayout(line, row, 1);
        return edit;
    };
    m_pMonths = span(2, IDC_MONTHS, "ヶ月間");
    m_pDays = span(3, IDC_DAYS, "日間");
    grid->setRowStretch(4, 1);
    setMinimumSize(320, 170);
}

const HelpIdPair* CQueryDatePage::GetHelpIds() const
{
    return kNoHelp;
}

int CQueryDatePage::SelectedMode() const
{
    for (int m = 0; m < 4; ++m)
        if (m_pModes[m]->isChecked())
            return m;
    return QUERY_DATE_ALL;
}

bool CQueryDatePage::DoDataExchange(bool save)
{
    if (!save) {
        // The clamp keeps a stored mode inside the array: 7 checks the last button, -1 the first.
        m_pModes[std::clamp(m_nMode, 0, 3)]->setChecked(true);
        m_pFrom->setText(ScreenSjis(FormatFileTimeString(FFT_DATE, m_ftFrom)));
        m_pTo->setText(ScreenSjis(FormatFileTimeString(FFT_DATE, m_ftTo)));
        m_pMonths->setValue(std::clamp(m_nMonths, QUERY_SPAN_MIN, QUERY_SPAN_MAX));
        m_pDays->setValue(std::clamp(m_nDays, QUERY_SPAN_MIN, QUERY_SPAN_MAX));
        // Called outright because setChecked sends toggled only when the state changes, which it
        // may not do here.
        EnableControls(m_bEnabled);
        return true;
    }
    // The mode is taken first because CheckDates goes by it. The two dates are not read here but
    // in CheckDates. When the months cannot be read, the days are not tried.
    m_nMode = SelectedMode();
    return ExchangeInt(m_pMonths, m_nMonths, true) && ExchangeInt(m_pDays, m_nDays, true);
}

bool CQueryDatePage::CheckDates()
{
    // Needs m_nMode from DoDataExchange(true). In the other modes the two dates are neither read
    // nor checked, and their members keep the former values.
    if (m_nMode != QUERY_DATE_RANGE)
        return true;
    const auto read = [](QLineEdit* edit) {
        const std::string text = FromScreen(edit->text());
        // An empty field gives 0, which is treated below like a date that could not be read.
        return text.empty() ? FileTime{0} : ParseDate(text, PDT_DATE_ONLY);
    };
    const FileTime from = read(m_pFrom);
    const FileTime to = read(m_pTo);
    // The same day twice is a valid range. The members change only when both dates pass, so a
    // mistake does not spoil the stored range.
    if (from != 0 && to != 0 && from <= to) {
        m_ftFrom = from;
        m_ftTo = to;
        return true;
    }
    SheetMessage(IDS_BAD_DATES, MB_ICONEXCLAMATION);
    // The second field is pointed out only when the first was read and the second was not. If both
    // were read but are in the wrong order, the first gets the focus.
    QLineEdit* wrong = from != 0 && to == 0 ? m_pTo : m_pFrom;
    wrong->setFocus();
    wrong->selectAll();
    return false;
}

void CQueryDatePage::EnableControls(bool enable)
{
    // Remembered for the radio buttons' handler, which calls this again with the same value when
    // the mode changes.
    m_bEnabled = enable;
    const int mode = SelectedMode();
    for (QRadioButton* button : m_pModes)
        button->setEnabled(enable);
    // The edits need both the page enabled and their own mode chosen, so calling this with true
    // does not open all of them.
    m_pFrom->setEnabled(enable && mode == QUERY_DATE_RANGE);
    m_pTo->setEnabled(enable && mode == QUERY_DATE_RANGE);
    m_pMonths->setEnabled(enable && mode == QUERY_DATE_MONTHS);
    m_pDays->setEnabled(enable && mode == QUERY_DATE_DAYS);
}

// ---------------------------------------------------------------- the kind

CQueryKindPage::CQueryKindPage() : CMyPropertyPage(IDD, "種類")
{
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(Tr("ﾒｯｾｰｼﾞの種類(&K):"), this);
    layout->addWidget(label);
    m_pKind = new QComboBox(this);
    // Added in the order of the kind numbers, so the box's index is the kind.
    for (int32_t k = 0; k < QUERY_KIND_COUNT; ++k)
        m_pKind->addItem(ScreenSjis(QueryKindText(k)));
    SetControlId(m_pKind, IDC_KIND);
    label->setBuddy(m_pKind);
    layout->addWidget(m_pKind);
    layout->addStretch(1);
    setMinimumSize(320, 170);
}

const HelpIdPair* CQueryKindPage::GetHelpIds() const
{
    return kNoHelp;
}

bool CQueryKindPage::DoDataExchange(bool save)
{
    // Normalised in both directions, since the box reports -1 when nothing is selected and the
    // stored number may come from elsewhere.
    if (save)
        m_nKind = NormalisedQueryKind(m_pKind->currentIndex());
    else
        m_pKind->setCurrentIndex(NormalisedQueryKind(m_nKind));
    return true;
}

void CQueryKindPage::EnableControls(bool enable)
{
    m_pKind->setEnabled(enable);
}

// ---------------------------------------------------------------- the sheet

CQuerySheet::CQuerySheet(CKavDoc& doc, QWidget* parent, CMessageQueue& queue, const std::string& preset)
    : CMyPropertySheet(TrId(IDS_QUERY), parent),
      m_doc(doc),
      m_pWord(new CQueryWordPage),
      m_pDate(new CQueryDatePage),
      m_pKind(new CQueryKindPage),
      m_pReceiver(std::make_unique<CHandlerWnd>(
          queue, [this](uint32_t message, WPARAM wParam, LPARAM lParam) { return OnWorkerMessage(message, wParam, lParam); }))
{
    m_pWord->m_recent = doc.m_listSearchWords;
    // A word handed in by the caller takes precedence over the last one searched for.
    m_pWord->m_strWord = preset.empty() ? doc.m_strSearch : preset;
    m_pWord->m_bSubFolders = doc.m_bSearchOptions[QUERY_OPTION_SUBFOLDERS];
    m_pWord->m_bSubjectsOnly = doc.m_bSearchOptions[QUERY_OPTION_SUBJECTS_ONLY];
    m_pWord->m_bMatchCase = doc.m_bSearchOptions[QUERY_OPTION_MATCH_CASE];
    // Mode and spans are copied unchecked; the date page clamps them when it fills its controls.
    m_pDate->m_nMode = doc.m_nQueryDateMode;
    m_pDate->m_ftFrom = doc.m_ftQueryFrom;
    m_pDate->m_ftTo = doc.m_ftQueryTo;
    m_pDate->m_nMonths = doc.m_nQueryMonths;
    m_pDate->m_nDays = doc.m_nQueryDays;
    m_pKind->m_nKind = NormalisedQueryKind(doc.m_nQueryKind);
    AddPage(m_pWord);
    AddPage(m_pDate);
    AddPage(m_pKind);
}

// A search still running is stopped and waited for before the sheet goes.
CQuerySheet::~CQuerySheet() = default;

bool CQuerySheet::OnInitDialog()
{
    // The base goes first because the button column is made by rearranging the layout the sheet
    // already has.
    CMyPropertySheet::OnInitDialog();
    BuildButtonColumn();
    return true;
}

void CQuerySheet::BuildButtonColumn()
{
    auto* frame = qobject_cast<QVBoxLayout*>(layout());
    // m_pStart doubles as the sign that the column is built, so a second call does nothing.
    // Without the expected layout it stays null, and PressStart then does nothing either.
    if (frame == nullptr || m_pStart != nullptr)
        return;
    // The sheet's own row keeps only the hidden OK; Cancel, as "閉じる", joins
    // the column at the sheet's right edge.
    OkButton()->hide();
    // Disabled as well as hidden, so that it cannot end the sheet by a key. IDOK comes from
    // OnWorkDone, when a search has found something.
    OkButton()->setEnabled(false);
    CancelToClose();
    // The last item of the frame is the button row. removeWidget takes Cancel out of that layout
    // without deleting it, so it can join the column.
    if (QLayoutItem* row = frame->itemAt(frame->count() - 1); row && row->layout())
        row->layout()->removeWidget(CancelButton());
    CancelButton()->setFixedSize(kButtonWidth, kButtonHeight);
    m_pStart = ColumnButton(this, "検索開始(&S)", IDC_START);
    m_pStart->setDefault(true);
    m_pAbort = ColumnButton(this, "中止(&A)", IDC_ABORT);
    m_pAbort->setEnabled(false);
    // A busy bar takes the place of the animation clip.
    m_pAnimation = new QProgressBar(this);
    m_pAnimation->setTextVisible(false);
    // Range 0 to 1 draws an empty, still bar. SetSearching changes it to 0 to 0, which Qt draws as
    // a moving busy bar.
    m_pAnimation->setRange(0, 1);
    m_pAnimation->setFixedSize(kButtonWidth, kAnimationHeight);
    SetControlId(m_pAnimation, IDC_ANIMATION);
    m_pStatus = new QLabel(this);
    m_pStatus->setWordWrap(true);
    // Two button heights, 46 pixels, leave room for wrapped text without the column changing its
    // size.
    m_pStatus->setFixedSize(kButtonWidth, 2 * kButtonHeight);
    SetControlId(m_pStatus, IDC_STATUS);
    auto* column = new QVBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(m_pStart), static_cast<QWidget*>(m_pAbort),
                       static_cast<QWidget*>(CancelButton()), static_cast<QWidget*>(m_pAnimation),
                       static_cast<QWidget*>(m_pStatus)})
        column->addWidget(w);
    column->addStretch(1);
    // The pages (tabs and stack) move into a row beside the column.
    auto* pages = new QVBoxLayout;
    // Stops at one item, the button row. takeAt passes the layout item to the caller, so it is
    // deleted here; that does not touch its widget. The tab bar keeps its height (stretch 0) and
    // the other widgets take the rest.
    while (frame->count() > 1) {
        QLayoutItem* item = frame->takeAt(0);
        if (QWidget* w = item->widget())
            pages->addWidget(w, qobject_cast<QTabBar*>(w) ? 0 : 1);
        delete item;
    }
    auto* row = new QHBoxLayout;
    row->addLayout(pages, 1);
    row->addLayout(column);
    // Goes above the button row and takes all the spare height.
    frame->insertLayout(0, row, 1);
    connect(m_pStart, &QPushButton::clicked, this, &CQuerySheet::PressStart);
    connect(m_pAbort, &QPushButton::clicked, this, &CQuerySheet::PressAbort);
}

bool CQuerySheet::ValidatePages()
{
    const auto read = [this](CMyPropertyPage* page) {
        // Done before the read, since a page whose tab was not opened may have controls that do
        // not yet show its members.
        page->EnsureInitialised();
        return page->DoDataExchange(true);
    };
    // Each page is disabled as soon as it has been read, so its controls cannot drift from the
    // values taken. A failure further on leaves the earlier pages disabled; PressStart enables all
    // three again.
    if (!read(m_pDate) || !m_pDate->CheckDates())
        return false;
    m_pDate->EnableControls(false);
    if (!read(m_pWord))
        return false;
    m_pWord->EnableControls(false);
    if (!read(m_pKind))
        return false;
    m_pKind->EnableControls(false);
    return true;
}

void CQuerySheet::TakeQuery()
{
    // Must follow ValidatePages, which fills the page members, and precede the worker's start,
    // because the worker is given only the document. The word is not among these settings;
    // PressStart passes it to RememberQuery.
    m_doc.m_bSearchOptions[QUERY_OPTION_SUBFOLDERS] = m_pWord->m_bSubFolders;
    m_doc.m_bSearchOptions[QUERY_OPTION_SUBJECTS_ONLY] = m_pWord->m_bSubjectsOnly;
    m_doc.m_bSearchOptions[QUERY_OPTION_MATCH_CASE] = m_pWord->m_bMatchCase;
    m_doc.m_nQueryDateMode = m_pDate->m_nMode;
    m_doc.m_ftQueryFrom = m_pDate->m_ftFrom;
    m_doc.m_ftQueryTo = m_pDate->m_ftTo;
    m_doc.m_nQueryMonths = m_pDate->m_nMonths;
    m_doc.m_nQueryDays = m_pDate->m_nDays;
    m_doc.m_nQueryKind = m_pKind->m_nKind;
    m_doc.SetModifiedFlag();
}

void CQuerySheet::PressStart()
{
    if (m_bSearching || m_pStart == nullptr)
        return;
    if (!ValidatePages()) {
        m_pWord->EnableControls(true);
        m_pDate->EnableControls(true);
        m_pKind->EnableControls(true);
        return;
    }
    // Set before the worker starts, so that a second press, closing and the closing message all
    // meet the busy state.
    SetSearching(true);
    TakeQuery();
    m_doc.RememberQuery(m_pWord->m_strWord);
    // The result window lists the results this search is about to replace, so it goes away first.
    if (m_hideResults)
        m_hideResults();
    // Lets the worker's function capture the document alone and not the sheet. The document must
    // outlive the worker.
    CKavDoc& doc = m_doc;
    if (!m_worker.Start(m_pReceiver.get(), &m_doc.m_hSearchStop,
                        [&doc](CWorkerContext& context) { return QueryThreadProc(doc, context); })) {
        // No thread: the search ends as stopped.
        m_pReceiver->PostMessage(WM_KAV_WORKDONE, PackW<WM_KAV_WORKDONE>(Code{QUERY_STOPPED}),
                                 PackL<WM_KAV_WORKDONE>(Code{0}));
    }
}

void CQuerySheet::PressAbort()
{
    // This only asks the worker to stop. The sheet stays busy until the closing message arrives,
    // and pressing again in the meantime asks once more.
    if (!m_bSearching)
        return;
    // The worker runs below normal: this thread steps back until it has stopped.
    m_worker.Cancel();
    // Undone by RestoreThreadPriority in OnWorkDone.
    SetCurrentThreadPriority(ThreadPriority::BelowNormal);
}

void CQuerySheet::SetSearching(bool on)
{
    m_bSearching = on;
    // Turning the search off clears the status, so a closing text has to be set after this call.
    m_pStatus->setText(on ? Tr("検索しています...") : QString());
    m_pStart->setEnabled(!on);
    CancelButton()->setEnabled(!on);
    m_pAbort->setEnabled(on);
    m_pAnimation->setRange(0, on ? 0 : 1);
}

LRESULT CQuerySheet::OnWorkerMessage(uint32_t message, WPARAM wParam, LPARAM)
{
    // Other messages are ignored. PressStart posts this same message when no thread could be
    // started, so both cases are tidied up in one place.
    if (message == WM_KAV_WORKDONE)
        OnWorkDone(static_cast<int>(ReadW<WM_KAV_WORKDONE>(wParam).value));
    return 0;
}

void CQuerySheet::OnWorkDone(int result)
{
    // The message can arrive while the thread is still finishing, so it is waited for before the
    // controls are opened for a new start.
    m_worker.Join();
    GetApp().RestoreThreadPriority();
    // Must come before EndDialog: done() refuses to close while m_bSearching is set.
    SetSearching(false);
    m_pWord->EnableControls(true);
    m_pDate->EnableControls(true);
    m_pKind->EnableControls(true);
    if (result > 0) {
        EndDialog(IDOK);
        return;
    }
    // Only an empty result is reported. After a stopped search the status stays blank.
    if (result == QUERY_NONE_FOUND)
        m_pStatus->setText(Tr("検索結果は0個でした"));
    // The word page comes to the front first, since a box on a hidden page could not take the
    // focus.
    SetActivePage(GetPageIndex(m_pWord));
    m_pWord->WordBox()->setFocus();
}

void CQuerySheet::done(int result)
{
    // Nothing closes the sheet while its worker runs.
    if (m_bSearching)
        return;
    CMyPropertySheet::done(result);
}

// ---------------------------------------------------------------- the command

int OnQuery(CKavDoc& doc, int32_t place, const std::string& preset)
{
    auto* main = dynamic_cast<CMainFrame*>(GetApp().GetMainWnd());
    if (main == nullptr || main->GetQueue() == nullptr)
        return IDCANCEL;
    // Held until the function returns, so for as long as the sheet is open. If it cannot be
    // acquired, the command ends as cancelled.
    SheetGuard guard;
    if (!guard.Acquired())
        return IDCANCEL;
    // A tree index out of range falls back to the first place: with 10 items, 9 is kept while 10
    // and -1 become 0.
    doc.m_nQueryPlace = place >= 0 && place < doc.GetItemCount() ? place : 0;
    CQuerySheet sheet(doc, main, *main->GetQueue(), preset);
    // main outlives the sheet, which is local and gone when this function returns.
    sheet.SetHideResults([main] { main->HideQueryResults(); });
    const int result = sheet.DoModal();
    // Without IDOK the result window may still have been hidden, and its results replaced, by a
    // search that was stopped or found nothing, so it is brought up to date here as well.
    if (result == IDOK)
        main->ShowQueryResults(true);
    else
        main->RefreshQueryResults();
    return result;
}
