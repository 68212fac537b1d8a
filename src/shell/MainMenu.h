#pragma once
// The main window's commands (ids, menu texts, keys and prompts) and the layout
// of its menu bar, as data for CMainFrameBase.

#include <cstdint>
#include <vector>

#include "framework/qt/CommandTable.h"
#include "shell/BrowserCommands.h"  // the Edit menu carries some of the panes' commands

// File.
inline constexpr uint32_t ID_FILE_IMPORT = 32768;
inline constexpr uint32_t ID_FILE_EXPORT = 32960;  // the browser's
inline constexpr uint32_t ID_FILE_OTHERID = 32783;
inline constexpr uint32_t ID_FILE_LOG = 32789;
inline constexpr uint32_t ID_FILE_PROPERTIES = 32829;
inline constexpr uint32_t ID_FILE_PASSWORD = 32863;
inline constexpr uint32_t ID_FILE_ADDRBOOK = 32938;
inline constexpr uint32_t ID_FILE_CHECK = 33017;
inline constexpr uint32_t ID_FILE_SAVE_ALL = 57603;
inline constexpr uint32_t ID_APP_EXIT = 57665;
// Edit.
inline constexpr uint32_t ID_EDIT_SORT_RECEIVED = 32958;
inline constexpr uint32_t ID_EDIT_SORT_SENT = 36882;
inline constexpr uint32_t ID_EDIT_QUERY_RESULTS = 32995;
inline constexpr uint32_t ID_EDIT_CLEAR_HIGHLIGHT = 32999;
// View.
inline constexpr uint32_t ID_VIEW_TOOLBARS = 32907;
inline constexpr uint32_t ID_VIEW_RECEIVED_MAIL = 32962;
inline constexpr uint32_t ID_VIEW_PATROL_STATUS = 33009;
// Insert.
inline constexpr uint32_t ID_INSERT_FORUM = 32835;
inline constexpr uint32_t ID_INSERT_PATIO = 32840;
inline constexpr uint32_t ID_INSERT_HOMEPARTY = 32838;
inline constexpr uint32_t ID_INSERT_UNKNOWN = 33021;
// Communication.
inline constexpr uint32_t ID_COMM_AUTOPATROL = 32790;
inline constexpr uint32_t ID_COMM_CONFIRM_PATROL = 32884;
inline constexpr uint32_t ID_COMM_LOGIN_ONLY = 32796;
inline constexpr uint32_t ID_COMM_BREAK = 32791;
inline constexpr uint32_t ID_COMM_SKIP = 32916;
inline constexpr uint32_t ID_COMM_SEND_TEXT = 32797;
inline constexpr uint32_t ID_COMM_ABORT = 32795;
inline constexpr uint32_t ID_COMM_NO_LOGOUT = 33022;
inline constexpr uint32_t ID_COMM_FORUM_LIST = 33023;
inline constexpr uint32_t ID_COMM_PRIORITY_A = 32882;   // filter 0
inline constexpr uint32_t ID_COMM_PRIORITY_AB = 32881;  // 1
inline constexpr uint32_t ID_COMM_PRIORITY_AC = 32880;  // 2
inline constexpr uint32_t ID_COMM_PRIORITY_AD = 32876;  // 3
inline constexpr uint32_t ID_COMM_PRIORITY_ALL = 32875; // 4
inline constexpr uint32_t ID_COMM_PATTERNS = 32987;
// Options.
inline constexpr uint32_t ID_OPT_CONNECTION = 32831;
inline constexpr uint32_t ID_OPT_CUSTOMIZE = 32833;
inline constexpr uint32_t ID_OPT_DEFINITIONS = 32910;
inline constexpr uint32_t ID_OPT_MAIL_ASSISTANT = 32957;
inline constexpr uint32_t ID_OPT_CUSTOMIZE_PRINT = 32837;  // no menu: the customise sheet's print page
inline constexpr int kCustomizePrintPage = 6;
// Window.
inline constexpr uint32_t ID_WINDOW_BROWSER = 32846;
inline constexpr uint32_t ID_WINDOW_NEW_BROWSER = 32923;
inline constexpr uint32_t ID_WINDOW_TERMINAL = 32781;
inline constexpr uint32_t ID_WINDOW_NEW_TERMINAL = 32924;
inline constexpr uint32_t ID_WINDOW_EVENTLOG = 32842;
inline constexpr uint32_t ID_WINDOW_NEW_EVENTLOG = 32925;
// Help.
inline constexpr uint32_t ID_APP_ABOUT = 57664;
inline constexpr uint32_t ID_HELP_INDEX = 57666;
inline constexpr uint32_t ID_HELP_WEB = 36907;

// Toolbar drop-down buttons and what their menus hold besides the jump items.
inline constexpr uint32_t ID_DROP_FAVORITES = 144;
inline constexpr uint32_t ID_DROP_NEW_DEFINITION = 145;
inline constexpr uint32_t ID_DROP_COMPOSED = 150;
inline constexpr uint32_t ID_DROP_MARKED = 151;
inline constexpr uint32_t ID_DROP_RESERVED = 152;
inline constexpr uint32_t ID_ADD_TO_FAVORITES = 32917;
inline constexpr uint32_t ID_ORGANIZE_FAVORITES = 32918;
inline constexpr uint32_t ID_CLOSE_PROPERTIES = 32926;
inline constexpr uint32_t ID_HELP = 57670;

// Status panes.
inline constexpr uint32_t ID_INDICATOR_CARET = 2566;
inline constexpr uint32_t ID_INDICATOR_TIME = 2565;

// The priority command of a filter (0 to 4) and back (-1 for another id).
uint32_t PriorityCommand(int32_t filter);
int32_t PriorityOfCommand(uint32_t id);

CCommandTable MainFrameCommands();
std::vector<MenuEntry> MainFrameMenus();
