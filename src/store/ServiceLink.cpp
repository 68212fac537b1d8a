/*
 * Turns the text of a link into an index in the item tree and, where one follows, a message
 * number. ResolveServiceLink splits the path at its slashes and tries a patio, a home party, a
 * stored path name and a forum code in turn. Forums and patios pass their remaining tokens to a
 * PlaceReader, which walks down the tree one token at a time. The other functions cut a link at an
 * area, look for a numbered room around a place and parse library references. The tree is only
 * read here.
 */
#include "store/ServiceLink.h"

#include <cstdlib>
#include <vector>

#include "store/ItemArray.h"
#include "store/ItemKinds.h"

namespace {

std::vector<std::string> SplitPath(const std::string& path)
{
    // Empty parts are kept, so "A//B" gives "A", "" and "B". An empty path gives one empty token,
    // so tokens[0] exists in every result.
    std::vector<std::string> tokens;
    size_t start = 0;
    for (;;) {
        const size_t slash = path.find('/', start);
        tokens.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            return tokens;
        start = slash + 1;
    }
}

// A token of digits only, as a number; 0 for anything else (or too long).
int32_t NumberToken(const std::string& token)
{
    // Nine digits reach at most 999999999, which fits an int32_t. A written "0" also gives 0, so
    // callers treat it as no number.
    if (token.empty() || token.size() > 9)
        return 0;
    for (const char c : token)
        if (c < '0' || c > '9')
            return 0;
    return static_cast<int32_t>(std::strtol(token.c_str(), nullptr, 10));
}

// Reads the sub-places of a forum or patio from the tokens after it, then the
// message number from the token after the last place found.
class PlaceReader {
public:
    // Tree and tokens are held by reference and must outlive the reader.
    PlaceReader(const CItemArray& tree, const std::vector<std::string>& tokens, size_t next)
        : m_tree(tree), m_tokens(tokens), m_next(next)
    {
    }

    ServiceLinkTarget Read(int32_t place)
    {
        m_target.place = place;
        // An area keyword rules out numbered children. For "CODE/MES/3/120" ReadArea takes MES and
        // room 3, and 120 is left as the message number. If room 3 is missing, the place stays at
        // the folder, partial is set and the number stays 0, because the token left over is the
        // room's number and not a message's.
        if (!ReadArea())
            ReadNumberedChildren();
        if (!m_target.partial)
            m_target.number = NumberToken(Token());
        return m_target;
    }

private:
    const std::string& Token() const
    {
        // The function returns a reference, so the empty answer past the last token needs storage
        // that outlives the call.
        static const std::string none;
        return m_next < m_tokens.size() ? m_tokens[m_next] : none;
    }

    // Moves to a child; a child that is not there ends the reading.
    bool Step(int32_t child)
    {
        if (child < 0) {
            m_target.partial = true;
            return false;
        }
        // Place and token move on together; after a failed step both still stand at the last place
        // found.
        m_target.place = child;
        ++m_next;
        return true;
    }

    // True once the token is an area keyword, even if the folder or room was not found, so that
    // Read does not try the same token as a child number.
    bool ReadArea()
    {
        const struct {
            const char* token;
            int32_t kind;
            bool rooms;
        } areas[] = {{"MES", KIND_CONFERENCE_FOLDER, true},
                     {"LIB", KIND_LIBRARY_FOLDER, true},
                     {"ANN", KIND_ANNOUNCEMENTS, false},
                     {"BUL", KIND_FORUM_BOARD, false}};
        for (const auto& area : areas) {
            if (Token() != area.token)
                continue;
            if (Step(m_tree.FindChildByKind(m_target.place, area.kind)) && area.rooms) {
                const int32_t room = NumberToken(Token());
                // The step to the folder has already moved past the keyword, so the token read
                // here is the room's. Without a room number the step fails on purpose: "CODE/MES"
                // ends at the folder with partial set.
                Step(room > 0 ? m_tree.FindChildByNumber(m_target.place, room) : -1);
            }
            return true;
        }
        return false;
    }

    void ReadNumberedChildren()
    {
        for (int depth = 0; depth < 2; ++depth) {
            const int32_t number = NumberToken(Token());
            // A second number is taken as a place only if the first place has children. In
            // "PATIO/X/2/15", 15 is the message number when place 2 is childless; otherwise it
            // must be a child of 2, or the target is partial.
            if (number <= 0 || (depth > 0 && m_tree.GetFirstChild(m_target.place) < 0))
                return;
            if (!Step(m_tree.FindChildByNumber(m_target.place, number)))
                return;
        }
    }

    const CItemArray& m_tree;
    const std::vector<std::string>& m_tokens;
    // Index of the next unread token; it may lie past the end, where Token() gives an empty
    // string.
    size_t m_next;
    ServiceLinkTarget m_target;
};

bool IsUsablePlace(const CItemArray& tree, int32_t index)
{
    // The index is tested first because GetItem's result is dereferenced. A place in the trash
    // counts as not found.
    return index >= 0 && (tree.GetItem(index)->m_dwFlags & ITEM_IN_TRASH) == 0;
}

}  // namespace

