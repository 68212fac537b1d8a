#include "mailtext/MimeMailWriter.h"

#include "mailtext/ComDoc.h"
#include "mailtext/TemplateFields.h"
#include "platform/Codepage.h"
#include "store/Base64.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/Jis.h"
#include "store/KavDoc.h"
#include "store/MailAddress.h"
#include "store/MimeHeader.h"
#include "store/TextUtil.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

constexpr const char* kVersion = "2.37";
constexpr size_t kLineRoom = 70;      // characters of an encoded header line before its CR LF
constexpr size_t kContinuation = 68;  // after the two blanks of a continuation line
constexpr size_t kBoundaryBuffer = 28;
constexpr size_t kBase64Piece = 51;   // bytes of a file per base64 line (68 characters)
constexpr size_t kBase64TextPiece = 57;  // bytes of a UTF-8 text per base64 line (76 characters)
constexpr size_t kPlainNameMax = 60;     // a longer name goes in pieces, on lines of their own
constexpr size_t kExtendedPiece = 60;    // escaped characters of one RFC 2231 piece

// The stored text of the mail a forward names: its place's list holds the
// forward's link below the forwarded mail (or the mail itself).
bool ForwardedText(CKavDoc& doc, const CItem& forward, std::string& text)
{
    int32_t place = -1;
    int32_t entry = -1;
    if (!doc.FindItemByUids(place, entry, forward))
        return false;
    CItemArray* list = doc.LoadContents(doc.GetItem(place), false);
    if (!list)
        return false;
    const CItem* found = list->GetItem(entry);
    const int32_t mail = found && found->m_nKind == KIND_MESSAGE_SHORTCUT ? found->m_nParent : entry;
    const bool ok = mail > 0;
    if (ok)
        text = list->ReadBody(mail);
    doc.ReleaseContents(list);
    return ok;
}

