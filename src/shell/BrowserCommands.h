#pragma once
// Command ids that the browser's panes share: each pane carries them out on
// what it has selected (a place, an entry).

#include <cstdint>

inline constexpr uint32_t ID_DELETE_SELECTED = 32771;   // to the trash
inline constexpr uint32_t ID_DELETE_NOW = 32817;        // without the trash
inline constexpr uint32_t ID_RESTORE_SELECTED = 32814;  // out of the trash
inline constexpr uint32_t ID_DELETE_MARKED = 32961;
inline constexpr uint32_t ID_RESTORE_MARKED = 32815;
inline constexpr uint32_t ID_COPY_PLACE_URL = 33020;
inline constexpr uint32_t ID_MARK_ALL_READ = 32885;
inline constexpr uint32_t ID_MARK_NEW_UNREAD = 36892;
inline constexpr uint32_t ID_CYCLE_RESERVATION = 32964;  // keyboard only
inline constexpr uint32_t ID_EMPTY_TRASH = 32816;
inline constexpr uint32_t ID_ADD_TO_ADDRESS_BOOK = 32939;
