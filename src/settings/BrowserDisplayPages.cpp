/*
 * Provides four property pages, and the sheet that gathers them, for choosing how the browser
 * window is divided and what its panes list. Constructors build the controls, and DoDataExchange
 * copies between them and the public members that the caller fills beforehand. Check boxes are
 * driven by constant tables of id, text and member: the constructor makes a box for each row, and
 * the exchange finds the same box again by its id. Radio groups go through CRadioChoice, which
 * turns the chosen button into a number. The subject page also keeps a count field enabled or
 * disabled in step with its limit box.
 */
#include "settings/BrowserDisplayPages.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QVBoxLayout>
#include <climits>

#include "settings/RadioChoice.h"
#include "settings/SheetText.h"

namespace {

// The topics point into a help file of the original program's; these are ours.
const HelpIdPair kLayoutHelpIds[] = {{1021, 0x5a0}, {1022, 0x5a0}, {1023, 0x5a0}, {1024, 0x5a0}, {1025, 0x5a0},
                                     {1026, 0x5a0}, {1027, 0x5a0}, {1028, 0x5a0}, {0, 0}};
// The ids are written as plain numbers and must follow the page's IDC_ constants. The three sort
// buttons 1031 to 1033 share one topic, while each option box has its own.
const HelpIdPair kPlaceHelpIds[] = {{1031, 0x5a1}, {1032, 0x5a1}, {1033, 0x5a1}, {1034, 0x5a2}, {1035, 0x5a3},
                                    {1036, 0x5a4}, {1037, 0x5a5}, {1038, 0x5a6}, {0, 0}};
const HelpIdPair kSubjectHelpIds[] = {{1041, 0x5a7}, {1042, 0x5a7}, {1043, 0x5a7}, {1044, 0x5a7}, {1045, 0x5a7},
                                      {1046, 0x5a7}, {1047, 0x5a8}, {1048, 0x5a9}, {1049, 0x5aa}, {1050, 0x5ab},
                                      {1051, 0x5ac}, {1052, 0x5ad}, {1053, 0x5ae}, {1054, 0x5af}, {1055, 0x5b0},
                                      {1056, 0x5b1}, {1057, 0x5b1}, {0, 0}};
const HelpIdPair kMessageHelpIds[] = {{1061, 0x5b2}, {1062, 0x5b3}, {0, 0}};

constexpr uint32_t IDS_BROWSER_DISPLAY = 1052;

// The layouts' pictures: where the place tree (P), the subject tree (S) and
// the message pane (M) sit, as the frame builds them.
QPixmap LayoutPicture(int layout)
{
    // The cells are laid out in a 64 by 48 area. In layout 0 the place tree takes the left 20
    // columns at full height, and the remaining 44 are split into 16 rows of subjects above 32
    // rows of message.
    constexpr int W = 64, H = 48;
    struct Cell {
        QRect rect;
        QColor colour;
    };
    const QColor place(0x9c, 0xc3, 0xe6), subject(0xf4, 0xd0, 0x8a), message(Qt::white);
    std::vector<Cell> cells;
    switch (layout) {
    case 0: cells = {{{0, 0, 20, H}, place}, {{20, 0, W - 20, 16}, subject}, {{20, 16, W - 20, H - 16}, message}}; break;
    case 1: cells = {{{0, 0, 20, 20}, place}, {{0, 20, 20, H - 20}, subject}, {{20, 0, W - 20, H}, message}}; break;
    case 2: cells = {{{0, 0, W, 12}, place}, {{0, 12, W, 12}, subject}, {{0, 24, W, H - 24}, message}}; break;
    // Draws layout 3, and would serve for any other number too.
    default: cells = {{{0, 0, 24, 18}, place}, {{24, 0, W - 24, 18}, subject}, {{0, 18, W, H - 18}, message}}; break;
    }
    // One pixel larger each way because drawRect puts the right and bottom outline at x + width
    // and y + height: a cell ending at 64 has its line in column 64, which a 64-pixel pixmap would
    // cut off. Neighbouring cells share their border line for the same reason.
    QPixmap pixmap(W + 1, H + 1);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QColor(0x40, 0x40, 0x40));
    for (const Cell& cell : cells) {
        p.setBrush(cell.colour);
        p.drawRect(cell.rect);
    }
    return pixmap;
}

