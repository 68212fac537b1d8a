#pragma once
// The pages of forum and patio administration: the maintenance place, the
// own patio's setup, the applicants, the admission assistant and the refused
// IDs. They edit the administration data the document keeps (the own patio's
// block, or the forum's maintenance record found by the place's path), which
// the next patrol carries out.

#include "settings/PropPlacePages.h"

class QCheckBox;
class QComboBox;
class QTreeWidget;
struct MaintenanceLists;

// The administration data of a maintenance or status place, found afresh at
// every use (a patrol may replace a record between two edits).
struct AdminData {
    MaintenanceLists* lists = nullptr;
    std::string* password = nullptr;
    std::string* newPassword = nullptr;
    int32_t* assistant = nullptr;  // the admission assistant's mode
    bool patio = false;
};
AdminData FindAdminData(CKavDoc& doc, const CItem& place);

class CPropPlaceSom : public CPropNameGo {
    Q_OBJECT
public:
    static constexpr int IDC_CHANGE_PASSWORD = 600;
    CPropPlaceSom();
    void UpdateControls() override;
    // "保守ﾊﾟｽﾜｰﾄﾞの変更": the maintenance password of the place's forum or
    // of the own patio (store/PasswordChange.h).
    void OnChangePassword();
    QPushButton* ChangeButton() const { return m_pChange; }

private:
    QPushButton* m_pChange;
};

class CPropPatioSetup : public CItemPage {
    Q_OBJECT
public:
    static constexpr int IDC_SETUP = 601;
    static constexpr int IDC_APPROVE_EXISTING = 602;
    CPropPatioSetup();
    void Load(const PropSelection& sel, CKavDoc& doc) override;
    bool DoDataExchange(bool save) override;
    void UpdateControls() override;

    int32_t m_nSetup = 0, m_bApproveExisting = 0;

private:
    QComboBox* m_pSetup;
    QCheckBox* m_pApprove;
};

// A list of administration entries whose rows step through their states.
class CPropAdminList : public CItemPage {
    Q_OBJECT
public:
    CPropAdminList(const char* caption, std::initializer_list<const char*> columns);
    void Load(const PropSelection&, CKavDoc&) override {}
    void UpdateControls() override { Fill(-1); }
    QTreeWidget* ListControl() const { return m_pList; }
    // The row's state advanced as a click on its icon or F9 does it.
    void StepState(int row);

protected:
    virtual std::vector<std::unique_ptr<struct MaintenanceEntry>>* Entries() const;
    virtual std::vector<QString> RowTexts(const struct MaintenanceEntry& entry) const = 0;
    virtual int NextState(int state) const = 0;
    void Fill(int select);
    AdminData Admin() const;
    bool eventFilter(QObject* watched, QEvent* event) override;

    QTreeWidget* m_pList;
};

class CPropAccept : public CPropAdminList {
    Q_OBJECT
public:
    static constexpr int IDC_APPROVE_ALL = 603;
    static constexpr int IDC_WELCOME_ALL = 604;
    CPropAccept();
    void UpdateControls() override;
    void SetAll(int state);

protected:
    std::vector<QString> RowTexts(const struct MaintenanceEntry& entry) const override;
    int NextState(int state) const override;

private:
    QPushButton* m_pWelcomeAll;
};

class CPropReject : public CPropAdminList {
    Q_OBJECT
public:
    static constexpr int IDC_ADD = 605;
    static constexpr int IDC_REMOVE = 606;
    CPropReject();
    void Add();
    void RemoveSelected();
    // The edited ID of a new record: cut, upper case, checked.
    void Rename(int row, const QString& text);

protected:
    std::vector<std::unique_ptr<struct MaintenanceEntry>>* Entries() const override;
    std::vector<QString> RowTexts(const struct MaintenanceEntry& entry) const override;
    int NextState(int state) const override;
};

class CPropAcceptAssist : public CItemPage {
    Q_OBJECT
public:
    static constexpr int IDC_AT_ONCE = 607;
    static constexpr int IDC_WELCOME = 608;
    static constexpr int IDC_IDS = 609;
    static constexpr int IDC_ADD = 610;
    static constexpr int IDC_REMOVE = 611;
    CPropAcceptAssist();
    void Load(const PropSelection& sel, CKavDoc& doc) override;
    bool DoDataExchange(bool save) override;
    void UpdateControls() override;

    int32_t m_bAtOnce = 0, m_bWelcome = 0;
    QTreeWidget* ListControl() const { return m_pList; }

private:
    void StoreMode();
    void Fill(int select);
    QCheckBox* m_pAtOnce;
    QCheckBox* m_pWelcome;
    QTreeWidget* m_pList;
    QPushButton* m_pRemove;
};
