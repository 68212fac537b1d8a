/*
 * Builds the pages of the customise sheet, which all work on one CustomizeData.
 * DoDataExchange(false) shows the data in the controls, DoDataExchange(true) stores the controls,
 * and OnReset writes the defaults into the data first and then shows them again. Colours, fonts
 * and chosen sound files bypass that exchange and go into the data as soon as they are picked. The
 * word list pages instead edit a copy of their list and write it back on saving. Pages made only
 * of check boxes share CSwitchPage, which works from a table of labels, addresses and default
 * values.
 */
#include "settings/CustomizePages.h"

#include "framework/qt/ThemeIcon.h"
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "framework/AppState.h"
#include "framework/UiServices.h"
#include "platform/Codepage.h"
#include "platform/Sound.h"
#include "res/StringTable.h"
#include "settings/LabelEditWatch.h"
#include "settings/LogFont.h"
#include "settings/MyFontDialog.h"
#include "settings/SheetPaths.h"
#include "settings/SheetText.h"
#include "store/EventLog.h"
#include "store/PathUtil.h"
#include "store/TextUtil.h"

namespace {

// One table serves all the pages that do not override GetHelpIds, as they have the reset button in
// common. The zero pair ends it.
const HelpIdPair kPageHelp[] = {{IDC_RESET, HELP_RESET}, {0, 0}};

// Indexes into m_process.m_fonts: the text view, the printer and the tree have a font of their
// own.
constexpr int kFontText = 0;
constexpr int kFontPrint = 1;
constexpr int kFontTree = 2;
// The sample mixes Latin letters, hiragana, katakana and kanji, so a font that lacks one of them
// shows it in the preview.
const char kPreviewText[] = "Aaあぁアァ亜宇";

// The text attributes of the views, in index order.
const char* const kAttributeNames[TEXT_ATTRIBUTE_COUNT] = {
    "通常", "選択状態", "ｶｰｿﾙのある行", "検索した文字列", "ｸｴﾘｰした文字列", "KAVEX URL", "ｲﾝﾀｰﾈｯﾄのURL",
    "ﾕｰｻﾞｰID", "ｲﾝﾀｰﾈｯﾄのﾒｰﾙ ｱﾄﾞﾚｽ", "#番号", "DL#番号-番号", "ﾃﾝﾌﾟﾚｰﾄ", "ﾌｨｰﾙﾄﾞ", "強調単語(1)",
    "強調単語(2)", "強調単語(3)", "強調単語(4)", "強調単語(5)", "改行, EOF", "表示領域の外側", "引用ﾏｰｸで始まる行"};
// The index of "強調単語(1)" in the table above. A highlight word's colour group is added to it: group
// 4 gives index 17, "強調単語(5)". Inserting a name before it means changing this number.
constexpr int kFirstHighlightAttribute = 13;

// The patrol events that may have a sound, in the order of their profile keys.
const char* const kSoundEvents[CKavDocSettings::kSoundCount] = {
    "ﾛｸﾞｲﾝに成功して、ﾛｸﾞｱｳﾄ時刻が一致", "ﾛｸﾞｲﾝに成功したが、ﾛｸﾞｱｳﾄ時刻が不一致",
    "ﾛｸﾞｲﾝに成功したが、前回のﾛｸﾞｱｳﾄ時刻が不明", "新しいﾒｰﾙが届いた", "自動巡回が正常に終了し、ﾛｸﾞｱｳﾄした",
    "自動巡回が正常に終了したが、ﾛｸﾞｱｳﾄしていない", "自動巡回が中断した", "接続できない", "新しいお知らせが見つかった",
    "電子会議名が変更された", "ﾗｲﾌﾞﾗﾘ名が変更された", "新しい電子会議を追加した", "新しいﾗｲﾌﾞﾗﾘを追加した",
    "電子会議が見つからない (閉鎖の可能性)", "ﾗｲﾌﾞﾗﾘが見つからない (閉鎖の可能性)", "その他の警告"};

QCheckBox* Check(QWidget* parent, QLayout* layout, const char* label)
{
    auto* box = new QCheckBox(Tr(label), parent);
    layout->addWidget(box);
    return box;
}

QPushButton* Button(QWidget* parent, const char* label)
{
    auto* button = new QPushButton(Tr(label), parent);
    // Keeps Enter with the sheet's default button even while this button has the focus.
    button->setAutoDefault(false);
    return button;
}

// The stretch comes before the button and pushes it to the right edge.
QHBoxLayout* ResetRow(QPushButton* reset)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(reset);
    return row;
}

// The settings keep a colour with red in the lowest byte, the reverse of the usual RGB notation:
// 0xFF8000 gives red 0, green 128 and blue 255. The top byte is ignored.
QColor ColourOf(uint32_t bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// The inverse of ColourOf. The top byte comes out as zero and any transparency of the colour is
// dropped.
uint32_t BgrOf(const QColor& c)
{
    return uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16);
}

// Puts a stored font on the preview label together with its colours. The tree and print pages
// leave the colours out and get black on white without underline.
void ShowFont(QLabel* preview, const LogFontBytes& bytes, const QColor& fore = Qt::black,
              const QColor& back = Qt::white, bool underline = false)
{
    QFont font = FontFromLogFont(bytes);
    font.setUnderline(underline);
    preview->setFont(font);
    // A label does not paint its own background by default, so without this the chosen background
    // colour would not be seen.
    preview->setAutoFillBackground(true);
    QPalette palette = preview->palette();
    palette.setColor(QPalette::Window, back);
    palette.setColor(QPalette::WindowText, fore);
    preview->setPalette(palette);
}

QLabel* MakePreview(QWidget* parent)
{
    auto* preview = new QLabel(Tr(kPreviewText), parent);
    preview->setAlignment(Qt::AlignCenter);
    preview->setMinimumHeight(48);
    preview->setFrameShape(QFrame::StyledPanel);
    return preview;
}


}  // namespace

const HelpIdPair* CCustomizePage::GetHelpIds() const
{
    return kPageHelp;
}

// ---- Editor

CEditorPage::CEditorPage(CustomizeData& data) : CCustomizePage(IDD, "ｴﾃﾞｨﾀ", data)
{
    auto* form = new QFormLayout(this);
    // Both wrap widths are held between 16 and 79 columns, the tab width between 1 and 16.
    m_pWidth = new CSpinEdit(16, 79, this);
    m_pQuoteWidth = new CSpinEdit(16, 79, this);
    m_pTab = new CSpinEdit(1, 16, this);
    m_pQuoteMark = new QLineEdit(this);
    m_pEnglish = new QCheckBox(Tr("英文ﾜｰﾄﾞ ﾗｯﾌﾟを行う(&W)"), this);
    form->addRow(Tr("普通行の文字数(&N):"), m_pWidth);
    form->addRow(Tr("引用行の文字数(&Q):"), m_pQuoteWidth);
    form->addRow(Tr("Tabの桁数(&T):"), m_pTab);
    form->addRow(Tr("引用ﾏｰｸ(&U):"), m_pQuoteMark);
    form->addRow(QString(), m_pEnglish);
    form->addRow(ResetRow(MakeResetButton()));
}

