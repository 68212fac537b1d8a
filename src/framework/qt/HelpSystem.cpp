#include "framework/qt/HelpSystem.h"

#include <QFile>
#include <QWhatsThis>
#include <QWidget>

#include "platform/Codepage.h"
#include "res/StringTable.h"

namespace {

QString Unescape(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\' && i + 1 < text.size()) {
            const QChar next = text[++i];
            out += next == u'n' ? QChar(u'\n') : next;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

CHelpSystem& CHelpSystem::Global()
{
    static CHelpSystem help;
    return help;
}

bool CHelpSystem::SetHelpFile(const QString& path)
{
    m_strPath = path;
    m_topics.clear();
    m_bLoaded = false;
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    if (file.size() > kMaxFileBytes)
        return false;
    while (!file.atEnd()) {
        // readLine keeps one byte for its terminator: this reads one byte more
        // than a line may hold, so that a longer line shows itself.
        const QByteArray raw = file.readLine(kMaxLineBytes + 2);
        if (raw.size() > kMaxLineBytes && !raw.endsWith('\n')) {
            // Too long: skip the rest of it without keeping it.
            while (!file.atEnd() && !file.readLine(kMaxLineBytes + 2).endsWith('\n')) {
            }
            continue;
        }
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        bool ok = false;
        const uint id = line.left(eq).trimmed().toUInt(&ok);
        if (!ok)
            continue;
        m_topics[id] = Unescape(QStringView(line).mid(eq + 1).trimmed());
    }
    m_bLoaded = true;
    return true;
}

QString CHelpSystem::GetHelpText(uint32_t helpId) const
{
    if (helpId == 0)
        return {};
    if (const auto it = m_topics.find(helpId); it != m_topics.end())
        return it->second;
    if (HasString(helpId))
        return QString::fromStdString(Cp932ToUtf8(LoadString(helpId)));
    return {};
}

bool CHelpSystem::ShowPopup(uint32_t helpId, QWidget* control, QPoint globalPos)
{
    const QString text = GetHelpText(helpId);
    if (text.isEmpty())
        return false;
    if (m_popupHook) {
        m_popupHook(helpId, text);
        return true;
    }
    if (globalPos.isNull() && control)
        globalPos = control->mapToGlobal(control->rect().center());
    // Marked as rich text so that the escaped text and its line breaks show as meant.
    QWhatsThis::showText(globalPos, QStringLiteral("<qt>") + text.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")),
                         control);
    return true;
}
