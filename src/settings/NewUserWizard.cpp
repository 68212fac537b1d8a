/*
 * Puts the pages in order and holds what they share. They leave the root and the ID here,
 * OpenMemberDocument passes both to the application's callback, and the getters read the handle
 * page.
 */
#include "settings/NewUserWizard.h"

#include "settings/ForumReserve.h"
#include "settings/NewForum.h"
#include "settings/NewUserPages.h"

CNewUserWizard::CNewUserWizard(QWidget* parent, std::string basePath, bool firstStart, OpenDocument open)
    : CMyPropertySheet(QString(), parent),
      m_strBasePath(std::move(basePath)),
      m_bFirstStart(firstStart),
      m_open(std::move(open))
{
    SetWizardMode();
    AddPage(new CNewUser);
    if (firstStart) {
        auto* base = new CNewUserBase;
        base->m_strPath = m_strBasePath;
        AddPage(base);
    }
    AddPage(new CNewUserID);
    m_pHandle = new CNewUserHandleName;
    AddPage(m_pHandle);
    AddPage(new CNewUserAddForum);
    auto* forum = new CNewForum;
    forum->m_bNewUser = true;
    AddPage(forum);
    auto* reserve = new CForumReserve;
    reserve->m_bNewUser = true;
    // Asked only after the forum page has been added, and not written as a constant, because the
    // optional folder page moves it up by one.
    reserve->m_nForumPage = GetPageIndex(forum);
    AddPage(reserve);
    AddPage(new CNewUserFinish);
}

int CNewUserWizard::ForumPageIndex() const
{
    return FindPageByTemplate(CNewForum::IDD);
}

bool CNewUserWizard::OpenMemberDocument()
{
    // A missing callback counts as a failed open.
    m_bDocumentOpen = m_open && m_open(m_strBasePath, m_strUserId);
    return m_bDocumentOpen;
}

std::string CNewUserWizard::GetHandle() const
{
    return m_pHandle->m_strHandle;
}

bool CNewUserWizard::GetChangeHandle() const
{
    return m_pHandle->m_bChangeHandle;
}
