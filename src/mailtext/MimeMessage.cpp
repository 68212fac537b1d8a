#include "mailtext/MimeMessage.h"

#include "mailtext/MailDate.h"
#include "mailtext/MimeCharset.h"
#include "mailtext/MimePart.h"
#include "platform/Codepage.h"
#include "store/Base64.h"
#include "store/Jis.h"
#include "store/MimeHeader.h"
#include "store/PathUtil.h"
#include "store/QuotedPrintable.h"
#include "store/TextUtil.h"
#include "store/UuCode.h"

#include <charconv>
#include <map>

namespace {

// The fixed texts, converted once (the export's worker parses mail too).
const std::string& NoBodyText()
{
    static const std::string text = Utf8ToCp932("(本文なし)\r\n");
    return text;
}

const std::string& AttachedTextName()
{
    static const std::string text = Utf8ToCp932("添付されたﾃｷｽﾄ.txt");
    return text;
}

const std::string& AttachedHtmlName()
{
    static const std::string text = Utf8ToCp932("添付されたﾃｷｽﾄ.htm");
    return text;
}

const std::string& AttachedFileName()
{
    static const std::string text = Utf8ToCp932("添付されたﾌｧｲﾙ.txt");
    return text;
}

const std::string& BinHexPrefix()
{
    static const std::string text = Utf8ToCp932("BinHexでｴﾝｺｰﾄﾞされたﾌｧｲﾙ");
    return text;
}

std::string CharsetOf(const CMimePart& part)
{
    const std::string* charset = part.FindParameter("charset");
    return charset ? *charset : std::string();
}

// Cut so that no double-byte character is split.
std::string CutName(std::string name)
{
    if (name.size() > ATTACHMENT_NAME_MAX) {
        const bool leadAtCut = GetDBCSByteType(static_cast<int>(ATTACHMENT_NAME_MAX) - 1, name) == 1;
        name.resize(leadAtCut ? ATTACHMENT_NAME_MAX - 1 : ATTACHMENT_NAME_MAX);
    }
    return name;
}

std::string MakeSafe(std::string_view name)
{
    return MakeSafeFileName(name, false);
}

// The last name that any of a mail's ways gives the file, made safe; empty
// when it gives none. Outside text: only its last path component is kept and
// every byte a file name must not hold goes.
std::string SafeName(std::string_view decoded)
{
    return CutName(DecodeMimeHeaderField(decoded, MakeSafe));
}

const std::string& DefaultName(const CMimePart& part)
{
    if (part.IsType("text", "html"))
        return AttachedHtmlName();
    if (part.IsType("text"))
        return AttachedTextName();
    return AttachedFileName();
}

// An RFC 2231 value of the parameter: "name*" whole, or "name*0", "name*1*"
// ... in the order of their numbers; empty when the part has none.
std::string ExtendedParameter(const CMimePart& part, std::string_view base)
{
    std::map<int, const MimeParameter*> pieces;
    for (const MimeParameter& p : part.parameters) {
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

// The name a parameter gives: a stray opening quote goes with what follows
// the next one; encoded words of any charset are decoded.
std::string PlainParameter(const CMimePart& part, std::string_view base)
{
    const std::string* value = part.FindParameter(base, true);
    if (value == nullptr)
        return std::string();
    std::string_view v = *value;
    if (!v.empty() && v.front() == '"') {
        v.remove_prefix(1);
        v = v.substr(0, v.find('"'));
    }
    return DecodeEncodedWords(v);
}

std::string DecodedName(const CMimePart& part)
{
    for (std::string_view base : {"filename", "name"}) {
        std::string name = ExtendedParameter(part, base);
        if (name.empty())
            name = PlainParameter(part, base);
        if (!name.empty())
            return name;
    }
    return std::string();
}

// Base64 as mailers write it: what is no base64 (a stray blank, a signature
// line) is passed over rather than losing the whole text.
std::string DecodeBase64Text(std::string_view content)
{
    std::string clean;
    clean.reserve(content.size());
    for (char c : content)
        if (Base64Value(c) >= 0)
            clean += c;
    std::string out;
    Base64DecodeLine(clean, out);
    return out;
}

std::string DecodeBody(const CMimePart& part, std::vector<AttachmentRecord>* attachments)
{
    const std::string_view content = part.Content();
    std::string bytes;
    if (EqualNoCase(part.encoding, "base64"))
        bytes = DecodeBase64Text(content);
    else if (EqualNoCase(part.encoding, "quoted-printable"))
        bytes = DecodeQuotedPrintable(content);
    else
        bytes = ExtractAttachments(content, attachments);
    return MimeTextToSjis(bytes, CharsetOf(part));
}

AttachmentRecord MakeRecord(const CMimePart& part)
{
    AttachmentRecord record;
    record.m_strFileName = GetAttachmentName(part);
    const std::string_view content = part.Content();
    if (EqualNoCase(part.encoding, "base64")) {
        record.m_strContent.assign(content);
        record.m_nEncoding = ATTACH_BASE64;
    } else if (EqualNoCase(part.encoding, "quoted-printable")) {
        record.m_strContent.assign(content);
        record.m_nEncoding = ATTACH_QUOTED_PRINTABLE;
    } else if (EqualNoCase(part.encoding, "x-uuencode") || part.IsType("application", "x-uuencode")) {
        size_t cursor = 0, beginPos = 0;
        std::string name;
        const std::string_view block = FindUuencodedPart(content, cursor, name, beginPos);
        const std::string safe = SafeName(name);
        if (!block.empty() && !safe.empty()) {
            record.m_strContent.assign(block);
            record.m_strFileName = safe;
            record.m_nEncoding = ATTACH_UUENCODE;
        } else {
            record.m_strContent.assign(content);
        }
    } else if (part.IsType("text") && IsJisCharset(CharsetOf(part))) {
        record.m_strContent = JisToSjis(content);
    } else {
        // Any other part is kept in the sender's bytes: converting a file that
        // is no ISO-2022-JP text would change it.
        record.m_strContent.assign(content);
    }
    return record;
}

// Names of records cut out of a text body come from uuencode begin lines.
void MakeNamesSafe(std::vector<AttachmentRecord>& records, size_t from)
{
    for (size_t i = from; i < records.size(); ++i) {
        std::string safe = SafeName(records[i].m_strFileName);
        records[i].m_strFileName = safe.empty() ? AttachedFileName() : std::move(safe);
    }
}

}  // namespace

std::string GetAttachmentName(const CMimePart& part)
{
    std::string name = SafeName(DecodedName(part));
    if (name.empty())
        name = DefaultName(part);
    if (part.IsType("application", "mac-binhex40"))
        name = CutName(BinHexPrefix() + "(" + name + ").hqx");
    return name;
}

std::string ParseMimeMessage(std::string_view mail, std::vector<AttachmentRecord>* attachments)
{
    const CMimeTree tree(mail);
    const size_t first = attachments ? attachments->size() : 0;
    CMimePart* leaf = CMimeTree::FirstLeaf(tree.Root());
    std::string body;
    if (leaf->IsType("text")) {
        body = DecodeBody(*leaf, attachments);
        leaf = CMimeTree::NextLeaf(leaf);
    } else {
        body = NoBodyText();
    }
    if (attachments != nullptr) {
        MakeNamesSafe(*attachments, first);
        for (; leaf != nullptr; leaf = CMimeTree::NextLeaf(leaf))
            attachments->push_back(MakeRecord(*leaf));
    }
    return body;
}

std::string CMimeMailParser::ParseMimeMessage(std::string_view message, std::vector<AttachmentRecord>& attachments)
{
    return ::ParseMimeMessage(message, &attachments);
}

FileTime CMimeMailParser::ParseMailDate(std::string_view text)
{
    return ::ParseMailDate(text);
}

CMimeMailParser& GetMimeMailParser()
{
    static CMimeMailParser parser;
    return parser;
}
