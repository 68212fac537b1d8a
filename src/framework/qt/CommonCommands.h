#pragma once
// Command ids that several views of the framework handle each for itself.

#include <cstdint>

inline constexpr uint32_t ID_EDIT_COPY = 57634;
inline constexpr uint32_t ID_EDIT_CUT = 57635;
inline constexpr uint32_t ID_EDIT_PASTE = 57637;
inline constexpr uint32_t ID_EDIT_UNDO = 57643;
inline constexpr uint32_t ID_EDIT_REDO = 57644;
inline constexpr uint32_t ID_FILE_PRINT = 57607;
// The size of the clipboard block that the views' copy commands fill (the
// terminating byte included); a longer text is cut to fit.
inline constexpr size_t COPY_BLOCK_BYTES = 1024;
// The main window's help mode: the pointer asks the control clicked next for
// its help.
inline constexpr uint32_t ID_CONTEXT_HELP = 57669;
