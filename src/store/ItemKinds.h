#pragma once
// Item kinds, flag bits and field-mask bits of the store's one record type. Kinds
// of zero and above are places; negative kinds are the root, forums, folders and
// the entries of lists.

#include <cstdint>

// Item kinds (CItem::m_nKind).
inline constexpr int32_t KIND_TRASH = -30;
inline constexpr int32_t KIND_POST_OFFLINE = -29;      // post written offline, unsent
inline constexpr int32_t KIND_SEND_STATUS = -27;       // record of a sent item
inline constexpr int32_t KIND_MESSAGE_SHORTCUT = -26;  // link to an entry of another list
inline constexpr int32_t KIND_SHORTCUT = -25;          // link to a place, in the favorites
inline constexpr int32_t KIND_FAVORITES = -24;
inline constexpr int32_t KIND_UPLOAD_FILE = -23;
inline constexpr int32_t KIND_FORWARDED_BINARY_MAIL = -22;
inline constexpr int32_t KIND_BINARY_MAIL = -21;
inline constexpr int32_t KIND_SENT_MAIL_2 = -20;
inline constexpr int32_t KIND_FORWARD_MAIL = -19;  // reservation until flagged forwarded
inline constexpr int32_t KIND_ABSENCE_NOTICE = -18;
inline constexpr int32_t KIND_RECEIVED_MAIL = -17;
inline constexpr int32_t KIND_TEMPLATE = -16;
inline constexpr int32_t KIND_ROOT = -15;
inline constexpr int32_t KIND_POST = -14;  // post or comment to send
inline constexpr int32_t KIND_SENT_MAIL = -13;
inline constexpr int32_t KIND_LIBRARY_FILE_FIRST = -10;
inline constexpr int32_t KIND_LIBRARY_FILE_LAST = -7;
inline constexpr int32_t KIND_MAIL_TO_SEND = -6;
inline constexpr int32_t KIND_FORUM = -4;
inline constexpr int32_t KIND_MESSAGE = -3;
inline constexpr int32_t KIND_LIST_HEADER = -2;
inline constexpr int32_t KIND_FOLDER = -1;
inline constexpr int32_t KIND_HOME_PARTY = 0;
inline constexpr int32_t KIND_PATIO = 1;
inline constexpr int32_t KIND_CONFERENCE_FOLDER = 2;
inline constexpr int32_t KIND_LIBRARY_FOLDER = 3;
inline constexpr int32_t KIND_ANNOUNCEMENTS = 4;
inline constexpr int32_t KIND_FORUM_BOARD = 5;
inline constexpr int32_t KIND_CONFERENCE_ROOM = 6;
inline constexpr int32_t KIND_LIBRARY = 7;
inline constexpr int32_t KIND_PATIO_ROOM = 8;
inline constexpr int32_t KIND_RECEIVED_MAIL_FOLDER = 9;
inline constexpr int32_t KIND_SENT_MAIL_FOLDER = 10;
inline constexpr int32_t KIND_TEMPLATE_FOLDER = 11;
inline constexpr int32_t KIND_BILLING = 12;
inline constexpr int32_t KIND_WEEKLY_NOTICES = 13;
inline constexpr int32_t KIND_MAIL_FOLDER = 14;
inline constexpr int32_t KIND_MAIL_SEND_RECORD = 15;
inline constexpr int32_t KIND_CLIPPING = 16;
inline constexpr int32_t KIND_CLIPPING_FOLDER = 17;
inline constexpr int32_t KIND_PLAIN_PLACE = 18;  // no property page of its own
inline constexpr int32_t KIND_BOARD = 19;        // board outside a forum
inline constexpr int32_t KIND_UNKNOWN_PLACE = 20;
inline constexpr int32_t KIND_MAIL_TO_ID = 21;
inline constexpr int32_t KIND_OWNER_LIST = 22;
inline constexpr int32_t KIND_OWNER_MESSAGE = 23;
inline constexpr int32_t KIND_MAINTENANCE = 24;

inline constexpr int32_t KIND_MIN = KIND_TRASH;
inline constexpr int32_t KIND_MAX = KIND_MAINTENANCE;

