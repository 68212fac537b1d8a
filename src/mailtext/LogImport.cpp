/*
 * Reads a captured log line by line and stores the messages it recognises in one place's list. The
 * import loop opens the log and the list, then gives each line to the recogniser for the place's
 * kind, which may read one line ahead and reports whether a message started or ended. The
 * collector gathers the lines between, and finishing a message hands them with the shared cursor
 * to the storing function, which skips, completes or inserts the entry. A running message must be
 * finished before the cursor is reset for the next, since both use the same item.
 */
#include "mailtext/LogImport.h"

#include "mailtext/LogImportRun.h"
#include "mailtext/LogImportState.h"

#include "framework/AppState.h"
#include "framework/File.h"
#include "framework/MessageTable.h"
#include "framework/UiServices.h"
#include "mailtext/LogLines.h"
#include "mailtext/MailDate.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "store/MailAddress.h"
#include "store/MailHeaderScan.h"
#include "store/MyFile.h"
#include "store/TextChecks.h"
#include "store/TextUtil.h"
#include "store/UuCode.h"

#include <cstdlib>
#include <strings.h>

namespace {

constexpr uint32_t IDS_CANNOT_OPEN = 28689;  // "%1 がｵｰﾌﾟﾝできません"
constexpr int32_t LAST_OPEN_ROOM = 20;  // rooms above it are closed: any room's messages are theirs

// The length is compared first because a string view need not end in a zero byte, and strncasecmp
// could otherwise read past it.
bool StartsWithNoCase(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && ::strncasecmp(s.data(), prefix.data(), prefix.size()) == 0;
}

std::string AfterBlanks(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    return std::string(s.substr(i));
}

// The value of the first header line with the name (case ignored) and its
// continuation lines; none when the message has no such line.
bool HeaderValue(const std::vector<std::string>& lines, std::string_view name, std::string& value)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!StartsWithNoCase(lines[i], name))
            continue;
        // The name stays at the front of the value, so the caller cuts it off. Continuation lines
        // are joined without their leading blanks and with nothing put between them.
        value = lines[i];
        for (size_t j = i + 1; j < lines.size() && !lines[j].empty() && (lines[j][0] == ' ' || lines[j][0] == '\t');
             ++j)
            value += AfterBlanks(lines[j]);
        return true;
    }
    return false;
}

// An Internet mail filed by the gate with its header in the body: the sender,
// the subject, the date and whether it is in parts.
void TakeInternetHeader(CItem& item, const std::vector<std::string>& lines)
{
    std::string value;
    // 13 is the length of "CONTENT-TYPE:", which the value is known to begin with, so the cut
    // can't go out of range.
    if (HeaderValue(lines, "CONTENT-TYPE:", value) && StartsWithNoCase(AfterBlanks(value.substr(13)), "MULTIPART"))
        item.m_dwFlags |= ITEM_MULTIPART;
    CMailHeaderScan header;
    for (const std::string& line : lines)
        header.Examine(line);
    // Only fields found in the header replace what the listing gave; a missing sender, subject or
    // date leaves the earlier value.
    if (header.HasFrom()) {
        std::string address, name;
        header.GetSender(address, name);
        item.m_strText = TrimString(address);
        item.SetName(TrimString(name).c_str());
    }
    if (header.HasSubject())
        item.SetTitle(header.GetSubject().c_str());
    if (header.HasDate())
        item.m_ftTime = ParseMailDate(header.GetDateText());
}

