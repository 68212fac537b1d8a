// The request codes of the patrol: one row per code, and arguments that reach
// the handler as the patrol sent them.

#include "patrol/CommRequestTable.h"
#include "store/ItemArray.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <sstream>

namespace {

// Takes the constant names from the header's source text, starts each at 0 and adds one per table
// row. A code without a row therefore ends at 0 and a doubled one at 2.
TEST(CommRequestTable, EveryRequestCodeHasOneRow)
{
    std::ifstream in(std::string(VELUMIN_TEST_DATA) + "/../../../src/patrol/PatrolRequests.h");
    std::stringstream text;
    text << in.rdbuf();
    const std::string header = text.str();
    std::map<std::string, int> names;
    const std::regex constant(R"(inline constexpr int (KAV_COMM_\w+) =)");
    for (auto it = std::sregex_iterator(header.begin(), header.end(), constant); it != std::sregex_iterator(); ++it)
        names[(*it)[1]] = 0;
    // A header that could not be opened reads as empty text and yields no names; the test stops
    // here instead of reporting every row as unknown.
    ASSERT_GE(names.size(), 16u);
    for (const CommRow& row : kCommRows) {
        // Must come before the increment, which would insert an unknown name with a count of 1 and
        // let it pass the final loop.
        EXPECT_TRUE(names.count(row.name)) << row.name;
        ++names[row.name];
        if (row.delivery != Delivery::Sent) {
            EXPECT_NE(row.arg, Carried::Pointer) << row.name;
        }
    }
    for (const auto& [name, rows] : names)
        EXPECT_EQ(rows, 1) << name;
}

TEST(CommRequestTable, TheArgumentReachesTheHandlerAsSent)
{
    ItemCursor cursor;
    EXPECT_EQ(ReadComm<KAV_COMM_REMOVERESERVATION>(PackComm<KAV_COMM_REMOVERESERVATION>({&cursor})).value, &cursor);
    const char* text = "SET DLM ON\r";
    // Compares the two pointers, not the characters, so a copy of the text would fail.
    EXPECT_EQ(ReadComm<KAV_COMM_SENDTEXT>(PackComm<KAV_COMM_SENDTEXT>({text})).value, text);
    EXPECT_EQ(PackComm<KAV_COMM_NEXTAP>({}).value, 0);
}

}  // namespace
