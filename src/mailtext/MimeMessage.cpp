/*
 * Turns a stored mail into the text to show and a list of attachment records. The mail is split
 * into a tree of parts and its leaves are walked in order: a first leaf of type text is decoded to
 * Shift-JIS as the body, and the leaves behind it become records that keep their transfer
 * encoding. Uuencoded blocks inside an unencoded body are cut out as records too, ahead of those
 * of the other leaves. File names come from the sender, so they pass through SafeName before a
 * record carries them, with a default name where nothing is left.
 */
#include "mailtext/MimeMessage.h"

#include "mailtext/MailDate.h"
#include "mailtext/MimePart.h"
#include "platform/Codepage.h"
#include "store/Base64.h"
#include "store/Jis.h"
#include "store/MimeCharset.h"
#include "store/MimeHeader.h"
#include "store/PathUtil.h"
#include "store/QuotedPrintable.h"
#include "store/TextUtil.h"
#include "store/UuCode.h"

namespace {

// The fixed texts, converted once (the export's worker parses mail too).
const std::string& NoBodyText()
{
    // A local static is initialised once even when two threads arrive together, so the worker and
    // the UI can share the returned reference.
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

// Empty when the part names no charset. Of repeated charset parameters the first counts, while for
// file names the last does.
std::string CharsetOf(const CMimePart& part)
{
    const std::string* charset = part.FindParameter("charset");
    return charset ? *charset : std::string();
}

// Cut so that no double-byte character is split.
std::string CutName(std::string name)
{
    if (name.size() > ATTACHMENT_NAME_MAX) {
        // With the limit of 515, index 514 is the last byte kept. If it is a lead byte, its trail
        // byte would be lost, so the name is cut to 514 bytes instead.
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

// The name a parameter gives: a stray opening quote goes with what follows
// the next one; encoded words of any charset are decoded.
std::string PlainParameter(const CMimePart& part, std::string_view base)
{
    // The last of several parameters with the same name wins.
    const std::string* value = part.FindParameter(base, true);
    if (value == nullptr)
        return std::string();
    std::string_view v = *value;
    if (!v.empty() && v.front() == '"') {
        v.remove_prefix(1);
        // A value of "a.txt"x, quotes included, gives a.txt. Without a second quote find returns
        // npos and substr keeps the whole rest.
        v = v.substr(0, v.find('"'));
    }
    return DecodeMimeHeader(v);
}

std::string DecodedName(const CMimePart& part)
{
    // Either form of filename goes before either form of name, and within each the RFC 2231 form
    // goes before the plain one.
    for (std::string_view base : {"filename", "name"}) {
        std::string name = part.ExtendedParameter(base);
        if (name.empty())
            name = PlainParameter(part, base);
        if (!name.empty())
            return name;
    }
    return std::string();
}

// The transfer encoding is undone first, because the charset conversion needs the real bytes. Only
// a body in neither base64 nor quoted-printable is searched for uuencoded blocks.
std::string DecodeBody(const CMimePart& part, std::vector<AttachmentRecord>* attachments)
{
    const std::string_view content = part.Content();
    std::string bytes;
    if (EqualNoCase(part.encoding, "base64"))
        Base64DecodeText(content, bytes);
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
        // The name in the block's begin line replaces the one from the part's headers. Without a
        // block or a usable name, the content is kept whole under the header name.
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
    // The prefix and brackets can push a name already at the limit past it, hence the second cut.
    if (part.IsType("application", "mac-binhex40"))
        name = CutName(BinHexPrefix() + "(" + name + ").hqx");
    return name;
}

std::string ParseMimeMessage(std::string_view mail, std::vector<AttachmentRecord>* attachments)
{
    const CMimeTree tree(mail);
    // The caller's list may already hold records; those before this index keep their names.
    const size_t first = attachments ? attachments->size() : 0;
    CMimePart* leaf = CMimeTree::FirstLeaf(tree.Root());
    std::string body;
    if (leaf->IsType("text")) {
        body = DecodeBody(*leaf, attachments);
        leaf = CMimeTree::NextLeaf(leaf);
    } else {
        // The leaf is not advanced here, so a first part that is no text still becomes an
        // attachment below.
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
    // Without the leading :: the call would find this member itself and recurse endlessly.
    return ::ParseMailDate(text);
}

CMimeMailParser& GetMimeMailParser()
{
    static CMimeMailParser parser;
    return parser;
}
