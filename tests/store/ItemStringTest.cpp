// An item's text fields: short texts inside the field, longer ones on the heap,
// read and changed as strings are, at every length around the boundary.

#include "store/Item.h"
#include "store/ItemString.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

std::string Sample(size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += static_cast<char>('a' + i % 26);
    return s;
}

TEST(ItemString, EveryLengthAroundTheInsideLimitReadsBack)
{
    for (size_t n : {0u, 1u, 14u, 15u, 16u, 17u, 300u, 20000u}) {
        SCOPED_TRACE(n);
        const std::string text = Sample(n);
        ItemString s(text);
        EXPECT_EQ(s.size(), n);
        EXPECT_EQ(s.empty(), n == 0);
        EXPECT_EQ(std::string(s.c_str()), text);  // NUL-terminated at its length
        EXPECT_EQ(s, text);

        ItemString copy(s);
        ItemString assigned;
        assigned = s;
        ItemString moved(std::move(copy));
        EXPECT_EQ(moved, text);
        EXPECT_TRUE(copy.empty());
        EXPECT_EQ(assigned, text);

        // Assigned from part of itself, from shorter and from longer texts.
        assigned = assigned.view().substr(n / 2);
        EXPECT_EQ(assigned, text.substr(n / 2));
        for (size_t m : {0u, 15u, 16u, 40u}) {
            assigned = Sample(m);
            EXPECT_EQ(assigned.str(), Sample(m));
        }
        moved = std::move(assigned);
        EXPECT_EQ(moved, Sample(40));
        moved.clear();
        EXPECT_STREQ(moved.c_str(), "");
    }
}

TEST(ItemString, EditsAndSearchesActAsOnAString)
{
    std::string ref = "kavex:F000123/MES";
    ItemString s(ref);
    EXPECT_EQ(s.find('/'), ref.find('/'));
    EXPECT_EQ(s.rfind("/"), ref.rfind("/"));
    EXPECT_EQ(s.compare(0, 6, "kavex:"), 0);
    EXPECT_EQ(s.substr(6), ref.substr(6));
    s.erase(0, 6);
    ref.erase(0, 6);
    EXPECT_EQ(s, ref);  // now short enough to lie inside
    s.insert(0, "a longer prefix/");
    ref.insert(0, "a longer prefix/");
    EXPECT_EQ(s, ref);
    s.resize(3);
    ref.resize(3);
    EXPECT_EQ(s, ref);
    s += "x";
    EXPECT_EQ(s, ref + "x");
    s.push_back('y');
    s.erase(s.size() - 1);
    EXPECT_EQ(std::string(s.begin(), s.end()), ref + "x");
    EXPECT_EQ("<" + s + ">", "<" + ref + "x>");
    const std::string converted = s;
    EXPECT_EQ(converted, ref + "x");
}

TEST(ItemString, MakesTheItemSmallerThanTwoStrings)
{
    EXPECT_EQ(sizeof(ItemString), 16u);
    EXPECT_LE(sizeof(CItem), 264u);
}

}  // namespace
