/*
 * Converts texts between the store's Shift-JIS, the screen's Unicode and the file system's bytes,
 * and sends message boxes through the UI services. Paths have converters of their own, since their
 * bytes must not pass through the Shift-JIS conversion.
 */
#include "settings/SheetText.h"

#include <QFile>
#include <QLineEdit>

#include "framework/AppState.h"
#include "framework/UiServices.h"
#include "platform/Codepage.h"
#include "res/StringTable.h"

QString Tr(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

QString ScreenSjis(const std::string& sjis)
{
    return QString::fromStdString(Cp932ToUtf8(sjis));
}

std::string FromScreen(const QString& text)
{
    return Utf8ToCp932(text.toStdString());
}

QString PathOnScreen(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string PathFromScreen(const QString& text)
{
    return QFile::encodeName(text).toStdString();
}

std::string UpperAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

int SheetMessage(uint32_t textId, uint32_t style, const std::string& arg)
{
    CUiServices* ui = GetApp().m_pUiServices;
    if (!ui)
        return IDCANCEL;
    // An empty argument picks the call without one.
    return arg.empty() ? ui->MessageBox(textId, style, 0) : ui->MessageBox(textId, style, 0, arg);
}

int SheetMessageText(const std::string& sjis, uint32_t style)
{
    CUiServices* ui = GetApp().m_pUiServices;
    return ui ? ui->MessageBoxText(sjis, style) : IDCANCEL;
}

void MakeUpperCaseEdit(QLineEdit* edit)
{
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        const QString upper = text.toUpper();
        if (upper == text)
            return;
        // setText puts the cursor at the end, so its place is kept and set again, or typing in the
        // middle would jump. The handler does not call itself: setText sends textChanged, not
        // textEdited.
        const int cursor = edit->cursorPosition();
        edit->setText(upper);
        edit->setCursorPosition(cursor);
    });
}

QString TrId(uint32_t id)
{
    return ScreenSjis(LoadString(id));
}