// Works in two steps. The page's numbers are first loaded from the settings in both directions; on
// saving, ExchangeInt then replaces them from the boxes. They go back to the settings only after
// all the fields were accepted, so a number that is turned down leaves the settings as they were.
bool CEditorPage::DoDataExchange(bool save)
{
    CProcessSettings& p = m_data.m_process;
    m_nWidth = int32_t(p.m_nWrapWidth);
    m_nQuoteWidth = int32_t(p.m_nQuoteWidth);
    m_nTab = int32_t(p.m_nTabWidth);
    // The quote mark is exchanged straight with the settings, so it stands last in the chain: it
    // is not reached when a number before it fails.
    if (!ExchangeInt(m_pWidth, m_nWidth, save) || !ExchangeInt(m_pQuoteWidth, m_nQuoteWidth, save) ||
        !ExchangeInt(m_pTab, m_nTab, save) || !ExchangeText(m_pQuoteMark, p.m_strQuoteMark, save, 8))
        return false;
    // The setting is not held as a bool, so it passes through a local one and is written back
    // below.
    bool english = p.m_bEnglishWrap != 0;
    ExchangeCheck(m_pEnglish, english, save);
    if (save) {
        p.m_nWrapWidth = uint32_t(m_nWidth);
        p.m_nQuoteWidth = uint32_t(m_nQuoteWidth);
        p.m_nTabWidth = uint32_t(m_nTab);
        p.m_bEnglishWrap = english;
    }
    return true;
}

// The defaults go into the settings first and are then shown, which also replaces whatever was
// typed but not yet stored. Other pages' settings in the same structure are not touched.
void CEditorPage::OnReset()
{
    CProcessSettings& p = m_data.m_process;
    p.m_nWrapWidth = 70;
    p.m_nQuoteWidth = 78;
    p.m_nTabWidth = 8;
    p.m_strQuoteMark = ">";
    p.m_bEnglishWrap = 1;
    DoDataExchange(false);
}

// ---- Line-break rules

CKinsokuPage::CKinsokuPage(CustomizeData& data) : CCustomizePage(IDD, "禁則文字", data)
{
    auto* form = new QFormLayout(this);
    m_pOn = new QCheckBox(Tr("禁則処理を行う(&W)"), this);
    m_pStart = new QLineEdit(this);
    m_pEnd = new QLineEdit(this);
    form->addRow(m_pOn);
    form->addRow(Tr("行頭禁則文字(&B):"), m_pStart);
    form->addRow(Tr("行末禁則文字(&N):"), m_pEnd);
    form->addRow(ResetRow(MakeResetButton()));
    // The clicked signal comes only from the user, not from setChecked; that is why DoDataExchange
    // has to call UpdateEnabled itself after showing the values.
    connect(m_pOn, &QCheckBox::clicked, this, &CKinsokuPage::UpdateEnabled);
}

bool CKinsokuPage::DoDataExchange(bool save)
{
    CProcessSettings& p = m_data.m_process;
    bool on = p.m_bKinsoku != 0;
    ExchangeCheck(m_pOn, on, save);
    // The switch is already in the local variable at this point but is stored only when both texts
    // were accepted. Each text may have up to 255.
    if (!ExchangeText(m_pStart, p.m_strKinsokuStart, save, 255) || !ExchangeText(m_pEnd, p.m_strKinsokuEnd, save, 255))
        return false;
    if (save)
        p.m_bKinsoku = on;
    UpdateEnabled();
    return true;
}

// The two character lists can be edited only while the processing is on; greying them leaves their
// text as it is.
void CKinsokuPage::UpdateEnabled()
{
    m_pStart->setEnabled(m_pOn->isChecked());
    m_pEnd->setEnabled(m_pOn->isChecked());
}

void CKinsokuPage::OnReset()
{
    CProcessSettings& p = m_data.m_process;
    p.m_bKinsoku = 1;
    // The default character lists come from the string table rather than from literals here.
    p.m_strKinsokuStart = LoadString(16865);
    p.m_strKinsokuEnd = LoadString(16866);
    DoDataExchange(false);
}

// ---- No-split and highlighted words

CWordListPage::CWordListPage(uint32_t templateId, const char* caption, CustomizeData& data, bool highlight)
    : CCustomizePage(templateId, caption, data), m_bHighlight(highlight), m_nMaxBytes(highlight ? 79 : 15)
{
    auto* grid = new QGridLayout(this);
    m_pEnable = new QCheckBox(Tr(highlight ? "ここで設定する単語を強調表示する(&H)" : "分割禁止単語の処理を有効にする(&W)"),
                              this);
    m_pList = new QListWidget(this);
    // Limits the view itself to its edit key, F2. A double click does not open the editor, and
    // OnAdd opens it explicitly.
    m_pList->setEditTriggers(QAbstractItemView::EditKeyPressed);
    m_pList->setToolTip(Tr(highlight ? "強調単語" : "分割禁止単語"));
    m_pAdd = Button(this, "追加(&A)");
    m_pDelete = Button(this, "削除(&D)");
    m_pHint = new QLabel(Tr(highlight ? "[F2]で編集\n[F9]で色を変更" : "[F2]で編集\n[F9]で有効/無効"), this);
    grid->addWidget(m_pEnable, 0, 0, 1, 2);
    grid->addWidget(m_pList, 1, 0, 4, 1);
    grid->addWidget(m_pAdd, 1, 1);
    grid->addWidget(m_pDelete, 2, 1);
    grid->addWidget(m_pHint, 3, 1);
    grid->setRowStretch(4, 1);
    connect(m_pEnable, &QCheckBox::clicked, this, &CWordListPage::UpdateControls);
    connect(m_pAdd, &QPushButton::clicked, this, &CWordListPage::OnAdd);
    connect(m_pDelete, &QPushButton::clicked, this, &CWordListPage::OnDelete);
    connect(m_pList, &QListWidget::itemSelectionChanged, this, &CWordListPage::UpdateControls);
    // The one signal covers both a finished text edit and a click on a row's check box; OnEdited
    // handles the two together.
    connect(m_pList, &QListWidget::itemChanged, this, &CWordListPage::OnEdited);
    // Reports when editing in place begins and ends. Add is greyed meanwhile, because OnAdd
    // rebuilds the list and would delete the item being edited.
    new CLabelEditWatch(m_pList, [this](bool editing) {
        m_bEditing = editing;
        UpdateControls();
    });
}

