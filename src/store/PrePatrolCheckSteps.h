#pragma once
// The steps that the checks of reserved mail and of the other reservations
// share: their messages and questions, the title and the size of a text with
// its attached files. Each step that fails has shown its message.

#include <cstdint>
#include <string_view>

class CItem;

// A warning box; nothing without UI services.
void WarnBeforePatrol(uint32_t textId, std::string_view arg = {});
// A yes/no question; without UI services nobody said yes.
bool AskBeforePatrol(uint32_t textId, std::string_view arg);

// The title is set and no longer the default of its kind (or the member goes
// on with it).
bool CheckReservedTitle(const CItem& entry, std::string_view defaultTitle);

// Lines and bytes of the files attached to an entry ("\n" between paths): each
// file adds its uuencoded lines and four more. A file that is gone fails with
// message 1106.
struct AttachedSize {
    int64_t lines = 0;
    int64_t bytes = 0;
};
bool CountAttachedFiles(std::string_view paths, AttachedSize& size);
