/*
 * Carries out the store's desktop requests through Qt. Paths and links take one route: UrlOf turns
 * the text into a URL, Open refuses an empty one or a local file that does not exist, and the rest
 * goes to the replaceable opener or to QDesktopServices. File names are converted with Qt's file
 * name encoding, while labels, filters and key names are Shift-JIS on the store's side and are
 * converted separately. Mixing up the two conversions would garble names that are not ASCII.
 */
#include "shell/QtShellServices.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeySequence>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include "framework/AppState.h"
#include "framework/qt/VirtualKeys.h"
#include "platform/Codepage.h"
#include "res/StringTable.h"
#include "shell/MainMenu.h"

namespace {

constexpr size_t kMaxKeyName = 31;

QString PathOnScreen(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

bool IsAllowedScheme(const QString& scheme)
{
    // The comparison is case-sensitive, so the caller passes the scheme in lower case.
    return scheme == u"http" || scheme == u"https" || scheme == u"ftp" || scheme == u"mailto" || scheme == u"file";
}

}  // namespace

// The position of the first colon decides. "C:\a.txt" has it at 1 and "/tmp/a:b" starts with a
// slash, so both are files. "mailto:x" has it at 6 and is read as a link. A scheme not on the list
// gives an empty URL, which Open refuses.
QUrl CQtShellServices::UrlOf(const std::string& path)
{
    const QString text = PathOnScreen(path);
    const qsizetype colon = text.indexOf(u':');
    // "C:" or a path without a scheme is a file; only known link schemes are
    // handed on as links, so a text from a message cannot start something else.
    if (colon > 1 && !text.startsWith(u'/')) {
        const QUrl url(text, QUrl::StrictMode);
        if (url.isValid() && IsAllowedScheme(url.scheme().toLower()))
            return url;
        return {};
    }
    return QUrl::fromLocalFile(QDir::cleanPath(text));
}

bool CQtShellServices::Open(const std::string& path)
{
    const QUrl url = UrlOf(path);
    if (url.isEmpty())
        return false;
    // Only local files can be checked beforehand; a web or mail link is handed on as it is.
    if (url.isLocalFile() && !QFile::exists(url.toLocalFile()))
        return false;
    return m_opener ? m_opener(url) : QDesktopServices::openUrl(url);
}

bool CQtShellServices::OpenWithShell(const std::string& path, const std::string&)
{
    // The desktop's handler runs apart from this process: there is no process
    // to wait for, so the copy stays in the private temporary folder.
    return Open(path);
}

void CQtShellServices::OpenWithShellAsync(const std::string& path)
{
    // The zero timer lets the caller finish first and opens the file from the event loop. The path
    // is captured by value because the caller's string may be gone by then. As no result can be
    // returned, a failure is shown as a message.
    QPointer<QWidget> owner = m_owner;
    QTimer::singleShot(0, qApp, [this, path, owner] {
        if (!Open(path))
            if (CUiServices* ui = GetApp().m_pUiServices)
                ui->MessageBox(1105, MB_ICONEXCLAMATION);
    });
}

int CQtShellServices::DeleteToRecycleBin(const std::string& path)
{
    QString name = PathOnScreen(path);
    // The result is a code, not a truth value: 0 means success.
    return QFile::moveToTrash(name) ? 0 : 1;
}

// Worked example: "Text|*.txt;*.log||" splits into "Text", "*.txt;*.log" and two empty parts, and
// becomes "Text (*.txt *.log)". Qt separates patterns with spaces and filters with ";;".
QString CQtShellServices::QtFilterOf(const std::string& sjisFilter)
{
    const QStringList parts = QString::fromStdString(Cp932ToUtf8(sjisFilter)).split(u'|');
    QStringList filters;
    // Parts are read in pairs, so a last text without a pattern is left out. An empty text marks
    // the end of the list.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        QString pattern = parts[i + 1];
        pattern.replace(u';', u' ');
        filters << parts[i].trimmed() + QStringLiteral(" (") + pattern + u')';
    }
    return filters.join(QStringLiteral(";;"));
}

std::string CQtShellServices::BrowseForSaveFile(const std::string& fileName, const std::string& startFolder)
{
    const QString start = QDir(PathOnScreen(startFolder)).filePath(PathOnScreen(fileName));
    const QString chosen = QFileDialog::getSaveFileName(m_owner, QString::fromStdString(Cp932ToUtf8(LoadString(1103))),
                                                        start, QtFilterOf(LoadString(1078)));
    // A cancelled dialog gives an empty string. A chosen name goes back in the file name encoding,
    // the reverse of PathOnScreen.
    return chosen.isEmpty() ? std::string() : QFile::encodeName(chosen).toStdString();
}

std::string CQtShellServices::BrowseForOpenFile(const std::string& startFolder)
{
    const QString chosen = QFileDialog::getOpenFileName(m_owner, QString::fromStdString(Cp932ToUtf8(LoadString(1104))),
                                                        PathOnScreen(startFolder), QtFilterOf(LoadString(1078)));
    return chosen.isEmpty() ? std::string() : QFile::encodeName(chosen).toStdString();
}

int CQtShellServices::QtKeyOfVirtualKey(uint32_t vk)
{
    // The leading :: picks the global function; without it this method would call itself.
    return ::QtKeyOfVirtualKey(vk);
}

std::string CQtShellServices::GetKeyName(uint32_t virtualKey)
{
    const int key = QtKeyOfVirtualKey(virtualKey);
    if (key == 0)
        return {};
    QString name;
    // The modifier keys get fixed names here; the other keys are named by Qt in the platform's own
    // style.
    switch (key) {
    case Qt::Key_Shift: name = QStringLiteral("Shift"); break;
    case Qt::Key_Control: name = QStringLiteral("Ctrl"); break;
    case Qt::Key_Alt: name = QStringLiteral("Alt"); break;
    default: name = QKeySequence(key).toString(QKeySequence::NativeText); break;
    }
    std::string sjis = Utf8ToCp932(name.toStdString());
    // The limit counts Shift-JIS bytes, not characters, so it is applied after the conversion.
    if (sjis.size() > kMaxKeyName)
        sjis.resize(kMaxKeyName);
    return sjis;
}

// The table id is ignored: every caller gets this one list. F5 (0x74) appears three times, told
// apart only by its modifier flags, so each combination of key and flags must stay unique.
std::vector<AccelEntry> CQtShellServices::LoadAccelerators(uint32_t)
{
    // The main window's keys, as its command table gives them.
    return {
        {FVIRTKEY, 0x73, static_cast<uint16_t>(ID_COMM_AUTOPATROL)},                // F4
        {FVIRTKEY, 0x74, static_cast<uint16_t>(ID_COMM_CONFIRM_PATROL)},            // F5
        {FVIRTKEY | FCONTROL, 0x74, static_cast<uint16_t>(ID_COMM_LOGIN_ONLY)},     // Ctrl+F5
        {FVIRTKEY | FSHIFT, 0x74, static_cast<uint16_t>(ID_COMM_ABORT)},            // Shift+F5
        {FVIRTKEY, 0x7B, static_cast<uint16_t>(ID_COMM_SKIP)},                      // F12
        {FVIRTKEY | FALT, 0x0D, static_cast<uint16_t>(ID_FILE_PROPERTIES)},         // Alt+Return
        {FVIRTKEY | FCONTROL, 'S', static_cast<uint16_t>(ID_FILE_SAVE_ALL)},        // Ctrl+S
    };
}

int CQtShellServices::GetWheelScrollLines()
{
    return QApplication::wheelScrollLines();
}
