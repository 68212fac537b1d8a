// What a new member receives: the reservation definitions of every place kind,
// the default auto-delete rules, the default place tree, the message templates
// with the default template of each composing situation, the standard
// reservation pattern, the keyboard accelerators and the text colours. The order
// of the steps fixes the ids and numbers that the places refer to.

#include "store/KavDoc.h"

#include "platform/WholeFile.h"

#include "platform/Codepage.h"
#include "res/StringTable.h"
#include "store/ListFileStore.h"
#include "store/ShellServices.h"
#include "store/TextColours.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Builds a new member's document from the fixed tables below. SetUpNewMember runs in dependency
// order: the reservation definitions come first because places take their ids, then the place
// tree, then the templates stored in one of its places, and last the situations that point to
// those templates. AddUnknownPlace and AddServiceGuidePlaces add the places that are known only by
// a title and a path. Titles stand here as UTF-8 and are converted to code page 932 before they
// enter the document.
struct DefaultDefinition {
    // Selects the list in m_pReserve that receives the definition, so it must be a valid index
    // there.
    int kind;
    const char* title;
    int32_t icon;
    int32_t priority;
    uint32_t flags;
};

// Rows of one kind are added in table order, and the tree set-up asks a kind for its definition at
// position 0. Moving rows within a kind can therefore change what a new place is given.
const DefaultDefinition kDefaultDefinitions[] = {
    {2, "電子会議の一覧取得", 0, 2, 0x1},
    {3, "ﾗｲﾌﾞﾗﾘの一覧取得", 0, 2, 0x2},
    {6, "毎回読む", 0, 2, 0x10},
    {6, "発言とｺﾒﾝﾄの題名のみ取得", 1, 2, 0x20},
    {7, "このﾗｲﾌﾞﾗﾘの一覧の取得", 0, 2, 0x20},
    {9, "未読ﾒｰﾙを読む", 0, 1, 0x90},
    {9, "ﾒｰﾙの一覧取得", 1, 2, 0xA0},
    {4, "毎回読む", 0, 2, 0x2},
    {4, "一覧の取得", 1, 2, 0x1},
    {5, "毎回読む", 0, 2, 0x2},
    {5, "一覧の取得", 1, 2, 0x1},
    {1, "電子会議の一覧取得", 0, 2, 0x1},
    {8, "毎回読む", 0, 2, 0x10},
    {8, "発言とｺﾒﾝﾄの題名のみ取得", 1, 2, 0x20},
    {13, "毎回読む", 0, 2, 0x10},
    {15, "送信簿を取得", 0, 2, 0x1},
    {16, "一覧の取得", 0, 2, 0x1},
    {17, "毎回読む", 0, 2, 0x2},
    {17, "一覧の取得", 1, 2, 0x1},
    {19, "毎回読む", 0, 2, 0x2},
    {19, "一覧の取得", 1, 2, 0x1},
    {20, "調べる", 0, 0, 0x201},
    {21, "調べる", 0, 0, 0x201},
    {22, "調べる (今回のみ-A)", 9, 0, 0x201},
    {22, "調べる (毎回-C)", 7, 2, 0x1},
    {23, "調べる (今回のみ-A)", 9, 0, 0x201},
};

struct GuidePlace {
    const char* title;
    const char* path;
};

const GuidePlace kServiceGuide[] = {
    {"ﾋﾞｷﾞﾅｰｽﾞ ｺｰﾅｰ", "BEGIN"},    {"おすすめ ｶﾞｲﾄﾞ", "OSUSUME"}, {"過去のお知らせ", "AN"},
    {"使い方ｶﾞｲﾄﾞ", "MANUAL"},      {"会員規約", "RULES"},         {"利用料金情報", "BILL"},
    {"ｱｸｾｽ方法", "NODE"},           {"ｱｸｾｽﾎﾟｲﾝﾄ一覧", "PHONE"},    {"ｶﾍﾞｯｸｽｻｰﾌﾞ Q&A", "QA"},
    {"ｶｽﾀﾏｰ ｻﾎﾟｰﾄ", "SUPPORT"},     {"入会方法", "SIGNUP"},        {"ｺﾐｭﾆｹｰｼｮﾝ機能", "COMTOOL"},
    {"ｶﾍﾞｯｸｽ ｸﾗﾌﾞ", "KAVCLUB"},     {"ﾆｭｰｽと天気", "NEWS"},        {"netnews", "INETNEWS"},
};

constexpr uint32_t TEMPLATE_QUOTES = 0x802;  // read, and quote the answered text

struct DefaultTemplate {
    const char* title;
    // Passed to InsertItemEx as the entry's reference value; flags, in contrast, are written to
    // the entry after it is inserted.
    int32_t ref;
    uint32_t flags;
    // String resource that holds the body; the title does not come from there.
    uint32_t textId;
};

