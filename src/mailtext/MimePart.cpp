#include "mailtext/MimePart.h"

#include "platform/Codepage.h"
#include "store/Jis.h"
#include "store/MimeCharset.h"

#include <algorithm>
#include <charconv>
#include <map>

namespace {

constexpr std::string_view kCrLf = "\r\n";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsControl(char c)
{
    const auto b = static_cast<uint8_t>(c);
    return b < 32 || b == 127;
}

bool IsTSpecial(char c) { return std::string_view("()<>@,;:\\\"/[]?=").find(c) != std::string_view::npos; }
bool IsSpecial(char c) { return std::string_view("()<>@,;:\\\".[]").find(c) != std::string_view::npos; }

// A Shift-JIS pair at i: a lead byte and a byte that can follow it. Raw
// Shift-JIS in headers carries 0x5C ("\") as a trail byte, which is no escape.
bool IsSjisPair(std::string_view text, size_t i)
{
    if (i + 1 >= text.size() || !IsSjisLeadByte(text[i]))
        return false;
    const auto t = static_cast<uint8_t>(text[i + 1]);
    return (t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFC);
}

void CutTo(std::string& out, size_t outSize)
{
    const size_t room = outSize > 0 ? outSize - 1 : 0;
    if (out.size() > room)
        out.resize(room);
}

// A quoted string from behind its opening quote. The escapes and the closing
// quote count only outside the double-byte runs of ISO-2022-JP, whose bytes
// include '"' and '\'.
size_t ReadQuoted(std::string_view text, size_t pos, std::string& out, int& type)
{
    std::string raw;
    bool doubleByte = false;
    type = TOKEN_UNTERMINATED;
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == '\x1B' && pos + 2 < text.size()) {
            const char a = text[pos + 1], b = text[pos + 2];
            // Half-width katakana (ESC ( I) uses the bytes of '"' and '\' too.
            if ((a == '$' && (b == 'B' || b == '@')) || (a == '(' && b == 'I'))
                doubleByte = true;
            else if (a == '(' && (b == 'B' || b == 'J' || b == 'H'))
                doubleByte = false;
            raw.append(text.substr(pos, 3));
            pos += 3;
            continue;
        }
        if (!doubleByte) {
            if (c == '"') {
                type = TOKEN_QUOTED;
                ++pos;
                break;
            }
            if (IsSjisPair(text, pos)) {
                raw.append(text.substr(pos, 2));
                pos += 2;
                continue;
            }
            if (c == '\\' && pos + 1 < text.size())
                ++pos;
        }
        raw += text[pos++];
    }
    JisToSjis(out, raw);
    return pos;
}

// A domain literal or a comment from behind its opening bracket; comments nest.
size_t ReadBracketed(std::string_view text, size_t pos, char open, char close, bool nests, std::string& out,
                     int& type, int closedType)
{
    int depth = 1;
    type = TOKEN_UNTERMINATED;
    while (pos < text.size()) {
        const char c = text[pos];
        if (IsSjisPair(text, pos)) {
            out.append(text.substr(pos, 2));
            pos += 2;
            continue;
        }
        if (c == '\\' && pos + 1 < text.size()) {
            out += text[pos + 1];
            pos += 2;
            continue;
        }
        ++pos;
        if (c == close && --depth == 0) {
            type = closedType;
            return pos;
        }
        if (nests && c == open)
            ++depth;
        out += c;
    }
    return pos;
}

// An atom or a token: up to a (t)special, a blank, a control byte or DEL.
size_t ReadWord(std::string_view text, size_t pos, bool mimeMode, std::string& out)
{
    const size_t from = pos;
    while (pos < text.size()) {
        if (IsSjisPair(text, pos)) {
            pos += 2;
            continue;
        }
        const char c = text[pos];
        if (IsBlank(c) || IsControl(c) || (mimeMode ? IsTSpecial(c) : IsSpecial(c)))
            break;
        ++pos;
    }
    out.assign(text.substr(from, pos - from));
    return pos;
}

}  // namespace

size_t GetHeaderToken(bool mimeMode, std::string_view text, size_t pos, std::string& out, int& type, size_t outSize)
{
    out.clear();
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    if (pos >= text.size()) {
        type = TOKEN_END;
        return text.size();
    }
    const char c = text[pos];
    if (c == '"') {
        pos = ReadQuoted(text, pos + 1, out, type);
    } else if (c == '[') {
        pos = ReadBracketed(text, pos + 1, '[', ']', false, out, type, TOKEN_DOMAIN_LITERAL);
    } else if (c == '(') {
        pos = ReadBracketed(text, pos + 1, '(', ')', true, out, type, TOKEN_COMMENT);
    } else if (IsControl(c)) {
        type = TOKEN_CONTROL;
        out.assign(1, c);
        ++pos;
    } else if (mimeMode ? IsTSpecial(c) : IsSpecial(c)) {
        type = mimeMode ? TOKEN_TSPECIAL : TOKEN_SPECIAL;
        out.assign(1, c);
        ++pos;
    } else {
        type = mimeMode ? TOKEN_TOKEN : TOKEN_ATOM;
        pos = ReadWord(text, pos, mimeMode, out);
    }
    CutTo(out, outSize);
    return pos;
}

