/*
 * Turns the host's CP932 library texts into entry fields by fixed byte positions.
 * ParseLibraryFileLine reads one line of a file list into a ListedFile, while ReadFileDescription
 * reads the six labelled lines at the head of a description straight into the stored entry.
 */
#include "patrol/LibraryText.h"

#include <vector>

#include "patrol/ConferenceText.h"
#include "patrol/HostColumns.h"
#include "platform/Codepage.h"
#include "store/DateTime.h"
#include "store/Item.h"
#include "store/ItemKinds.h"
#include "store/TextUtil.h"

namespace {

constexpr size_t kTitleColumn = 39;
// The labels are padded to equal width: five wide characters make 10 bytes in CP932, as do three
// wide spaces, "ID" and a wide colon (6 + 2 + 2).
constexpr size_t kLabelBytes = 10;

}  // namespace

int32_t LibraryFileKind(char typeLetter)
{
    switch (typeLetter) {
    case 'T': return KIND_LIBRARY_TEXT;
    case 'J': return KIND_LIBRARY_JPEG;
    case 'N': return KIND_LIBRARY_NAPLPS;
    default: return KIND_LIBRARY_BINARY;
    }
}

bool ParseLibraryFileLine(const std::string& line, ListedFile& out)
{
    out = ListedFile{};
    // Columns count bytes from 0: number 0-3, mark 4, ID 6-13, date 15-22, size 24-30, references
    // 32-35, type letter 37, title from 39.
    out.number = ReadHostDecimal(Mid(line, 0, 4));
    // The line before the list's prompt, or a header, names no file.
    if (out.number <= 0)
        return false;
    out.registered = line.size() > 4 && line[4] == '*';
    out.id = TrimRightString(Mid(line, 6, 8));
    const std::string date = Mid(line, 15, 8);
    // A blank or cut-off date gives time 0 and never reaches the parser.
    out.time = date.size() == 8 && date != "  /  /  " ? ParseDateTime(date, PDT_DATE_ONLY) : 0;
    out.size = ReadHostDecimal(Mid(line, 24, 7));
    out.refs = ReadHostDecimal(Mid(line, 32, 4));
    out.kind = LibraryFileKind(line.size() > 37 ? line[37] : ' ');
    out.title = TrimRightString(Mid(line, kTitleColumn));
    return true;
}

namespace {

// The value of a labelled line: from byte 10 to its CR, only when the line has
// the label and something after it.
bool LabelValue(const std::string& line, const std::string& label, std::string& value)
{
    if (line.compare(0, kLabelBytes, label) != 0 || line.size() <= kLabelBytes)
        return false;
    value = TrimRightString(line.substr(kLabelBytes));
    return true;
}

int32_t KindOfAttribute(const std::string& value)
{
    if (value == Utf8ToCp932("テキスト"))
        return KIND_LIBRARY_TEXT;
    if (value == Utf8ToCp932("バイナリ"))
        return KIND_LIBRARY_BINARY;
    if (value == "JPEG")
        return KIND_LIBRARY_JPEG;
    return KIND_LIBRARY_NAPLPS;
}

}  // namespace

void ReadFileDescription(const std::string& text, CItem& entry)
{
    static const std::vector<std::string> labels = {
        Utf8ToCp932("データ名："), Utf8ToCp932("　　　ID："), Utf8ToCp932("登録日付："),
        Utf8ToCp932("　　属性："), Utf8ToCp932("　バイト："), Utf8ToCp932("　　参照：")};
    size_t from = 0;
    for (size_t n = 0; n < labels.size() && from <= text.size(); ++n) {
        const size_t cr = text.find('\r', from);
        // Only a line that ends with its CR carries a value.
        if (cr == std::string::npos)
            break;
        const std::string line = text.substr(from, cr - from);
        // Steps over the CR and an LF behind it: a CR at 20 and an LF at 21 put the next line at
        // 22.
        from = cr + 1 < text.size() && text[cr + 1] == '\n' ? cr + 2 : cr + 1;
        std::string value;
        // Labels are tied to line positions: a line without its expected label is used up, and
        // that field keeps its old value.
        if (!LabelValue(line, labels[n], value))
            continue;
        switch (n) {
        case 0: entry.SetTitle(value.c_str()); break;
        case 1: entry.SetCode(value.c_str()); break;
        case 2: entry.m_ftTime = ParseDateTime(value, PDT_DATE_ONLY); break;
        case 3: entry.m_nKind = KindOfAttribute(value); break;
        case 4: entry.m_nValue = ReadHostDecimal(value); break;
        case 5: entry.m_nRef = ReadHostDecimal(value); break;
        }
    }
}