// The id is what ties the box to its table row later, when Check looks it up with GetDlgItem.
QCheckBox* AddCheck(QWidget* page, QLayout* layout, int id, const char* text)
{
    auto* box = new QCheckBox(Tr(text), page);
    CMyDialog::SetControlId(box, id);
    layout->addWidget(box);
    return box;
}

QRadioButton* AddRadio(QWidget* page, QLayout* layout, int id, const char* text)
{
    auto* button = new QRadioButton(Tr(text), page);
    CMyDialog::SetControlId(button, id);
    layout->addWidget(button);
    return button;
}

// A group box of radio buttons with consecutive ids from firstId.
CRadioChoice* AddSortGroup(QWidget* page, QLayout* layout, const char* title, int firstId,
                           std::initializer_list<const char*> texts)
{
    auto* group = new QGroupBox(Tr(title), page);
    auto* column = new QVBoxLayout(group);
    auto* choice = new CRadioChoice(page);
    // Ids and choice numbers rise together in the order of the texts: from firstId 1031, three
    // texts get ids 1031 to 1033 and stand for the keys 0 to 2. Reordering the texts would change
    // the meaning of the stored key.
    int id = firstId;
    for (const char* text : texts)
        choice->AddChoices({AddRadio(page, column, id++, text)});
    layout->addWidget(group);
    return choice;
}

// A check box of a page: its control, its text and the member it shows.
template <class Page>
struct CheckField {
    int id;
    const char* text;
    // A pointer to member holds no object; the exchange applies it to its own page with
    // this->*f.member, so one constant table serves every instance.
    int32_t Page::*member;
};

// The order of the rows is the order on the page from top to bottom. A new row is enough to have
// the box both created and exchanged, provided its id is not used elsewhere on the page.
const CheckField<CPlaceSortPage> kPlaceChecks[] = {
    {CPlaceSortPage::IDC_MAIL_FIRST, "電子ﾒｰﾙは最初(&M)", &CPlaceSortPage::m_bMailFirst},
    {CPlaceSortPage::IDC_SHOW_NUMBER, "番号表示(&B)", &CPlaceSortPage::m_bShowNumber},
    {CPlaceSortPage::IDC_NUMBER_FIRST, "番号順を優先(&P)", &CPlaceSortPage::m_bNumberFirst},
    {CPlaceSortPage::IDC_SHOW_SHORT_NAME, "略名表示(&V)", &CPlaceSortPage::m_bShowShortName},
    {CPlaceSortPage::IDC_SHOW_HIDDEN, "隠し属性の場所も表示(&H)", &CPlaceSortPage::m_bShowHidden},
};

const CheckField<CSubSortPage> kSubjectChecks[] = {
    {CSubSortPage::IDC_SHOW_HANDLE, "ﾊﾝﾄﾞﾙ表示(&H)", &CSubSortPage::m_bShowHandle},
    {CSubSortPage::IDC_OFFER_DELETE, "「このﾒｯｾｰｼﾞを削除」を常に選択可能(&M)", &CSubSortPage::m_bOfferDelete},
    {CSubSortPage::IDC_DESCENDING, "逆に整列(&R)", &CSubSortPage::m_bDescending},
    {CSubSortPage::IDC_SHOW_NUMBER, "番号表示(&U)", &CSubSortPage::m_bShowNumber},
    {CSubSortPage::IDC_SHOW_DATE, "日付表示(&T)", &CSubSortPage::m_bShowDate},
    {CSubSortPage::IDC_COMMENT_TREE, "ｺﾒﾝﾄﾂﾘｰで表示(&C)", &CSubSortPage::m_bCommentTree},
    {CSubSortPage::IDC_SHOW_SIZE, "ｻｲｽﾞ表示(&Z)", &CSubSortPage::m_bShowSize},
    {CSubSortPage::IDC_SHOW_REFCOUNT, "参照数表示(&F)", &CSubSortPage::m_bShowRefCount},
    {CSubSortPage::IDC_SHOW_ID, "ID表示(&Y)", &CSubSortPage::m_bShowID},
    {CSubSortPage::IDC_LIMIT, "表示数を制限(&B)", &CSubSortPage::m_bLimit},
};

const CheckField<CViewMsg> kMessageChecks[] = {
    {CViewMsg::IDC_HEADER, "ﾍｯﾀﾞを表示(&H)", &CViewMsg::m_bHeaderBar},
    {CViewMsg::IDC_TOOLBAR, "ﾂｰﾙﾊﾞｰを表示(&T)", &CViewMsg::m_bToolbar},
};