// kSituationDefaults names these rows by position, so a row inserted in the middle shifts each
// ordinal after it.
const DefaultTemplate kDefaultTemplates[] = {
    {"ﾒｰﾙの送信用", 2, 0, 24576},
    {"ﾒｰﾙの返信用", 2, TEMPLATE_QUOTES, 24577},
    {"ﾒｰﾙの転送用", 2, 0, 24578},
    {"発言用", 2, 0, 24579},
    {"ｺﾒﾝﾄ用", 3, TEMPLATE_QUOTES, 24580},
    {"ﾗｲﾌﾞﾗﾘ補足説明用", 14, 0, 24581},
    {"発言者へのﾒｰﾙ送信用", 3, TEMPLATE_QUOTES, 24582},
};

// Per composing situation: which of the templates above (1-based; 0 none) and
// whether the Properties window opens with such a text.
struct SituationDefault {
    int templateOrdinal;
    int32_t showProps;
};

// The fifth situation, {5, 0}, uses the fifth template, the one for comments, and opens without
// the Properties window. The last one, {0, 1}, has no template but does open the window.
const SituationDefault kSituationDefaults[TEMPLATE_SITUATION_COUNT] = {
    {1, 1}, {2, 0}, {3, 1}, {4, 1}, {5, 0}, {4, 1}, {5, 0}, {4, 1}, {5, 0}, {6, 1}, {7, 1}, {4, 1}, {4, 1}, {0, 1},
};

}  // namespace

// Counted in bytes of the finished text, not in characters.
constexpr size_t TEMPLATE_TEXT_MAX = 599;

// Copies the text character by character and turns single-byte parentheses into the control bytes
// 1 and 2, so "a(b)" becomes a, 1, b, 2. Each replacement is one byte for one byte and leaves the
// length as it was.
std::string MakeTemplateFileText(const std::string& source)
{
    std::string text;
    for (size_t i = 0; i < source.size();) {
        // A lead byte at the very end has no partner and is taken as a single byte, which keeps
        // the copy inside the source.
        const size_t n = IsSjisLeadByte(source[i]) && i + 1 < source.size() ? 2 : 1;
        // Stops before a character that would not fit whole. With 598 bytes written, a two-byte
        // character would make 600, so the text ends at 598 and no half character is stored.
        if (text.size() + n > TEMPLATE_TEXT_MAX)
            break;
        if (n == 1 && source[i] == '(')
            text += '\x01';
        else if (n == 1 && source[i] == ')')
            text += '\x02';
        else
            text.append(source, i, n);
        i += n;
    }
    return text;
}

// The title must already be in code page 932, unlike the titles given to the addPlace helper
// below. Returns the new index, or -1 when no number is free or the insertion fails.
int32_t CKavDoc::AddUnknownPlace(int32_t parent, const char* title, const std::string& path)
{
    const int32_t n = NewForumFileNumber();
    if (n == NO_FREE_NUMBER)
        return -1;
    char code[16];
    // The number becomes part of the code: 12 gives "~U000012".
    std::snprintf(code, sizeof code, "~U%06d", static_cast<int>(n));
    const int32_t index = m_pPlaceTree->InsertItem(parent, 0, 0, code, title, KIND_UNKNOWN_PLACE, 0);
    if (index < 0)
        return -1;
    GetItem(index)->m_nReserve = 0;
    m_pPlaceTree->SetPath(index, path);
    return index;
}

void CKavDoc::AddServiceGuidePlaces(int32_t guide)
{
    // Results are not checked, so a row that cannot be added does not stop the ones after it.
    for (const GuidePlace& g : kServiceGuide)
        AddUnknownPlace(guide, Utf8ToCp932(g.title).c_str(), g.path);
}

