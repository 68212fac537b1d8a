/*
 * Lets the member pick, for each kind of message, a template row and a show-properties flag, held
 * in two arrays of the shared sheet data under the same kind index. Selecting a kind refills the
 * template list and loads the check box from those arrays. Selecting a template or clicking the
 * box writes straight back to them, without a save step at the end.
 */
#include "settings/DefaultTemplate.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QTreeWidget>

#include "settings/ReportList.h"
#include "settings/SheetImages.h"
#include "settings/SheetText.h"
#include "store/DocSheets.h"

namespace {

// The topics point into a help file of the original program's; these are ours.
const HelpIdPair kHelpIds[] = {{CDefaultTemplate::IDC_KINDS, 0x5d8},
                               {CDefaultTemplate::IDC_TEMPLATES, 0x5d9},
                               {CDefaultTemplate::IDC_SHOW_PROPS, 0x5da},
                               {0, 0}};

// The position here is the kind number: it becomes the row in the kinds list and the index into
// both arrays, so reordering the names would attach stored choices to other kinds.
const char* const kSituations[SHEET_TEMPLATE_SITUATIONS] = {
    "電子ﾒｰﾙの送信",      "電子ﾒｰﾙの返信",     "電子ﾒｰﾙの転送",        "電子会議の発言",  "電子会議のｺﾒﾝﾄ",
    "ﾊﾟﾃｨｵの発言",        "ﾊﾟﾃｨｵのｺﾒﾝﾄ",       "ﾎｰﾑﾊﾟｰﾃｨｰの発言",      "ﾎｰﾑﾊﾟｰﾃｨｰのｺﾒﾝﾄ", "ﾗｲﾌﾞﾗﾘ補足説明用",
    "発言者へ電子ﾒｰﾙの送信", "掲示板の発言",     "ﾌｫｰﾗﾑ掲示板の発言",    "ｵｰﾌﾟﾆﾝｸﾞ ﾒｯｾｰｼﾞ"};

}  // namespace

CDefaultTemplate::CDefaultTemplate(DefinitionsSheetData& data) : CMyPropertyPage(IDD, "ﾃﾝﾌﾟﾚｰﾄ"), m_data(data)
{
    auto* layout = new QGridLayout(this);
    m_pKinds = MakeReportList(this, IDC_KINDS, {{"種類", 184}});
    m_pTemplates = MakeReportList(this, IDC_TEMPLATES, {{"ﾃﾝﾌﾟﾚｰﾄの選択", 276}});
    m_pShowProps = new QCheckBox(Tr("ﾌﾟﾛﾊﾟﾃｨを表示する(&S)"), this);
    SetControlId(m_pShowProps, IDC_SHOW_PROPS);
    m_pKinds->setMinimumSize(200, 240);
    m_pTemplates->setMinimumSize(280, 240);
    layout->addWidget(m_pKinds, 0, 0);
    layout->addWidget(m_pTemplates, 0, 1);
    layout->addWidget(m_pShowProps, 1, 1);
    connect(m_pKinds, &QTreeWidget::itemSelectionChanged, this, &CDefaultTemplate::OnKindChanged);
    connect(m_pTemplates, &QTreeWidget::itemSelectionChanged, this, &CDefaultTemplate::OnTemplateChanged);
    // Qt emits clicked for the member's clicks but not for setChecked, so showing another kind's
    // flag does not write it back.
    connect(m_pShowProps, &QCheckBox::clicked, this, [this](bool on) {
        if (m_nCurKind >= 0)
            m_data.m_bTemplateShowProps[static_cast<size_t>(m_nCurKind)] = on ? 1 : 0;
    });
}

const HelpIdPair* CDefaultTemplate::GetHelpIds() const
{
    return kHelpIds;
}

bool CDefaultTemplate::OnInitDialog()
{
    CMyPropertyPage::OnInitDialog();
    for (const char* situation : kSituations) {
        auto* item = new QTreeWidgetItem(m_pKinds, {Tr(situation)});
        item->setIcon(0, TemplateIcon());
    }
    // No kind is selected yet, so there is no flag to show; OnKindChanged enables the box.
    m_pShowProps->setEnabled(false);
    return true;
}

void CDefaultTemplate::SelectKind(int kind)
{
    SelectRow(m_pKinds, kind);
}

void CDefaultTemplate::SelectTemplate(int row)
{
    SelectRow(m_pTemplates, row);
}

void CDefaultTemplate::OnKindChanged()
{
    const int kind = SelectedRow(m_pKinds);
    // An emptied selection keeps the last kind current, and its templates stay listed and
    // editable.
    if (kind < 0 || kind == m_nCurKind)
        return;
    m_nCurKind = kind;
    FillTemplates();
    m_pShowProps->setChecked(m_data.m_bTemplateShowProps[static_cast<size_t>(kind)] != 0);
    m_pShowProps->setEnabled(true);
}

// Row 0 is no template and the titles follow from row 1, so a stored index of 2 selects
// m_templateTitles[1]. m_bFilling keeps selection changes made while rebuilding from reaching the
// stored index through OnTemplateChanged.
void CDefaultTemplate::FillTemplates()
{
    m_bFilling = true;
    m_pTemplates->clear();
    new QTreeWidgetItem(m_pTemplates, {Tr("(なし)")});
    for (const std::string& title : m_data.m_templateTitles) {
        auto* item = new QTreeWidgetItem(m_pTemplates, {ScreenSjis(title)});
        item->setIcon(0, TemplateIcon());
    }
    SelectRow(m_pTemplates, m_data.m_nTemplateIndex[static_cast<size_t>(m_nCurKind)]);
    m_bFilling = false;
}

void CDefaultTemplate::OnTemplateChanged()
{
    if (m_bFilling || m_nCurKind < 0)
        return;
    const int row = SelectedRow(m_pTemplates);
    // Clicking beside the rows leaves the stored choice.
    if (row >= 0)
        m_data.m_nTemplateIndex[static_cast<size_t>(m_nCurKind)] = row;
}
