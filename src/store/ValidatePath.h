#pragma once
// The folder check that the folder settings, the login path and the document's
// opening share: expands the text, checks its length, warns of little free
// space, and creates a missing folder (at once, after asking, or not at all).

#include <cstdint>
#include <string>

enum ValidatePathQuiet {
    VALIDATE_CREATE = 0,  // messages shown, a missing folder created without asking
    VALIDATE_ASK = 1,     // messages shown, the member asked before a folder is created
    VALIDATE_SILENT = 2,  // no message, a missing folder is not created
};

// True when folder names a usable folder; folder then ends with "/". A required
// free space of 0 skips the space check.
bool ValidatePath(std::string& folder, ValidatePathQuiet quiet, uint64_t requiredKB);
