/*
 * Numbers the address book window's commands and the string-table texts it asks for, so that
 * menus, toolbar, handlers and messages can name the same values.
 */
#pragma once
// The commands of the address book window (its menu, toolbar and the panes'
// context menus).

#include <cstdint>

inline constexpr uint32_t ID_ADDR_NEW_ADDRESS = 36895;
inline constexpr uint32_t ID_ADDR_NEW_FOLDER = 32841;
inline constexpr uint32_t ID_ADDR_SEND_MAIL = 36903;
inline constexpr uint32_t ID_ADDR_IMPORT = 36894;
inline constexpr uint32_t ID_ADDR_EXPORT = 36905;
inline constexpr uint32_t ID_ADDR_PROPERTIES = 32829;
inline constexpr uint32_t ID_ADDR_EXIT = 32945;
inline constexpr uint32_t ID_ADDR_MOVE_UP = 36899;
inline constexpr uint32_t ID_ADDR_MOVE_DOWN = 36900;
inline constexpr uint32_t ID_ADDR_MOVE_TO = 36906;
inline constexpr uint32_t ID_ADDR_DELETE = 32771;
inline constexpr uint32_t ID_ADDR_TOOLBAR = 36904;
inline constexpr uint32_t ID_ADDR_STATUS_BAR = 59393;
// Sort by column 0 to 4, then no sort column.
inline constexpr uint32_t ID_ADDR_SORT_FIRST = 59413;
// One past the last column's 59417, so the six numbers form one range; taking 59413 from an ID
// gives its column, as 59415 gives 2.
inline constexpr uint32_t ID_ADDR_SORT_NONE = 59418;
inline constexpr uint32_t ID_ADDR_SMALL_ICONS = 59408;
inline constexpr uint32_t ID_ADDR_DETAILS = 59411;

inline constexpr uint32_t IDS_ADDR_DELETE_ONE = 1048;     // "\"%1\" を削除してもよろしいですか?"
inline constexpr uint32_t IDS_ADDR_DELETE_MANY = 1240;    // "これら %1 個のｱｲﾃﾑを削除してもよろしいですか?"
inline constexpr uint32_t IDS_ADDR_FOLDER_NOT_EMPTY = 1241;
// A yes-or-no question, put when the main frame took no names.
inline constexpr uint32_t IDS_ADDR_NEW_MAIL = 1242;
// Names and patterns in turn, parted by bars.
inline constexpr uint32_t IDS_ADDR_CSV_FILTER = 1243;
inline constexpr uint32_t IDS_ADDR_IMPORT_TITLE = 1026;
inline constexpr uint32_t IDS_ADDR_EXPORT_TITLE = 1091;
inline constexpr uint32_t IDS_CANNOT_OPEN = 28689;  // "%1 がｵｰﾌﾟﾝできません"
