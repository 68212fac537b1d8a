#pragma once
// Redial ("ﾘﾀﾞｲﾔﾙ"): whether a patrol dials again, how long it waits between
// passes and how many passes it makes. Both numbers are 1 to 3000; a typed
// value past that is refused with the range, as the spins allow no more.

#include "settings/MyPropertyPage.h"

class QCheckBox;

class CRedialPage : public CMyPropertyPage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20606;
    static constexpr int IDC_REDIAL = 200;
    static constexpr int IDC_INTERVAL = 201;
    static constexpr int IDC_COUNT = 202;
    static constexpr int kLow = 1;
    static constexpr int kHigh = 3000;

    CRedialPage();
    const HelpIdPair* GetHelpIds() const override;

    int32_t m_bRedial = 0;
    int32_t m_nInterval = 60;
    int32_t m_nMaxCount = 3;

    bool DoDataExchange(bool save) override;

    QCheckBox* RedialBox() const { return m_pRedial; }
    CSpinEdit* IntervalEdit() const { return m_pInterval; }
    CSpinEdit* CountEdit() const { return m_pCount; }

private:
    void UpdateEnabled();

    QCheckBox* m_pRedial;
    CSpinEdit* m_pInterval;
    CSpinEdit* m_pCount;
    QWidget* m_pLabels[4];
};