// Copies the page's word list into m_words, which is what the page edits from here on. m_bEnable
// is loaded before the base class call, since DoDataExchange moves it only between the member and
// the box and does not read the settings.
bool CWordListPage::OnInitDialog()
{
    if (m_bHighlight) {
        m_bEnable = m_data.m_doc.m_bHighlight;
        // The colour is stored unsigned but used signed here, so a stored 0xFFFFFFFF reads as -1,
        // the group without a colour. Saving casts it back to the same value.
        for (const HighlightWord& w : m_data.m_doc.m_listHighlight)
            m_words.emplace_back(w.m_strWord, int32_t(w.m_nColor));
    } else {
        m_bEnable = m_data.m_process.m_bNoSplitWords != 0;
        // A state other than 0 counts as on and is brought down to 1, so Toggle can simply negate
        // it.
        for (const NoSplitWord& w : m_data.m_process.m_listNoSplit)
            m_words.emplace_back(w.m_strWord, w.m_nState != 0 ? 1 : 0);
    }
    CCustomizePage::OnInitDialog();
    Fill();
    if (m_pList->count() > 0)
        m_pList->setCurrentRow(0);
    UpdateControls();
    return true;
}

// Showing sets only the enabling box; the rows are the work of Fill. Saving empties the stored
// list and rebuilds it from m_words, so additions, deletions and the order are carried over
// together, and until then the settings keep the old list.
bool CWordListPage::DoDataExchange(bool save)
{
    ExchangeCheck(m_pEnable, m_bEnable, save);
    if (!save)
        return true;
    if (m_bHighlight) {
        m_data.m_doc.m_bHighlight = m_bEnable;
        m_data.m_doc.m_listHighlight.clear();
        for (const auto& [word, state] : m_words)
            m_data.m_doc.m_listHighlight.push_back({word, uint32_t(state)});
    } else {
        m_data.m_process.m_bNoSplitWords = m_bEnable;
        m_data.m_process.m_listNoSplit.clear();
        for (const auto& [word, state] : m_words)
            m_data.m_process.m_listNoSplit.push_back({word, uint32_t(state)});
    }
    return true;
}

// Rebuilds the list with one item per word, in the same order, so that the row number is also the
// index into m_words. The other methods depend on that match. All former items are deleted, and
// pointers to them are no longer valid.
void CWordListPage::Fill()
{
    m_bFilling = true;
    m_pList->clear();
    for (size_t i = 0; i < m_words.size(); ++i) {
        auto* item = new QListWidgetItem(m_pList);
        // Only no-split words have a check box for on and off. Highlight words show their state as
        // a colour icon instead.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable |
                       (m_bHighlight ? Qt::ItemFlags() : Qt::ItemIsUserCheckable));
    }
    // The texts are set in a second loop, after the guard is lifted. ShowRow raises the guard and
    // lowers it again itself, so calling it in the first loop would leave the remaining items
    // unguarded.
    m_bFilling = false;
    for (int i = 0; i < m_pList->count(); ++i)
        ShowRow(i);
}

void CWordListPage::ShowRow(int row)
{
    QListWidgetItem* item = m_pList->item(row);
    if (!item)
        return;
    const auto& [word, state] = m_words[size_t(row)];
    // Setting text, icon or check state sends itemChanged. Without the guard OnEdited would take
    // it for an edit and call ShowRow again.
    m_bFilling = true;
    item->setText(ScreenSjis(word));
    if (m_bHighlight) {
        // The colour group: -1 kept but not shown, else "強調単語(1)" to "(5)".
        item->setToolTip(state < 0 ? Tr("(なし)") : Tr(kAttributeNames[kFirstHighlightAttribute + state]));
        item->setForeground(state < 0 ? QColor(Qt::gray) : QColor(Qt::black));
        // The icons are numbered from 1, with 0 for no colour: state -1 takes icon 0, and state 4
        // takes icon 5.
        item->setIcon(ThemeIcon(QStringLiteral("velumin-colour-%1").arg(state < 0 ? 0 : state + 1)));
        item->setData(Qt::UserRole, state);
    } else {
        item->setCheckState(state ? Qt::Checked : Qt::Unchecked);
    }
    m_bFilling = false;
}

// Delete and the key hint need a current row as well as the enabled list; Add needs only the
// enabled list and no edit in progress. It is called after changes to the list as well as from the
// signals.
void CWordListPage::UpdateControls()
{
    const bool on = m_pEnable->isChecked();
    const bool selected = on && m_pList->currentRow() >= 0 && m_pList->count() > 0;
    m_pList->setEnabled(on);
    m_pAdd->setEnabled(on && !m_bEditing);
    m_pDelete->setEnabled(selected);
    m_pHint->setVisible(selected);
}

void CWordListPage::OnEdited(QListWidgetItem* item)
{
    if (m_bFilling)
        return;
    const int row = m_pList->row(item);
    if (row < 0 || row >= int(m_words.size()))
        return;
    // The check box is read even when only the text was edited; it then gives the same state
    // again.
    if (!m_bHighlight)
        m_words[size_t(row)].second = item->checkState() == Qt::Checked ? 1 : 0;
    std::string word = FromScreen(item->text());
    // The buffer has to hold the longer of the two limits and the terminator, 79 + 1 bytes. The
    // limit counts bytes in the program's own encoding, where a kanji takes two: a no-split word
    // of 15 bytes has room for seven.
    char buffer[128] = {};
    SafeStrCopyN(buffer, word.c_str(), m_nMaxBytes + 1);
    word = buffer;
    // Highlight words are kept in upper case, so that the stored form does not depend on how they
    // were typed. Only ASCII letters change.
    if (m_bHighlight)
        word = UpperAscii(word);
    m_words[size_t(row)].first = word;
    // Shows the word as it was stored, so the member sees when it was cut or put in upper case.
    ShowRow(row);
}

// Appends a placeholder word and opens it for editing at once. A new highlight word starts in the
// first colour group, a no-split word starts switched on. The placeholder stays in the list if the
// edit is given up.
void CWordListPage::OnAdd()
{
    m_words.emplace_back(Utf8ToCp932(m_bHighlight ? "新しい強調単語" : "新しい単語"), m_bHighlight ? 0 : 1);
    Fill();
    const int row = int(m_words.size()) - 1;
    m_pList->setFocus();
    m_pList->setCurrentRow(row);
    // The item is looked up only after Fill, which has replaced all the items. An explicit
    // editItem works although the view's own triggers allow only the edit key.
    m_pList->editItem(m_pList->item(row));
    UpdateControls();
}

void CWordListPage::OnDelete()
{
    const int row = m_pList->currentRow();
    if (row < 0 || row >= int(m_words.size()))
        return;
    m_words.erase(m_words.begin() + row);
    Fill();
    // The selection stays at the same position, or moves to the new last row: deleting row 4 of
    // five words selects row 3. After the last word is gone the result is -1, which means no
    // current row.
    m_pList->setCurrentRow(std::min(row, int(m_words.size()) - 1));
    UpdateControls();
}

// Moves a row on to its next state. Highlight words go through the groups 0 to 4, then -1 for no
// colour, then 0 again; no-split words change between 0 and 1. The result goes into m_words only
// and is stored on saving.
void CWordListPage::Toggle(int row)
{
    if (row < 0 || row >= int(m_words.size()))
        return;
    int32_t& state = m_words[size_t(row)].second;
    state = m_bHighlight ? (state >= 4 ? -1 : state + 1) : !state;
    ShowRow(row);
}