// A mail that carries MIME parts without saying so in the list: its closing
// boundary near the end and the same boundary opening a part with a header.
void FindMimeBoundary(ItemCursor& cursor, const std::vector<std::string>& lines)
{
    size_t closing = 0;
    std::string boundary;
    // Runs from the last line down to index 4, and not at all for four lines or fewer. A line
    // "--abc--" gives the boundary "--abc": the leading dashes stay, because the opening line has
    // them too.
    for (size_t i = lines.size(); i-- > 4;) {
        const std::string& l = lines[i];
        if (l.size() >= 5 && l.size() <= 73 && l.compare(0, 2, "--") == 0 && l.compare(l.size() - 2, 2, "--") == 0) {
            closing = i;
            boundary = l.substr(0, l.size() - 2);
            break;
        }
    }
    if (boundary.empty())
        return;
    // Starts behind the first three lines. Only the first line equal to the boundary is judged;
    // whatever follows it decides for the whole mail.
    for (size_t i = 3; i < closing; ++i) {
        if (lines[i] != boundary)
            continue;
        // In range, since i stays below the closing line. A part opens with header lines, or with
        // an empty line when it has none.
        const std::string& after = lines[i + 1];
        if (after.empty() || after.find(':') != std::string::npos) {
            cursor.m_pItem->m_dwFlags |= ITEM_MIME_PARTS;
            cursor.m_pItem->m_strPath = boundary;
            cursor.m_dwMask |= IM_PATH;
        }
        return;
    }
}

}  // namespace

void FinishImportedMessage(CKavDoc& doc, ItemCursor& cursor, std::vector<std::string>& lines, CItemArray& list)
{
    CItem& item = *cursor.m_pItem;
    if (item.m_nKind == KIND_RECEIVED_MAIL) {
        if (item.m_dwFlags & IMPORTED_MAIL_MIME)
            TakeInternetHeader(item, lines);
        else
            FindMimeBoundary(cursor, lines);
    }
    // Holds the line count, and doubles as the sign that a body is stored: 0 marks an entry
    // without one.
    item.m_nNew = static_cast<int32_t>(lines.size());

    // Stays -1 for a message not in the list. Messages without a number skip the search and are
    // inserted with parent 0.
    int32_t existing = -1;
    int32_t parent = 0;
    if (item.m_nNumber > 0) {
        // Searched from the end, stopping before entry 0. Number and time must both agree, so a
        // number used again at another time counts as a new message.
        for (int32_t i = list.GetCount() - 1; i > 0; --i) {
            const CItem* e = list.GetItem(i);
            if (e && e->m_nNumber == item.m_nNumber && e->m_nKind == KIND_MESSAGE && e->m_ftTime == item.m_ftTime) {
                existing = i;
                break;
            }
        }
        if (existing > 0 && list.GetItem(existing)->m_nNew != 0) {
            lines.clear();
            item.m_dwFlags = 0;
            return;  // stored with its body before
        }
        if (existing < 0) {
            // Index 3 is the first line after the three head lines, where a reference may stand.
            // It must be lower than the message's own number, so a message can't become a reply to
            // itself or to a later one.
            if (item.m_nRef2 == 0 && lines.size() > 3) {
                const int32_t ref = IsReferenceToken(lines[3]);
                if (ref > 0 && ref < item.m_nNumber)
                    item.m_nRef2 = ref;
            }
            if (item.m_nRef2 > 0) {
                const int32_t target = list.FindByNumberAndKind(item.m_nRef2, KIND_MESSAGE);
                if (target > 0)
                    parent = target;
            }
            // Both values move up together and never down: a log with older messages leaves them
            // alone.
            if (CItem* owner = list.GetOwner(); owner && owner->m_nRef2 < item.m_nNumber) {
                owner->m_nRef2 = item.m_nNumber;
                list.m_nReadMark = item.m_nNumber;
            }
        }
    }
    // Taken before the write, because it becomes the start of this body.
    const int64_t offset = list.GetDataPosition();
    const int64_t written = offset >= 0 ? list.WriteBodies(lines) : -1;
    // Offset and length are kept in 32 bits, so a body ending beyond INT32_MAX gets no entry.
    if (offset < 0 || written < 0 || offset + written > INT32_MAX) {
        lines.clear();
        item.m_dwFlags = 0;
        return;
    }
    item.m_nOffset = static_cast<int32_t>(offset);
    item.m_nLength = static_cast<int32_t>(written);
    item.m_nPatrol = doc.m_nPatrol;
    // An entry known without its body is completed in place; otherwise the cursor's index names
    // the parent for the insertion.
    if (existing > 0) {
        cursor.m_nIndex = existing;
        cursor.m_pList = &list;
        list.UpdateFromCursor(cursor);
    } else {
        cursor.m_nIndex = parent;
        cursor.m_pList = &list;
        const int32_t entry = list.InsertFromCursor(cursor);
        if (entry > 0 && item.m_nNumber > 0)
            list.MoveChildrenById(entry, item.m_nNumber);
    }
    list.m_bModified = 1;
    list.SetHasUnread();
    lines.clear();
    item.m_dwFlags = 0;
    item.m_strPath.clear();
}

