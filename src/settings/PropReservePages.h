#pragma once
// The extra pages that decide what the next patrol does: the reservation
// definition a place carries, the reservation state of an entry, the one-time
// starting number of a conference or home party, and the auto-delete rule of a
// place with its button to run it now.

#include "settings/ItemPage.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

inline constexpr int IDC_RESERVE_COMBO = 182;
inline constexpr int IDC_PRIORITY = 381;
inline constexpr int IDC_DEFINITIONS = 326;

class CPropReservePlace : public CItemPage {
    Q_OBJECT
public:
    CPropReservePlace();
    void Load(const PropSelection& sel, CKavDoc& doc) override;
    bool DoDataExchange(bool save) override;
    // TransferReservation: the definitions of the place's kind and the priority.
    void UpdateControls() override;

    int32_t m_nReserve = 0;
    QComboBox* Combo() const { return m_pCombo; }
    QLabel* Priority() const { return m_pPriority; }

private:
    void ShowPriority();
    QComboBox* m_pCombo;
    QLabel* m_pPriority;
    QPushButton* m_pDefinitions;
};

class CPropReserveSub : public CItemPage {
    Q_OBJECT
public:
    static constexpr int IDC_TEXT = 610;
    static constexpr int IDC_TEXT_LABEL = 611;
    static constexpr int IDC_LINK = 300;
    static constexpr int IDC_LINK_LABEL = 614;
    static constexpr int IDC_LINK_TOO = 616;
    CPropReserveSub();
    void Load(const PropSelection& sel, CKavDoc& doc) override;
    bool DoDataExchange(bool save) override;
    void UpdateControls() override;

    uint32_t m_dwMask = 0;
    int32_t m_nState = 1;
    std::string m_strText, m_strLink;
    int32_t m_bLinkToo = 0;
    QComboBox* Combo() const { return m_pCombo; }
    // The state of the combo's entry.
    static QString StateText(int state);

private:
    void FillStates();
    void OnStateChosen();
    int OwnerKind() const;
    QComboBox* m_pCombo;
    QLabel* m_pTextLabel;
    QLineEdit* m_pText;
    QLabel* m_pLinkLabel;
    QLineEdit* m_pLink;
    QCheckBox* m_pLinkToo;
    uint32_t m_dwFilledMask = 0;
};

class CPropReserveForumMes : public CItemPage {
    Q_OBJECT
public:
    static constexpr int IDC_CHANGE_START = 273;
    static constexpr int IDC_START = 272;
    CPropReserveForumMes();
    void Load(const PropSelection& sel, CKavDoc& doc) override;
    bool DoDataExchange(bool save) override;
    void UpdateControls() override;

    int32_t m_bChangeStart = 0;
    int32_t m_nStart = 0;

private:
    bool ReadStart(int32_t& value) const;
    QCheckBox* m_pChange;
    QLineEdit* m_pStart;
};

class CPropDelete : public CItemPage {
    Q_OBJECT
public:
    static constexpr int IDC_RULE = 121;
    static constexpr int IDC_DELETE_NOW = 553;
    CPropDelete();
    void Load(const PropSelection& sel, CKavDoc& doc) override;
    bool DoDataExchange(bool save) override;
    // TransferRule: the rules, the position, the description and the button.
    void UpdateControls() override;

    int32_t m_nPos = 0;
    QComboBox* Combo() const { return m_pCombo; }
    QLabel* Description() const { return m_pDescription; }
    QPushButton* DeleteNowButton() const { return m_pDeleteNow; }

private:
    void ShowRule();
    QComboBox* m_pCombo;
    QLabel* m_pDescription;
    QPushButton* m_pDeleteNow;
    QPushButton* m_pDefinitions;
};
