#pragma once
// The raw communication log: the received text exactly as the receive
// conversion hands it on, appended to one fixed file or to one file per date in
// the log folder. The file stays open from the connect (or the member's log
// command) until the line goes offline (or the command again).
//
// The fixed name and the prefix are the member's settings, stored in the
// document file; they only ever name a file directly inside the log folder.
// UI thread only.

#include "framework/File.h"
#include "platform/FileTime.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// An event-log entry: the string id and the text for its "%1".
using EventLogFn = std::function<void(int32_t id, const std::string& argument)>;

inline constexpr int32_t IDS_LOG_WRITE_FAILED = 28731;  // "%1 ﾌｧｲﾙの書き込みに失敗しました"
inline constexpr int32_t IDS_LOG_OPEN_FAILED = 28732;   // "%1\nのﾛｸﾞ用のﾌｧｲﾙがｵｰﾌﾟﾝできませんでした。..."

class CRawLog {
public:
    enum LogMode : int32_t { LOG_NONE = 0, LOG_FIXED = 1, LOG_PER_DATE = 2 };
    static constexpr const char* DEFAULT_LOG_FILE = "KAVEX.LOG";
    static constexpr const char* DEFAULT_LOG_PREFIX = "KA";

    CRawLog();
    ~CRawLog();
    CRawLog(const CRawLog&) = delete;
    CRawLog& operator=(const CRawLog&) = delete;

    void SetEventLog(EventLogFn fn) { m_eventLog = std::move(fn); }
    // The local clock that names the dated logs (tests give a fixed day).
    void SetClock(std::function<FileTime()> clock) { m_clock = std::move(clock); }

    // A new member's settings: mode 1, the default names, the folder "LOG/" in
    // the member's folder (which ends with "/"). Closes an open log.
    void Reset(const std::string& userFolder);
    static std::string DefaultLogFolder(const std::string& userFolder) { return userFolder + "LOG/"; }

    int32_t GetLogMode() const { return m_nLogMode; }
    void SetLogMode(int32_t mode) { m_nLogMode = mode; }
    const std::string& GetLogFile() const { return m_strLogFile; }
    void SetLogFile(const std::string& name) { m_strLogFile = name; }
    const std::string& GetLogPrefix() const { return m_strLogPrefix; }
    void SetLogPrefix(const std::string& prefix) { m_strLogPrefix = prefix; }
    const std::string& GetLogPath() const { return m_szLogPath; }
    void SetLogPath(const std::string& folder) { m_szLogPath = folder; }

    // Full path of the log for the mode: the fixed name, or the prefix, the local
    // date as YYMMDD and ".LOG"; empty for mode 0 or when no folder is set.
    std::string GetLogFileName() const;

    // Opens the log for appending (created when missing) unless the mode is 0 or
    // it is open already; failures go to the event log. True when open after it.
    bool OpenLog();
    void CloseLog();
    // Appends the bytes while open; a write error closes the log with an entry.
    void WriteLog(const void* data, size_t size);
    // The member's log command: opens a closed log, closes an open one.
    bool ToggleLog();
    bool IsOpen() const { return m_bLogOpen; }
    // The file being written (empty while closed).
    const std::string& GetOpenFileName() const { return m_strOpenFile; }

private:
    void Fail(std::string name);  // a copy: the open name is cleared on the way
    void Note(int32_t id, const std::string& name) const;

    EventLogFn m_eventLog;
    std::function<FileTime()> m_clock;
    int32_t m_nLogMode = LOG_FIXED;
    std::string m_strLogFile = DEFAULT_LOG_FILE;
    std::string m_strLogPrefix = DEFAULT_LOG_PREFIX;
    std::string m_szLogPath;
    CFile m_fileLog;
    bool m_bLogOpen = false;
    std::string m_strOpenFile;
};
