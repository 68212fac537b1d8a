#pragma once
// The main pages of the service root and of the places of a forum: the forum,
// its conference rooms and libraries, the folders that hold them, its
// announcements and board, and the weekly notices. They edit places of the
// place tree: the change is in the tree item at once and the place's hint is
// broadcast.

#include "settings/ItemPage.h"

class QCheckBox;
class QPushButton;

// The control ids these pages share with others.
inline constexpr int IDC_PLACE_NAME = 177;
inline constexpr int IDC_GO_COMMAND = 344;
inline constexpr int IDC_PATROL_BAN = 525;
inline constexpr int IDC_HANDLE = 193;
inline constexpr int IDC_CHANGE_HANDLE = 532;

class CPropRoot : public CItemPage {
    Q_OBJECT
public:
    static constexpr int IDC_STAY_LOGGED_IN = 241;
    static constexpr int IDC_FORUM_LIST = 255;
    static constexpr int IDC_OPENING_ONLY = 583;
    CPropRoot();
    void Load(const PropSelection& sel, CKavDoc& doc) override;
    bool DoDataExchange(bool save) override;

    std::string m_strHandle;
    int32_t m_bChangeHandle = 0, m_bStayLoggedIn = 0, m_bForumList = 0, m_bOpeningOnly = 0;

private:
    QLineEdit* m_pHandle;
    QCheckBox* m_pChangeHandle;
    QCheckBox* m_pStay;
    QCheckBox* m_pForumList;
    QCheckBox* m_pOpening;
};

class CPropForum : public CItemPage {
    Q_OBJECT
public:
    static constexpr int IDC_SHORT_NAME = 176;
    static constexpr int IDC_RENAME_CODE = 264;
    static constexpr size_t kShortNameChars = 8;
    CPropForum();
    void Load(const PropSelection& sel, CKavDoc& doc) override;
    bool DoDataExchange(bool save) override;
    void UpdateControls() override;

    std::string m_strName, m_strShortName, m_strHandle, m_strGo;
    int32_t m_bChangeHandle = 0;

private:
    void UpdateRenameButton();
    QLineEdit* m_pName;
    QLineEdit* m_pShortName;
    QPushButton* m_pRename;
    QLineEdit* m_pHandle;
    QCheckBox* m_pChangeHandle;
    QLineEdit* m_pGo;
};

class CPropForumMes : public CItemPage {
    Q_OBJECT
public:
    static constexpr int IDC_SAVE_CLOSED = 228;
    CPropForumMes();
    void Load(const PropSelection& sel, CKavDoc& doc) override;
    bool DoDataExchange(bool save) override;
    void UpdateControls() override;

    std::string m_strName, m_strNumber, m_strCount, m_strUnread, m_strUpdated;
    bool m_bCanSave = false;

private:
    QLineEdit* m_pName;
    QLineEdit* m_pNumber;
    QLineEdit* m_pCount;
    QLineEdit* m_pUnread;
    QLineEdit* m_pUpdated;
    QPushButton* m_pSave;
};

class CPropForumLib : public CItemPage {
    Q_OBJECT
public:
    CPropForumLib();
    void Load(const PropSelection& sel, CKavDoc& doc) override;
    bool DoDataExchange(bool save) override;

    std::string m_strName, m_strNumber, m_strTotal, m_strRegistered, m_strUpdated;

private:
    QLineEdit* m_pName;
    QLineEdit* m_pNumber;
    QLineEdit* m_pTotal;
    QLineEdit* m_pRegistered;
    QLineEdit* m_pUpdated;
};

// Name, GO command and (with ban) the patrol ban: the pages of a forum's
// announcements, board and folders, and of the places without a forum.
class CPropNameGo : public CItemPage {
    Q_OBJECT
public:
    explicit CPropNameGo(bool ban, const char* nameLabel = "名称(&N):");
    void Load(const PropSelection& sel, CKavDoc& doc) override;
    bool DoDataExchange(bool save) override;
    void UpdateControls() override;

    std::string m_strName, m_strGo;
    int32_t m_bBan = 0;

protected:
    // Whether a new name goes into the header entry of the place's list too.
    virtual bool RenamesHeader() const { return true; }
    // Whether the fields stay editable in the trash.
    virtual bool LocksInTrash() const { return m_pBan != nullptr; }
    // Whether the GO command may be edited (in advanced mode, outside the trash).
    virtual bool GoEditable() const { return false; }

private:
    QLineEdit* m_pName;
    QLineEdit* m_pGo;
    QCheckBox* m_pBan = nullptr;
};

class CPropForumAnn : public CPropNameGo {
public:
    CPropForumAnn() : CPropNameGo(true) {}
};
class CPropForumBbs : public CPropNameGo {
public:
    CPropForumBbs() : CPropNameGo(true) {}
};
class CPropForumMesMain : public CPropNameGo {
public:
    CPropForumMesMain() : CPropNameGo(true) {}
};
class CPropForumLibMain : public CPropNameGo {
public:
    CPropForumLibMain() : CPropNameGo(true) {}
};
class CPropPlaceAnNew : public CPropNameGo {
public:
    CPropPlaceAnNew() : CPropNameGo(false) {}
};
