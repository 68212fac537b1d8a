/*
 * Shows the forum chosen on another page of the sheet in two read-only edits and, for a new user,
 * inserts it. The page keeps no copy of the forum: it finds the CNewForum page through
 * m_nForumPage each time it is shown and again on Next, so that index has to be set before the
 * page appears.
 */
#include "settings/ForumReserve.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "framework/AppState.h"
#include "settings/MyPropertySheet.h"
#include "settings/NewForum.h"
#include "settings/SheetText.h"
#include "store/KavDoc.h"
#include "store/PlaceWizards.h"

namespace {

const HelpIdPair kHelpIds[] = {{CForumReserve::IDC_CODE, 0x541}, {CForumReserve::IDC_NAME, 0x542}, {0, 0}};

}  // namespace

CForumReserve::CForumReserve() : CMyPropertyPage(IDD, "ﾌｫｰﾗﾑの挿入")
{
    auto* form = new QFormLayout(this);
    auto* above = new QLabel(Tr("次のﾌｫｰﾗﾑを未知の場所として挿入します。"), this);
    m_pName = new QLineEdit(this);
    m_pName->setReadOnly(true);
    SetControlId(m_pName, IDC_NAME);
    m_pCode = new QLineEdit(this);
    m_pCode->setReadOnly(true);
    SetControlId(m_pCode, IDC_CODE);
    auto* below = new QLabel(
        Tr("次の自動巡回で、ここで挿入する場所を調べます。本当にﾌｫｰﾗﾑの場合は、名称が正式名称に変更されます。"), this);
    below->setWordWrap(true);
    form->addRow(above);
    form->addRow(Tr("名称(&M):"), m_pName);
    form->addRow(Tr("略名(&A):"), m_pCode);
    form->addRow(below);
}

const HelpIdPair* CForumReserve::GetHelpIds() const
{
    return kHelpIds;
}

CNewForum* CForumReserve::ForumPage() const
{
    // Null outside a sheet or when the page at that index is of another class; both callers test
    // for it.
    return GetSheet() ? dynamic_cast<CNewForum*>(GetSheet()->GetPage(m_nForumPage)) : nullptr;
}

bool CForumReserve::OnSetActive()
{
    if (const CNewForum* forum = ForumPage()) {
        m_pName->setText(ScreenSjis(forum->m_strName));
        m_pCode->setText(ScreenSjis(forum->m_strCode));
    }
    // Outside the new-user wizard the page ends with Finish, and OnWizardNext inserts nothing.
    GetSheet()->SetWizardButtons(PSWIZB_BACK | (m_bNewUser ? PSWIZB_NEXT : PSWIZB_FINISH));
    return true;
}

int CForumReserve::OnWizardNext()
{
    CNewForum* forum = ForumPage();
    CKavDoc* doc = GetApp().GetCurrentDoc();
    if (!m_bNewUser || !forum || !doc)
        return -1;
    ForumWizardData data;
    data.m_strCode = forum->m_strCode;
    data.m_strName = forum->m_strName;
    m_nLastInserted = doc->InsertForumPlace(PLACE_FORUMS, data);
    forum->m_bReset = true;
    // Returning a page's ID jumps to that page rather than to the next in order.
    return int(IDD_ADD_FORUM);
}
