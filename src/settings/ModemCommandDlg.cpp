/*
 * Builds seven line edits from one table that pairs a label and a length limit with a pointer to a
 * record member, and writes them back through the same table. The constructor loads the edits from
 * the record; OnOK copies all seven into it before accepting, while Cancel only rejects. The table
 * index, the m_edits index and the control id minus one must stay in step.
 */
#include "settings/ModemCommandDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "settings/SheetText.h"

namespace {

// Keyed by control id, so the fields of one group share a help id: 4 and 5 are V42 and MNP, rows 3
// and 4 of kFields.
const HelpIdPair kHelpIds[] = {{1, 0x4e1}, {2, 0x4e1}, {3, 0x4e1}, {4, 0x4e2}, {5, 0x4e2}, {6, 0x4e3}, {7, 0x4e3}, {0, 0}};

struct Field {
    const char* label;
    std::string AccessPointRecord::*member;
    int maxLength;
};

const Field kFields[7] = {{"&1行目:", &AccessPointRecord::Init1, CModemCommandDlg::kMaxInit},
                          {"&2行目:", &AccessPointRecord::Init2, CModemCommandDlg::kMaxInit},
                          {"&3行目:", &AccessPointRecord::Init3, CModemCommandDlg::kMaxInit},
                          {"V.42(&V):", &AccessPointRecord::V42, CModemCommandDlg::kMaxOption},
                          {"MNP(&M):", &AccessPointRecord::MNP, CModemCommandDlg::kMaxOption},
                          {"圧縮する(&C):", &AccessPointRecord::Compress, CModemCommandDlg::kMaxOption},
                          {"圧縮しない(&D):", &AccessPointRecord::NoCompress, CModemCommandDlg::kMaxOption}};

}  // namespace

CModemCommandDlg::CModemCommandDlg(AccessPointRecord& record, QWidget* parent)
    : CMyHelpDialog(IDD, parent), m_ap(record)
{
    setWindowTitle(Tr("ﾓﾃﾞﾑ ｺﾏﾝﾄﾞの設定"));
    auto* layout = new QVBoxLayout(this);
    // first and last are inclusive kFields indexes. Together the groups must cover 0 to 6, because
    // OnOK reads every entry of m_edits and only this loop fills them.
    const struct {
        const char* title;
        int first, last;
    } groups[] = {{"ﾓﾃﾞﾑの初期化", 0, 2}, {"ｴﾗｰ訂正", 3, 4}, {"ﾃﾞｰﾀ圧縮", 5, 6}};
    for (const auto& g : groups) {
        auto* box = new QGroupBox(Tr(g.title), this);
        auto* form = new QFormLayout(box);
        for (int i = g.first; i <= g.last; ++i) {
            m_edits[i] = new QLineEdit(ScreenSjis(m_ap.*kFields[i].member), box);
            m_edits[i]->setMaxLength(kFields[i].maxLength);
            SetControlId(m_edits[i], i + 1);
            form->addRow(Tr(kFields[i].label), m_edits[i]);
        }
        layout->addWidget(box);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(Tr("ｷｬﾝｾﾙ"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CModemCommandDlg::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

const HelpIdPair* CModemCommandDlg::GetHelpIds() const
{
    return kHelpIds;
}

void CModemCommandDlg::OnOK()
{
    for (int i = 0; i < 7; ++i)
        m_ap.*kFields[i].member = FromScreen(m_edits[i]->text());
    accept();
}