// ---- CMimePart

bool CMimePart::IsType(std::string_view t) const
{
    return EqualNoCase(type, t);
}

bool CMimePart::IsType(std::string_view t, std::string_view sub) const
{
    return EqualNoCase(type, t) && EqualNoCase(subtype, sub);
}

const std::string* CMimePart::FindParameter(std::string_view name, bool last) const
{
    const std::string* found = nullptr;
    for (const MimeParameter& p : parameters) {
        if (!EqualNoCase(p.name, name))
            continue;
        found = &p.value;
        if (!last)
            break;
    }
    return found;
}

std::string CMimePart::ExtendedParameter(std::string_view base) const
{
    std::map<int, const MimeParameter*> pieces;
    for (const MimeParameter& p : parameters) {
        if (p.name.size() <= base.size() || !EqualNoCase(std::string_view(p.name).substr(0, base.size()), base) ||
            p.name[base.size()] != '*')
            continue;
        const std::string_view rest = std::string_view(p.name).substr(base.size() + 1);
        if (rest.empty())
            return DecodeExtendedValue(p.value);
        int n = -1;
        const auto [stop, error] = std::from_chars(rest.data(), rest.data() + rest.size(), n);
        const std::string_view suffix(stop, static_cast<size_t>(rest.data() + rest.size() - stop));
        if (error == std::errc() && n >= 0 && n < 1000 && (suffix.empty() || suffix == "*"))
            pieces.emplace(n, &p);
    }
    std::string charset, bytes;
    for (const auto& [n, p] : pieces) {
        std::string_view value = p->value;
        if (p->name.back() != '*') {
            bytes += value;
            continue;
        }
        if (n == 0) {
            const size_t q1 = value.find('\'');
            const size_t q2 = q1 == std::string_view::npos ? q1 : value.find('\'', q1 + 1);
            if (q2 != std::string_view::npos) {
                charset.assign(value.substr(0, q1));
                value.remove_prefix(q2 + 1);
            }
        }
        bytes += PercentDecode(value);
    }
    return bytes.empty() ? std::string() : MimeTextToSjis(bytes, charset);
}

std::string_view CMimePart::Content() const
{
    const auto size = static_cast<int64_t>(text.size());
    const int64_t to = std::clamp<int64_t>(end, 0, size);
    const int64_t from = std::clamp<int64_t>(contentStart < 0 ? to : contentStart, 0, to);
    return text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
}

// ---- Headers

namespace {

// One logical header line from the part's position: continuation lines joined
// by one blank, trailing blanks removed. The search stays inside the part, so a
// part whose headers never end cannot read those of the next one. false when
// no CR LF follows.
bool ReadHeaderLine(CMimePart& part, std::string& line)
{
    const std::string_view text = part.text.substr(0, static_cast<size_t>(part.end));
    size_t from = static_cast<size_t>(part.position);
    size_t at = from;
    for (;;) {
        at = text.find(kCrLf, at);
        if (at == std::string_view::npos)
            return false;
        if (at + 2 < text.size() && IsBlank(text[at + 2])) {
            at += 2;
            continue;
        }
        break;
    }
    line.clear();
    for (size_t i = from; i < at; ++i) {
        if (text[i] == '\r' && i + 1 < at && text[i + 1] == '\n') {
            line += ' ';
            ++i;
        } else {
            line += text[i];
        }
    }
    while (!line.empty() && IsBlank(line.back()))
        line.pop_back();
    part.position = static_cast<int64_t>(at + 2);
    return true;
}

// Tokens of one header value, comments skipped.
class HeaderValue {
public:
    HeaderValue(std::string_view value, bool mimeMode) : m_value(value), m_mime(mimeMode) {}