void CWordListPage::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F9) {
        // With no current row this passes -1, which Toggle ignores. The key is used up either way
        // and does not reach the sheet.
        Toggle(m_pList->currentRow());
        return;
    }
    if (e->key() == Qt::Key_Delete) {
        OnDelete();
        return;
    }
    CCustomizePage::keyPressEvent(e);
}

// ---- Text display

CShowPage::CShowPage(CustomizeData& data) : CCustomizePage(IDD, "ﾃｷｽﾄ表示", data)
{
    auto* grid = new QGridLayout(this);
    m_pAttributes = new QListWidget(this);
    auto* fore = Button(this, "文字色(&X)...");
    auto* back = Button(this, "背景色(&B)...");
    m_pUnderline = new QCheckBox(Tr("下線(&U)"), this);
    m_pQuoteMarks = new QLineEdit(this);
    MakeUpperCaseEdit(m_pQuoteMarks);
    m_pLineSpace = new CSpinEdit(0, 30, this);
    auto* font = Button(this, "ﾌｫﾝﾄ(&F)...");
    m_pPreview = MakePreview(this);
    auto* items = new QLabel(Tr("項目(&I):"), this);
    items->setBuddy(m_pAttributes);
    grid->addWidget(items, 0, 0);
    grid->addWidget(m_pAttributes, 1, 0, 5, 1);
    grid->addWidget(fore, 1, 1);
    grid->addWidget(back, 2, 1);
    grid->addWidget(m_pUnderline, 3, 1);
    grid->addWidget(font, 4, 1);
    grid->addWidget(m_pPreview, 6, 0, 1, 2);
    auto* form = new QFormLayout;
    form->addRow(Tr("引用ﾏｰｸ(&M):"), m_pQuoteMarks);
    form->addRow(Tr("行間隔(&L):"), m_pLineSpace);
    grid->addLayout(form, 7, 0, 1, 2);
    grid->addLayout(ResetRow(MakeResetButton()), 8, 0, 1, 2);
    // The preview and the underline box follow the selected attribute, whose row is the index into
    // the colour arrays.
    connect(m_pAttributes, &QListWidget::currentRowChanged, this, &CShowPage::Refresh);
    connect(fore, &QPushButton::clicked, this, [this] {
        // Without a selected row, currentRow gives -1; the first attribute then stands in, so the
        // arrays are not read at a negative index.
        const int i = std::max(0, m_pAttributes->currentRow());
        const QColor c = QColorDialog::getColor(ColourOf(m_data.m_colours.m_crFore[size_t(i)]), this);
        // A cancelled colour dialog returns an invalid colour, and the old one must stay.
        if (c.isValid())
            SetColour(false, c);
    });
    connect(back, &QPushButton::clicked, this, [this] {
        const int i = std::max(0, m_pAttributes->currentRow());
        const QColor c = QColorDialog::getColor(ColourOf(m_data.m_colours.m_crBack[size_t(i)]), this);
        if (c.isValid())
            SetColour(true, c);
    });
    connect(m_pUnderline, &QCheckBox::clicked, this, [this](bool on) {
        // The underline goes into the data at the click. DoDataExchange does not handle it, nor
        // the colours and the font.
        m_data.m_colours.m_bUnderline[size_t(std::max(0, m_pAttributes->currentRow()))] = on;
        Refresh();
    });
    connect(font, &QPushButton::clicked, this, [this] {
        if (ChooseFont(this, m_data.m_process.m_fonts[kFontText], true))
            Refresh();
    });
}

bool CShowPage::OnInitDialog()
{
    for (const char* name : kAttributeNames)
        m_pAttributes->addItem(Tr(name));
    CCustomizePage::OnInitDialog();
    // The names must be in the list first. Selecting the first row sends currentRowChanged, and
    // through it Refresh fills the preview for the first time.
    m_pAttributes->setCurrentRow(0);
    return true;
}

// Covers only the line spacing and the quote marks. The spacing is stored last, so it stays
// unchanged when the quote marks are turned down.
bool CShowPage::DoDataExchange(bool save)
{
    m_nLineSpace = int32_t(m_data.m_process.m_nLineSpace);
    if (!ExchangeInt(m_pLineSpace, m_nLineSpace, save) ||
        !ExchangeText(m_pQuoteMarks, m_data.m_doc.m_strQuoteMarks, save, 31))
        return false;
    if (save)
        m_data.m_process.m_nLineSpace = uint32_t(m_nLineSpace);
    return true;
}

// Changes one attribute's text or background colour in the data and redraws the preview from
// there.
void CShowPage::SetColour(bool background, QColor colour)
{
    const size_t i = size_t(std::max(0, m_pAttributes->currentRow()));
    (background ? m_data.m_colours.m_crBack : m_data.m_colours.m_crFore)[i] = BgrOf(colour);
    Refresh();
}

// Reads the data and not the controls, so it can be called after any change. Setting the underline
// box here does not send clicked, and nothing is written back.
void CShowPage::Refresh()
{
    const size_t i = size_t(std::max(0, m_pAttributes->currentRow()));
    const TextColours& c = m_data.m_colours;
    m_pUnderline->setChecked(c.m_bUnderline[i] != 0);
    ShowFont(m_pPreview, m_data.m_process.m_fonts[kFontText], ColourOf(c.m_crFore[i]), ColourOf(c.m_crBack[i]),
             c.m_bUnderline[i] != 0);
}

void CShowPage::OnReset()
{
    m_data.m_process.m_nLineSpace = 0;
    // Resets the colours and underlines of all attributes, not just those of the selected one.
    m_data.m_colours = DefaultTextColours();
    m_data.m_process.m_fonts[kFontText] = MakeLogFont("FixedSys", 12, FONT_CHARSET_SHIFTJIS, true);
    m_data.m_doc.m_strQuoteMarks = LoadString(16886);
    DoDataExchange(false);
    // DoDataExchange does not touch the preview on this page, so it has to be redrawn separately.
    Refresh();
}

// ---- Tree font

CFontPage::CFontPage(CustomizeData& data) : CCustomizePage(IDD, "ﾂﾘｰ表示", data)
{
    auto* layout = new QVBoxLayout(this);
    m_pPreview = MakePreview(this);
    auto* font = Button(this, "ﾌｫﾝﾄ(&F)...");
    layout->addWidget(m_pPreview);
    layout->addWidget(font, 0, Qt::AlignLeft);
    layout->addStretch(1);
    layout->addLayout(ResetRow(MakeResetButton()));
    // The dialog changes the font in the data directly and returns whether it did; the preview is
    // redrawn only then.
    connect(font, &QPushButton::clicked, this, [this] {
        if (ChooseFont(this, m_data.m_process.m_fonts[kFontTree], false))
            ShowFont(m_pPreview, m_data.m_process.m_fonts[kFontTree]);
    });
}

// There is nothing to store on saving, since the font dialog has already written its choice into
// the data.
bool CFontPage::DoDataExchange(bool save)
{
    if (!save)
        ShowFont(m_pPreview, m_data.m_process.m_fonts[kFontTree]);
    return true;
}

