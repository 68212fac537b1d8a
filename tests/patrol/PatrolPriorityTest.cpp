/*
 * Checks DecidePatrolPriority against a table of reservation states. A row holds the four inputs
 * first and the four expected results after them, and the single test body compares the whole
 * decision, so a new situation needs a new row and no new code.
 */
#include "patrol/PatrolPriority.h"

#include <gtest/gtest.h>

namespace {

struct PriorityCase {
    const char* name;
    int32_t reserve;
    bool passOver;
    // Chooses between the address of def and a null pointer, so the empty def of "definition
    // missing" is not passed on.
    bool haveDef;
    ReserveDefinitionInfo def;
    bool peek;
    uint32_t flags;
    int32_t priority;
    bool clearPassOver;
    bool forget;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PriorityCase.
void PrintTo(const PriorityCase& c, std::ostream* os) { *os << c.name; }

class PatrolPriority : public ::testing::TestWithParam<PriorityCase> {};

TEST_P(PatrolPriority, Decision)
{
    const PriorityCase& c = GetParam();
    const PatrolPriorityDecision d = DecidePatrolPriority(c.reserve, c.passOver, c.haveDef ? &c.def : nullptr, c.peek);
    EXPECT_EQ(d.nFlags, c.flags);
    EXPECT_EQ(d.nPriority, c.priority);
    EXPECT_EQ(d.bClearPassOver, c.clearPassOver);
    EXPECT_EQ(d.bForgetReserve, c.forget);
}

INSTANTIATE_TEST_SUITE_P(
    Engine, PatrolPriority,
    ::testing::Values(
        PriorityCase{"no reservation (0)", 0, false, true, {0x11, 1}, false, 0, 999, false, false},
        PriorityCase{"no reservation (-1)", -1, true, true, {0x11, 1}, false, 0, 999, false, false},
        PriorityCase{"definition found", 3, false, true, {0x11, 1}, false, 0x11, 1, false, false},
        PriorityCase{"definition missing", 3, false, false, {}, false, 0, 999, false, false},
        PriorityCase{"passed over once, flag cleared", 3, true, true, {0x11, 1}, false, 0, 999, true, false},
        PriorityCase{"passed over, peeking keeps the flag", 3, true, true, {0x11, 1}, true, 0, 999, false, false},
        PriorityCase{"used once: forgotten", 3, false, true, {RSV_ONCE | 1, 4}, false, RSV_ONCE | 1, 4, false, true},
        PriorityCase{"used once, peeking keeps it", 3, false, true, {RSV_ONCE, 0}, true, RSV_ONCE, 0, false, false}),
    [](const auto& info) {
        // GoogleTest accepts letters, digits and underscores in these names and needs them unique:
        // "no reservation (0)" becomes "no_reservation__0_". The cast keeps isalnum defined for
        // negative chars.
        std::string n;
        for (const char* p = info.param.name; *p; ++p)
            n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return n;
    });

}  // namespace
