// The font dialog over a stored font record: it starts from the record, hands
// back the face, size and script with the style the record had, refuses a face
// the system lacks and a size out of range, and the pages' font buttons run it.

#include <QComboBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "framework/TestUiServices.h"
#include "platform/Codepage.h"
#include "settings/CustomizePages.h"
#include "settings/CustomizeSheet.h"
#include "settings/LogFont.h"
#include "settings/MyFontDialog.h"

namespace {

// A fixed-pitch face the machine has (the dialog offers no other for the
// text views).
QString FixedFace()
{
    // Families come in the database's order and the first fixed-pitch one wins. With none the
    // result is an empty string, which SetUp turns into a skipped test.
    for (const QString& family : QFontDatabase::families())
        if (QFontDatabase::isFixedPitch(family))
            return family;
    return {};
}

// Reads the record's first four bytes, lowest byte first. The top byte is widened to unsigned
// before the shift, because 0xFF shifted by 24 does not fit a signed int. F0 FF FF FF becomes
// 0xFFFFFFF0, that is -16.
int32_t Height(const LogFontBytes& b)
{
    return static_cast<int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (uint32_t(b[3]) << 24));
}

class FontDialog : public testing::Test {
protected:
    void SetUp() override
    {
        m_face = FixedFace();
        // GTEST_SKIP leaves SetUp at once and the test body does not run, so no dialog is opened
        // on the zeroed m_record.
        if (m_face.isEmpty())
            GTEST_SKIP() << "no fixed-pitch face on this machine";
        QFont bold(m_face);
        bold.setPointSize(12);
        bold.setBold(true);
        m_record = LogFontFromFont(bold, FONT_CHARSET_SHIFTJIS, true);
    }
    // The runner is static and would outlast the test, and the one set below holds references to
    // that test's locals.
    void TearDown() override { CMyFontDialog::SetRunner(nullptr); }

    CTestUiScope m_scope;
    QString m_face;
    LogFontBytes m_record{};
};

TEST_F(FontDialog, StartsFromTheRecordAndKeepsItsStyle)
{
    CMyFontDialog dialog(m_record, true);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle().toStdString(), "ﾌｫﾝﾄの指定");
    EXPECT_EQ(dialog.FaceBox()->currentText(), m_face);
    EXPECT_EQ(dialog.SizeBox()->currentText(), QStringLiteral("12"));
    EXPECT_EQ(dialog.ScriptBox()->currentText().toStdString(), "日本語");
    EXPECT_EQ(dialog.Sample()->text(), QStringLiteral("AaBbYyZz"));
    EXPECT_EQ(dialog.FaceBox()->fontFilters(), QFontComboBox::MonospacedFonts);
    EXPECT_EQ(dialog.FindHelpId(CMyFontDialog::IDC_SIZE), 2302u);

    dialog.SizeBox()->setEditText(QStringLiteral("20"));
    EXPECT_EQ(dialog.Sample()->font().pointSize(), 20) << "the sample follows the size";
    dialog.ScriptBox()->setCurrentIndex(dialog.ScriptBox()->findText(QString::fromUtf8("欧文")));
    dialog.OnOK();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    const LogFontBytes& chosen = dialog.GetLogFont();
    const QFont back = FontFromLogFont(chosen);
    EXPECT_EQ(back.family(), m_face);
    // The record keeps a whole-number height, so the size may come back slightly off. At 96 dots
    // per inch 20 points are 26.67 pixels, and 27 pixels are 20.25 points, still within 0.5.
    EXPECT_NEAR(back.pointSizeF(), 20.0, 0.5);
    EXPECT_TRUE(back.bold()) << "the style the dialog does not offer stays";
    EXPECT_EQ(CharsetOfLogFont(chosen), 0);
    EXPECT_LT(Height(chosen), 0) << "a character height, as the records keep it";
}

TEST_F(FontDialog, ABadFaceOrSizeKeepsTheDialogOpen)
{
    // One value is bad in each row, so the message can be tied to it: the unknown face comes with
    // a good size, the bad sizes with the record's face. 0 and 1639 lie just outside the range,
    // and "12pt" is not a whole number.
    const struct {
        const char* face;  // null: the record's
        const char* size;
        const char* message;
    } cases[] = {
        {"No Such Face 123", "12", "その名前のﾌｫﾝﾄはありません。"},
        {nullptr, "0", "1 から 1638 までの整数を入力してください。"},
        {nullptr, "1639", "1 から 1638 までの整数を入力してください。"},
        {nullptr, "12pt", "1 から 1638 までの整数を入力してください。"},
    };
    for (const auto& c : cases) {
        CMyFontDialog dialog(m_record, true);
        dialog.show();
        if (c.face)
            dialog.FaceBox()->setEditText(QString::fromUtf8(c.face));
        dialog.SizeBox()->setEditText(QString::fromUtf8(c.size));
        dialog.OnOK();
        EXPECT_TRUE(dialog.isVisible()) << c.size;
        EXPECT_EQ(dialog.GetLogFont(), m_record) << c.size;
        // The scope outlives the loop's dialogs, so the newest message is the one to compare. Its
        // text is in code page 932 and is converted first.
        const std::vector<CTestUiServices::Asked> asked = m_scope.Ui().GetAsked();
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(Cp932ToUtf8(asked.back().request.text), c.message) << c.size;
    }
}

TEST_F(FontDialog, TheTreeFontButtonRunsItAndCancelKeepsTheFont)
{
    CustomizeData data;
    data.m_process.m_fonts[2] = m_record;
    CFontPage page(data);
    page.show();
    QPushButton* button = nullptr;
    for (QPushButton* b : page.findChildren<QPushButton*>())
        if (b->text().startsWith(QString::fromUtf8("ﾌｫﾝﾄ")))
            button = b;
    ASSERT_NE(button, nullptr);
    int runs = 0;
    CMyFontDialog::SetRunner([&](CMyFontDialog& dialog) {
        ++runs;
        dialog.show();
        EXPECT_EQ(dialog.FaceBox()->fontFilters(), QFontComboBox::AllFonts) << "any face for the trees";
        dialog.SizeBox()->setEditText(QStringLiteral("16"));
        // The first run leaves with 16 already typed, so the unchanged record afterwards shows
        // that Cancel drops an edit.
        if (runs == 1)
            return IDCANCEL;
        // A refused OK leaves the result short of Accepted and is reported as a cancel, which the
        // size check at the end would catch.
        dialog.OnOK();
        return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    button->click();
    EXPECT_EQ(data.m_process.m_fonts[2], m_record);
    button->click();
    ASSERT_EQ(runs, 2);
    EXPECT_NEAR(FontFromLogFont(data.m_process.m_fonts[2]).pointSizeF(), 16.0, 0.5);
}

}  // namespace
