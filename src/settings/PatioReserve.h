#pragma once
// The last page of the patio, home-party and unknown-place insertions: the
// reservation the new place carries, and for patios and home parties the
// handle to use there (empty: the usual one).

#include "settings/MyPropertyPage.h"

class QComboBox;
class QLineEdit;

class CPatioReserve : public CMyPropertyPage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20610;
    static constexpr int IDC_HANDLE = 193;
    static constexpr int IDC_RESERVE = 182;
    static constexpr size_t kMaxHandle = 39;

    explicit CPatioReserve(int32_t kind);
    const HelpIdPair* GetHelpIds() const override;

    int32_t m_nKind;
    std::string m_strHandle;
    uint32_t m_nReserveId = 0;

    bool OnSetActive() override;
    bool OnWizardFinish() override;

    QComboBox* ReserveBox() const { return m_pReserve; }
    QLineEdit* HandleEdit() const { return m_pHandle; }

protected:
    bool OnInitDialog() override;

private:
    QComboBox* m_pReserve;
    QLineEdit* m_pHandle;
    QWidget* m_pHandleRow[2];
};
