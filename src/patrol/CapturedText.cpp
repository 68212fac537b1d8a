// Captured host text: the texts the host shows without a number of their own
// (opening messages, statements, owner lists), cleaned and stored as messages of
// a place, or written to the file an owner list is routed to.

#include "patrol/AutoPatrol.h"

#include "patrol/PatrolNotices.h"
#include "platform/Codepage.h"
#include "store/DateTime.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "store/TextUtil.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace {

constexpr uint32_t IDS_FILE_WRITE_FAILED = 28731;  // "%1 ﾌｧｲﾙの書き込みに失敗しました"
// Owner lists routed to a file instead of the list, and appending to it.
constexpr uint32_t OWNER_LIST_TO_FILE = 0x800;
constexpr uint32_t OWNER_LIST_APPEND = 0x1000;
// A stored part holds at most this many line feeds.
constexpr int32_t PART_LINES = 3000;

int32_t CountLineFeeds(std::string_view text)
{
    return static_cast<int32_t>(std::count(text.begin(), text.end(), '\n'));
}

// The forum's realtime-conference status header and the line after it.
void DropConferenceStatus(std::string& text)
{
    static const std::string header = Utf8ToCp932("リアルタイム会議ステータスチャンネル (人数)\r\n");
    const size_t at = text.find(header);
    if (at == std::string::npos)
        return;
    // The header pattern includes its own line end, so this finds the end of the line after it. If
    // that line is not ended, everything from the header on is dropped.
    const size_t next = text.find('\n', at + header.size());
    text.erase(at, next == std::string::npos ? std::string::npos : next + 1 - at);
}

// Takes away one blank line at the start and one at the end, and makes the text end in CR LF:
// "abc" and "abc" with two line ends both become "abc" with one. An empty text becomes a single
// line end.
void NormaliseEnds(std::string& text)
{
    if (text.compare(0, 2, "\r\n") == 0)
        text.erase(0, 2);
    const auto endsWith = [&](std::string_view tail) {
        return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    };
    if (endsWith("\r\n\r\n"))
        text.resize(text.size() - 2);
    else if (!endsWith("\r\n"))
        text += "\r\n";
}

}  // namespace

void CAutoPatrol::CleanCapturedText(std::string& text, const CItem& place, int skipFirstLine, int trailingLines)
{
    if (place.m_nKind == KIND_FORUM) {
        // Removes up to two leading lines with a single character before the line feed, as a bare
        // CR LF has.
        for (int i = 0; i < 2 && text.size() > 1 && text.find('\n') == 1; ++i)
            text.erase(0, 2);
        DropConferenceStatus(text);
    }
    // Counted after the forum's blank lines and conference status are gone, so the line skipped is
    // the first one of what remains. A text without a line feed is emptied.
    if (skipFirstLine > 0) {
        const size_t lf = text.find('\n');
        text.erase(0, lf == std::string::npos ? text.size() : lf + 1);
    }
    if (trailingLines > 0)
        TrimTrailingLines(text, trailingLines);
    // Has to be last, since the cuts above can leave a blank line at either end.
    NormaliseEnds(text);
}

void CAutoPatrol::StoreOpeningMessage(std::string text, CItem* place, int skipFirstLine, int trailingLines)
{
    StoreCapturedText(std::move(text), place, skipFirstLine, trailingLines,
                      Utf8ToCp932("ｵｰﾌﾟﾆﾝｸﾞ ﾒｯｾｰｼﾞ"), false);
}