void CFontPage::OnReset()
{
    m_data.m_process.m_fonts[kFontTree] = MakeLogFont("ＭＳ Ｐゴシック", 9, FONT_CHARSET_SHIFTJIS, false);
    DoDataExchange(false);
}

// ---- Print

CPrintPage::CPrintPage(CustomizeData& data) : CCustomizePage(IDD, "印刷", data)
{
    auto* layout = new QVBoxLayout(this);
    auto* margins = new QGroupBox(Tr("余白"), this);
    auto* marginForm = new QFormLayout(margins);
    // The labels follow the order of the values in m_nPrint: left, top, bottom.
    const char* labels[PRINT_VALUE_COUNT] = {"左(&L):", "上(&T):", "下(&B):"};
    for (int i = 0; i < PRINT_VALUE_COUNT; ++i) {
        m_pMargins[size_t(i)] = new CSpinEdit(0, 200, margins);
        m_pMargins[size_t(i)]->setSuffix(QStringLiteral(" mm"));
        marginForm->addRow(Tr(labels[i]), m_pMargins[size_t(i)]);
    }
    auto* form = new QFormLayout;
    m_pHeader = new QLineEdit(this);
    m_pFooter = new QLineEdit(this);
    form->addRow(Tr("ﾍｯﾀﾞｰ(&H):"), m_pHeader);
    form->addRow(Tr("ﾌｯﾀｰ(&O):"), m_pFooter);
    auto* hint = new QLabel(Tr("&s: 題名, &p: ﾍﾟｰｼﾞ, &d: 日付, &t: 時刻"), this);
    // Fixes the format to plain text, so the label does not examine the codes for markup.
    hint->setTextFormat(Qt::PlainText);
    m_pPreview = MakePreview(this);
    auto* font = Button(this, "ﾌｫﾝﾄ(&F)...");
    layout->addWidget(margins);
    layout->addLayout(form);
    layout->addWidget(hint);
    layout->addWidget(m_pPreview);
    layout->addWidget(font, 0, Qt::AlignLeft);
    layout->addLayout(ResetRow(MakeResetButton()));
    connect(font, &QPushButton::clicked, this, [this] {
        if (ChooseFont(this, m_data.m_process.m_fonts[kFontPrint], true))
            ShowFont(m_pPreview, m_data.m_process.m_fonts[kFontPrint]);
    });
}

// The margins are collected in m_nMargins and reach the settings only after the margins, header
// and footer were all accepted. The first value that is turned down ends the function. The preview
// is redrawn only when showing, as the font dialog updates it otherwise.
bool CPrintPage::DoDataExchange(bool save)
{
    CProcessSettings& p = m_data.m_process;
    for (size_t i = 0; i < PRINT_VALUE_COUNT; ++i) {
        m_nMargins[i] = int32_t(p.m_nPrint[i]);
        if (!ExchangeInt(m_pMargins[i], m_nMargins[i], save))
            return false;
    }
    if (!ExchangeText(m_pHeader, p.m_strPrintHeader, save, 80) || !ExchangeText(m_pFooter, p.m_strPrintFooter, save, 80))
        return false;
    if (save)
        for (size_t i = 0; i < PRINT_VALUE_COUNT; ++i)
            p.m_nPrint[i] = uint32_t(m_nMargins[i]);
    else
        ShowFont(m_pPreview, p.m_fonts[kFontPrint]);
    return true;
}

void CPrintPage::OnReset()
{
    CProcessSettings& p = m_data.m_process;
    // The defaults are 20 mm on the three sides, the title as header and the page number as
    // footer, using the codes that the hint on the page explains.
    p.m_nPrint = {20, 20, 20};
    p.m_strPrintHeader = "&s";
    p.m_strPrintFooter = Utf8ToCp932("&p ページ");
    p.m_fonts[kFontPrint] = MakeLogFont("ＭＳ 明朝", 10, FONT_CHARSET_DEFAULT, true);
    DoDataExchange(false);
}

// ---- Pages of switches

CSwitchPage::CSwitchPage(uint32_t templateId, const char* caption, CustomizeData& data, std::vector<Switch> switches,
                         bool withReset)
    : CCustomizePage(templateId, caption, data), m_switches(std::move(switches))
{
    m_pLayout = new QVBoxLayout(this);
    for (const Switch& s : m_switches)
        m_boxes.push_back(Check(this, m_pLayout, s.label));
    m_pLayout->addStretch(1);
    if (withReset)
        m_pLayout->addLayout(ResetRow(MakeResetButton()));
}

// The table's function returns the address of the setting within the data, so the box is exchanged
// with it directly and no copy is kept in the page.
bool CSwitchPage::DoDataExchange(bool save)
{
    for (size_t i = 0; i < m_switches.size(); ++i)
        ExchangeCheck(m_boxes[i], *m_switches[i].value(m_data), save);
    return true;
}

// A reset value of 1 switches on, 0 switches off, and a negative one leaves the setting as the
// member chose it.
void CSwitchPage::OnReset()
{
    for (const Switch& s : m_switches)
        if (s.reset >= 0)
            *s.value(m_data) = s.reset != 0;
    // The qualified name keeps the call from going to a derived page's exchange. CAdvancedPage has
    // more fields and shows them itself after this returns.
    CSwitchPage::DoDataExchange(false);
}

// Expands to a function without captures that gives the address of a switch in m_doc. Switches
// kept directly in CustomizeData need a lambda written out in full.
#define DOC_SWITCH(member) [](CustomizeData& d) { return &d.m_doc.member; }

// The entries with -1 keep the member's choice on a reset: clicking a mail address, the external
// mailer and the service's own URLs. The others return to the value given.
CLinkPage::CLinkPage(CustomizeData& data)
    : CSwitchPage(IDD, "ﾘﾝｸ", data,
                  {{"ﾕｰｻﾞｰIDをｸﾘｯｸするとﾒｰﾙ送信の予約(&M)", DOC_SWITCH(m_bIdReservesMail), 1},
                   {"ｲﾝﾀｰﾈｯﾄ ﾒｰﾙ ｱﾄﾞﾚｽをｸﾘｯｸするとﾒｰﾙ送信の予約(&I)", DOC_SWITCH(m_bAddressReservesMail), -1},
                   {"ｲﾝﾀｰﾈｯﾄ宛ﾒｰﾙ送信の予約には外部ｱﾌﾟﾘｹｰｼｮﾝを使用(&E)", DOC_SWITCH(m_bExternalMailer), -1},
                   {"番号をｸﾘｯｸするとｼﾞｬﾝﾌﾟ(&N)", DOC_SWITCH(m_bNumberJumps), 1},
                   {"DL#, LIB#でﾀﾞｳﾝﾛｰﾄﾞ予約(&D)", DOC_SWITCH(m_bDlReserves), 1},
                   {"URLをｸﾘｯｸするとWebﾌﾞﾗｳｻﾞを表示(&U)", DOC_SWITCH(m_bUrlOpensBrowser), 1},
                   {"KAVEX URLをｸﾘｯｸするとｼﾞｬﾝﾌﾟ(&T)", DOC_SWITCH(m_bServiceUrlJumps), -1},
                   {"ﾀﾞﾌﾞﾙ ｸﾘｯｸのみ有効(&L)", DOC_SWITCH(m_bDoubleClickOnly), 0}},
                  true)
{
}

