/*
 * Tells the lines of a captured log apart by the bytes at fixed columns and cuts message entries
 * out of them. The work has two steps: a Match or Is function tests the layout of a line, then a
 * Parse function reads the same columns into the cursor's item and sets the mask of fields. The
 * listing parsers do not repeat the layout test, so it has to come first, and a column changed in
 * one step must change in the other. Nothing is kept between calls but the constant texts,
 * converted to Shift-JIS once.
 */
#include "mailtext/LogLines.h"

#include "platform/Codepage.h"
#include "store/DateTime.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/MailAddress.h"
#include "store/TextChecks.h"
#include "store/TextUtil.h"

#include <cstdlib>
#include <string>

namespace {

// The index is tested before the byte is read, so a column past the end is simply false. The
// longer tests rely on this to refuse short lines.
bool IsDigit(std::string_view s, size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; }
bool IsLetter(std::string_view s, size_t i) { return i < s.size() && s[i] >= 'A' && s[i] <= 'Z'; }
bool IsBlank(std::string_view s, size_t i) { return i < s.size() && s[i] == ' '; }
bool Is(std::string_view s, size_t i, char c) { return i < s.size() && s[i] == c; }

// Both ends are inclusive: from 0 to 2 tests three bytes.
bool Digits(std::string_view s, size_t from, size_t to)
{
    for (size_t i = from; i <= to; ++i)
        if (!IsDigit(s, i))
            return false;
    return true;
}
bool Letters(std::string_view s, size_t from, size_t to)
{
    for (size_t i = from; i <= to; ++i)
        if (!IsLetter(s, i))
            return false;
    return true;
}
bool Blanks(std::string_view s, size_t from, size_t to)
{
    for (size_t i = from; i <= to; ++i)
        if (!IsBlank(s, i))
            return false;
    return true;
}
bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// "yy/mm/dd hh:mm" at column p.
bool DateAt(std::string_view s, size_t p)
{
    // Covers 14 bytes, p to p + 13: with p = 40 the date ends a 54-byte line exactly, with p = 60
    // a 74-byte one.
    return Digits(s, p, p + 1) && Is(s, p + 2, '/') && Digits(s, p + 3, p + 4) && Is(s, p + 5, '/') &&
           Digits(s, p + 6, p + 7) && IsBlank(s, p + 8) && Digits(s, p + 9, p + 10) && Is(s, p + 11, ':') &&
           Digits(s, p + 12, p + 13);
}

// Reads the leading number and stops at the first byte that is no digit, so "003/012" gives 3. The
// slice is copied because atoi needs a terminating zero, which a view does not promise.
int32_t NumberAt(std::string_view s, size_t p)
{
    if (p >= s.size())
        return 0;
    return static_cast<int32_t>(std::atoi(std::string(s.substr(p, 12)).c_str()));
}

// Empty when the column lies past the end, where substr alone would throw.
std::string Part(std::string_view s, size_t from, size_t count = std::string_view::npos)
{
    return from < s.size() ? std::string(s.substr(from, count)) : std::string();
}


}  // namespace

// The result doubles as the layout's name: ParseConferenceHead takes it as idColumn and derives
// the other columns from it. The wider layout has five-digit numbers instead of three-digit ones.
int MatchConferenceListLine(std::string_view s)
{
    if (Digits(s, 0, 2) && Is(s, 3, '/') && Digits(s, 4, 6) && Blanks(s, 7, 9) && Letters(s, 10, 12) &&
        Digits(s, 13, 17) && Blanks(s, 18, 19) && Blanks(s, 36, 37))
        return 10;
    if (Digits(s, 0, 4) && Is(s, 5, '/') && Digits(s, 6, 10) && IsBlank(s, 11) && Letters(s, 12, 14) &&
        Digits(s, 15, 19) && Blanks(s, 20, 21) && IsBlank(s, 38))
        return 12;
    return 0;
}

// "( 3)" and "(12)" both pass; the import reads the room number from these two columns. Only bytes
// up to column 20 are tested, so later columns need their own length check.
bool IsConferenceMessageHead(std::string_view s)
{
    return Is(s, 0, '(') && (IsDigit(s, 1) || IsBlank(s, 1)) && IsDigit(s, 2) && Is(s, 3, ')') && Blanks(s, 4, 6) &&
           Digits(s, 7, 8) && Is(s, 9, '/') && Digits(s, 10, 11) && Is(s, 12, '/') && Digits(s, 13, 14) &&
           IsBlank(s, 15) && Digits(s, 16, 17) && Is(s, 18, ':') && Digits(s, 19, 20);
}

