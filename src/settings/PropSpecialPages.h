#pragma once
// The main pages of the clipping service and its folders, of boards outside a
// forum, of unknown places, of the mail to a specific ID, of the status and
// message places of maintenance, the attribute page of folder-like places, and
// the page of the trash (four document options).

#include "settings/PropPlacePages.h"

class QCheckBox;
class QPushButton;

class CPropPlaceClipMain : public CItemPage {
public:
    void Load(const PropSelection&, CKavDoc&) override {}
};

class CPropPlaceClip : public CItemPage {
    Q_OBJECT
public:
    static constexpr int IDC_DELETE_READ = 422;
    CPropPlaceClip();
    void Load(const PropSelection& sel, CKavDoc& doc) override;
    bool DoDataExchange(bool save) override;

    std::string m_strName, m_strNumber, m_strCount;
    int32_t m_bDeleteRead = 0;

private:
    QLineEdit* m_pName;
    QLineEdit* m_pNumber;
    QLineEdit* m_pCount;
    QCheckBox* m_pDeleteRead;
};

class CPropPlaceBbs : public CPropNameGo {
public:
    CPropPlaceBbs() : CPropNameGo(false) {}

protected:
    bool LocksInTrash() const override { return true; }
};
class CPropUnknownPlace : public CPropNameGo {
public:
    CPropUnknownPlace() : CPropNameGo(true) {}

protected:
    bool GoEditable() const override { return true; }
};
class CPropSpecialMail : public CPropNameGo {
public:
    CPropSpecialMail() : CPropNameGo(true) {}
};
class CPropInfoFolder : public CPropNameGo {
public:
    CPropInfoFolder() : CPropNameGo(true) {}
};

// The status place: name, GO command and ban, and the file its text is saved to.
class CPropGuest : public CPropNameGo {
    Q_OBJECT
public:
    static constexpr int IDC_SAVE_TO_FILE = 290;
    static constexpr int IDC_APPEND = 291;
    static constexpr int IDC_FILE = 180;
    static constexpr int IDC_BROWSE = 292;
    CPropGuest();
    void Load(const PropSelection& sel, CKavDoc& doc) override;
    bool DoDataExchange(bool save) override;
    void UpdateControls() override;

    int32_t m_bSaveToFile = 0, m_bAppend = 0;
    std::string m_strFile;

protected:
    bool GoEditable() const override { return true; }

private:
    void Browse();
    QCheckBox* m_pSave;
    QCheckBox* m_pAppend;
    QLineEdit* m_pFile;
    QPushButton* m_pBrowse;
};

class CPropAttr : public CItemPage {
    Q_OBJECT
public:
    static constexpr int IDC_HIDDEN = 430;
    CPropAttr();
    void Load(const PropSelection& sel, CKavDoc& doc) override;
    bool DoDataExchange(bool save) override;

    int32_t m_bHidden = 0;

private:
    QCheckBox* m_pHidden;
};

class CPropTrash : public CItemPage {
    Q_OBJECT
public:
    static constexpr int IDC_EMPTY_ON_EXIT = 431;
    static constexpr int IDC_DELETE_AT_ONCE = 432;
    static constexpr int IDC_CONFIRM = 433;
    static constexpr int IDC_WITH_COMMENTS = 434;
    CPropTrash();
    void Load(const PropSelection& sel, CKavDoc& doc) override;
    bool DoDataExchange(bool save) override;
    void UpdateControls() override;

    int32_t m_bEmptyOnExit = 0, m_bDeleteAtOnce = 0, m_bConfirm = 0, m_bWithComments = 0;

private:
    void Store();
    QCheckBox* m_pEmpty;
    QCheckBox* m_pDelete;
    QCheckBox* m_pConfirm;
    QCheckBox* m_pComments;
};
