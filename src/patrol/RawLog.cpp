/*
 * Appends bytes to a log file whose name is worked out from the mode when the log is opened.
 * m_bLogOpen and m_strOpenFile change together: OpenLog sets them, CloseLog and Fail clear them,
 * and WriteLog does nothing while the log is closed. Failures to open or write go to the event
 * log.
 */
#include "patrol/RawLog.h"

#include "store/PathUtil.h"

#include <cstdio>

CRawLog::CRawLog() : m_clock(GetLocalClockFileTime) {}

CRawLog::~CRawLog()
{
    CloseLog();
}

void CRawLog::Reset(const std::string& userFolder)
{
    CloseLog();
    m_nLogMode = LOG_FIXED;
    m_strLogFile = DEFAULT_LOG_FILE;
    m_strLogPrefix = DEFAULT_LOG_PREFIX;
    m_szLogPath = DefaultLogFolder(userFolder);
}

std::string CRawLog::GetLogFileName() const
{
    if (m_szLogPath.empty())
        return std::string();
    // The names are settings, but a setting that names a path must still not
    // write outside the log folder: only the last part of the name counts.
    const std::string folder = ExpandEnvironment(m_szLogPath);
    switch (m_nLogMode) {
    case LOG_FIXED:
        return MakeSafeChildPath(folder, OutsideFileName(m_strLogFile));
    // The date is read when the name is asked for, so a log left open past midnight keeps its
    // file. With prefix "KA", year 2031, month 3 and day 5 give KA310305.LOG.
    case LOG_PER_DATE: {
        CalendarTime now;
        if (!FileTimeToCalendarTime(m_clock(), now))
            return std::string();
        char date[16];
        std::snprintf(date, sizeof date, "%02u%02u%02u", static_cast<unsigned>(now.year % 100),
                      static_cast<unsigned>(now.month), static_cast<unsigned>(now.day));
        return MakeSafeChildPath(folder, OutsideFileName(m_strLogPrefix + date + ".LOG"));
    }
    default:
        return std::string();
    }
}

void CRawLog::Note(int32_t id, const std::string& name) const
{
    if (m_eventLog)
        m_eventLog(id, name);
}

void CRawLog::Fail(std::string name)
{
    try {
        m_fileLog.Close();
    } catch (const CFileException&) {
        // Aborting: the write already failed and is what gets reported.
    }
    m_bLogOpen = false;
    m_strOpenFile.clear();
    Note(IDS_LOG_WRITE_FAILED, name);
}

bool CRawLog::OpenLog()
{
    if (m_nLogMode == LOG_NONE || m_bLogOpen)
        return m_bLogOpen;
    const std::string name = GetLogFileName();
    if (name.empty() ||
        !m_fileLog.Open(name, CFile::modeWrite | CFile::modeCreate | CFile::modeNoTruncate | CFile::shareDenyWrite)) {
        Note(IDS_LOG_OPEN_FAILED, name);
        return false;
    }
    // Set before the seek, so that a failing seek can go through Fail, which closes the file and
    // resets both fields; the return value is then false.
    m_bLogOpen = true;
    m_strOpenFile = name;
    try {
        // Opening keeps the existing content, so without this move new bytes would overwrite it
        // from the start.
        m_fileLog.SeekToEnd();
    } catch (const CFileException&) {
        Fail(name);
    }
    return m_bLogOpen;
}

void CRawLog::WriteLog(const void* data, size_t size)
{
    if (!m_bLogOpen || size == 0)
        return;
    try {
        m_fileLog.Write(data, size);
    } catch (const CFileException&) {
        Fail(m_strOpenFile);
    }
}

void CRawLog::CloseLog()
{
    if (!m_bLogOpen)
        return;
    // Cleared before Close, so the log counts as closed even when closing throws.
    m_bLogOpen = false;
    m_strOpenFile.clear();
    try {
        m_fileLog.Close();
    } catch (const CFileException&) {
        // Nothing is lost that a report could save: every write went out already.
    }
}

bool CRawLog::ToggleLog()
{
    if (m_bLogOpen)
        CloseLog();
    else
        OpenLog();
    return m_bLogOpen;
}