bool IsConferencePromptLine(std::string_view s)
{
    static const std::string head = Utf8ToCp932("電子会議 (1:発言　改行のみ: 読む) ");
    static const std::string modes[] = {Utf8ToCp932("通常モード"), Utf8ToCp932("ペアレントモード"),
                                        Utf8ToCp932("リバースモード")};
    if (StartsWith(s, "CCS(N)>") || StartsWith(s, "CCS(P)>") || StartsWith(s, "PATIO(N)>") ||
        StartsWith(s, "PATIO(P)>"))
        return true;
    // Unlike the short prompts, which may have text after them, this one must end in exactly one
    // of the three mode names.
    if (s.size() <= head.size() || !StartsWith(s, head))
        return false;
    const std::string_view mode = s.substr(head.size());
    return mode == modes[0] || mode == modes[1] || mode == modes[2];
}

// The number is right-aligned in three columns, so only the last must be a digit. The caller
// checks that a subject follows the blanks.
bool IsHomePartyListLine(std::string_view s)
{
    return (IsDigit(s, 0) || IsBlank(s, 0)) && (IsDigit(s, 1) || IsBlank(s, 1)) && IsDigit(s, 2) &&
           Blanks(s, 3, 4) && Is(s, 5, '[') && Digits(s, 6, 7) && Is(s, 8, '/') && Digits(s, 9, 10) &&
           Is(s, 11, '/') && Digits(s, 12, 13) && IsBlank(s, 14) && Digits(s, 15, 16) && Is(s, 17, ':') &&
           Digits(s, 18, 19) && Is(s, 20, ']') && Blanks(s, 21, 22) && Letters(s, 23, 25) && Digits(s, 26, 30) &&
           Blanks(s, 31, 36);
}

bool MatchMailListLine(std::string_view s, bool& formFeed)
{
    formFeed = false;
    if (s.size() == 1 && s[0] == '\f') {
        formFeed = true;
        return true;
    }
    if (s.size() != 54 && s.size() != 74)
        return false;
    // The number may be " 1 ", "12 " or "123": only the middle column must hold a digit.
    if (!(IsDigit(s, 0) || IsBlank(s, 0)) || !IsDigit(s, 1) || !(IsDigit(s, 2) || IsBlank(s, 2)))
        return false;
    // The narrow layout has an eight-byte ID at column 22, or one of two gateway prefixes in its
    // place.
    if (s.size() == 54)
        return ((Letters(s, 22, 24) && Digits(s, 25, 29)) || s.substr(22, 4) == "PCV>" || s.substr(22, 4) == "NTT>") &&
               DateAt(s, 40);
    // The two digits before the date complete a four-digit year, which is why the wide parser
    // reads 16 bytes from column 58.
    return Digits(s, 58, 59) && DateAt(s, 60);
}

bool IsMailEndLine(std::string_view s)
{
    static const std::string prompt =
        Utf8ToCp932("受信後 (1:削除  2:保存  3:返信  4:返信＋削除  5:転送  6:転送＋削除  E:終了)");
    return s == "\f" || StartsWith(s, "action:") || StartsWith(s, prompt);
}

// Numbers, ID, name and title come from the listing line or the head, whichever holds them. The
// item is filled before the pair is judged, so after false it is partly written and must be reset
// before reuse.
bool ParseConferenceHead(ItemCursor& cursor, std::string_view list, std::string_view head, int c)
{
    CItem& item = *cursor.m_pItem;
    const size_t id = static_cast<size_t>(c);
    item.m_nNumber = NumberAt(list, 0);
    item.SetCode(Part(list, id, 8).c_str());
    item.SetName(TrimRightString(Part(list, id + 10, 16)).c_str());
    item.m_ftTime = ParseDateTime(Part(head, 7, 14), 0);
    item.m_nRef = head.size() > 52 ? NumberAt(head, c == 10 ? 52 : 54) : 0;
    item.SetTitle(TrimRightString(Part(list, c == 10 ? 38 : 39)).c_str());
    item.m_nRef2 = head.size() > 24 ? NumberAt(head, 23) : 0;
    // A comment can only point back: message 12 may refer to 11, but a reference to 12 or 15
    // refuses the pair.
    if (item.m_nRef2 >= item.m_nNumber)
        return false;
    item.m_nKind = KIND_MESSAGE;
    cursor.m_dwMask = IM_NUMBER | IM_OFFSET | IM_NEW | IM_KIND | IM_REF | IM_FLAGS | IM_TIME | IM_CODE | IM_TITLE |
                      IM_NAME | IM_REF2 | IM_PATROL | IM_LENGTH;
    return true;
}

