#pragma once
// The main pages of what the member writes for the patrol to send: mail to
// send, forward mail, a post, a binary mail, a file reserved for upload, and
// the message templates they start from. All of them edit entries of a
// place's list: the list is marked modified and the main window is told.

#include <functional>

#include "settings/ItemPage.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"

class QCheckBox;
class QComboBox;
class QPushButton;

inline constexpr int IDC_COMPOSED_TITLE = 167;
inline constexpr int IDC_RECIPIENTS = 179;
inline constexpr int IDC_SENDER_NAME = 178;
inline constexpr int IDC_MADE = 113;
inline constexpr int IDC_TEMPLATE = 197;
inline constexpr int IDC_AUTO_TITLE = 192;
inline constexpr int IDC_ADDRESS_BOOK = 246;
inline constexpr int IDC_TYPE = 135;
inline constexpr int IDC_SEND_FILE = 180;
inline constexpr int IDC_CHOOSE_FILE = 247;
// Flags of composed items.
inline constexpr uint32_t COMPOSED_TITLE_TYPED = 0x2000;
inline constexpr uint32_t FORWARD_TEXT_FIXED = ITEM_FORWARDED;

// The controls and behaviours the composed items' pages share; each page
// builds the rows it has.
class CPropComposed : public CItemPage {
    Q_OBJECT
public:
    CPropComposed();
    void Load(const PropSelection& sel, CKavDoc& doc) override;
    bool DoDataExchange(bool save) override;
    void UpdateControls() override;

    // The address book's address appended to the recipients; false without a
    // recipients field.
    bool AddAddress(const std::string& address);

    std::string m_strTitle, m_strRecipients, m_strSender, m_strMade, m_strFile;
    int32_t m_nTemplatePos = 0;
    int32_t m_bAutoTitle = 0;

    QLineEdit* TitleEdit() const { return m_pTitle; }
    QLineEdit* RecipientsEdit() const { return m_pRecipients; }
    QComboBox* TemplateCombo() const { return m_pTemplate; }

protected:
    void AddTitle(const char* label = "題名(&S):");
    void AddRecipients(const char* label);
    void AddSender();
    void AddMade(const char* label = "作成日時(&D):");
    void AddTemplate();
    void AddAutoTitle();
    void AddFile();

    // Whether a title typed sets "title typed".
    virtual bool MarksTypedTitle() const { return true; }
    // The upload file keeps its automatic-title flag and tells the view of
    // more of its fields.
    virtual bool IsUpload() const { return false; }
    // Whether a template choice or a changed field is news for the message view.
    bool TemplateChosen() const;
    // The title the page makes when it is automatic; stored by MakeAutoTitle.
    virtual std::string AutoTitle(bool) { return {}; }
    virtual void OnAutoTitleOn() {}
    // The automatic title made, stored, announced.
    void MakeAutoTitle(bool reTwo);
    void StoreTitle(const std::string& title);
    // The reply title of the message the item answers, the forward title of
    // the one it forwards (none found: empty).
    std::string ReplyTitleOfAnswered(bool plain, bool reTwo);
    std::string ForwardTitleOfForwarded();
    // The text field (recipients, search key) into the item.
    void StoreText(const std::string& text, bool templateField);
    virtual bool RecipientsFillTemplate() const { return false; }
    // The template of the position: its number, message title and "RE^2:" wish.
    struct TemplateInfo {
        int32_t number = 0;
        std::string title;
        bool reTwo = false;
    };
    TemplateInfo TemplateAt(int pos);
    virtual void OnTemplateChosen();
    void FillTemplateCombo();

    QLineEdit* m_pTitle = nullptr;
    QLineEdit* m_pRecipients = nullptr;
    QPushButton* m_pAddressBook = nullptr;
    QLineEdit* m_pSender = nullptr;
    QLineEdit* m_pMade = nullptr;
    QComboBox* m_pTemplate = nullptr;
    QCheckBox* m_pAutoTitle = nullptr;
    QLineEdit* m_pFile = nullptr;
    QPushButton* m_pChooseFile = nullptr;

private:
    using TitleBuffer = char[CItemArray::REPLY_TITLE_SIZE];
    std::string TitleFromReferred(const std::function<void(CItemArray&, int32_t, TitleBuffer&)>& make);
    void ChooseFile();
    void FileChanged();
};

class CPropWrite : public CPropComposed {
    Q_OBJECT
public:
    CPropWrite();
    void UpdateControls() override;

protected:
    bool RecipientsFillTemplate() const override { return true; }
    std::string AutoTitle(bool reTwo) override;
};

class CPropForwardMail : public CPropComposed {
    Q_OBJECT
public:
    CPropForwardMail();
    void UpdateControls() override;

protected:
    std::string AutoTitle(bool reTwo) override;
};

class CPropWriteMes : public CPropComposed {
    Q_OBJECT
public:
    CPropWriteMes();
    void Load(const PropSelection& sel, CKavDoc& doc) override;
    bool DoDataExchange(bool save) override;
    void UpdateControls() override;

    std::string m_strKind;

protected:
    std::string AutoTitle(bool reTwo) override;

private:
    bool IsComment() const;
    QLineEdit* m_pKind;
};

class CPropSendBinMail : public CPropComposed {
    Q_OBJECT
public:
    CPropSendBinMail();
    void Load(const PropSelection& sel, CKavDoc& doc) override;
    bool DoDataExchange(bool save) override;

    int32_t m_nType = 0;

protected:
    bool MarksTypedTitle() const override { return false; }

private:
    QComboBox* m_pType;
};

class CPropUploadFile : public CPropComposed {
    Q_OBJECT
public:
    static constexpr int IDC_SEARCH_KEY = 291;
    CPropUploadFile();
    void Load(const PropSelection& sel, CKavDoc& doc) override;
    bool DoDataExchange(bool save) override;

    int32_t m_nType = 0;
    std::string m_strSearchKey;

protected:
    bool IsUpload() const override { return true; }
    std::string AutoTitle(bool) override;

private:
    QComboBox* m_pType;
    QLineEdit* m_pSearchKey;
};

class CPropTemplate : public CItemPage {
    Q_OBJECT
public:
    static constexpr int IDC_MESSAGE_TITLE = 455;
    static constexpr int IDC_INSERT_LINE = 195;
    static constexpr int IDC_QUOTE = 336;
    static constexpr int IDC_RE_TWO = 581;
    CPropTemplate();
    void Load(const PropSelection& sel, CKavDoc& doc) override;
    bool DoDataExchange(bool save) override;

    std::string m_strName, m_strMessageTitle, m_strInsertLine;
    int32_t m_bQuote = 0, m_bReTwo = 0;

private:
    void Modified();
    QLineEdit* m_pName;
    QLineEdit* m_pMessageTitle;
    QLineEdit* m_pInsertLine;
    QCheckBox* m_pQuote;
    QCheckBox* m_pReTwo;
};
