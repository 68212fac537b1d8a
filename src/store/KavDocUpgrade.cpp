// Upgrades of document files written by older versions of the program: each
// brings what that version lacked (definitions of later place kinds, places
// that were added, paths of places that older versions addressed otherwise) in
// the order the versions introduced them. Each runs only for the versions that
// lack its change, so a current file is never touched.

#include "store/KavDoc.h"

#include "framework/AppState.h"
#include "framework/UiServices.h"
#include "platform/Codepage.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A board folder of the oldest files, inside the old board place.
constexpr int32_t KIND_OLD_BOARD_FOLDER = -28;
constexpr uint32_t ROOT_FLAG_CURRENT_TREE = 0x80000000u;
// This and PLACE_FORUM_FOLDER are fixed indexes into the place tree, not kinds or ids. A short
// tree may not reach them, so both uses test for that first.
constexpr int32_t PLACE_WITH_NEW_COUNT = 3;
constexpr int32_t PLACE_FORUM_FOLDER = 5;
constexpr size_t PATIO_PREFIX_LENGTH = 6;  // "PATIO/"

// The literals here are UTF-8 while the tree keeps its titles in code page 932, so a title is
// converted before it is stored or searched for.
std::string Sjis(const char* utf8)
{
    return Utf8ToCp932(utf8);
}

// The format must take a string and then a number, in that order. A result of 128 bytes or more is
// cut, not overrun.
std::string Format(const char* format, const char* code, int32_t number)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, format, code, static_cast<int>(number));
    return buf;
}

// A format with a single %d ignores the second number, so "CLIP/%d" with 7 and 0 gives "CLIP/7".
std::string FormatNumbers(const char* format, int32_t a, int32_t b)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, format, static_cast<int>(a), static_cast<int>(b));
    return buf;
}

// The path a place of an older file gets by its kind; empty for kinds without one.
std::string PathByKind(const CItem& place, bool allKinds)
{
    const char* code = place.m_szCode;
    const int32_t n = place.m_nNumber;
    // These three kinds get a path whatever allKinds says: room 3 of a place with code "FABC"
    // becomes "FABC/MES/3".
    switch (place.m_nKind) {
    case KIND_CONFERENCE_ROOM:
        return Format("%s/MES/%d", code, n);
    case KIND_PATIO:
        return std::string("PATIOID/") + code;
    case KIND_PATIO_ROOM:
        return Format("PATIOID/%s/%d", code, n);
    default:
        break;
    }
    if (!allKinds)
        return {};
    switch (place.m_nKind) {
    case KIND_WEEKLY_NOTICES:
        return "NEW";
    case KIND_FORUM:
        return code;
    case KIND_CONFERENCE_FOLDER:
        return std::string(code) + "/MES";
    case KIND_LIBRARY_FOLDER:
        return std::string(code) + "/LIB";
    case KIND_ANNOUNCEMENTS:
        return std::string(code) + "/ANN";
    case KIND_FORUM_BOARD:
        return std::string(code) + "/BUL";
    case KIND_LIBRARY:
        return Format("%s/LIB/%d", code, n);
    case KIND_CLIPPING:
        return "CLIP";
    case KIND_CLIPPING_FOLDER:
        return FormatNumbers("CLIP/%d", n, 0);
    case KIND_BILLING:
        return "BILL/2";
    default:
        return {};
    }
}

// The children of a place in order; the walk never leaves the array and never
// takes more steps than the array has items.
std::vector<int32_t> ChildrenOf(const CItemArray& tree, int32_t parent)
{
    // The indexes are gathered before the caller changes an item. If the sibling links form a
    // ring, the result repeats indexes until it is as long as the array, then ends.
    std::vector<int32_t> out;
    const int32_t count = tree.GetCount();
    if (parent < 0 || parent >= count)
        return out;
    for (int32_t c = tree.GetItem(parent)->m_nChild; c >= 0 && c < count && out.size() < static_cast<size_t>(count);
         c = tree.GetItem(c)->m_nNext)
        out.push_back(c);
    return out;
}

}  // namespace

