#pragma once
// The program's font dialog ("ﾌｫﾝﾄの指定"): the face, the size, the script
// (the character set the stored record carries) and a sample, over one of the
// document's stored font records. Style, colour, strike-out and underline are
// not offered: the records keep what they had. A face the system does not
// have, or a size outside 1 to 1638 points, keeps the dialog open with a
// message.

#include <QFont>
#include <cstdint>
#include <functional>
#include <string>

#include "framework/qt/MyHelpDialog.h"
#include "store/ProcessSettings.h"

class QComboBox;
class QFontComboBox;
class QLabel;

class CMyFontDialog : public CMyHelpDialog {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20492;
    static constexpr int IDC_FACE_LABEL = 1088;
    static constexpr int IDC_FACE = 1136;
    static constexpr int IDC_SIZE_LABEL = 1090;
    static constexpr int IDC_SIZE = 1138;
    static constexpr int IDC_SAMPLE = 1092;
    static constexpr int IDC_SCRIPT_LABEL = 1094;
    static constexpr int IDC_SCRIPT = 1140;
    static constexpr int MIN_POINTS = 1;
    static constexpr int MAX_POINTS = 1638;

    // fixedOnly: only fixed-pitch faces are offered, and the record says so.
    CMyFontDialog(const LogFontBytes& font, bool fixedOnly, QWidget* parent = nullptr);
    const HelpIdPair* GetHelpIds() const override;

    // The chosen font (after OK).
    const LogFontBytes& GetLogFont() const { return m_font; }
    void OnOK();

    QFontComboBox* FaceBox() const { return m_pFace; }
    QComboBox* SizeBox() const { return m_pSize; }
    QComboBox* ScriptBox() const { return m_pScript; }
    QLabel* Sample() const { return m_pSample; }

    // What runs the dialog in place of its modal loop (tests).
    using Runner = std::function<int(CMyFontDialog& dialog)>;
    static void SetRunner(Runner runner);
    int Run();

private:
    void UpdateSample();
    // Empty when the face exists and the size is in range; else the message,
    // and the control it is about.
    std::string CheckControls(QWidget*& offending) const;
    QFont ChosenFont() const;

    LogFontBytes m_font;
    bool m_bFixedOnly;
    QFontComboBox* m_pFace;
    QComboBox* m_pSize;
    QComboBox* m_pScript;
    QLabel* m_pSample;
};

// The font button of a page: the dialog on the record; true when the member
// chose a font (the record then holds it).
bool ChooseFont(QWidget* parent, LogFontBytes& font, bool fixedOnly);