// Flag bits (CItem::m_dwFlags) that the store itself reads or keeps in step. The
// meaning of a bit can depend on the kind; the others belong to the procedures
// that set them.
inline constexpr uint32_t ITEM_ON_HOLD = 0x1;
inline constexpr uint32_t ITEM_READ = 0x2;
inline constexpr uint32_t ITEM_TITLE_FIXED = 0x4;  // also: deleted at the host, confirmed
inline constexpr uint32_t ITEM_SEEN_IN_LIST = 0x8;
inline constexpr uint32_t ITEM_AUTO_TITLE = 0x10;
inline constexpr uint32_t ITEM_BINARY = 0x20;
inline constexpr uint32_t ITEM_SKIP_ONCE = 0x40;
inline constexpr uint32_t PLACE_HAS_UNREAD = 0x100;
inline constexpr uint32_t PLACE_HAS_RESERVED = 0x200;
inline constexpr uint32_t ITEM_MARKED = 0x400;
inline constexpr uint32_t PLACE_SHOW_HANDLE_SEPARATOR = 0x800;
inline constexpr uint32_t PLACE_POST_HANDLE_SEPARATOR = 0x1000;  // a home party's posts carry the separator
inline constexpr uint32_t PLACE_HAS_MARKED = 0x2000;
inline constexpr uint32_t PLACE_HAS_UNSENT = 0x4000;
inline constexpr uint32_t ITEM_MIME_PARTS = 0x8000;
inline constexpr uint32_t ITEM_UUENCODED = 0x10000;
inline constexpr uint32_t ITEM_ALT_ICON = 0x20000;  // on rooms and libraries: closed
inline constexpr uint32_t PLACE_PATROL_BAN = ITEM_ALT_ICON;  // on folders and other places: no automatic patrol
inline constexpr uint32_t ITEM_FORWARDED = 0x800000;
inline constexpr uint32_t ITEM_MULTIPART = 0x1000000;
inline constexpr uint32_t ITEM_ALT_MAIL_ICON = 0x2000000;
inline constexpr uint32_t PLACE_HIDDEN = 0x4000000;
inline constexpr uint32_t ITEM_IN_TRASH = 0x8000000;
inline constexpr uint32_t ROOT_CHANGE_HANDLE = 0x40000;  // on the root: register the handle at the next patrol
inline constexpr uint32_t ITEM_CHANGE_HANDLE = ROOT_CHANGE_HANDLE;  // the same on forums, patios and home parties
inline constexpr uint32_t ROOT_STAY_LOGGED_IN = 0x10000000;
inline constexpr uint32_t ROOT_FETCH_FORUM_LIST = 0x20000000;
inline constexpr uint32_t ROOM_READ_MARK_CHANGED = 0x40000000;

// Field-mask bits: one bit per field, for the masked copy, assign and compare and
// for the partial updates that travel in an ItemCursor. Bit 0x1 belongs to no field.
inline constexpr uint32_t IM_PARENT = 0x2;
inline constexpr uint32_t IM_NEXT = 0x4;
inline constexpr uint32_t IM_PREV = 0x8;
inline constexpr uint32_t IM_CHILD = 0x10;
inline constexpr uint32_t IM_NUMBER = 0x20;
inline constexpr uint32_t IM_OFFSET = 0x40;
inline constexpr uint32_t IM_NEW = 0x80;
inline constexpr uint32_t IM_KIND = 0x100;
inline constexpr uint32_t IM_RESERVE = 0x200;
inline constexpr uint32_t IM_REF = 0x400;
inline constexpr uint32_t IM_VALUE = 0x800;
inline constexpr uint32_t IM_TEMPLATE = 0x1000;
inline constexpr uint32_t IM_FLAGS = 0x2000;
inline constexpr uint32_t IM_TIME = 0x4000;
inline constexpr uint32_t IM_TIME2 = 0x8000;
inline constexpr uint32_t IM_CODE = 0x10000;
inline constexpr uint32_t IM_TITLE = 0x20000;
inline constexpr uint32_t IM_ID = 0x40000;
inline constexpr uint32_t IM_NAME = 0x80000;
inline constexpr uint32_t IM_TEXT = 0x100000;
inline constexpr uint32_t IM_REF2 = 0x200000;
inline constexpr uint32_t IM_PATROL = 0x400000;
inline constexpr uint32_t IM_PATH = 0x800000;
inline constexpr uint32_t IM_UID = 0x1000000;
inline constexpr uint32_t IM_EXTRA = 0x2000000;
inline constexpr uint32_t IM_EXTRA2 = 0x4000000;
inline constexpr uint32_t IM_LENGTH = 0x8000000;
inline constexpr uint32_t IM_LIST_READ_MARK = 0x10000000;  // list: also set the read mark
inline constexpr uint32_t IM_PATROL_DIFFERS = 0x20000000;  // compare: patrol numbers differ
inline constexpr uint32_t IM_DELETE_RULE = 0x40000000;