// Page is deduced from both the page and the table, so passing another page's table does not
// compile. Taking the array by reference keeps its length, which the loop needs.
template <class Page, size_t N>
void AddChecks(Page* page, QLayout* layout, const CheckField<Page> (&fields)[N])
{
    for (const auto& f : fields)
        AddCheck(page, layout, f.id, f.text);
}

}  // namespace

// ---- CBrowserViewPage

CBrowserViewPage::CBrowserViewPage() : CMyPropertyPage(IDD, "分割方法"), m_pLayouts(new CRadioChoice(this))
{
    auto* grid = new QGridLayout(this);
    const char* texts[LAYOUTS] = {"題名中心ﾀｲﾌﾟ(&S)", "ﾒｯｾｰｼﾞ中心ﾀｲﾌﾟ(&M)", "低解像度ﾀｲﾌﾟ(&L)", "ﾂｰ ﾄｯﾌﾟ ﾀｲﾌﾟ(&T)"};
    for (int layout = 0; layout < LAYOUTS; ++layout) {
        auto* picture = new QLabel(this);
        picture->setPixmap(LayoutPicture(layout));
        picture->setAlignment(Qt::AlignCenter);
        SetControlId(picture, IDC_FIRST_PICTURE + layout);
        auto* button = new QRadioButton(Tr(texts[layout]), this);
        SetControlId(button, IDC_FIRST_LAYOUT + layout);
        // Added in layout order, so that the choice number equals the layout number stored in
        // m_nLayout.
        m_pLayouts->AddChoices({button});
        // Clicking the picture chooses its layout, as clicking its label would.
        picture->setBuddy(button);
        // Two layouts stand side by side, and each pair takes two grid rows, pictures above
        // buttons. Layout 1 gets row 0, column 1; layout 3 gets (3 / 2) * 2 = row 2, column 1,
        // with its button in row 3.
        const int row = (layout / 2) * 2, column = layout % 2;
        grid->addWidget(picture, row, column);
        grid->addWidget(button, row + 1, column, Qt::AlignHCenter);
    }
    // Row 4 lies below the last button and stays empty; stretching it keeps the pictures and
    // buttons from spreading apart when the page is taller.
    grid->setRowStretch(4, 1);
}

const HelpIdPair* CBrowserViewPage::GetHelpIds() const
{
    return kLayoutHelpIds;
}

QRadioButton* CBrowserViewPage::LayoutButton(int layout) const
{
    return qobject_cast<QRadioButton*>(m_pLayouts->button(layout));
}

bool CBrowserViewPage::DoDataExchange(bool save)
{
    m_pLayouts->Exchange(m_nLayout, save);
    return true;
}

// ---- CPlaceSortPage

CPlaceSortPage::CPlaceSortPage() : CMyPropertyPage(IDD, "場所の表示")
{
    auto* layout = new QHBoxLayout(this);
    m_pSort = AddSortGroup(this, layout, "整列", IDC_FIRST_SORT, {"登録順(&N)", "名称順(&L)", "略名順(&S)"});
    auto* options = new QVBoxLayout;
    AddChecks(this, options, kPlaceChecks);
    options->addStretch(1);
    layout->addLayout(options);
}

const HelpIdPair* CPlaceSortPage::GetHelpIds() const
{
    return kPlaceHelpIds;
}

QRadioButton* CPlaceSortPage::SortButton(int key) const
{
    return qobject_cast<QRadioButton*>(m_pSort->button(key));
}

// The cast gives null if the control with this id is not a check box, so pass only ids from
// kPlaceChecks.
QCheckBox* CPlaceSortPage::Check(int id) const
{
    return qobject_cast<QCheckBox*>(GetDlgItem(id));
}

bool CPlaceSortPage::DoDataExchange(bool save)
{
    m_pSort->Exchange(m_nSortKey, save);
    // Goes through the same table that built the boxes, so a box cannot be shown without its
    // member being exchanged.
    for (const auto& f : kPlaceChecks)
        ExchangeCheck(Check(f.id), this->*f.member, save);
    return true;
}

// ---- CSubSortPage

