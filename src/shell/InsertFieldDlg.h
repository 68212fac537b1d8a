#pragma once
// The dialog that puts a field code into a template being edited: the kind of
// field, and for dates and times the format, with a sample of the current
// time in it.

#include <cstdint>
#include <string>

#include "framework/qt/MyHelpDialog.h"

class QComboBox;
class QLineEdit;
class QListWidget;

inline constexpr uint32_t IDD_INSERT_FIELD = 124;
inline constexpr int IDC_FIELD_KINDS = 119;
inline constexpr int IDC_FIELD_FORMAT = 412;
inline constexpr int IDC_FIELD_SAMPLE = 413;

class CInsertFieldDlg : public CMyHelpDialog {
    Q_OBJECT
public:
    explicit CInsertFieldDlg(QWidget* parent = nullptr);

    const HelpIdPair* GetHelpIds() const override;
    // After OK: the kind chosen, and its format (dates and times only).
    int GetKind() const { return m_nKind; }
    const std::string& GetFormat() const { return m_strFormat; }

    QListWidget* GetKindList() const { return m_pKinds; }
    QComboBox* GetFormatBox() const { return m_pFormat; }
    QLineEdit* GetSample() const { return m_pSample; }
    void OnOK();

private:
    void OnKindChanged();
    void ShowSample();
    // The date and time kinds take a format; the others none.
    int FormatStyleOf(int kind) const;

    QListWidget* m_pKinds;
    QComboBox* m_pFormat;
    QLineEdit* m_pSample;
    int m_nKind = -1;
    std::string m_strFormat;
    uint64_t m_ftNow = 0;
};
