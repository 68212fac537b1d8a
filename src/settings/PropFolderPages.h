#pragma once
// The main pages of folders (of the place tree, of a place's list, the
// favorites), of the mail folders, of the places without settings of their
// own, of home parties and patios with their handle-separator page, and of
// shortcuts to places and to messages.

#include "settings/ItemPage.h"

class QCheckBox;
class QComboBox;

inline constexpr int IDC_FOLDER_NAME = 175;

// The folder name: editable on the tree's folders and the mail folders (the
// mail folder's list header follows), shown only on the favorites and on a
// folder inside a list.
class CPropFolderName : public CItemPage {
    Q_OBJECT
public:
    enum class Edit { None, Place, PlaceWithHeader };
    explicit CPropFolderName(Edit edit);
    void Load(const PropSelection& sel, CKavDoc& doc) override;
    bool DoDataExchange(bool save) override;
    void UpdateControls() override;

    std::string m_strName;

private:
    Edit m_edit;
    QLineEdit* m_pName;
};

class CPropFolder : public CPropFolderName {
public:
    CPropFolder() : CPropFolderName(Edit::Place) {}
};
class CPropMailFolder : public CPropFolderName {
public:
    CPropMailFolder() : CPropFolderName(Edit::PlaceWithHeader) {}
};
class CPropFavorRoot : public CPropFolderName {
public:
    CPropFavorRoot() : CPropFolderName(Edit::None) {}
};
class CPropFolderSub : public CPropFolderName {
public:
    CPropFolderSub() : CPropFolderName(Edit::None) {}
};

// The places whose settings are all on their extra pages.
class CPropEmpty : public CItemPage {
public:
    void Load(const PropSelection&, CKavDoc&) override {}
};
class CPropMailRead : public CPropEmpty {};
class CPropPlaceTemplate : public CPropEmpty {};
class CPropPlaceBill3M : public CPropEmpty {};

class CPropMailWrite : public CItemPage {
    Q_OBJECT
public:
    static constexpr int IDC_SENDER = 178;
    static constexpr int IDC_MIME_MODE = 504;
    CPropMailWrite();
    void Load(const PropSelection& sel, CKavDoc& doc) override;
    bool DoDataExchange(bool save) override;
    void UpdateControls() override;

    std::string m_strSender;
    int32_t m_nMimeMode = 0;
    bool m_bMimeEnabled = false;  // only the standard sent-mail folder has the setting

private:
    QLineEdit* m_pSender;
    QComboBox* m_pMime;
};

class CPropMailSDL : public CItemPage {
    Q_OBJECT
public:
    static constexpr int IDC_COMPRESS = 422;
    CPropMailSDL();
    void Load(const PropSelection& sel, CKavDoc& doc) override;
    bool DoDataExchange(bool save) override;
    void UpdateControls() override;

    int32_t m_bCompress = 0;

private:
    QCheckBox* m_pCompress;
};

class CPropHP : public CItemPage {
    Q_OBJECT
public:
    static constexpr int IDC_OWNER = 168;
    static constexpr int IDC_PASSWORD = 116;
    static constexpr int IDC_NEW_PASSWORD = 597;
    CPropHP();
    void Load(const PropSelection& sel, CKavDoc& doc) override;
    bool DoDataExchange(bool save) override;
    void UpdateControls() override;

    std::string m_strName, m_strOwner, m_strPassword, m_strNewPassword, m_strHandle;
    int32_t m_bChangeHandle = 0;

private:
    bool IsOwnPlace() const;
    QLineEdit* m_pName;
    QLineEdit* m_pOwner;
    QLineEdit* m_pPassword;
    QLineEdit* m_pNewPassword;
    QLineEdit* m_pHandle;
    QCheckBox* m_pChangeHandle;
};

class CPropHpSep : public CItemPage {
    Q_OBJECT
public:
    static constexpr int IDC_SHOW_SEPARATED = 293;
    static constexpr int IDC_SEPARATORS = 294;
    static constexpr int IDC_POST_SEPARATED = 295;
    static constexpr int IDC_POST_SEPARATOR = 297;
    CPropHpSep();
    void Load(const PropSelection& sel, CKavDoc& doc) override;
    bool DoDataExchange(bool save) override;
    void UpdateControls() override;

    int32_t m_bShowSeparated = 0, m_bPostSeparated = 0;
    std::string m_strSeparators, m_strPostSeparator;

private:
    void ReapplySeparators();
    QCheckBox* m_pShow;
    QLineEdit* m_pSeparators;
    QCheckBox* m_pPost;
    QLineEdit* m_pPostSeparator;
    bool m_bReapplyNoted = false;
};

// A shortcut to a place (in the place tree) or to a message (an entry).
class CPropShortcutBase : public CItemPage {
    Q_OBJECT
public:
    static constexpr int IDC_SHORTCUT_NAME = 299;
    static constexpr int IDC_TARGET = 300;
    static constexpr int IDC_TARGET_TITLE = 167;
    explicit CPropShortcutBase(bool message);
    void Load(const PropSelection& sel, CKavDoc& doc) override;
    bool DoDataExchange(bool save) override;
    void UpdateControls() override;

    std::string m_strName, m_strTarget, m_strTargetTitle;

    // The titles of the place and its ancestors below the service root, from
    // the top down, joined by " / "; empty when no place has the id.
    static std::string TargetPath(const CKavDoc& doc, uint32_t placeUid);

private:
    bool m_bMessage;
    QLineEdit* m_pName;
    QLineEdit* m_pTarget;
    QLineEdit* m_pTargetTitle = nullptr;
};

class CPropShortcut : public CPropShortcutBase {
public:
    CPropShortcut() : CPropShortcutBase(false) {}
};
class CPropSubjectShortcut : public CPropShortcutBase {
public:
    CPropSubjectShortcut() : CPropShortcutBase(true) {}
};