void CAutoPatrol::StoreCapturedText(std::string text, CItem* place, int skipFirstLine, int trailingLines,
                                    const std::string& title, bool append)
{
    if (!place)
        return;
    CleanCapturedText(text, *place, skipFirstLine, trailingLines);
    // Once the patrol has a status other than OK, the capture may have been cut short, so it is
    // not kept.
    if (m_pBlock->GetStatus() != PATROL_OK)
        return;
    if (place->m_nKind == KIND_OWNER_LIST && (place->m_dwFlags & OWNER_LIST_TO_FILE) != 0) {
        WriteOwnerListFile(text, *place, append || (place->m_dwFlags & OWNER_LIST_APPEND) != 0);
        return;
    }
    if (!m_pDoc)
        return;
    // Loaded only when there is something to store, by StoreCapturedPart or below, and released
    // once at the end.
    CItemArray* list = nullptr;
    int part = 0;
    size_t start = 0;
    bool stopped = false;
    // Full parts of PART_LINES line feeds each, then the rest.
    for (;;) {
        size_t end = start;
        int32_t lines = 0;
        while (lines < PART_LINES && end < text.size()) {
            const size_t lf = text.find('\n', end);
            if (lf == std::string::npos) {
                end = text.size();
                break;
            }
            end = lf + 1;
            ++lines;
        }
        // A text of 7000 lines gives parts 1 and 2 of 3000 lines each here and leaves 1000 as the
        // rest, stored as part 3. With 3000 lines exactly, the second round finds nothing and the
        // rest is empty.
        if (lines < PART_LINES)
            break;  // the rest
        ++part;
        if (!StoreCapturedPart(list, *place, std::string_view(text).substr(start, end - start), title, part)) {
            stopped = true;
            break;
        }
        start = end;
    }
    const std::string_view rest = std::string_view(text).substr(std::min(start, text.size()));
    if (!stopped && CountLineFeeds(rest) > 0 && m_pBlock->GetStatus() == PATROL_OK) {
        if (!list)
            list = m_pDoc->LoadContents2(place);
        // The host shows the same text on many visits; a rest equal to the last stored capture is
        // not stored again. Part 0 leaves the title without a number when the text was not split.
        if (list && !IsLastCapture(*list, rest))
            StoreCapturedPart(list, *place, rest, title, part > 0 ? part + 1 : 0);
    }
    if (list)
        m_pDoc->ReleaseContents(list);
}

bool CAutoPatrol::IsLastCapture(CItemArray& list, std::string_view text)
{
    const int32_t last = list.GetCount() - 1;
    if (last < 1)
        return false;
    const CItem& it = *list.GetItem(last);
    // Number 0 and a line count above 0 are what StoreCapturedPart gives its entries, so a
    // numbered article is no match. The body is read last, after the cheaper tests.
    return it.m_nKind == KIND_MESSAGE && it.m_nNew > 0 && it.m_nNumber == 0 && list.ReadBody(last) == text;
}

bool CAutoPatrol::StoreCapturedPart(CItemArray*& list, CItem& place, std::string_view text, const std::string& title,
                                    int part)
{
    // The list is passed by reference: the first part loads it, later parts use it again, and the
    // caller releases it, also after a failure here.
    if (!list)
        list = m_pDoc->LoadContents2(&place);
    if (!list)
        return false;
    const int opened = list->OpenDataFile(0);
    if (opened != 0) {
        m_pBlock->SetStatusIfOk(opened);
        return false;
    }
    // Taken before the write, as this is where the part's text begins in the data file.
    const int64_t offset = list->GetDataPosition();
    list->WriteData(text.data(), text.size());
    CItem entry;
    entry.m_nKind = KIND_MESSAGE;
    entry.m_nNumber = 0;
    entry.m_nOffset = static_cast<int32_t>(offset);
    entry.m_nLength = static_cast<int32_t>(text.size());
    // For captured text this holds the number of lines, which IsLastCapture relies on being above
    // 0.
    entry.m_nNew = CountLineFeeds(text);
    entry.m_ftTime = GetLocalFileTime();
    entry.m_nRef = -1;
    entry.m_nPatrol = m_pDoc->m_nPatrol;
    std::string titled = title;
    if (part > 0) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, " [%d]", part);
        titled += suffix;
    }
    SafeStrCopyN(entry.m_szTitle, titled.c_str(), sizeof entry.m_szTitle);
    ItemCursor cursor;
    cursor.m_nIndex = 0;
    cursor.m_pItem = &entry;
    // Names the fields filled in above; a field set here later needs its bit in the mask too.
    cursor.m_dwMask = IM_KIND | IM_NUMBER | IM_OFFSET | IM_LENGTH | IM_NEW | IM_TIME | IM_REF | IM_PATROL | IM_TITLE;
    const int32_t index = list->InsertFromCursor(cursor);
    list->m_bModified = 1;
    list->CloseDataFile();
    if (index > 0)
        NotifyItemView(list, index);
    return true;
}

void CAutoPatrol::WriteOwnerListFile(const std::string& text, const CItem& place, bool append)
{
    if (place.m_strText.empty())
        return;
    // Binary mode keeps the CR LF line ends of the text as they are.
    std::ofstream out(place.m_strText, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    if (out)
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // A failed open leaves the stream in its failed state, so this one test reports both a file
    // that did not open and a failed write.
    if (!out)
        PatrolStatusText(IDS_FILE_WRITE_FAILED, place.m_strText.c_str());
}