    int Next(std::string& out)
    {
        int type;
        do
            m_pos = GetHeaderToken(m_mime, m_value, m_pos, out, type);
        while (type == TOKEN_COMMENT);
        return type;
    }
    bool Expect(int wantedType, std::string_view wanted = {})
    {
        std::string out;
        return Next(out) == wantedType && (wanted.empty() || out == wanted);
    }

private:
    std::string_view m_value;
    bool m_mime;
    size_t m_pos = 0;
};

bool ReadWord(HeaderValue& v, std::string& out)
{
    return v.Next(out) == TOKEN_TOKEN;
}

// Groups of ";" name "=" value up to the end of the value. A ";" with nothing
// behind it is accepted: mailers often end the list with one.
bool ReadParameters(HeaderValue& v, CMimePart& part)
{
    std::string t;
    for (;;) {
        int type = v.Next(t);
        if (type == TOKEN_END)
            return true;
        if (type != TOKEN_TSPECIAL || t != ";")
            return false;
        MimeParameter p;
        type = v.Next(p.name);
        if (type == TOKEN_END)
            return true;
        if (type != TOKEN_TOKEN || !v.Expect(TOKEN_TSPECIAL, "="))
            return false;
        type = v.Next(p.value);
        if (type != TOKEN_TOKEN && type != TOKEN_QUOTED)
            return false;
        part.parameters.push_back(std::move(p));
    }
}

bool ParseMimeVersion(std::string_view value)
{
    HeaderValue v(value, false);
    return v.Expect(TOKEN_ATOM, "1") && v.Expect(TOKEN_SPECIAL, ".") && v.Expect(TOKEN_ATOM, "0");
}

bool ParseContentType(std::string_view value, CMimePart& part)
{
    HeaderValue v(value, true);
    std::string type, subtype;
    if (!ReadWord(v, type))
        return false;
    part.type = type;
    if (!v.Expect(TOKEN_TSPECIAL, "/") || !ReadWord(v, subtype))
        return false;
    part.subtype = subtype;
    return ReadParameters(v, part);
}

bool ParseEncoding(std::string_view value, CMimePart& part)
{
    HeaderValue v(value, true);
    std::string encoding;
    if (!ReadWord(v, encoding))
        return false;
    part.encoding = encoding;
    return v.Expect(TOKEN_END);
}

void ParseDisposition(std::string_view value, CMimePart& part)
{
    HeaderValue v(value, true);
    std::string disposition;
    if (ReadWord(v, disposition))
        ReadParameters(v, part);
}

// A line that can be no header (no colon, or nothing before it) ends the
// headers, and the body begins with it, as mail readers take a mail whose
// empty line after the headers is missing. The very first line may be the
// "From " line of a mailbox.
bool IsHeaderLine(std::string_view line, bool first)
{
    const size_t colon = line.find(':');
    return (colon != std::string_view::npos && colon > 0) || (first && line.substr(0, 5) == "From ");
}

void ApplyDefaults(CMimePart& part, bool typeSeen, bool encodingSeen)
{
    if (!typeSeen) {
        part.type = "text";
        part.subtype = "plain";
    }
    if (!encodingSeen)
        part.encoding = "7bit";
}

// Reads one header into the part; false when a malformed MIME-Version,
// Content-Type or Content-Transfer-Encoding is to end the scan.
bool ParseHeader(std::string_view line, CMimePart& part, bool& typeSeen, bool& encodingSeen)
{
    const size_t colon = line.find(':');
    std::string_view name = line.substr(0, colon);
    while (!name.empty() && IsBlank(name.back()))
        name.remove_suffix(1);
    const std::string_view value = line.substr(colon + 1);
    if (EqualNoCase(name, "MIME-Version"))
        return ParseMimeVersion(value);
    if (EqualNoCase(name, "Content-Type")) {
        typeSeen = true;
        return ParseContentType(value, part);
    }
    if (EqualNoCase(name, "Content-Transfer-Encoding")) {
        encodingSeen = true;
        return ParseEncoding(value, part);
    }
    if (EqualNoCase(name, "Content-Disposition"))
        ParseDisposition(value, part);
    return true;
}

// The part's header lines from its start up to the empty line (or the first
// line that is no header). A malformed MIME-Version, Content-Type or
// Content-Transfer-Encoding ends the scan, and the part keeps what it had got
// so far; its content still begins behind its headers.
void ParseHeaders(CMimePart& part)
{
    part.position = part.start;
    part.contentStart = part.end;
    bool typeSeen = false, encodingSeen = false, scanning = true, first = true;
    std::string line;
    for (;;) {
        const int64_t lineStart = part.position;
        if (!ReadHeaderLine(part, line)) {
            // The last line without its line end: a body when it is no header.
            const std::string_view rest =
                part.text.substr(static_cast<size_t>(lineStart), static_cast<size_t>(part.end - lineStart));
            if (!rest.empty() && !IsHeaderLine(rest, first))
                part.contentStart = lineStart;
            break;
        }
        if (line.empty() || IsBlank(line[0])) {
            part.contentStart = part.position;
            break;
        }
        if (!IsHeaderLine(line, first)) {
            part.contentStart = lineStart;
            part.position = lineStart;
            break;
        }
        first = false;
        if (scanning && !ParseHeader(line, part, typeSeen, encodingSeen))
            scanning = false;
    }
    if (scanning)
        ApplyDefaults(part, typeSeen, encodingSeen);
}

}  // namespace

