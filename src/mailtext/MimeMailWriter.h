#pragma once
// An outgoing mail written as a MIME message into a temporary file for the
// patrol to upload: the From, To and Subject headers with encoded words, the
// composed text in ISO-2022-JP as the editor wraps it, and each attached file as
// a base64 part of a multipart/mixed body; a forward carries the forwarded
// mail's stored text (without its address and trace fields) behind its own
// three headers. UI thread only (it reads the composed text and the lists).

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "store/MimeHeader.h"

class CKavDoc;
struct ItemCursor;

// What a mail is written from, taken from the composed item.
struct OutgoingMail {
    std::string from;                // "name <address>" in Shift-JIS; empty for no From line
    std::string to;                  // the resolved recipients, separated by ","
    std::string subject;             // Shift-JIS
    std::vector<std::string> lines;  // the text's display lines, tabs expanded, Shift-JIS
    std::vector<std::string> files;  // the attached files' paths, as the file system has them
    bool forward = false;            // then forwarded follows the three headers, and nothing else
    std::string forwarded;
};

class CMimeMailWriter {
public:
    // The member's recipient list as the address book resolves it (names,
    // gateway prefixes), recipients separated by ",".
    using Resolver = std::function<std::string(const std::string& recipients)>;

    CMimeMailWriter(CKavDoc& doc, Resolver resolve) : m_doc(doc), m_resolve(std::move(resolve)) {}

    // Writes the mail of the context's item; path receives the temporary file
    // ("MMS" in the system's temporary folder). false when nothing usable was
    // written (a forward whose mail is gone, no temporary file).
    bool Build(const ItemCursor& context, std::string& path);

    // The whole mail; false when an attached file cannot be read, so that no
    // mail goes out without a file its text announces. A text that JIS X 0208
    // cannot hold whole (the code page's own characters such as a circled
    // digit, a rare kanji) makes the mail UTF-8, headers and text, so that
    // nothing the member wrote is lost; any other mail is ISO-2022-JP.
    static bool Write(const OutgoingMail& mail, const std::string& boundary, std::ostream& out);

    // The "From:" or "Subject:" field: the encoded text over as many lines as
    // it needs, the first after prefix with room bytes, the others indented by
    // two blanks; each line ends with CR LF.
    static std::string EncodedField(const std::string& prefix, const std::string& text, size_t room,
                                    HeaderCharset charset = HeaderCharset::Jis);
    // The Content-Type, Content-Transfer-Encoding and Content-Disposition lines
    // of an attached file of that name (file-system bytes: UTF-8, or taken as
    // Shift-JIS when they are no UTF-8). A name of plain ASCII goes quoted; any
    // other as encoded words in the type's name (which older mailers read) and
    // as an RFC 2231 value in the disposition's filename, continued over lines
    // as it needs. Lines are folded between parameters only, never inside a
    // quoted value.
    static std::string AttachmentFields(const std::string& fileName);
    // The "To:" lines of the Internet addresses.
    static std::string ToField(const std::string& resolved);

private:
    bool Gather(const ItemCursor& context, OutgoingMail& mail);

    CKavDoc& m_doc;
    Resolver m_resolve;
};