// The tests are independent and not a chain of else: a file of version 30 gets all four changes,
// one of version 50 only the last two.
void CKavDoc::UpgradePlaceTree(uint32_t v)
{
    CItem* root = GetItem(0);
    if (root == nullptr)
        return;
    if (v <= 35)
        root->SetTitle("KAVEX SERVE");
    if (v < 37) {
        if (CItem* place = GetItem(PLACE_WITH_NEW_COUNT))
            place->m_nNew = 3;
    }
    if (v < 53)
        root->SetCode("TOP");
    if (v < 54)
        root->m_dwFlags |= ROOT_FLAG_CURRENT_TREE;
}

// The order of the steps matters. The board inserted below 39 is found and converted below 43, the
// paths set there are left alone by the filling step, and the forum paths filled in below 44 are
// extended with "/SYM" below 45.
void CKavDoc::UpgradeDefinitions(uint32_t v)
{
    CItemArray& tree = *m_pPlaceTree;
    // The definitions come whatever the tree holds; places only into a tree with its root.
    const bool hasTree = tree.GetCount() > 0;
    // The kind is used directly as an index. A negative one, such as KIND_OLD_BOARD_FOLDER, would
    // turn into a huge index, so pass only kinds that have a list in m_pReserve.
    auto reserve = [&](int kind) -> CReserveArray& { return *m_pReserve[static_cast<size_t>(kind)]; };

    if (v < 39) {
        reserve(KIND_BOARD).AddNew(Sjis("毎回読む"), 0, 2, 2);
        reserve(KIND_BOARD).AddNew(Sjis("一覧の取得"), 1, 2, 1);
        if (hasTree)
            tree.InsertItem(0, 0, 0, "BBS", Sjis("掲示板").c_str(), KIND_PLAIN_PLACE, 0);
    }
    if (v < 42)
        reserve(KIND_UNKNOWN_PLACE).AddNew(Sjis("調べる"), 0, 0, 0x201);
    if (v < 43 && hasTree) {
        const std::string guideTitle = Sjis("ｻｰﾋﾞｽ案内");
        int32_t guide = tree.FindByTitleAndKind(guideTitle.c_str(), KIND_FOLDER);
        if (guide < 0)
            guide = 0;
        // An index of 0 would be the root and a negative one means not found; in both cases a new
        // board place is added under the guide folder, or under the root when there is no such
        // folder.
        const int32_t board = tree.FindByCodeAndKindDeep(0, "BBS", KIND_PLAIN_PLACE);
        if (board > 0) {
            auto makeUnknown = [&](int32_t index) {
                // The number is drawn before anything is changed, so when none is free the place
                // keeps its old code and kind.
                const int32_t n = NewForumFileNumber();
                if (n == NO_FREE_NUMBER)
                    return;
                char code[16];
                std::snprintf(code, sizeof code, "~U%06d", static_cast<int>(n));
                tree.SetCode(index, code);
                tree.GetItem(index)->m_nKind = KIND_UNKNOWN_PLACE;
            };
            makeUnknown(board);
            tree.SetPath(board, "BBS");
            for (const int32_t c : ChildrenOf(tree, board)) {
                const int32_t number = tree.GetNumber(c);
                // The path is built from the place numbers: folder 2 becomes "BBS/2", and item 5
                // inside it "BBS/2/5".
                tree.SetPath(c, FormatNumbers("BBS/%d", number, 0));
                if (tree.GetKind(c) != KIND_OLD_BOARD_FOLDER)
                    continue;
                makeUnknown(c);
                for (const int32_t g : ChildrenOf(tree, c))
                    tree.SetPath(g, FormatNumbers("BBS/%d/%d", number, tree.GetNumber(g)));
            }
        } else {
            AddUnknownPlace(guide, Sjis("掲示板").c_str(), "BBS");
        }
        AddServiceGuidePlaces(guide);
    }
    if (v < 44 || v < 47) {
        // Files below 44 get paths for every kind PathByKind knows; those from 44 to 46 only for
        // conference rooms, patios and patio rooms. A path already present is kept.
        const bool allKinds = v < 44;
        for (int32_t i = 1; i < tree.GetCount(); ++i) {
            CItem& place = *tree.GetItem(i);
            if (!place.m_strPath.empty())
                continue;
            const std::string path = PathByKind(place, allKinds);
            if (!path.empty())
                tree.SetPath(i, path);
        }
    }
    if (v < 45) {
        reserve(KIND_MAIL_TO_ID).AddNew(Sjis("調べる"), 0, 0, 0x201);
        const std::string title = Sjis("SYSOP宛ﾒｰﾙ");
        // The count is taken before the loop inserts anything, so the growing tree does not
        // lengthen the walk.
        const int32_t count = tree.GetCount();
        for (int32_t i = 0; i < count; ++i) {
            if (tree.GetKind(i) != KIND_FORUM)
                continue;
            // Code, path and time are copied out before InsertItem, so nothing relies on a pointer
            // into the tree while it grows.
            const std::string code = tree.GetCodePtr(i);
            const std::string path = tree.GetPathName(i) + "/SYM";
            const FileTime time = tree.GetTime(i);
            const int32_t child = tree.InsertItem(i, 0, 0, code.c_str(), title.c_str(), KIND_MAIL_TO_ID, 0);
            if (child < 0)
                continue;
            tree.SetTime(child, time);
            tree.SetPath(child, path);
        }
    }
    // GetTrashIndex finds the trash by its kind alone, so a second place of that kind must not be
    // added.
    if (v < 46 && hasTree && tree.FindByKind(KIND_TRASH) < 0)
        tree.InsertItem(0, 0, 0, "~TRASH", Sjis("ごみ箱").c_str(), KIND_TRASH, 0);
    if (v < 58) {
        reserve(KIND_OWNER_LIST).AddNew(Sjis("調べる (今回のみ-A)"), 9, 0, 0x201);
        reserve(KIND_OWNER_LIST).AddNew(Sjis("調べる (毎回-C)"), 7, 2, 1);
    }
    if (v < 60)
        reserve(KIND_OWNER_MESSAGE).AddNew(Sjis("調べる (今回のみ-A)"), 9, 0, 0x201);
    if (v < 61) {
        const std::string userID = m_pHostSession->m_szUserID;
        const int32_t count = tree.GetCount();
        for (int32_t i = 0; i < count; ++i) {
            // The flag is true for a patio whose code equals the member's own id.
            if (tree.GetKind(i) == KIND_PATIO)
                tree.AddGuestArea(i, userID == tree.GetCodePtr(i));
        }
    }
}

