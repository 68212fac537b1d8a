#pragma once
// The part tree of a received Internet mail (RFC 2045, RFC 2046: multipart and
// message/rfc822) and the RFC 822 / MIME header tokenizer it reads headers with.
// The tree only points into the mail text; the text outlives the tree.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Token types of GetHeaderToken.
enum HeaderTokenType : int {
    TOKEN_UNTERMINATED = -1,  // a quoted string, domain literal or comment without its end
    TOKEN_ATOM = 1,           // RFC 822 mode
    TOKEN_TOKEN = 2,          // MIME mode
    TOKEN_QUOTED = 3,
    TOKEN_DOMAIN_LITERAL = 4,
    TOKEN_COMMENT = 5,
    TOKEN_SPECIAL = 6,   // RFC 822 mode
    TOKEN_TSPECIAL = 7,  // MIME mode
    TOKEN_CONTROL = 8,
    TOKEN_END = 9,
};

// Bytes a token keeps (the rest of a longer one is read past and dropped).
inline constexpr size_t HEADER_TOKEN_SIZE = 1024;

// Reads the token at pos (blanks and tabs before it skipped) into out, cut to
// outSize - 1 bytes, and returns the position behind it. A quoted string's
// ISO-2022-JP text comes out in Shift-JIS with its backslash escapes resolved.
size_t GetHeaderToken(bool mimeMode, std::string_view text, size_t pos, std::string& out, int& type,
                      size_t outSize = HEADER_TOKEN_SIZE);

struct MimeParameter {
    std::string name;
    std::string value;
};

class CMimePart {
public:
    std::string_view text;  // the whole mail text
    std::string type;       // empty when the headers never said it
    std::string subtype;
    std::vector<MimeParameter> parameters;  // of Content-Type and Content-Disposition, in header order
    std::string encoding;
    int64_t start = -1;  // where the part's headers begin
    int64_t end = -1;    // where the part ends (exclusive)
    int64_t position = 0;
    int64_t contentStart = -1;  // where what follows the headers begins
    CMimePart* parent = nullptr;
    CMimePart* firstChild = nullptr;
    CMimePart* nextSibling = nullptr;

    bool IsType(std::string_view t) const;
    bool IsType(std::string_view t, std::string_view sub) const;
    // The value of the first (or the last) parameter of that name, any case; null for none.
    const std::string* FindParameter(std::string_view name, bool last = false) const;
    // The RFC 2231 value of the parameter in Shift-JIS: "name*" whole, or
    // "name*0", "name*1*" ... joined in the order of their numbers; empty when
    // the part has none.
    std::string ExtendedParameter(std::string_view base) const;
    // What follows the part's headers, up to its end.
    std::string_view Content() const;
};

// The tree of one mail: it owns every node (freed with it), so that neither a
// deep nesting nor a long chain of parts is freed by recursion.
class CMimeTree {
public:
    // Parts nested deeper than this, and parts beyond the count, are left
    // unsplit: their text stays in the part above them.
    static constexpr int MAX_DEPTH = 40;
    static constexpr size_t MAX_PARTS = 10000;

    explicit CMimeTree(std::string_view text);
    CMimeTree(const CMimeTree&) = delete;
    CMimeTree& operator=(const CMimeTree&) = delete;

    CMimePart* Root() const { return m_parts.front().get(); }
    size_t GetPartCount() const { return m_parts.size(); }
    // The first leaf below (or at) the part, and the leaf after a leaf in depth-first order.
    static CMimePart* FirstLeaf(CMimePart* part);
    static CMimePart* NextLeaf(CMimePart* leaf);

private:
    CMimePart* NewPart(CMimePart* parent, int64_t start, int64_t end);
    void ParsePart(CMimePart& part, int depth);
    void SplitMultipart(CMimePart& part);

    std::string_view m_text;
    std::vector<std::unique_ptr<CMimePart>> m_parts;
};