// Most entries point into the document's settings. File name case, smooth scrolling and the middle
// button lie in CustomizeData itself and have their own lambdas.
CMiscPage::CMiscPage(CustomizeData& data)
    : CSwitchPage(IDD, "その他", data,
                  {{"ﾌｫｰﾗﾑ等を既定位置に挿入(&P)", DOC_SWITCH(m_bInsertAtDefault), 1},
                   {"場所の変更で未読の最初表示(&U)", DOC_SWITCH(m_bFirstUnreadOnChange), 1},
                   {"次の未読で場所を移る前に確認(&N)", DOC_SWITCH(m_bConfirmNextUnread), 0},
                   {"次の新着でﾌｧｲﾙなども含む(&F)", DOC_SWITCH(m_bNextNewWithFiles), 1},
                   {"新しいﾌﾞﾗｳｻﾞを開かない(&B)", DOC_SWITCH(m_bNoNewBrowser), 1},
                   {"ﾒｰﾙ宛先IDの確認(&T)", DOC_SWITCH(m_bCheckMailIDs), 1},
                   {"ﾃﾝﾌﾟﾚｰﾄがない時、相手の発言を引用(&Q)", DOC_SWITCH(m_bQuoteWithoutTemplate), 1},
                   {"次の新着/ﾏｰｸで場所を移る前に確認(&C)", DOC_SWITCH(m_bConfirmNextNew), 0},
                   {"ﾒｯｾｰｼﾞを書く予約で最初から予約ﾁｪｯｸ(&W)", DOC_SWITCH(m_bCheckReservationOnWrite), 1},
                   {"有料ｻｰﾋﾞｽの巡回を禁止する(&H)", DOC_SWITCH(m_bNoPaidServices), 0},
                   {"巡回時にﾀｰﾐﾅﾙを最小化(&M)", DOC_SWITCH(m_bMinimizeTerminal), 1},
                   {"KAVEX SERVEの未読ｶｳﾝﾀを利用(&Y)", DOC_SWITCH(m_bUseUnreadCounter), 1},
                   {"IME制御(&I)", DOC_SWITCH(m_bImeControl), 1},
                   {"ﾌｧｲﾙ名を小さくする(&S)", [](CustomizeData& d) { return &d.m_bLowerCaseFileNames; }, 1},
                   {"ｽﾑｰｽﾞ ｽｸﾛｰﾙの使用(&O)", [](CustomizeData& d) { return &d.m_bSmoothScroll; }, 0},
                   {"ﾏｳｽ中ﾎﾞﾀﾝで、次の未読(&E)", [](CustomizeData& d) { return &d.m_bEnableMButton; }, 0},
                   {"管理者の削除予約で確認(&D)", DOC_SWITCH(m_bConfirmOwnerDelete), 1}},
                  true)
{
}

// The base class is told to add no reset button, because this page puts further fields into the
// same layout and adds the button after them.
CAdvancedPage::CAdvancedPage(CustomizeData& data)
    : CSwitchPage(IDD, "高度", data,
                  {{"場所ﾂﾘｰのﾂｰﾙﾁｯﾌﾟを表示(&P)", [](CustomizeData& d) { return &d.m_bEnablePlaceTip; }, 1},
                   {"Telnetｵﾌﾟｼｮﾝを表示(&O) (ﾃﾞﾊﾞｯｸﾞ用)", DOC_SWITCH(m_bShowTelnetOptions), 0},
                   {"Telnet接続でﾛｸﾞｲﾝできない場合は再試行する(&L)", DOC_SWITCH(m_bRetryTelnetLogin), 1},
                   {"電子会議の発言で、ｺﾒﾝﾄ先が見つからなくても発言する(&S)", DOC_SWITCH(m_bPostWithoutTarget), 1},
                   {"電子ﾒｰﾙへNEWMAILで移動(&W)", DOC_SWITCH(m_bMailByNewmail), 1},
                   {"自動巡回で常にMIMEを有効(&M)", DOC_SWITCH(m_bAlwaysMime), 1},
                   {"CUGの場合KAVEX SERVEへ移行する(&N)", DOC_SWITCH(m_bLeaveCug), 1}},
                  false)
{
    auto* form = new QFormLayout;
    // The idle time and the delay are in milliseconds, the timeout is in seconds. The delay and
    // the lines sent ahead may be 0, the other two may not.
    m_pIdle = new CSpinEdit(1, 10000, this);
    m_pTimeout = new CSpinEdit(10, 10000, this);
    m_pDelay = new CSpinEdit(0, 10000, this);
    m_pAhead = new CSpinEdit(0, 50, this);
    m_pCug = new QLineEdit(this);
    MakeUpperCaseEdit(m_pCug);
    form->addRow(Tr("ｱｲﾄﾞﾙ時間[ms](&I):"), m_pIdle);
    form->addRow(Tr("ﾀｲﾑｱｳﾄ時間[s](&T):"), m_pTimeout);
    form->addRow(Tr("改行後の待ち時間[ms](&D)"), m_pDelay);
    form->addRow(Tr("ﾃｷｽﾄ送信時、先送り行数(&H):"), m_pAhead);
    form->addRow(Tr("CUGからKAVEX SERVEへの移行ｺﾏﾝﾄﾞ(&C):"), m_pCug);
    // The base class has already filled the layout with its boxes; position 0 puts the number
    // fields above them.
    Layout()->insertLayout(0, form);
    Layout()->addLayout(ResetRow(MakeResetButton()));
}

// The switches are exchanged first. The four numbers pass through the page's members and are
// written to the data together, only when they and the exit command were accepted.
bool CAdvancedPage::DoDataExchange(bool save)
{
    CSwitchPage::DoDataExchange(save);
    m_nIdle = int32_t(m_data.m_nIdleTime);
    m_nTimeout = int32_t(m_data.m_nTimeoutSeconds);
    m_nDelay = int32_t(m_data.m_nDelayAfterCr);
    m_nAhead = int32_t(m_data.m_nSendAhead);
    if (!ExchangeInt(m_pIdle, m_nIdle, save) || !ExchangeInt(m_pTimeout, m_nTimeout, save) ||
        !ExchangeInt(m_pDelay, m_nDelay, save) || !ExchangeInt(m_pAhead, m_nAhead, save) ||
        !ExchangeText(m_pCug, m_data.m_doc.m_strCugExitCommand, save, CKavDocSettings::kMaxCugExitCommand))
        return false;
    if (save) {
        m_data.m_nIdleTime = uint32_t(m_nIdle);
        m_data.m_nTimeoutSeconds = uint32_t(m_nTimeout);
        m_data.m_nDelayAfterCr = uint32_t(m_nDelay);
        m_data.m_nSendAhead = uint32_t(m_nAhead);
    }
    return true;
}

