#pragma once
// The condition page of one mail-assistant rule, alone on its sheet: the texts
// to look for, the sorts of mail, and the mail folder to move to (for sent
// mail also the place of the answered mail). The lists name places by their
// index in the place tree; the rule keeps the folder's number.

#include <cstdint>
#include <initializer_list>
#include <string>

#include "settings/MyPropertyPage.h"

class CKavDoc;
class QCheckBox;
class QComboBox;
class QLineEdit;

// Both condition pages' place lists: the entries and the choosing of one.
class CAssistConditionBase : public CMyPropertyPage {
    Q_OBJECT
public:
    static constexpr int IDC_SUBJECT = 167;
    static constexpr int IDC_TEXT = 140;
    static constexpr int IDC_BINARY = 320;
    static constexpr int IDC_DESTINATION = 323;
    static constexpr int ITEM_HEIGHT = 18;

    CAssistConditionBase(uint32_t templateId, const char* caption, CKavDoc& doc);

    QComboBox* DestinationList() const { return m_pDestination; }
    QLineEdit* SubjectEdit() const { return m_pSubject; }
    QCheckBox* TextBox() const { return m_pText; }
    QCheckBox* BinaryBox() const { return m_pBinary; }

protected:
    CKavDoc& Doc() const { return m_doc; }
    QLineEdit* AddEdit(int id, const char* label);
    QCheckBox* AddCheck(int id, const char* label);
    // The "種類:" row of the sorts of mail.
    void AddKindRow(std::initializer_list<QCheckBox*> boxes);
    QComboBox* AddPlaceList(int id, const char* label);
    // icon: 2 received mail, 3 sent mail, 4 mail folder, else none; place -1
    // for the entry that names no place.
    void AddPlace(QComboBox* list, int32_t place, const std::string& sjisText, int icon);
    void AddMailFolder(QComboBox* list, int32_t place);
    // The folder number of the entry's place (-1 for the entry without one).
    int32_t PlaceIdAt(const QComboBox* list, int row) const;
    int32_t PlaceAt(const QComboBox* list, int row) const;
    // The entry of the mail folder with the number, or -1.
    int FindFolder(const QComboBox* list, int32_t id) const;

    QComboBox* m_pDestination = nullptr;
    QLineEdit* m_pSubject = nullptr;
    QCheckBox* m_pText = nullptr;
    QCheckBox* m_pBinary = nullptr;
    QWidget* m_pConditions = nullptr;  // the "条件" group's grid
    int m_nRow = 0;

private:
    CKavDoc& m_doc;
};

class CAssistCondition : public CAssistConditionBase {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20620;
    static constexpr int IDC_NAME = 193;
    static constexpr int IDC_ID = 200;
    static constexpr int IDC_REPLY_TO = 201;
    static constexpr int IDC_NAPLPS = 321;

    explicit CAssistCondition(CKavDoc& doc);
    const HelpIdPair* GetHelpIds() const override;
    bool DoDataExchange(bool save) override;

    std::string m_strSubject, m_strName, m_strID, m_strReplyTo;  // Shift-JIS
    bool m_bText = true, m_bBinary = true, m_bNaplps = true;
    int32_t m_nDestination = 0;

    QLineEdit* NameEdit() const { return m_pName; }
    QLineEdit* IdEdit() const { return m_pID; }
    QLineEdit* ReplyToEdit() const { return m_pReplyTo; }
    QCheckBox* NaplpsBox() const { return m_pNaplps; }

protected:
    bool OnInitDialog() override;

private:
    QLineEdit* m_pName;
    QLineEdit* m_pID;
    QLineEdit* m_pReplyTo;
    QCheckBox* m_pNaplps;
};

class CAssistConditionSend : public CAssistConditionBase {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20679;
    static constexpr int IDC_RECIPIENT = 179;
    static constexpr int IDC_SOURCE = 324;

    explicit CAssistConditionSend(CKavDoc& doc);
    const HelpIdPair* GetHelpIds() const override;
    bool DoDataExchange(bool save) override;

    std::string m_strSubject, m_strRecipient;
    bool m_bText = true, m_bBinary = true;
    int32_t m_nSource = -1;
    int32_t m_nDestination = 0;

    QLineEdit* RecipientEdit() const { return m_pRecipient; }
    QComboBox* SourceList() const { return m_pSource; }

protected:
    bool OnInitDialog() override;

private:
    QLineEdit* m_pRecipient;
    QComboBox* m_pSource;
};