void CKavDoc::SetUpNewMember()
{
    for (const DefaultDefinition& d : kDefaultDefinitions)
        m_pReserve[static_cast<size_t>(d.kind)]->AddNew(Utf8ToCp932(d.title), d.icon, d.priority, d.flags);

    m_pDeleteRules->AddDefaultRules();

    CItemArray& tree = *m_pPlaceTree;
    // GetItem gives null for a negative index, so the result of a failed insertion can be passed
    // in here without a test.
    auto setReserve = [&](int32_t index, uint32_t id) {
        if (CItem* place = GetItem(index))
            place->m_nReserve = static_cast<int32_t>(id);
    };
    auto addPlace = [&](int32_t parent, const char* code, const char* title, int32_t kind, int32_t nNew = 0) {
        const int32_t index = tree.InsertItem(parent, 0, 0, code, Utf8ToCp932(title).c_str(), kind, nNew);
        setReserve(index, 0);
        return index;
    };
    const int32_t root = addPlace(-1, "TOP", "KAVEX SERVE", KIND_ROOT);
    if (CItem* top = GetItem(root))
        top->m_dwFlags |= 0x80000000u;
    // The indices of mail, forums and guide are used again after further insertions. This relies
    // on InsertItem leaving the indices of earlier places unchanged.
    const int32_t mail = addPlace(root, "", "電子ﾒｰﾙ", KIND_FOLDER);
    const int32_t received = addPlace(mail, "MAIL", "受信ﾒｰﾙ", KIND_RECEIVED_MAIL_FOLDER);
    // Reads the id of a definition added by the first loop, which therefore has to run before the
    // tree is built.
    setReserve(received, m_pReserve[KIND_RECEIVED_MAIL_FOLDER]->GetIdAt(0));
    addPlace(mail, "MAIL", "送信ﾒｰﾙ", KIND_SENT_MAIL_FOLDER, 1);
    // The templates are later loaded through the fixed index PLACE_TEMPLATES, so this folder must
    // keep its turn in the insertion order.
    addPlace(root, "~MSGTMPL", "ﾃﾝﾌﾟﾚｰﾄ", KIND_TEMPLATE_FOLDER);
    const int32_t forums = addPlace(root, "", "ﾌｫｰﾗﾑ", KIND_FOLDER);
    addPlace(root, "", "ﾊﾟﾃｨｵ", KIND_FOLDER);
    addPlace(root, "", "ﾎｰﾑ ﾊﾟｰﾃｨｰ", KIND_FOLDER);
    const int32_t guide = addPlace(root, "", "ｻｰﾋﾞｽ案内", KIND_FOLDER);
    const int32_t weekly = addPlace(guide, "NEW", "今週のお知らせ", KIND_WEEKLY_NOTICES);
    if (weekly >= 0)
        tree.SetPath(weekly, "NEW");
    setReserve(weekly, m_pReserve[KIND_WEEKLY_NOTICES]->GetIdAt(0));
    const int32_t clip = addPlace(guide, "CLIP", "ｸﾘｯﾋﾟﾝｸﾞ ｻｰﾋﾞｽ", KIND_CLIPPING);
    if (clip >= 0)
        tree.SetPath(clip, "CLIP");
    addPlace(root, "", "お気に入り", KIND_FAVORITES);
    addPlace(mail, "MAIL", "送信簿", KIND_MAIL_SEND_RECORD);

    AddUnknownPlace(guide, Utf8ToCp932("掲示板").c_str(), "BBS");
    AddServiceGuidePlaces(guide);
    const int32_t maker = AddUnknownPlace(forums, Utf8ToCp932("デュバーンフォーラム").c_str(), "FDUVARN");
    setReserve(maker, m_pReserve[KIND_UNKNOWN_PLACE]->GetIdAt(0));
    addPlace(root, "~TRASH", "ごみ箱", KIND_TRASH);

    // Stays 0 for a template that could not be created, and a situation that refers to it then
    // gets 0, the same as no template.
    int32_t templateNumbers[std::size(kDefaultTemplates)] = {};
    if (CItemArray* list = LoadContentsAt(PLACE_TEMPLATES)) {
        for (size_t i = 0; i < std::size(kDefaultTemplates); ++i) {
            const DefaultTemplate& t = kDefaultTemplates[i];
            const int32_t number = NewTemplateFileNumber();
            // Without a free number no later row can succeed either; templates made so far are
            // kept.
            if (number == NO_FREE_NUMBER)
                break;
            const int32_t index = list->InsertItemEx(0, number, 0, "", Utf8ToCp932(t.title).c_str(), KIND_TEMPLATE,
                                                     0, 0, "", "", t.ref, 0);
            if (index < 0)
                continue;
            list->GetItem(index)->m_dwFlags = t.flags;
            templateNumbers[i] = number;
            // The text goes to the file of the entry's own number, so an older
            // file of another number is never overwritten.
            char name[16];
            std::snprintf(name, sizeof name, "~T%06d.MSG", static_cast<int>(number));
            WriteWholeFile(MakeDataPath(name), MakeTemplateFileText(LoadString(t.textId)));
        }
        list->m_bModified = 1;
        ReleaseContents(list);
    }
    for (int s = 0; s < TEMPLATE_SITUATION_COUNT; ++s) {
        const SituationDefault& d = kSituationDefaults[s];
        // Turns the 1-based ordinal into the number the template was really given. Ordinal 2 reads
        // templateNumbers[1], so the situation stores that file number and not 2.
        m_nDefaultTemplate[static_cast<size_t>(s)] = d.templateOrdinal > 0 ? templateNumbers[d.templateOrdinal - 1] : 0;
        m_bTemplateShowProps[static_cast<size_t>(s)] = d.showProps;
    }

    // Leaves exactly one pattern with index 0 as the current one; DeleteReservationPattern later
    // refuses to remove the last.
    m_pPatterns.clear();
    m_pPatterns.push_back(std::make_unique<CRsrvPat>(Utf8ToCp932("標準の予約ﾊﾟﾀｰﾝ")));
    m_nPattern = 0;

    m_nAccel = CopyAccelerators(m_pAccel);
    RebuildAccelerators();

    GetTextColours() = DefaultTextColours();
}