void CAdvancedPage::OnReset()
{
    m_data.m_nIdleTime = 800;
    m_data.m_nTimeoutSeconds = 120;
    m_data.m_nDelayAfterCr = 0;
    m_data.m_nSendAhead = 0;
    m_data.m_doc.m_strCugExitCommand = "GO KAV";
    // Resets the switches and their boxes, but does not show the numbers or the command; the
    // exchange that follows does that. The new numbers must already be in the data by then.
    CSwitchPage::OnReset();
    DoDataExchange(false);
}

// ---- Log

CLogPage::CLogPage(CustomizeData& data) : CCustomizePage(IDD, "ﾛｸﾞ", data)
{
    auto* layout = new QVBoxLayout(this);
    const char* labels[3] = {"ﾛｸﾞを作成しない(&N)", "同じﾌｧｲﾙに追加(&S)", "年月日をつける(&D)"};
    for (size_t i = 0; i < 3; ++i) {
        // The position of the button is the log mode that is stored: 0 for no log, 1 for one file,
        // 2 for a dated name.
        m_pModes[i] = new QRadioButton(Tr(labels[i]), this);
        layout->addWidget(m_pModes[i]);
        connect(m_pModes[i], &QRadioButton::clicked, this, &CLogPage::UpdateMode);
    }
    auto* form = new QFormLayout;
    m_pFileLabel = new QLabel(Tr("ﾌｧｲﾙ名(&F):"), this);
    m_pFile = new QLineEdit(this);
    m_pPrefixLabel = new QLabel(Tr("接頭語(&P):"), this);
    m_pPrefix = new QLineEdit(this);
    m_pExampleLabel = new QLabel(Tr("例:"), this);
    m_pExample = new QLabel(this);
    m_pFileLabel->setBuddy(m_pFile);
    m_pPrefixLabel->setBuddy(m_pPrefix);
    form->addRow(m_pFileLabel, m_pFile);
    form->addRow(m_pPrefixLabel, m_pPrefix);
    form->addRow(m_pExampleLabel, m_pExample);
    layout->addLayout(form);
    layout->addStretch(1);
    // Unlike clicked, textChanged also comes when the text is set by code, so the example follows
    // the prefix when the page is first shown.
    connect(m_pPrefix, &QLineEdit::textChanged, this, &CLogPage::UpdateExample);
}

// Cuts the prefix at its first dot and adds year, month and day with two digits each: "KAV.LOG" on
// 5 April 2003 gives "KAV030405". A prefix without a dot is used whole, and an empty one gives an
// empty name.
std::string CLogPage::ExampleName(const std::string& prefix, int year, int month, int day)
{
    if (prefix.empty())
        return {};
    // Six digits and the terminator need seven bytes; the remainders of 100 below keep each part
    // to two digits.
    char date[8];
    std::snprintf(date, sizeof date, "%02d%02d%02d", year % 100, month % 100, day % 100);
    return prefix.substr(0, prefix.find('.')) + date;
}

bool CLogPage::DoDataExchange(bool save)
{
    CKavDocSettings& d = m_data.m_doc;
    if (!ExchangeText(m_pFile, d.m_strLogFile, save, 255) || !ExchangeText(m_pPrefix, d.m_strLogPrefix, save, 255))
        return false;
    if (save) {
        for (int i = 0; i < 3; ++i)
            if (m_pModes[size_t(i)]->isChecked())
                d.m_nLogMode = i;
    } else {
        // A stored mode outside 0 to 2 selects the nearest button, so that one of them is checked.
        // setChecked does not send clicked, which is why UpdateMode is called by hand.
        m_pModes[size_t(std::clamp(d.m_nLogMode, 0, 2))]->setChecked(true);
        UpdateMode();
    }
    return true;
}

// Shows only the fields that belong to the chosen mode: the file name for one file, the prefix and
// its example for dated names, none without a log. Hidden fields keep their text and are still
// stored.
void CLogPage::UpdateMode()
{
    const bool file = m_pModes[1]->isChecked();
    const bool dated = m_pModes[2]->isChecked();
    m_pFileLabel->setVisible(file);
    m_pFile->setVisible(file);
    for (QWidget* w : {static_cast<QWidget*>(m_pPrefixLabel), static_cast<QWidget*>(m_pPrefix),
                       static_cast<QWidget*>(m_pExampleLabel), static_cast<QWidget*>(m_pExample)})
        w->setVisible(dated);
    UpdateExample();
}

void CLogPage::UpdateExample()
{
    // The date is read again with each update, so the example shows the name for the current day.
    const QDate today = QDate::currentDate();
    m_pExample->setText(
        ScreenSjis(ExampleName(FromScreen(m_pPrefix->text()), today.year(), today.month(), today.day())));
}

// ---- Folders

CPathPage::CPathPage(CustomizeData& data) : CCustomizePage(IDD, "ﾊﾟｽ", data)
{
    auto* form = new QFormLayout(this);
    // Builds one folder line and hands the new edit field back through the reference, which sets
    // the page's member.
    const auto row = [this, form](const char* label, QLineEdit*& edit) {
        edit = new QLineEdit(this);
        edit->setMaxLength(260);
        auto* browse = Button(this, "...");
        auto* line = new QHBoxLayout;
        line->addWidget(edit, 1);
        line->addWidget(browse);
        auto* text = new QLabel(Tr(label), this);
        text->setBuddy(edit);
        form->addRow(text, line);
        // The click handler runs long after this function has returned, when the reference is
        // gone; it therefore captures a copy of the pointer.
        QLineEdit* target = edit;
        connect(browse, &QPushButton::clicked, this, [this, target, label] {
            // The dialog starts in the folder typed so far. An empty answer means it was
            // cancelled, and the field stays as it is.
            const QString chosen = BrowseForFolder(this, Tr(label), target->text());
            if (!chosen.isEmpty())
                target->setText(chosen);
        });
    };
    row("ﾀﾞｳﾝﾛｰﾄﾞ(&D):", m_pDown);
    row("ﾛｸﾞ(&L):", m_pLog);
}

bool CPathPage::DoDataExchange(bool save)
{
    CKavDocSettings& d = m_data.m_doc;
    if (!save) {
        m_pDown->setText(PathOnScreen(d.m_szDownPath));
        m_pLog->setText(PathOnScreen(d.m_szLogPath));
        return true;
    }
    // Spaces around a typed path are removed before it is stored; nothing is checked here. The
    // check belongs to OnKillActive.
    d.m_szDownPath = PathFromScreen(m_pDown->text().trimmed());
    d.m_szLogPath = PathFromScreen(m_pLog->text().trimmed());
    return true;
}

