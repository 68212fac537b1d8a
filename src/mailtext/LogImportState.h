#pragma once
// What the two drivers of the log import share: the captured file read line by
// line with the run's progress, and the message being collected from it.

#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/LogImporter.h"
#include "store/MyFile.h"

#include <string>
#include <vector>

class CKavDoc;

// A captured log read one line at a time (without its CR LF), counted in the
// run's progress. Reading stops at the end, at a line too long for memory, or
// when the run is cancelled.
class CLogReader {
public:
    explicit CLogReader(LogImportProgress& progress) : m_progress(progress) {}
    // Tells the member (28689) when the file cannot be opened.
    bool Open(const std::string& path);
    bool Next(std::string& line);
    bool IsCancelled() const { return m_cancelled; }
    // Read to its end: neither cancelled nor cut by a line too long.
    bool IsComplete() const { return !m_cancelled && !m_cut; }
    void Close() { m_file.Close(); }

private:
    LogImportProgress& m_progress;
    CMyFile m_file;
    std::vector<char> m_buffer;
    bool m_cancelled = false;
    bool m_cut = false;
};

// The message being collected: its entry, filled by the head parsers, and its
// lines, stored into the list of the place being imported into.
struct ImportedMessage {
    // A message reaching this many lines is closed; later lines wait for the next head.
    static constexpr size_t MAX_LINES = 3099;

    explicit ImportedMessage(CKavDoc& d) : doc(d) { cursor.m_pItem = &item; }

    // Stores the open message, if any, into the list.
    void Finish();
    // Forgets the open message (a cancelled run).
    void Drop();
    void Start();
    // A fresh entry for the next head to fill.
    void Reset() { item = CItem(); }
    // The end mark (a blank and a backspace at the end of a line) of an open
    // message: the text before it is its last line, then an empty line, and the
    // message is stored. False for any other line.
    bool TakeEndMark(const std::string& line);
    // A line of the open message, and the line read ahead after its head (once,
    // when not empty); a uuencoded part and an Internet sender are noted.
    void Collect(const std::string& line, const std::string& ahead);
    bool IsFull() const { return lines.size() >= MAX_LINES; }

    CKavDoc& doc;
    CItemArray* list = nullptr;  // the open list of the place, its body file open
    CItem item;
    ItemCursor cursor;
    std::vector<std::string> lines;
    bool inMessage = false;
    bool inUuencoded = false;
    bool internetHead = false;  // the next "From:" line names the sender
};

// A mail-list line (or a lone form feed) and the line read after it: the open
// message is stored and the pair may start the next mail. False for any other
// line, which reads nothing more.
bool MailHeadLine(ImportedMessage& in, CLogReader& reader, const std::string& line, std::string& ahead,
                  bool& started);

// After received mail came in: every mail folder's list is held and marked
// modified while the main window sorts the received mail by the mail-assistant
// rules, then committed, so that what the sort moved is on disk.
void SortImportedMail(CKavDoc& doc);
