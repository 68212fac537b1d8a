#pragma once
// An entry of a list that two threads share: the patrol changes it while the
// UI thread shows, edits and saves the list. The patrol holds such entries as
// `const CItem&` and changes them only through ChangeSharedEntry.

#include <cstdint>
#include <functional>

class CItem;
class CItemArray;

// Runs the change on the UI thread (at once where there is none or when called
// there) under the list's lock, which a save holds while it writes the list,
// and marks the list modified. The list and the entry's index must stay valid
// until it returns.
void ChangeSharedEntry(CItemArray& list, int32_t index, const std::function<void(CItem&)>& change);