// On this system only "/" parts a path: "\\" and ":" are characters of a name.
std::string BareFileName(const std::string& path)
{
    const size_t cut = path.find_last_of('/');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// ASCII that a quoted parameter value carries as it is.
bool IsPlainParameterText(std::string_view text)
{
    for (char c : text)
        if (c < 0x20 || c > 0x7E || c == '"' || c == '\\')
            return false;
    return true;
}

// RFC 2231 attribute characters, which go unescaped.
bool IsAttributeChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$&+-.^_`|~").find(c) != std::string_view::npos;
}

// The RFC 2231 form of a UTF-8 value: "name*=UTF-8''..." when it fits one
// line, else "name*0*=UTF-8''...", "name*1*=..." on lines of their own, each
// piece ending on a character's end. Each line ends with CR LF, the first
// without its indent.
std::string ExtendedParameterLines(const std::string& name, const std::string& utf8)
{
    std::vector<std::string> pieces(1);
    for (size_t i = 0; i < utf8.size();) {
        size_t n = 1;
        while (i + n < utf8.size() && (static_cast<uint8_t>(utf8[i + n]) & 0xC0) == 0x80)
            ++n;
        std::string escaped;
        for (size_t k = i; k < i + n; ++k) {
            char hex[4];
            if (IsAttributeChar(utf8[k]))
                escaped += utf8[k];
            else {
                std::snprintf(hex, sizeof hex, "%%%02X", static_cast<uint8_t>(utf8[k]));
                escaped += hex;
            }
        }
        if (pieces.back().size() + escaped.size() > kExtendedPiece)
            pieces.emplace_back();
        pieces.back() += escaped;
        i += n;
    }
    if (pieces.size() == 1)
        return name + "*=UTF-8''" + pieces[0] + "\r\n";
    std::string out;
    for (size_t k = 0; k < pieces.size(); ++k) {
        out += (k == 0 ? "" : " ") + name + "*" + std::to_string(k) + "*=" + (k == 0 ? "UTF-8''" : "") + pieces[k];
        out += k + 1 < pieces.size() ? ";\r\n" : "\r\n";
    }
    return out;
}

// UTF-8 where JIS X 0208 cannot hold every character the mail carries.
HeaderCharset CharsetOf(const OutgoingMail& mail)
{
    bool jis = HasJisForm(mail.from) && HasJisForm(mail.subject);
    for (size_t i = 0; jis && i < mail.lines.size(); ++i)
        jis = HasJisForm(mail.lines[i]);
    return jis ? HeaderCharset::Jis : HeaderCharset::Utf8;
}

// The text part: its header, the lines (ISO-2022-JP, or UTF-8 in base64) and
// the empty line behind them.
void WriteText(const std::vector<std::string>& lines, HeaderCharset charset, std::ostream& out)
{
    if (charset == HeaderCharset::Jis) {
        out << "Content-Type: text/plain; charset=iso-2022-jp\r\n\r\n";
        for (const std::string& line : lines)
            out << SjisToJis(line + "\r\n");
    } else {
        out << "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
        std::string text;
        for (const std::string& line : lines)
            text += line + "\r\n";
        const std::string utf8 = Cp932ToUtf8(text);
        for (size_t i = 0; i < utf8.size(); i += kBase64TextPiece)
            out << Base64Encode(std::string_view(utf8).substr(i, kBase64TextPiece)) << "\r\n";
    }
    out << "\r\n";
}

// The file in base64 lines of 68 characters; the line of the last, shorter
// piece is written even when it is empty. false when the file cannot be read.
bool WriteBase64File(const std::string& file, std::ostream& out)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    char piece[kBase64Piece];
    for (;;) {
        in.read(piece, sizeof piece);
        const size_t n = static_cast<size_t>(in.gcount());
        if (in.bad())
            return false;
        out << Base64Encode(std::string_view(piece, n)) << "\r\n";
        if (n < sizeof piece)
            return true;
    }
}

std::string TempFile()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "MMSXXXXXX").string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return {};
    ::close(fd);
    return pattern;
}

}  // namespace

std::string CMimeMailWriter::EncodedField(const std::string& prefix, const std::string& text, size_t room,
                                          HeaderCharset charset)
{
    std::string out = prefix;
    std::string_view rest = text;
    std::string line;
    do {
        const size_t used = EncodeMimeHeader(line, rest, room, charset);
        out += line + "\r\n";
        // A step that takes nothing cannot go on (a character wider than a line).
        if (used == 0)
            break;
        rest.remove_prefix(used);
        room = kContinuation;
        if (!rest.empty())
            out += "  ";
    } while (!rest.empty());
    return out;
}

std::string CMimeMailWriter::AttachmentFields(const std::string& fileName)
{
    const std::string name = IsUtf8(fileName) ? fileName : Cp932ToUtf8(fileName);
    std::string type = "Content-Type: application/octet-stream;\r\n name=\"";
    std::string disposition = "Content-Disposition: attachment;\r\n ";
    if (IsPlainParameterText(name) && name.size() <= kPlainNameMax) {
        type += name;
        disposition += "filename=\"" + name + "\"\r\n";
    } else {
        type += EncodeUtf8Words(name);
        disposition += ExtendedParameterLines("filename", name);
    }
    return type + "\"\r\nContent-Transfer-Encoding: base64\r\n" + disposition;
}

std::string CMimeMailWriter::ToField(const std::string& resolved)
{
    std::vector<std::string> pieces;
    SplitToStringArray(pieces, resolved, ",");
    std::vector<std::string> addresses;
    for (const std::string& p : pieces)
        addresses.push_back(ConvertMailAddress(p));
    if (addresses.empty() || addresses.front().empty())
        return {};
    std::string out;
    std::string line = "To:";
    for (size_t i = 0; i < addresses.size(); ++i) {
        const std::string& a = addresses[i];
        if (line.size() + a.size() < kLineRoom) {
            line += " " + a;
        } else {
            // The continuation line takes the address however long it is.
            out += line + "\r\n";
            line = "  " + a;
        }
        if (i + 1 < addresses.size())
            line += ",";
    }
    return out + line + "\r\n";
}

bool CMimeMailWriter::Gather(const ItemCursor& context, OutgoingMail& mail)
{
    CItem* item = context.m_pItem;
    mail.forward = item->m_nKind == KIND_FORWARD_MAIL;
    if (mail.forward) {
        if (!ForwardedText(m_doc, *item, mail.forwarded))
            return false;
        if (mail.forwarded.compare(0, 3, "\f\r\n") == 0)
            mail.forwarded.erase(0, 3);
        mail.forwarded = RemoveHeaderFields(mail.forwarded);
    }
    if (item->m_szName[0] != '0')
        mail.from = std::string(item->m_szName) + " <" + m_doc.GetHostSession().m_szUserID + "@" +
                    MailGateways().m_strServiceDomain + ">";
    mail.to = m_resolve ? m_resolve(item->m_strText) : item->m_strText.str();
    mail.subject = item->m_szTitle;
    if (mail.forward)
        return true;
    if (!item->m_strPath.empty())
        SplitToStringArray(mail.files, item->m_strPath, "\n");
    if (CComDoc* text = CComDoc::From(m_doc.GetComDoc(item->m_nNumber, item->m_nKind))) {
        AttachTemplateFields(m_doc, context, text);
        for (int32_t i = 0; i < text->GetLineCount(); ++i)
            mail.lines.push_back(text->GetExpandedLine(0, i));
    }
    return true;
}

bool CMimeMailWriter::Write(const OutgoingMail& mail, const std::string& boundary, std::ostream& out)
{
    const HeaderCharset charset = CharsetOf(mail);
    if (!mail.from.empty())
        out << EncodedField("From: ", mail.from, kLineRoom - 6, charset);
    out << ToField(mail.to);
    out << EncodedField("Subject: ", mail.subject, kLineRoom - 9, charset);
    if (mail.forward) {
        out << mail.forwarded;
        return static_cast<bool>(out.flush());
    }
    out << "Mime-Version: 1.0\r\n";
    out << "X-Mailer: Velumin " << kVersion << "\r\n";
    if (!boundary.empty())
        out << "Content-Type: multipart/mixed; boundary=\"" << boundary << "\"\r\n\r\n--" << boundary << "\r\n";
    WriteText(mail.lines, charset, out);
    for (const std::string& file : mail.files) {
        out << "--" << boundary << "\r\n";
        out << AttachmentFields(BareFileName(file));
        out << "\r\n";
        if (!WriteBase64File(file, out))
            return false;
        out << "\r\n";
    }
    if (!boundary.empty())
        out << "--" << boundary << "--\r\n";
    return static_cast<bool>(out.flush());
}

bool CMimeMailWriter::Build(const ItemCursor& context, std::string& path)
{
    CItem* item = context.m_pItem;
    OutgoingMail mail;
    if (!item || !Gather(context, mail))
        return false;
    std::string boundary;
    if (!mail.files.empty()) {
        boundary = MakeUniqueName(kBoundaryBuffer);
        item->m_dwFlags |= ITEM_MULTIPART;
    }
    path = TempFile();
    if (path.empty())
        return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out && Write(mail, boundary, out))
        return true;
    out.close();
    std::remove(path.c_str());
    path.clear();
    return false;
}
