#pragma once
// Texts between the pages and the store: the program keeps Shift-JIS, the
// screen shows Unicode, and paths are file-system bytes. The pages' messages go
// through the application's UI services, so tests can answer them.

#include <QString>
#include <cstdint>
#include <string>

// A text of the program's own (UTF-8 source) for the screen.
QString Tr(const char* utf8);
QString ScreenSjis(const std::string& sjis);
std::string FromScreen(const QString& text);
QString PathOnScreen(const std::string& path);
std::string PathFromScreen(const QString& text);
std::string UpperAscii(std::string text);

// A message box of the string table (or of a Shift-JIS text); the answer, or
// IDCANCEL when no UI services exist.
int SheetMessage(uint32_t textId, uint32_t style, const std::string& arg = {});
int SheetMessageText(const std::string& sjis, uint32_t style);

class QLineEdit;
// An edit whose typed letters become upper case (IDs, short names, GO words).
void MakeUpperCaseEdit(QLineEdit* edit);
// A string-table text for the screen.
QString TrId(uint32_t id);