ServiceLinkTarget ResolveServiceLink(const CItemArray& tree, const std::string& path)
{
    if (path.empty())
        return {};
    const std::vector<std::string> tokens = SplitPath(path);
    if ((tokens[0] == "PATIO" || tokens[0] == "PATIOID") && tokens.size() > 1) {
        const int32_t patio = tree.FindByCodeAndKind(tokens[1].c_str(), KIND_PATIO);
        return IsUsablePlace(tree, patio) ? PlaceReader(tree, tokens, 2).Read(patio) : ServiceLinkTarget{};
    }
    if (tokens[0] == "HP" && tokens.size() > 1) {
        const int32_t party = tree.FindByCodeAndKind(tokens[1].c_str(), KIND_HOME_PARTY);
        if (!IsUsablePlace(tree, party))
            return {};
        // A home party has no sub-places to read, so the third token can only be the message
        // number.
        return {party, tokens.size() > 2 ? NumberToken(tokens[2]) : 0, false};
    }
    // The whole path goes first: if a place is stored as "ABC/12", it wins over message 12 of
    // place "ABC".
    if (const int32_t whole = tree.FindByPathName(path); whole >= 0)
        return {whole, 0, false};
    // A place's path followed by a message number; a forum's path (its code)
    // followed by its parts is read as the forum's below.
    if (tokens.size() == 2 && NumberToken(tokens[1]) > 0) {
        if (const int32_t first = tree.FindByPathName(tokens[0]); first >= 0)
            return {first, NumberToken(tokens[1]), false};
    }
    // The forum's rooms carry its code too.
    const int32_t forum = tree.FindByCodeAndKind(tokens[0].c_str(), KIND_FORUM);
    return IsUsablePlace(tree, forum) ? PlaceReader(tree, tokens, 1).Read(forum) : ServiceLinkTarget{};
}

std::string CutServiceLinkAtArea(const std::string& path)
{
    // The order of this list decides, not the position in the path: "X/LIB/2/MES" is cut at "/MES"
    // and gives "X/LIB/2".
    for (const char* area : {"/MES", "/LIB", "/ANN", "/BUL", "/SYM"})
        if (const size_t at = path.find(area); at != std::string::npos)
            return path.substr(0, at);
    return {};
}

int32_t FindRoomAround(const CItemArray& tree, int32_t place, int32_t number, bool library)
{
    int32_t forum = place;
    // Climbs from the place, which may itself be the forum or patio. The climb ends at index 0 or
    // below, and that counts as no forum.
    while (forum > 0 && tree.GetKind(forum) != KIND_FORUM && tree.GetKind(forum) != KIND_PATIO)
        forum = tree.GetParent(forum);
    if (forum <= 0 || number <= 0)
        return -1;
    const auto isRoom = [&](int32_t kind) {
        return library ? kind == KIND_LIBRARY : kind == KIND_CONFERENCE_ROOM || kind == KIND_PATIO_ROOM;
    };
    // Rooms lie in the forum's room folders, or straight below a patio.
    std::vector<int32_t> pending{forum};
    // The bound limits how many folders are opened to the item count plus one, even if child links
    // led back to a folder already visited.
    for (size_t steps = 0; !pending.empty() && steps <= static_cast<size_t>(tree.GetCount()); ++steps) {
        const int32_t at = pending.back();
        pending.pop_back();
        for (int32_t child = tree.GetFirstChild(at); child > 0; child = tree.GetNextSibling(child)) {
            const CItem* item = tree.GetItem(child);
            // A trashed folder is skipped together with all that lies below it.
            if ((item->m_dwFlags & ITEM_IN_TRASH) != 0)
                continue;
            // The kind is checked with the number, so library 3 is not returned when conference 3
            // is wanted.
            if (isRoom(item->m_nKind) && item->m_nNumber == number)
                return child;
            if (item->m_nKind == KIND_CONFERENCE_FOLDER || item->m_nKind == KIND_LIBRARY_FOLDER)
                pending.push_back(child);
        }
    }
    return -1;
}

bool TakesReservationsByNumber(int32_t kind)
{
    return kind == KIND_CONFERENCE_ROOM || kind == KIND_LIBRARY || kind == KIND_PATIO_ROOM;
}

std::optional<LibraryReference> ParseLibraryReference(const std::string& text)
{
    size_t start = 0;
    for (const char* prefix : {"DL#", "LIB#"}) {
        const std::string p(prefix);
        // Text must follow the prefix, so "DL#" alone leaves start at 0 and is refused below.
        if (text.size() > p.size() && text.compare(0, p.size(), p) == 0)
            start = p.size();
    }
    if (start == 0)
        return std::nullopt;
    const std::string rest = text.substr(start);
    // Splits at the first dash: "3-12" gives library 3 and file 12, while "3-12-5" leaves "12-5",
    // which is no number and is refused.
    const size_t dash = rest.find('-');
    if (dash == std::string::npos) {
        const int32_t file = NumberToken(rest);
        return file > 0 ? std::optional<LibraryReference>({0, file}) : std::nullopt;
    }
    const int32_t library = NumberToken(rest.substr(0, dash));
    const int32_t file = NumberToken(rest.substr(dash + 1));
    // Library 0 means that none was named, so a written "DL#0-12" is refused.
    if (library <= 0 || file <= 0)
        return std::nullopt;
    return LibraryReference{library, file};
}
