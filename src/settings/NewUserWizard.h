#pragma once
// The new-user wizard: makes the member's first document. The application
// gives it the data folder root and a way to open a member's document; the
// wizard opens it when the member leaves the handle page, and the later pages
// work on that document. The results: ID_WIZFINISH (the handle and its switch
// then wait for the application to put them on the root), WIZARD_USE_EXISTING
// (the member chose existing data files on the folder page), or Cancel.

#include <functional>
#include <string>

#include "settings/MyPropertySheet.h"

class CNewForum;
class CNewUserBase;
class CNewUserHandleName;

inline constexpr int NEW_USER_USE_EXISTING = 324;

class CNewUserWizard : public CMyPropertySheet {
    Q_OBJECT
public:
    // Opens the document of the ID under the root with the password; true when
    // a document is open afterwards (the application reports its own errors).
    using OpenDocument = std::function<bool(const std::string& root, const std::string& id)>;

    CNewUserWizard(QWidget* parent, std::string basePath, bool firstStart, OpenDocument open);

    std::string m_strBasePath;
    bool m_bFirstStart;
    bool m_bBaseChosen = false;  // the folder page's Next went through
    std::string m_strUserId;     // upper case, set by the ID page
    bool m_bDocumentOpen = false;

    bool OpenMemberDocument();
    std::string GetHandle() const;
    bool GetChangeHandle() const;
    int ForumPageIndex() const;

private:
    OpenDocument m_open;
    CNewUserHandleName* m_pHandle = nullptr;
};