// The fields are stored first, because the check works on the paths in the data. A path that is
// refused keeps the page active with the focus on its field. The second path is checked only after
// the first has passed.
bool CPathPage::OnKillActive()
{
    DoDataExchange(true);
    CKavDocSettings& d = m_data.m_doc;
    if (!ValidateSheetPath(d.m_szDownPath, VALIDATE_ASK)) {
        m_pDown->setFocus();
        return false;
    }
    if (!ValidateSheetPath(d.m_szLogPath, VALIDATE_ASK)) {
        m_pLog->setFocus();
        return false;
    }
    // Shows the paths as they now stand in the data, for instance without the spaces that were
    // trimmed.
    DoDataExchange(false);
    return true;
}

// ---- Sounds

CSoundPage::CSoundPage(CustomizeData& data) : CCustomizePage(IDD, "ｻｳﾝﾄﾞ", data)
{
    auto* layout = new QVBoxLayout(this);
    m_pEnable = Check(this, layout, "ここで設定するｻｳﾝﾄﾞを有効にする(&N)");
    m_pReason = new QLabel(this);
    m_pReason->setWordWrap(true);
    m_pReason->hide();
    layout->addWidget(m_pReason);
    m_pEvents = new QListWidget(this);
    layout->addWidget(m_pEvents, 1);
    auto* row = new QHBoxLayout;
    m_pFiles = new QComboBox(this);
    m_pTest = Button(this, "ﾃｽﾄ(&T)");
    m_pBrowse = Button(this, "参照(&B)...");
    row->addWidget(m_pFiles, 1);
    row->addWidget(m_pTest);
    row->addWidget(m_pBrowse);
    layout->addLayout(row);
    m_pFolder = new QLabel(this);
    layout->addWidget(m_pFolder);
    connect(m_pEvents, &QListWidget::currentRowChanged, this, &CSoundPage::SelectEvent);
    // Index 0 is the entry for no sound, so there is something to test only from index 1 on. The
    // choice itself is not stored here but in StoreChoice.
    connect(m_pFiles, &QComboBox::activated, this, [this](int index) {
        m_pTest->setEnabled(GetApp().m_nSoundDevice != 0 && index > 0);
    });
    connect(m_pTest, &QPushButton::clicked, this, [this] {
        // The box lists bare file names; the folder kept in the data ends with a slash, so the two
        // are simply joined.
        if (GetApp().m_nSoundDevice != 0 && m_pFiles->currentIndex() > 0)
            PlaySoundFile(m_data.m_strSoundFolder + PathFromScreen(m_pFiles->currentText()));
    });
    connect(m_pBrowse, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getOpenFileName(this, Tr("ﾌｧｲﾙの参照"), PathOnScreen(m_data.m_strSoundFolder),
                                                            Tr("ｻｳﾝﾄﾞ ﾌｧｲﾙ (*.WAV *.wav)"));
        if (chosen.isEmpty() || m_nEvent < 0)
            return;
        // The chosen file is stored for the selected event, and FillFiles then takes its folder
        // from that path and lists the files there.
        m_data.m_doc.m_strSoundFiles[size_t(m_nEvent)] = PathFromScreen(chosen);
        FillFiles();
    });
}

bool CSoundPage::OnInitDialog()
{
    m_pEnable->setEnabled(GetApp().m_nSoundDevice != 0);
    // A greyed box says why; so does a box whose sounds no program would play.
    if (GetApp().m_nSoundDevice == 0)
        m_pReason->setText(Tr("音を出す装置がこのｺﾝﾋﾟｭｰﾀｰに見つからないため、効果音は使えません。"));
    else if (!HasSoundPlayer())
        m_pReason->setText(ScreenSjis(LoadString(IDS_NO_SOUND_PLAYER)));
    m_pReason->setVisible(!m_pReason->text().isEmpty());
    for (const char* name : kSoundEvents)
        m_pEvents->addItem(Tr(name));
    CCustomizePage::OnInitDialog();
    // Selecting the first event sends currentRowChanged, and SelectEvent then fills the file box
    // for the first time. The names must be in the list before that.
    m_pEvents->setCurrentRow(0);
    return true;
}

bool CSoundPage::DoDataExchange(bool save)
{
    ExchangeCheck(m_pEnable, m_data.m_doc.m_bEnableSound, save);
    return true;
}

// Shows the selected event's file among the sounds of its folder. The file is a reference into the
// data, so clearing it below changes the setting itself.
void CSoundPage::FillFiles()
{
    if (m_nEvent < 0)
        return;
    std::string& file = m_data.m_doc.m_strSoundFiles[size_t(m_nEvent)];
    // An event without a sound leaves the folder of the event before it, so the box goes on
    // offering the same files.
    if (!file.empty()) {
        const std::string expanded = ExpandEnvironment(file);
        // Keeps the slash: "/snd/a.wav" gives "/snd/". For a name without a slash, rfind returns
        // npos, adding 1 makes it 0, and the folder is empty.
        m_data.m_strSoundFolder = expanded.substr(0, expanded.rfind('/') + 1);
    }
    m_pFolder->setText(PathOnScreen(m_data.m_strSoundFolder));
    m_pFiles->clear();
    m_pFiles->addItem(Tr("<なし>"));
    QDir folder(PathOnScreen(m_data.m_strSoundFolder));
    QStringList names = folder.entryList({QStringLiteral("*.WAV"), QStringLiteral("*.wav")}, QDir::Files, QDir::Name);
    m_pFiles->addItems(names);
    if (!file.empty() && !QFile::exists(PathOnScreen(ExpandEnvironment(file))))
        file.clear();  // a file that has gone is forgotten without a word
    // Only the part after the last slash is looked up, as the box holds names without their
    // folder.
    const QString name = file.empty() ? QString() : PathOnScreen(file.substr(file.rfind('/') + 1));
    const int index = name.isEmpty() ? 0 : m_pFiles->findText(name);
    // findText returns -1 for a name that is not listed, which is raised to 0, the entry for no
    // sound. setCurrentIndex does not send activated, so the test button is set by hand
    // afterwards.
    m_pFiles->setCurrentIndex(std::max(0, index));
    m_pTest->setEnabled(GetApp().m_nSoundDevice != 0 && !file.empty());
}

// Writes the box's choice into the data for the event in m_nEvent. The first entry stores an empty
// path, which means no sound. With a negative m_nEvent no event is selected and nothing is stored.
void CSoundPage::StoreChoice()
{
    if (m_nEvent < 0)
        return;
    std::string& file = m_data.m_doc.m_strSoundFiles[size_t(m_nEvent)];
    file = m_pFiles->currentIndex() <= 0 ? std::string()
                                         : m_data.m_strSoundFolder + PathFromScreen(m_pFiles->currentText());
}

// The choice must be stored while m_nEvent still names the old event; after the change it would
// land on the new one. The box is then filled for the new event.
void CSoundPage::SelectEvent(int index)
{
    StoreChoice();
    m_nEvent = index;
    FillFiles();
}

bool CSoundPage::OnKillActive()
{
    // The last choice made is still only in the box, since StoreChoice otherwise runs when another
    // event is selected. Without this call it would be lost on leaving the page.
    StoreChoice();
    return DoDataExchange(true);
}
