/*
 * Builds the main window's command table and menu bar from static data, and maps priority filters
 * to menu commands and back. The table holds what a command shows, while the menu layout refers to
 * commands by id alone, so wording and placement change independently. Strings are written here as
 * UTF-8 and converted to Shift-JIS on their way into both results. Nothing is cached: each call
 * builds a fresh table or layout.
 */
#include "shell/MainMenu.h"

#include <array>

#include "platform/Codepage.h"

namespace {

// The position in this array is the filter value, so the order matters. The ids run downwards and
// with a gap (32882, 32881, 32880, 32876, 32875), so no arithmetic on the id could replace the
// lookup.
constexpr std::array<uint32_t, 5> kPriorityCommands{ID_COMM_PRIORITY_A, ID_COMM_PRIORITY_AB, ID_COMM_PRIORITY_AC,
                                                    ID_COMM_PRIORITY_AD, ID_COMM_PRIORITY_ALL};

// One row of the static command list. The pointers refer to string literals, so a row owns nothing
// and needs no cleanup.
struct CommandText {
    uint32_t id;
    // The letter after & is the menu mnemonic; using one twice within a popup makes it ambiguous.
    const char* text;  // UTF-8 here, Shift-JIS in the table
    // The shortcut in plain ASCII, which is why it is the one string passed on without conversion;
    // empty for a command without a key.
    const char* key;
    const char* prompt;
};

// Where a text ends in a tab and a key name, as with F4, that part repeats the key column, so both
// must be changed together. A row here does not place its command in a menu: the ID_DROP_ rows,
// for example, appear in none of the popups below. A command added to the layout needs a row here
// for its text and prompt.
const CommandText kCommands[] = {
    {ID_FILE_PROPERTIES, "ﾌﾟﾛﾊﾟﾃｨ(&R)", "Alt+Return", "選択されている項目のﾌﾟﾛﾊﾟﾃｨを表示します"},
    {ID_FILE_OTHERID, "別のIDで開く(&O)...", "", "別のﾕｰｻﾞｰ IDのﾃﾞｰﾀを開きます"},
    {ID_FILE_IMPORT, "ｲﾝﾎﾟｰﾄ(&I)...", "", "以前の通信ﾛｸﾞを取り込みます"},
    {ID_FILE_EXPORT, "ｴｸｽﾎﾟｰﾄ(&E)...", "", "表示している場所のﾒｯｾｰｼﾞをﾌｧｲﾙに書き出します"},
    {ID_FILE_LOG, "ﾛｸﾞの記録(&L)", "", "通信の記録を開始または停止します"},
    {ID_FILE_SAVE_ALL, "すべて保存(&S)", "Ctrl+S", "ﾃﾞｰﾀを保存します"},
    {ID_FILE_ADDRBOOK, "ｱﾄﾞﾚｽ帳(&B)", "", "ｱﾄﾞﾚｽ帳を開きます"},
    {ID_FILE_PASSWORD, "ﾊﾟｽﾜｰﾄﾞの変更(&W)...", "", "ﾊﾟｽﾜｰﾄﾞを変更します"},
    {ID_FILE_CHECK, "ﾌｧｲﾙのﾁｪｯｸ(&F)...", "", "ﾃﾞｰﾀ ﾌｧｲﾙの整合性のﾁｪｯｸ"},
    {ID_APP_EXIT, "終了(&X)", "", "Velumin を終了します"},
    {ID_EDIT_SORT_RECEIVED, "受信ﾒｰﾙの振り分け(&R)", "", "受信ﾒｰﾙをﾒｰﾙ ｱｼｽﾀﾝﾄの規則で振り分けます"},
    {ID_EDIT_SORT_SENT, "送信ﾒｰﾙの振り分け(&S)", "", "送信ﾒｰﾙをﾒｰﾙ ｱｼｽﾀﾝﾄの規則で振り分けます"},
    {ID_EDIT_QUERY_RESULTS, "検索結果(&Q)", "", "検索結果の一覧を表示します"},
    {ID_EDIT_CLEAR_HIGHLIGHT, "検索の強調表示を解除(&H)", "", "検索語の強調表示をやめます"},
    {ID_EMPTY_TRASH, "ごみ箱を空にする(&T)", "", "ごみ箱の中身をすべて削除します"},
    {ID_VIEW_TOOLBARS, "ﾂｰﾙﾊﾞｰ(&T)...", "", "ﾂｰﾙﾊﾞｰの表示を選びます"},
    {ID_VIEW_RECEIVED_MAIL, "受信ﾒｰﾙﾌｫﾙﾀﾞへ(&M)", "", "受信ﾒｰﾙのﾌｫﾙﾀﾞを表示します"},
    {ID_VIEW_PATROL_STATUS, "巡回状況(&P)", "", "巡回状況の表示を切り替えます"},
    {ID_INSERT_FORUM, "ﾌｫｰﾗﾑ(&F)...", "", "ﾌｫｰﾗﾑを追加します"},
    {ID_INSERT_PATIO, "ﾊﾟﾃｨｵ(&P)...", "", "ﾊﾟﾃｨｵを追加します"},
    {ID_INSERT_HOMEPARTY, "ﾎｰﾑﾊﾟｰﾃｨ(&H)...", "", "ﾎｰﾑﾊﾟｰﾃｨを追加します"},
    {ID_INSERT_UNKNOWN, "その他の場所(&U)...", "", "その他の場所を追加します"},
    {ID_COMM_AUTOPATROL, "自動巡回(&A)\tF4", "F4", "予約に従って自動巡回します"},
    {ID_COMM_CONFIRM_PATROL, "確認して巡回(&C)...\tF5", "F5", "予約を確認してから自動巡回します"},
    {ID_COMM_LOGIN_ONLY, "ﾛｸﾞｲﾝのみ/切断(&L)\tCtrl+F5", "Ctrl+F5", "ﾛｸﾞｲﾝだけを行います。接続中は切断します"},
    {ID_COMM_BREAK, "ﾌﾞﾚｰｸ信号の送信(&B)", "", "ﾌﾞﾚｰｸ信号を送ります"},
    {ID_COMM_SKIP, "ｽｷｯﾌﾟ(&S)\tF12", "F12", "現在の処理を飛ばします"},
    {ID_COMM_SEND_TEXT, "ﾃｷｽﾄ送信(&T)...", "", "ﾃｷｽﾄ ﾌｧｲﾙを送信します"},
    {ID_COMM_ABORT, "巡回の中止(&Q)\tShift+F5", "Shift+F5", "自動巡回を中止します"},
    {ID_COMM_NO_LOGOUT, "ﾛｸﾞｱｳﾄしない(&N)", "", "巡回の後ﾛｸﾞｱｳﾄせずに接続したままにします"},
    {ID_COMM_FORUM_LIST, "ﾌｫｰﾗﾑ一覧を取得[次回のみ](&F)", "", "次の巡回でﾌｫｰﾗﾑ一覧を取得します"},
    {ID_COMM_PRIORITY_A, "Aのみ(&A)", "", "優先度 A の予約だけを実行します"},
    {ID_COMM_PRIORITY_AB, "AとB(&B)", "", "優先度 A と B の予約を実行します"},
    {ID_COMM_PRIORITY_AC, "AからC(&C)", "", "優先度 A から C の予約を実行します"},
    {ID_COMM_PRIORITY_AD, "AからD(&D)", "", "優先度 A から D の予約を実行します"},
    {ID_COMM_PRIORITY_ALL, "すべて(&E)", "", "すべての予約を実行します"},
    {ID_COMM_PATTERNS, "予約ﾊﾟﾀｰﾝ(&R)...", "", "予約ﾊﾟﾀｰﾝを選びます"},
    {ID_OPT_CONNECTION, "接続方法(&C)...", "", "接続方法を設定します"},
    {ID_OPT_CUSTOMIZE, "ｶｽﾀﾏｲｽﾞ(&U)...", "", "表示や動作を設定します"},
    {ID_OPT_DEFINITIONS, "定義(&D)...", "", "予約の定義などを設定します"},
    {ID_OPT_MAIL_ASSISTANT, "ﾒｰﾙ ｱｼｽﾀﾝﾄ(&M)...", "", "ﾒｰﾙの振り分け規則を設定します"},
    {ID_WINDOW_BROWSER, "ﾌﾞﾗｳｻﾞ(&B)", "", "ﾌﾞﾗｳｻﾞを表示します"},
    {ID_WINDOW_NEW_BROWSER, "新しいﾌﾞﾗｳｻﾞ(&N)", "", "ﾌﾞﾗｳｻﾞをもう一つ開きます"},
    {ID_WINDOW_TERMINAL, "ﾀｰﾐﾅﾙ(&T)", "", "ﾀｰﾐﾅﾙを表示します"},
    {ID_WINDOW_NEW_TERMINAL, "新しいﾀｰﾐﾅﾙ(&E)", "", "ﾀｰﾐﾅﾙをもう一つ開きます"},
    {ID_WINDOW_EVENTLOG, "ｲﾍﾞﾝﾄ ﾛｸﾞ(&L)", "", "ｲﾍﾞﾝﾄ ﾛｸﾞを表示します"},
    {ID_WINDOW_NEW_EVENTLOG, "新しいｲﾍﾞﾝﾄ ﾛｸﾞ(&G)", "", "ｲﾍﾞﾝﾄ ﾛｸﾞをもう一つ開きます"},
    {ID_HELP_INDEX, "ﾄﾋﾟｯｸの検索(&S)", "", "ﾍﾙﾌﾟのﾄﾋﾟｯｸを検索します"},
    {ID_HELP_WEB, "ﾃﾞｭﾊﾞｰﾝのﾎｰﾑﾍﾟｰｼﾞ(&W)", "", "ﾃﾞｭﾊﾞｰﾝのﾎｰﾑﾍﾟｰｼﾞを開きます"},
    {ID_APP_ABOUT, "ﾊﾞｰｼﾞｮﾝ情報(&A)...", "", "ﾌﾟﾛｸﾞﾗﾑの名前と版を表示します"},
    {ID_DROP_FAVORITES, "お気に入り", "", "お気に入りの場所を表示します"},
    {ID_DROP_NEW_DEFINITION, "新着の定義", "", "何回前の巡回までを新着とするかを選びます"},
    {ID_DROP_COMPOSED, "作文中のﾒｯｾｰｼﾞ", "", "作文中のﾒｯｾｰｼﾞを表示します"},
    {ID_DROP_MARKED, "ﾏｰｸしたﾒｯｾｰｼﾞ", "", "ﾏｰｸしたﾒｯｾｰｼﾞを表示します"},
    {ID_DROP_RESERVED, "予約した場所", "", "予約した場所を表示します"},
    {ID_ADD_TO_FAVORITES, "お気に入りに追加(&A)...", "", "選択されている場所をお気に入りに追加します"},
    {ID_ORGANIZE_FAVORITES, "お気に入りの整理(&E)", "", "お気に入りのﾌｫﾙﾀﾞを開きます"},
    {ID_CLOSE_PROPERTIES, "ﾌﾟﾛﾊﾟﾃｨを閉じる", "", "ﾌﾟﾛﾊﾟﾃｨ ｳｨﾝﾄﾞｳを閉じます"},
};

// Kept short because it wraps the strings of both the table and the layout; pass it UTF-8 only,
// since text already in Shift-JIS would be converted twice.
std::string S(const char* utf8)
{
    return Utf8ToCp932(utf8);
}

// Converts only the title. The children are either command entries, which carry just an id, or
// popups whose titles were converted when they were built.
MenuEntry Popup(const char* title, std::vector<MenuEntry> children)
{
    return MenuPopup(S(title), std::move(children));
}

}  // namespace