// ---- CMimeTree

CMimeTree::CMimeTree(std::string_view text) : m_text(text)
{
    ParsePart(*NewPart(nullptr, -1, -1), 0);
}

CMimePart* CMimeTree::NewPart(CMimePart* parent, int64_t start, int64_t end)
{
    auto part = std::make_unique<CMimePart>();
    part->text = m_text;
    part->start = start;
    part->end = end;
    part->parent = parent;
    m_parts.push_back(std::move(part));
    return m_parts.back().get();
}

void CMimeTree::ParsePart(CMimePart& part, int depth)
{
    const auto length = static_cast<int64_t>(m_text.size());
    part.start = std::clamp<int64_t>(part.start, 0, length);
    part.end = part.end < 0 ? length : std::clamp<int64_t>(part.end, part.start, length);
    ParseHeaders(part);
    if (part.IsType("message", "rfc822")) {
        // The enclosed message's own headers say what the part is.
        part.type.clear();
        part.subtype.clear();
        part.encoding.clear();
        part.start = part.contentStart;
        ParseHeaders(part);
    }
    if (!part.IsType("multipart") || depth >= MAX_DEPTH)
        return;
    SplitMultipart(part);
    // Each sub-part stands on its own: a damaged one does not keep the parts
    // behind it from being read.
    for (CMimePart* child = part.firstChild; child != nullptr; child = child->nextSibling)
        ParsePart(*child, depth + 1);
}

namespace {

// Whether the delimiter found at behind's left ends its line as a delimiter
// must (RFC 2046): "--" for the closing one, blanks, then the line end or the
// part's end. A longer boundary that begins with this one is another's.
bool IsDelimiterLine(std::string_view text, size_t behind, bool& closing)
{
    closing = text.substr(behind, 2) == "--";
    size_t i = behind + (closing ? 2 : 0);
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    return i == text.size() || text.substr(i, 2) == kCrLf;
}

std::string BoundaryOf(const CMimePart& part)
{
    std::string boundary = part.ExtendedParameter("boundary");
    if (boundary.empty())
        if (const std::string* plain = part.FindParameter("boundary"))
            boundary = *plain;
    return boundary;
}

}  // namespace

void CMimeTree::SplitMultipart(CMimePart& part)
{
    const std::string boundary = BoundaryOf(part);
    if (boundary.empty())
        return;
    const std::string delimiter = "\r\n--" + boundary;
    const auto end = static_cast<size_t>(part.end);
    const std::string_view text = m_text.substr(0, end);
    // Two bytes back, so that a delimiter right behind the headers is found.
    size_t from = static_cast<size_t>(std::max(part.start, part.contentStart - 2));
    CMimePart* open = nullptr;
    CMimePart* last = nullptr;
    while (from < end && m_parts.size() < MAX_PARTS) {
        const size_t at = text.find(delimiter, from);
        if (at == std::string_view::npos)
            break;
        const size_t behind = at + delimiter.size();
        bool closing = false;
        if (!IsDelimiterLine(text, behind, closing)) {
            from = at + 2;
            continue;
        }
        if (open != nullptr)
            open->end = static_cast<int64_t>(at);
        else if (closing && last == nullptr)
            return;  // a closing delimiter first: nothing to split
        open = nullptr;
        const size_t eol = text.find(kCrLf, behind);
        // A closing delimiter or one on the part's last line opens nothing.
        if (closing || eol == std::string_view::npos)
            break;
        open = NewPart(&part, static_cast<int64_t>(eol + 2), -1);
        (last == nullptr ? part.firstChild : last->nextSibling) = open;
        last = open;
        // The delimiter line's CR LF may be the first bytes of the next delimiter.
        from = eol;
    }
    // Without its closing delimiter (or past the count of parts) the last part
    // runs to the end: nothing of a cut-off mail is lost.
    if (open != nullptr)
        open->end = static_cast<int64_t>(end);
}

CMimePart* CMimeTree::FirstLeaf(CMimePart* part)
{
    while (part != nullptr && part->firstChild != nullptr)
        part = part->firstChild;
    return part;
}

CMimePart* CMimeTree::NextLeaf(CMimePart* leaf)
{
    CMimePart* p = leaf;
    while (p != nullptr && p->nextSibling == nullptr)
        p = p->parent;
    return p == nullptr ? nullptr : FirstLeaf(p->nextSibling);
}
