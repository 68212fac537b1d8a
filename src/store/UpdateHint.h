#pragma once
// The small object that travels with a view update. The sender makes one for each
// broadcast and deletes it when the broadcast returns.

#include <cstdint>

class CItem;

inline constexpr int32_t HINT_ITEM_STATE = 25;  // an entry's mark or read state changed
inline constexpr int32_t HINT_NEW_MARKED = 29;  // the new flags of a list changed

struct CUpdateHint {
    CUpdateHint(CItem* owner, int32_t second, int32_t flag) : m_pOwner(owner), m_nSecond(second), m_nFlag(flag) {}
    CUpdateHint(int32_t first, int32_t second, int32_t flag) : m_nFirst(first), m_nSecond(second), m_nFlag(flag) {}
    virtual ~CUpdateHint() = default;

    CItem* m_pOwner = nullptr;  // the first value when it is a place
    int32_t m_nFirst = 0;       // the first value when it is a number
    int32_t m_nSecond = 0;      // an index or a second number
    int32_t m_nFlag = 0;        // 1 when made by the store
};