void CKavDoc::UpgradeAfterDeleteRules(uint32_t v)
{
    CItemArray& tree = *m_pPlaceTree;
    if (tree.GetCount() == 0)
        return;
    // The search goes by path, so UpgradeDefinitions, which fills in the missing forum paths of
    // files below 44, belongs before this. Without a user interface, or on No, nothing is added.
    if (v < 55 && tree.FindByPathName("FDUVARN") < 0) {
        CUiServices* ui = GetApp().m_pUiServices;
        if (ui != nullptr && ui->AskYesNo(1152, {}, MB_ICONQUESTION)) {
            const int32_t parent = PLACE_FORUM_FOLDER < tree.GetCount() ? PLACE_FORUM_FOLDER : 0;
            const int32_t place = AddUnknownPlace(parent, Sjis("デュバーンフォーラム").c_str(), "FDUVARN");
            if (place >= 0) {
                CReserveArray& defs = *m_pReserve[KIND_UNKNOWN_PLACE];
                // The first existing definition is reused; one is made only when the list is
                // empty, so that the new place has an id to refer to.
                const uint32_t id = defs.GetSize() > 0 ? defs.GetIdAt(0) : defs.AddNew(Sjis("調べる"), 0, 0, 0x201);
                tree.GetItem(place)->m_nReserve = static_cast<int32_t>(id);
            }
        }
    }
    if (v < 63) {
        for (int32_t i = 0; i < tree.GetCount(); ++i) {
            const int32_t kind = tree.GetKind(i);
            if (kind != KIND_MAINTENANCE && kind != KIND_OWNER_LIST && kind != KIND_PATIO && kind != KIND_PATIO_ROOM)
                continue;
            const std::string path = tree.GetPathName(i);
            // "PATIO/ABC/3" becomes "PATIOID/ABC/3". A path already starting with "PATIOID/" does
            // not match, because its sixth character is not a slash, and a bare "PATIO/" is left
            // as it is.
            if (path.size() > PATIO_PREFIX_LENGTH && path.compare(0, PATIO_PREFIX_LENGTH, "PATIO/") == 0)
                tree.SetPath(i, "PATIOID/" + path.substr(PATIO_PREFIX_LENGTH));
        }
    }
}