bool CLogReader::Open(const std::string& path)
{
    if (m_file.Open(path, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary))
        return true;
    if (CUiServices* ui = GetApp().m_pUiServices)
        ui->MessageBox(IDS_CANNOT_OPEN, MB_OK | MB_ICONEXCLAMATION, 0, path);
    return false;
}

// False means the end, a read failure or a cancel, and after a cancel it stays false. Callers tell
// these apart through the reader's state.
bool CLogReader::Next(std::string& line)
{
    if (m_cancelled)
        return false;
    const int32_t n = m_file.ReadLine(m_buffer);
    // Remembers that reading stopped for want of memory and not at the end of the log.
    if (n == CMyFile::LINE_NO_MEMORY)
        m_cut = true;
    if (n < 0)
        return false;
    line.assign(m_buffer.data(), static_cast<size_t>(n));
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // Counted after the CR is removed, so line ends are not part of the sum. The line that brings
    // the cancel is not handed out.
    if (!m_progress.CountLine(line.size()))
        m_cancelled = true;
    return !m_cancelled;
}

// Can be called at any time: without a running message nothing is stored, so a second call does no
// harm.
void ImportedMessage::Finish()
{
    if (inMessage && list)
        FinishImportedMessage(doc, cursor, lines, *list);
    inMessage = false;
    lines.clear();
}

void ImportedMessage::Drop()
{
    inMessage = false;
    lines.clear();
}

// Leaves the item alone, because the recogniser has already filled it from the listing line.
void ImportedMessage::Start()
{
    inMessage = true;
    inUuencoded = false;
    lines.clear();
}

// True means the line is used up and must not be looked at again. The last two bytes are the mark:
// a line of five bytes keeps its first three as text, one of two bytes adds none. An empty line
// closes the body.
bool ImportedMessage::TakeEndMark(const std::string& line)
{
    if (!inMessage || line.size() < 2 || line.back() != '\b')
        return false;
    if (line.size() > 2)
        lines.push_back(line.substr(0, line.size() - 2));
    lines.emplace_back();
    Finish();
    return true;
}

void ImportedMessage::Collect(const std::string& line, const std::string& ahead)
{
    // "end" counts only after a begin line, so the word alone in ordinary text sets no flag.
    if (!inUuencoded)
        inUuencoded = IsUuencodeBeginLine(line);
    else if (line == "end")
        item.m_dwFlags |= ITEM_UUENCODED;
    if (internetHead && ParseMailFromLine(cursor, line))
        internetHead = false;
    // The line read ahead follows its listing line, and is kept as ordinary text when it turned
    // out not to be a head.
    lines.push_back(line);
    if (!ahead.empty())
        lines.push_back(ahead);
}

namespace {

// One line of a conference or patio room's log. Rooms above 20 are closed
// rooms, which take the messages of any room.
void ConferenceLine(ImportedMessage& in, CLogReader& reader, const CItem& place, bool endMarksOnly,
                    const std::string& line, std::string& ahead, bool& started, bool& ended)
{
    // With this option a listing line inside a message is text; it can't end the message.
    if (endMarksOnly && in.inMessage)
        return;
    const int column = line.size() > 20 ? MatchConferenceListLine(line) : 0;
    if (column != 0) {
        // A listing line counts only with a message head directly below it. Otherwise the running
        // message goes on and takes both lines.
        if (!reader.Next(ahead) || !IsConferenceMessageHead(ahead))
            return;
        // Done before the room is compared: a message of another room also ends the current one,
        // and its lines are then passed over.
        in.Finish();
        const int32_t room = std::atoi(ahead.substr(1, 2).c_str());
        if (place.m_nNumber > LAST_OPEN_ROOM || place.m_nNumber == room) {
            in.Reset();
            started = ParseConferenceHead(in.cursor, line, ahead, column);
        }
    } else if (line.size() >= 7 && IsConferencePromptLine(line)) {
        ended = true;
    }
}

void HomePartyLine(ImportedMessage& in, const std::string& separators, const std::string& line, bool& started,
                   bool& ended)
{
    if (line.size() >= 38 && IsHomePartyListLine(line)) {
        in.Finish();
        in.Reset();
        started = ParseHomePartyListLine(in.cursor, line, separators);
    } else if (line.compare(0, 3, "HP>") == 0) {
        ended = true;
    }
}

}  // namespace

