#include "mailtext/MimeMailWriter.h"

#include "mailtext/ComDoc.h"
#include "mailtext/TemplateFields.h"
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

std::string BareFileName(const std::string& path)
{
    const size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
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

std::string CMimeMailWriter::EncodedField(const std::string& prefix, const std::string& text, size_t room)
{
    std::string out = prefix;
    std::string_view rest = text;
    std::string line;
    do {
        const size_t used = EncodeMimeHeader(line, rest, room);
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

bool CMimeMailWriter::Build(const ItemCursor& context, std::string& path)
{
    CItem* item = context.m_pItem;
    if (!item)
        return false;
    const bool forward = item->m_nKind == KIND_FORWARD_MAIL;
    std::string forwarded;
    if (forward) {
        if (!ForwardedText(m_doc, *item, forwarded))
            return false;
        if (forwarded.compare(0, 3, "\f\r\n") == 0)
            forwarded.erase(0, 3);
        forwarded = RemoveHeaderFields(forwarded);
    }
    std::vector<std::string> files;
    if (!forward && !item->m_strPath.empty())
        SplitToStringArray(files, item->m_strPath, "\n");
    std::string boundary;
    if (!files.empty()) {
        boundary = MakeUniqueName(kBoundaryBuffer);
        item->m_dwFlags |= ITEM_MULTIPART;
    }
    path = TempFile();
    if (path.empty())
        return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;

    if (item->m_szName[0] != '0') {
        const std::string from = std::string(item->m_szName) + " <" + m_doc.GetHostSession().m_szUserID + "@" +
                                 MailGateways().m_strServiceDomain + ">";
        out << EncodedField("From: ", from, kLineRoom - 6);
    }
    out << ToField(m_resolve ? m_resolve(item->m_strText) : item->m_strText.str());
    out << EncodedField("Subject: ", item->m_szTitle, kLineRoom - 9);
    if (forward) {
        out << forwarded;
        return static_cast<bool>(out.flush());
    }
    out << "Mime-Version: 1.0\r\n";
    out << "X-Mailer: Velumin " << kVersion << "\r\n";
    if (!boundary.empty())
        out << "Content-Type: multipart/mixed; boundary=\"" << boundary << "\"\r\n\r\n--" << boundary << "\r\n";
    out << "Content-Type: text/plain; charset=iso-2022-jp\r\n\r\n";

    if (CComDoc* text = CComDoc::From(m_doc.GetComDoc(item->m_nNumber, item->m_nKind))) {
        AttachTemplateFields(m_doc, context, text);
        for (int32_t i = 0; i < text->GetLineCount(); ++i)
            out << SjisToJis(text->GetExpandedLine(0, i) + "\r\n");
    }
    out << "\r\n";

    for (const std::string& file : files) {
        const std::string name = "\"" + BareFileName(file) + "\"";
        out << "--" << boundary << "\r\n";
        out << EncodedField("Content-Type: application/octet-stream; name=", name, 25);
        out << "Content-Transfer-Encoding: base64\r\n";
        out << EncodedField("Content-Disposition: attachment; filename=", name, 28);
        out << "\r\n";
        std::ifstream in(file, std::ios::binary);
        char piece[kBase64Piece];
        for (;;) {
            in.read(piece, sizeof piece);
            const size_t n = static_cast<size_t>(in.gcount());
            out << Base64Encode(std::string_view(piece, n)) << "\r\n";
            if (n < sizeof piece)
                break;
        }
        out << "\r\n";
    }
    if (!boundary.empty())
        out << "--" << boundary << "--\r\n";
    return static_cast<bool>(out.flush());
}