// Gives 0 for a filter outside 0 to 4, a value none of the five commands has. Filter 1 gives
// 32881, and PriorityOfCommand(32881) gives 1 again.
uint32_t PriorityCommand(int32_t filter)
{
    // The test for a negative filter comes before the cast to size_t, which would turn -1 into a
    // huge index.
    return filter >= 0 && filter < static_cast<int32_t>(kPriorityCommands.size())
               ? kPriorityCommands[static_cast<size_t>(filter)]
               : 0;
}

// Searches the same array that PriorityCommand indexes, so the two stay inverse to each other when
// a command is added or moved.
int32_t PriorityOfCommand(uint32_t id)
{
    for (size_t i = 0; i < kPriorityCommands.size(); ++i)
        if (kPriorityCommands[i] == id)
            return static_cast<int32_t>(i);
    return -1;
}

CCommandTable MainFrameCommands()
{
    CCommandTable table;
    for (const CommandText& c : kCommands)
        table.Add({c.id, S(c.text), c.key, S(c.prompt)});
    return table;
}

// The order of the entries is the order on screen, and a popup may hold another, as the
// communication menu holds the priority choices. Rearranging those choices does not alter their
// filter values, which come from kPriorityCommands.
std::vector<MenuEntry> MainFrameMenus()
{
    // Local short names keep the nested layout below readable.
    const auto C = MenuCommand;
    const auto Sep = MenuSeparator;
    return {
        Popup("ﾌｧｲﾙ(&F)", {C(ID_FILE_PROPERTIES), Sep(), C(ID_FILE_OTHERID), C(ID_FILE_IMPORT), C(ID_FILE_EXPORT),
                           C(ID_FILE_LOG), C(ID_FILE_SAVE_ALL), Sep(), C(ID_FILE_ADDRBOOK), C(ID_FILE_PASSWORD), C(ID_FILE_CHECK),
                           Sep(), C(ID_APP_EXIT)}),
        Popup("編集(&E)", {C(ID_EDIT_SORT_RECEIVED), C(ID_EDIT_SORT_SENT), Sep(), C(ID_EDIT_QUERY_RESULTS),
                           C(ID_EDIT_CLEAR_HIGHLIGHT), Sep(), C(ID_EMPTY_TRASH)}),
        Popup("表示(&V)", {C(ID_VIEW_TOOLBARS), C(ID_VIEW_RECEIVED_MAIL), C(ID_VIEW_PATROL_STATUS)}),
        Popup("挿入(&I)", {C(ID_INSERT_FORUM), C(ID_INSERT_PATIO), C(ID_INSERT_HOMEPARTY), C(ID_INSERT_UNKNOWN)}),
        Popup("通信(&C)", {C(ID_COMM_AUTOPATROL), C(ID_COMM_CONFIRM_PATROL), C(ID_COMM_LOGIN_ONLY), Sep(),
                           C(ID_COMM_BREAK), C(ID_COMM_SKIP), C(ID_COMM_SEND_TEXT), C(ID_COMM_ABORT), Sep(),
                           C(ID_COMM_NO_LOGOUT),
                           Popup("優先度(&P)", {C(ID_COMM_PRIORITY_A), C(ID_COMM_PRIORITY_AB), C(ID_COMM_PRIORITY_AC),
                                                C(ID_COMM_PRIORITY_AD), C(ID_COMM_PRIORITY_ALL)}),
                           C(ID_COMM_PATTERNS)}),
        Popup("ｵﾌﾟｼｮﾝ(&O)", {C(ID_OPT_CONNECTION), C(ID_OPT_CUSTOMIZE), C(ID_OPT_DEFINITIONS),
                              C(ID_OPT_MAIL_ASSISTANT)}),
        Popup("ｳｨﾝﾄﾞｳ(&W)", {C(ID_WINDOW_BROWSER), C(ID_WINDOW_NEW_BROWSER), Sep(), C(ID_WINDOW_TERMINAL),
                              C(ID_WINDOW_NEW_TERMINAL), Sep(), C(ID_WINDOW_EVENTLOG), C(ID_WINDOW_NEW_EVENTLOG)}),
        Popup("ﾍﾙﾌﾟ(&H)", {C(ID_HELP_INDEX), C(ID_HELP_WEB), Sep(), C(ID_APP_ABOUT)}),
    };
}
