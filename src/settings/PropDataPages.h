#pragma once
// The extra pages of stored and composed data: a place's templates, the files
// attached to a composed item, a downloaded file's name, a received mail's
// header, the stored data of advanced mode and the send status; and the main
// page of a board post being written.

#include <array>
#include <vector>

#include "settings/PropComposedPages.h"

struct AttachmentRecord;
class QComboBox;
class QPlainTextEdit;
class QTreeWidget;

class CPropTemplateMes : public CItemPage {
    Q_OBJECT
public:
    CPropTemplateMes();
    void Load(const PropSelection& sel, CKavDoc& doc) override;
    bool DoDataExchange(bool save) override;
    // FillTemplateCombo: the templates into the three combos, their labels.
    void UpdateControls() override;

    // Link number, second template number, template number.
    std::array<int32_t, 3> m_nPos{-1, -1, -1};
    QComboBox* Combo(size_t i) const { return m_pCombo[i]; }

    // Template number and combo position: 0 "(通常)", -1 "(なし)", else the
    // template's place in the folder's list plus one.
    static int32_t NumberToPos(const CItemArray* templates, int32_t number);
    static int32_t PosToNumber(const CItemArray* templates, int32_t pos);

private:
    void Choose(size_t which);
    std::array<QComboBox*, 3> m_pCombo{};
    std::array<QLabel*, 3> m_pLabel{};
};

class CPropWriteEnclosure : public CItemPage {
    Q_OBJECT
public:
    static constexpr int IDC_LIST = 360;
    static constexpr int IDC_ADD = 361;
    static constexpr int IDC_REMOVE = 362;
    CPropWriteEnclosure();
    void Load(const PropSelection& sel, CKavDoc& doc) override;
    void UpdateControls() override;

    std::vector<std::string> m_paths;
    QTreeWidget* ListControl() const { return m_pList; }
    // Adds the file as the member's choice would.
    void AddFile(const std::string& path);
    void RemoveSelected();

private:
    void Fill(int select);
    void Store();
    QTreeWidget* m_pList;
    QPushButton* m_pAdd;
    QPushButton* m_pRemove;
};

// The attachments of the message the browser frame shows: opened or saved
// decoded.
class CPropReadEnclosure : public CItemPage {
    Q_OBJECT
public:
    static constexpr int IDC_LIST = 363;
    static constexpr int IDC_OPEN = 364;
    static constexpr int IDC_SAVE = 365;
    CPropReadEnclosure();
    void Load(const PropSelection&, CKavDoc&) override {}
    void UpdateControls() override;

    QTreeWidget* ListControl() const { return m_pList; }
    QPushButton* OpenButton() const { return m_pOpen; }
    QPushButton* SaveButton() const { return m_pSave; }
    void OpenSelected();
    void SaveSelected();

private:
    // The selected row's record, read from the frame at each use.
    const AttachmentRecord* Selected() const;
    int SelectedRow() const;
    void UpdateButtons();
    QTreeWidget* m_pList;
    QPushButton* m_pOpen;
    QPushButton* m_pSave;
};

class CPropFileDown : public CItemPage {
    Q_OBJECT
public:
    static constexpr int IDC_FILE_NAME = 380;
    static constexpr int IDC_RENAME = 381;
    static constexpr int IDC_FORGET = 382;
    CPropFileDown();
    void Load(const PropSelection& sel, CKavDoc& doc) override;
    bool DoDataExchange(bool save) override;

    std::string m_strFile;

private:
    void Rename();
    void Forget();
    void Changed(const std::string& path);
    QLineEdit* m_pFile;
    QPushButton* m_pRename;
    QPushButton* m_pForget;
};

class CPropMailReceivedDetail : public CItemPage {
public:
    CPropMailReceivedDetail();
    void Load(const PropSelection& sel, CKavDoc& doc) override;
    bool DoDataExchange(bool save) override;

    std::string m_strHeader;

private:
    QPlainTextEdit* m_pHeader;
};

class CPropAdvanced : public CItemPage {
    Q_OBJECT
public:
    static constexpr int IDC_DATA_FILE = 390;
    static constexpr int IDC_OFFSET = 391;
    static constexpr int IDC_LENGTH = 392;
    static constexpr int IDC_APPLY = 393;
    static constexpr int IDC_SOURCE = 394;
    CPropAdvanced();
    void Load(const PropSelection& sel, CKavDoc& doc) override;
    bool DoDataExchange(bool save) override;
    void UpdateControls() override;

    std::string m_strDataFile;
    int32_t m_nOffset = 0, m_nLength = 0;

private:
    void Apply();
    void ShowSource();
    QLineEdit* m_pDataFile;
    CSpinEdit* m_pOffset;
    CSpinEdit* m_pLength;
    QPushButton* m_pSource;
};

class CPropStatus : public CItemPage {
public:
    CPropStatus();
    void Load(const PropSelection& sel, CKavDoc& doc) override;
    bool DoDataExchange(bool save) override;

    std::string m_strStatus;

private:
    QLineEdit* m_pStatus;
};

// A board post being written: title, search key, date, template.
class CPropWriteBbs : public CPropComposed {
    Q_OBJECT
public:
    static constexpr int IDC_SEARCH_KEY = 291;
    CPropWriteBbs();
    void Load(const PropSelection& sel, CKavDoc& doc) override;
    bool DoDataExchange(bool save) override;
    void UpdateControls() override;

    std::string m_strSearchKey;

protected:
    std::string AutoTitle(bool) override;
    bool IsUpload() const override { return true; }

private:
    QComboBox* m_pSearchKey;
};