CSubSortPage::CSubSortPage() : CMyPropertyPage(IDD, "題名の表示"), m_pLimitCount(new CSpinEdit(MIN_LIMIT, INT_MAX, this))
{
    auto* layout = new QHBoxLayout(this);
    m_pSort = AddSortGroup(this, layout, "整列", IDC_FIRST_SORT,
                           {"登録順(&G)", "番号順(&N)", "名称順(&L)", "ID順(&I)", "ﾊﾝﾄﾞﾙ順(&S)", "日付順(&D)"});
    auto* options = new QVBoxLayout;
    AddChecks(this, options, kSubjectChecks);  // the limit last, with its count below
    auto* count = new QHBoxLayout;
    auto* label = new QLabel(Tr("個数(&X):"), this);
    label->setBuddy(m_pLimitCount);
    SetControlId(m_pLimitCount, IDC_LIMIT_COUNT);
    count->addSpacing(20);
    count->addWidget(label);
    count->addWidget(m_pLimitCount);
    count->addStretch(1);
    options->addLayout(count);
    options->addStretch(1);
    layout->addLayout(options);
    // Has to come after AddChecks, which creates the box. clicked is emitted when the user
    // operates the box but not when code sets its state, so loading the page does not run this.
    // The handler saves m_bLimit alone; the other members wait for the page's exchange.
    connect(Check(IDC_LIMIT), &QCheckBox::clicked, this, [this] {
        ExchangeCheck(Check(IDC_LIMIT), m_bLimit, true);
        UpdateLimitEnabled();
    });
}

const HelpIdPair* CSubSortPage::GetHelpIds() const
{
    return kSubjectHelpIds;
}

QRadioButton* CSubSortPage::SortButton(int key) const
{
    return qobject_cast<QRadioButton*>(m_pSort->button(key));
}

QCheckBox* CSubSortPage::Check(int id) const
{
    return qobject_cast<QCheckBox*>(GetDlgItem(id));
}

// The click handler covers only later changes, so the count field's first state is set here from
// the m_bLimit the caller supplied.
bool CSubSortPage::OnInitDialog()
{
    CMyPropertyPage::OnInitDialog();
    UpdateLimitEnabled();
    return true;
}

// Reads the member and not the box, so m_bLimit has to be brought up to date before the call.
void CSubSortPage::UpdateLimitEnabled()
{
    m_pLimitCount->setEnabled(m_bLimit != 0);
}

bool CSubSortPage::DoDataExchange(bool save)
{
    // The sort key and the boxes are exchanged before the count, and only the count decides the
    // result. If ExchangeInt returns false while saving, the other members have already taken
    // their new values.
    m_pSort->Exchange(m_nSortKey, save);
    for (const auto& f : kSubjectChecks)
        ExchangeCheck(Check(f.id), this->*f.member, save);
    // The count is checked even while the limit is off: the field keeps it
    // for the next time the limit is switched on.
    return ExchangeInt(m_pLimitCount, m_nLimitCount, save);
}

// ---- CViewMsg

CViewMsg::CViewMsg() : CMyPropertyPage(IDD, "ﾒｯｾｰｼﾞの表示")
{
    // Both boxes sit directly in the column, and the stretch after them keeps them at the top.
    auto* layout = new QVBoxLayout(this);
    AddChecks(this, layout, kMessageChecks);
    layout->addStretch(1);
}

const HelpIdPair* CViewMsg::GetHelpIds() const
{
    return kMessageHelpIds;
}

QCheckBox* CViewMsg::Check(int id) const
{
    return qobject_cast<QCheckBox*>(GetDlgItem(id));
}

bool CViewMsg::DoDataExchange(bool save)
{
    for (const auto& f : kMessageChecks)
        ExchangeCheck(Check(f.id), this->*f.member, save);
    return true;
}

// ---- CBrowserDisplaySheet

CBrowserDisplaySheet::CBrowserDisplaySheet(QWidget* parent, int startPage)
    : CMyPropertySheet(TrId(IDS_BROWSER_DISPLAY), parent, startPage),
      m_pLayout(new CBrowserViewPage),
      m_pPlaces(new CPlaceSortPage),
      m_pSubjects(new CSubSortPage),
      m_pMessage(new CViewMsg)
{
    // The order of these calls is the order of the pages in the sheet.
    AddPage(m_pLayout);
    AddPage(m_pPlaces);
    AddPage(m_pSubjects);
    AddPage(m_pMessage);
}
