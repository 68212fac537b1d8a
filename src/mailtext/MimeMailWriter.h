#pragma once
// An outgoing mail written as a MIME message into a temporary file for the
// patrol to upload: the From, To and Subject headers with encoded words, the
// composed text in ISO-2022-JP as the editor wraps it, and each attached file as
// a base64 part of a multipart/mixed body; a forward carries the forwarded
// mail's stored text (without its address and trace fields) behind its own
// three headers. UI thread only (it reads the composed text and the lists).

#include <functional>
#include <string>

class CKavDoc;
struct ItemCursor;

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

    // The "From:", "Subject:" or attachment field: the encoded text over as many
    // lines as it needs, the first after prefix with room bytes, the others
    // indented by two blanks; each line ends with CR LF.
    static std::string EncodedField(const std::string& prefix, const std::string& text, size_t room);
    // The "To:" lines of the Internet addresses.
    static std::string ToField(const std::string& resolved);

private:
    CKavDoc& m_doc;
    Resolver m_resolve;
};
