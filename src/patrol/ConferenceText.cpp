/*
 * Cuts lines the host printed, and whole message texts, into typed fields by byte position. The
 * list, title and head parsers take substrings at known columns and turn them into numbers with
 * ReadHostDecimal, which never fails, so a blank or garbled number column reads as 0. Title lines
 * are the exception to fixed columns: ReadTitleColumns must first derive the layout from the
 * listing's header, and ParseTitleLine then applies it to the lines. No state is kept between
 * calls.
 */
#include "patrol/ConferenceText.h"

#include "patrol/HostColumns.h"
#include "store/DateTime.h"
#include "store/TextUtil.h"
#include "store/UuCode.h"

int32_t ReadHostDecimal(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    int64_t n = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        n = n * 10 + (text[i] - '0');
        // Testing after each digit keeps n far below the int64_t limit however long the digit run
        // is; 9999999999 comes back as 2147483647.
        if (n > INT32_MAX)
            return INT32_MAX;
    }
    return static_cast<int32_t>(n);
}

namespace {

// Rooms and libraries: a line longer than 28 bytes, the name from byte 28.
constexpr size_t kListNameColumn = 28;

bool ParseListLine(const std::string& line, size_t numberAt, size_t numberLen, size_t countAt, size_t countLen,
                   size_t count2At, size_t count2Len, ListedPlace& out)
{
    if (line.size() <= kListNameColumn)
        return false;
    out.number = ReadHostDecimal(Mid(line, numberAt, numberLen));
    out.count = ReadHostDecimal(Mid(line, countAt, countLen));
    out.count2 = ReadHostDecimal(Mid(line, count2At, count2Len));
    out.time = ParseDateTime(Mid(line, 20, 5), PDT_NO_YEAR | PDT_DATE_ONLY);
    out.name = TrimRightString(Mid(line, kListNameColumn));
    return true;
}

}  // namespace

bool ParseRoomListLine(const std::string& line, ListedPlace& out)
{
    return ParseListLine(line, 0, 2, 3, 7, 12, 4, out);
}

bool ParseLibraryListLine(const std::string& line, ListedPlace& out)
{
    // Number 0 is rejected here but accepted for rooms; out has already been overwritten by then,
    // so use it only on true.
    return ParseListLine(line, 2, 2, 5, 5, 13, 4, out) && out.number > 0;
}

TitleColumns ReadTitleColumns(const std::string& header)
{
    // The header text begins after the four CP932 bytes of "番号", so 4 turns an offset in it into a
    // line column: "ID" at offset 6 gives column 10. A name not found gives 3.
    const auto column = [&](const char* name) {
        const size_t at = header.find(name);
        return at == std::string::npos ? size_t{3} : at + 4;
    };
    TitleColumns c;
    c.title = header.size() + 4;
    c.id = column("ID");
    c.to = column("TO");
    c.co = column("CO");
    return c;
}

ListedTitle ParseTitleLine(const std::string& line, const TitleColumns& c)
{
    ListedTitle t;
    t.number = ReadHostDecimal(Mid(line, 0, c.id));
    t.id = TrimRightString(Mid(line, c.id, 8));
    // The slash of the month and day sits two bytes into the date, so a slash at 18 means it
    // starts at 16, and one at 16 means 14.
    if (line.size() > 18 && line[18] == '/')
        t.time = ParseDateTime(Mid(line, 16, 11), PDT_NO_YEAR);
    else if (line.size() > 16 && line[16] == '/')
        t.time = ParseDateTime(Mid(line, 14, 11), PDT_NO_YEAR);
    // The columns are unsigned: without this test, co - to would wrap to a huge length when the
    // header names no "CO".
    if (c.co > c.to)
        t.commentOn = ReadHostDecimal(Mid(line, c.to, c.co - c.to));
    if (c.title > c.co)
        t.comments = ReadHostDecimal(Mid(line, c.co, c.title - c.co));
    if (line.size() > 32)
        t.title = TrimString(Mid(line, c.title));
    return t;
}

bool ParseMessageHead(const std::string& line, MessageHead& out)
{
    const bool shortForm = line.size() >= 38 && line[3] == '/';
    const bool longForm = line.size() >= 39 && line[5] == '/';
    if (!shortForm && !longForm)
        return false;
    out.longForm = longForm;
    const size_t idAt = longForm ? 12 : 10;
    const size_t handleAt = longForm ? 22 : 20;
    const size_t titleAt = longForm ? 39 : 38;
    // Reading stops at the slash, so the whole line can be passed in either form.
    out.number = ReadHostDecimal(line);
    out.id = TrimRightString(Mid(line, idAt, 8));
    out.handle = TrimRightString(Mid(line, handleAt, 16));
    // A title that reaches into the column before it (a double-byte character
    // the handle column cut) starts one byte earlier.
    const size_t from = line.size() > titleAt && line[titleAt] != ' ' ? titleAt - 1 : titleAt;
    out.title = TrimString(TrimRightString(Mid(line, from)));
    return true;
}

bool ParseMessageHead2(const std::string& line, MessageHead2& out)
{
    if (line.size() <= 4 || line[0] != '(' || line[3] != ')')
        return false;
    out.room = ReadHostDecimal(Mid(line, 1, 2));
    out.time = ParseDateTime(Mid(line, 7, 14), 0);
    out.commentOn = line.size() > 24 ? ReadHostDecimal(Mid(line, 23)) : 0;
    out.comments = line.size() > 54 ? ReadHostDecimal(Mid(line, 54)) : 0;
    return true;
}

MessageTextShape MeasureMessageText(std::string_view text)
{
    MessageTextShape shape;
    bool begun = false;
    // s: where the line ending at p starts; the first line is tested from its
    // first byte too, so that a text opening with its begin line counts.
    size_t s = 0;
    // Only lines ended by a newline are seen here, with p on the newline; lines starts from the
    // struct's default of 2.
    for (size_t p = text.find('\n'); p != std::string_view::npos; s = p + 1, p = text.find('\n', p + 1)) {
        ++shape.lines;
        if (!begun) {
            // The length p - 1 - s leaves out the byte before the newline, the CR of a CR LF pair.
            if (p > s + 8 && text[s] == 'b' && IsUuencodeBeginLine(text.substr(s, p - 1 - s)))
                begun = true;
        } else if (s + 4 == p && text.substr(s, 3) == "end") {
            shape.uuencoded = true;
        }
    }
    if (text.size() > 2 && text.back() != '\n')
        ++shape.lines;
    return shape;
}