bool ParseHomePartyListLine(ItemCursor& cursor, std::string_view line, std::string_view separators)
{
    CItem& item = *cursor.m_pItem;
    item.m_nNumber = NumberAt(line, 0);
    // The layout test accepts "000", which is no message number.
    if (item.m_nNumber <= 0)
        return false;
    item.m_ftTime = ParseDateTime(Part(line, 6, 14), 0);
    // Digits in the right columns need not form a date, so a time of 0 drops the line.
    if (item.m_ftTime == 0)
        return false;
    item.SetCode(Part(line, 23, 8).c_str());
    item.m_strText = Part(line, 37);
    std::string handle, title;
    int32_t commented = 0;
    ParseReferenceNumbers(separators, title, item.m_strText, handle, commented);
    item.SetTitle(title.c_str());
    item.SetName(handle.c_str());
    item.m_nRef2 = commented;
    item.m_nRef = -1;
    item.m_nKind = KIND_MESSAGE;
    // The conference head's set plus IM_TEXT, as this parser also fills the text.
    cursor.m_dwMask = IM_NUMBER | IM_OFFSET | IM_NEW | IM_KIND | IM_REF | IM_FLAGS | IM_TIME | IM_CODE | IM_TITLE |
                      IM_NAME | IM_REF2 | IM_PATROL | IM_LENGTH | IM_TEXT;
    return true;
}

bool ParseMailListLine(ItemCursor& cursor, std::string_view list, std::string_view next, bool formFeed,
                       bool& internetHead)
{
    static const std::string label = Utf8ToCp932("題名：");
    CItem& item = *cursor.m_pItem;
    // A form feed carries no fields, so name and text stay blank until a "From:" line fills them.
    // The next line is not looked at, and internetHead keeps its value.
    if (formFeed) {
        item.m_strText.clear();
        item.SetTitle("");
        item.SetName("");
        item.m_ftTime = 0;
        item.m_dwFlags = IMPORTED_MAIL_MIME;
    } else {
        const bool wide = list.size() == 74;
        const std::string prefix = std::string(wide ? 6 : 4, ' ') + label;
        // Tested before anything is written, so a refused pair leaves the item as it was. The
        // title line is indented like the name column: 4 blanks, or 6 in the wide layout.
        if (!StartsWith(next, prefix))
            return false;
        item.SetTitle(TrimRightString(next.substr(prefix.size())).c_str());
        const std::string name = TrimString(Part(list, wide ? 6 : 4, 16));
        item.SetName(name.c_str());
        internetHead = name == "INET GATE";
        item.m_strText = TrimRightString(wide ? Part(list, 24, 34) : Part(list, 22, 12));
        item.m_ftTime = ParseDateTime(wide ? Part(list, 58, 16) : Part(list, 40, 14), 0);
        item.m_dwFlags = 0;
    }
    item.m_nNumber = 0;
    item.m_nKind = KIND_RECEIVED_MAIL;
    // No code or reference bits: a mail list line has none of these, and they are not set here.
    cursor.m_dwMask = IM_NUMBER | IM_OFFSET | IM_NEW | IM_KIND | IM_FLAGS | IM_TIME | IM_TITLE | IM_NAME | IM_TEXT |
                      IM_PATROL | IM_LENGTH;
    return true;
}

bool ParseMailFromLine(ItemCursor& cursor, std::string_view line)
{
    if (!StartsWith(line, "From:"))
        return false;
    std::string address, name;
    // A bare "From:" passes an empty string here, because Part allows a start past the end.
    SplitMailAddress(Part(line, 6), address, name);
    // The mask needs no change: ParseMailListLine has already set IM_NAME and IM_TEXT.
    cursor.m_pItem->SetName(name.c_str());
    cursor.m_pItem->m_strText = TrimString(address);
    return true;
}
