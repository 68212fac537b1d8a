#pragma once
// The objects that travel with a document's update hint. A view knows from the
// hint number which kind of object (if any) comes with it.

#include <cstdint>

class CItem;

class CHintObject {
public:
    virtual ~CHintObject() = default;
};

// The usual hint object: the list's owner place (or a first number), an index in
// that list (or a second number) and a flag. The sender makes one for a broadcast
// and deletes it as soon as the broadcast returns; views never keep it.
class CUpdateHint : public CHintObject {
public:
    CUpdateHint() = default;
    CUpdateHint(CItem* owner, int32_t index, int32_t flag = 0) : m_pOwner(owner), m_nIndex(index), m_nFlag(flag) {}
    CUpdateHint(int32_t first, int32_t second, int32_t flag) : m_nFirst(first), m_nIndex(second), m_nFlag(flag) {}

    CItem* m_pOwner = nullptr;  // the first value when it is a place
    int32_t m_nFirst = 0;       // the first value when it is a number
    int32_t m_nIndex = -1;      // an index in the owner's list, or a second number
    int32_t m_nFlag = 0;
};
