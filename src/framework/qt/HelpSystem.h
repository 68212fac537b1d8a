#pragma once
// Context help by help id. The help file is a text file in UTF-8, one topic a
// line: the help id in decimal, '=' and the topic's text ("\n" in the text for a
// line break, "\\" for a backslash); blank lines and lines starting with '#' are
// skipped. Without the file (or without the topic) the text of the string table
// with the same id is shown where there is one, else nothing: a missing help
// file is never an error the member has to answer.
//
// The process has one help system (Global); the application sets its file.

#include <QPoint>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

class QWidget;

class CHelpSystem {
public:
    // Bounds on what is read: a help file is outside input.
    static constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;
    static constexpr int kMaxLineBytes = 8192;

    CHelpSystem() = default;
    static CHelpSystem& Global();

    // Loads the file; false when it cannot be read (the topics are then empty).
    // Lines that are too long or not of the form above are skipped.
    bool SetHelpFile(const QString& path);
    const QString& GetHelpFile() const { return m_strPath; }
    bool IsLoaded() const { return m_bLoaded; }

    // The topic's text for the screen: the help file's, else the string table's;
    // empty when neither has one.
    QString GetHelpText(uint32_t helpId) const;

    // Shows the topic as a pop-up next to the control (at the global point, or
    // below the control's centre when the point is null). false when there was
    // nothing to show; nothing is shown then.
    bool ShowPopup(uint32_t helpId, QWidget* control, QPoint globalPos = QPoint());

    // What ShowPopup shows, for tests: replaces the pop-up.
    using PopupHook = std::function<void(uint32_t helpId, const QString& text)>;
    void SetPopupHook(PopupHook hook) { m_popupHook = std::move(hook); }

private:
    QString m_strPath;
    bool m_bLoaded = false;
    std::unordered_map<uint32_t, QString> m_topics;
    PopupHook m_popupHook;
};
