// The table of private messages: one row per message of Messages.h, and values
// that come back from a message as they went in.

#include "framework/MessageTable.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

// Reads a file of the source tree by a path relative to three levels above the test data. A file
// that can't be opened gives an empty string, so callers must check for that.
std::string ReadSource(const std::string& relative)
{
    std::ifstream in(std::string(VELUMIN_TEST_DATA) + "/../../../" + relative);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(MessageTable, EveryMessageNumberHasOneRow)
{
    const std::string header = ReadSource("src/framework/Messages.h");
    ASSERT_FALSE(header.empty());
    std::map<std::string, int> names;
    // Matches the text of the declarations, so a constant written with another type or spacing is
    // not seen, and its row is then reported as having no number.
    const std::regex constant(R"(inline constexpr uint32_t (WM_KAV_\w+) =)");
    for (auto it = std::sregex_iterator(header.begin(), header.end(), constant); it != std::sregex_iterator(); ++it)
        names[(*it)[1]] = 0;
    // Guards against a pattern that matches next to nothing, which would leave few names to check.
    ASSERT_GT(names.size(), 40u);
    std::set<uint32_t> ids;
    for (const MessageRow& row : kMessageRows) {
        EXPECT_TRUE(names.count(row.name)) << row.name << " has a row but no number";
        ++names[row.name];
        EXPECT_TRUE(ids.insert(row.id).second) << row.name << " shares its number";
    }
    // Names begin at 0 rows, so this catches a message without a row as well as one with two.
    for (const auto& [name, rows] : names)
        EXPECT_EQ(rows, 1) << name;
}

TEST(MessageTable, NoPostedMessageCarriesAPointer)
{
    for (const MessageRow& row : kMessageRows) {
        // Sent-only messages are skipped because the sender waits while the handler reads the
        // pointer. A posted one is handled later, when the target may be gone.
        if (row.delivery == Delivery::Sent)
            continue;
        EXPECT_NE(row.w, Carried::Pointer) << row.name;
        EXPECT_NE(row.l, Carried::Pointer) << row.name;
    }
}

TEST(MessageTable, ValuesComeBackAsTheyWentIn)
{
    // Entry index and the owner's unique id at their extremes.
    for (const int32_t index : {-1, 0, 7, INT32_MAX, INT32_MIN}) {
        for (const uint32_t uid : {0u, 257u, 0x7FFFFFFFu, 0xFFFFFFFEu}) {
            const WPARAM w = PackW<WM_KAV_LISTADDED>(Index{index});
            const LPARAM l = PackL<WM_KAV_LISTADDED>(UniqueId{uid});
            EXPECT_EQ(ReadW<WM_KAV_LISTADDED>(w), Index{index});
            EXPECT_EQ(ReadL<WM_KAV_LISTADDED>(l), UniqueId{uid});
        }
    }
    const char* text = "%1";
    EXPECT_EQ(ReadL<WM_KAV_STATUSTEXT>(PackL<WM_KAV_STATUSTEXT>({text})).value, text);
    // An empty value is packed as a null pointer and comes back as one.
    EXPECT_EQ(ReadL<WM_KAV_STATUSTEXT>(PackL<WM_KAV_STATUSTEXT>({})).value, nullptr);
    for (const intptr_t code : {intptr_t{-3}, intptr_t{0}, intptr_t{16857}, INTPTR_MAX})
        EXPECT_EQ(ReadW<WM_KAV_WORKDONE>(PackW<WM_KAV_WORKDONE>({code})), Code{code});
}

// The helpers refuse at compile time what the table does not allow.
static_assert(MayPost<WM_KAV_PLACEADDED>() && !MaySend<WM_KAV_PLACEADDED>());
// Text goes by pointer, so it may be sent but not posted.
static_assert(!MayPost<WM_KAV_STATUSTEXT>() && MaySend<WM_KAV_STATUSTEXT>());
static_assert(!MayPost<WM_KAV_PLACELOADED>());  // a pointer
// A message may allow both ways of delivery.
static_assert(MayPost<WM_KAV_COMM>() && MaySend<WM_KAV_COMM>());

}  // namespace