// True as soon as the line is a listing line, even if parsing then fails, so the caller doesn't
// test it as an end line.
bool MailHeadLine(ImportedMessage& in, CLogReader& reader, const std::string& line, std::string& ahead,
                  bool& started)
{
    bool formFeed = false;
    if (!MatchMailListLine(line, formFeed))
        return false;
    // The result isn't needed: at the end of the log the line ahead stays empty and the mail still
    // starts.
    reader.Next(ahead);
    in.Finish();
    in.Reset();
    started = ParseMailListLine(in.cursor, line, ahead, formFeed, in.internetHead);
    return true;
}

bool ImportLogPlace(CKavDoc& doc, const std::string& path, int32_t index, LogImportProgress& progress)
{
    // Opened before the list, so a log that can't be read leaves the place untouched.
    CLogReader reader(progress);
    if (!reader.Open(path))
        return false;
    doc.RecordPatrolTime();
    CItemArray* list = OpenImportList(doc, index);
    if (list == nullptr)
        return false;
    const CItem* place = doc.GetItem(index);
    const int32_t kind = place->m_nKind;
    const bool endMarksOnly = doc.m_nImportOption != 0;
    const std::string separators = (place->m_dwFlags & PLACE_SHOW_HANDLE_SEPARATOR) ? place->m_strText : "";
    ImportedMessage in(doc);
    in.list = list;
    std::string line, ahead;
    while (reader.Next(line)) {
        bool started = false, ended = false;
        ahead.clear();
        if (kind == KIND_CONFERENCE_ROOM || kind == KIND_PATIO_ROOM) {
            if (in.TakeEndMark(line))
                continue;
            ConferenceLine(in, reader, *place, endMarksOnly, line, ahead, started, ended);
        } else if (kind == KIND_HOME_PARTY) {
            HomePartyLine(in, separators, line, started, ended);
        } else if (kind == KIND_RECEIVED_MAIL_FOLDER || kind == KIND_MAIL_FOLDER) {
            if (!MailHeadLine(in, reader, line, ahead, started))
                ended = IsMailEndLine(line);
        }
        if (reader.IsCancelled())
            break;
        // Finishing comes before starting and collecting, so the ending line stays out of the
        // body. After a full message the following lines are passed over until the next start.
        if (in.IsFull() || ended)
            in.Finish();
        if (started)
            in.Start();
        if (in.inMessage)
            in.Collect(line, ahead);
    }
    // A cancel discards the half-read message, while those stored before it stay and are saved
    // below. Otherwise the finish stores a last message that the log's end cut short.
    if (reader.IsCancelled())
        in.Drop();
    in.Finish();
    CloseImportList(doc, list);
    reader.Close();
    if (reader.IsCancelled())
        return false;
    // Only after the list is closed and saved, because sorting loads the mail folders again.
    if (kind == KIND_RECEIVED_MAIL_FOLDER)
        SortImportedMail(doc);
    return reader.IsComplete();
}

// The leading "::" picks the free function; without it the method would call itself without end.
bool CLogImporter::ImportLogPlace(CKavDoc& doc, const std::string& path, int32_t index, LogImportProgress& progress)
{
    return ::ImportLogPlace(doc, path, index, progress);
}

CLogImporter& GetMailTextLogImporter()
{
    static CLogImporter importer;
    return importer;
}
