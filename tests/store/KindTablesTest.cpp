/*
 * Checks the tables that turn a place or entry kind into a reserve index, a delete index or an
 * image, against expected values written out here. Both index tables are also run backwards, from
 * index to kind and back again. Where two kinds share an index, the way back can give just one of
 * them.
 */
#include "store/KindTables.h"

#include <gtest/gtest.h>

TEST(KindTables, ReserveIndexes)
{
    // The position in the array is the kind; -1 marks a kind without a reserve index.
    const int32_t expect[25] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1, -1, 10, 11, -1, 12, 13, 14, 15, 15, 16, 17, 18, 19, -1};
    for (int32_t kind = 0; kind < 25; ++kind)
        EXPECT_EQ(KindToReserveIndex(kind), expect[kind]) << kind;
    EXPECT_EQ(KindToReserveIndex(-3), -3);  // negative kinds pass through
    for (int32_t index = 0; index < 20; ++index) {
        // The round trip starts from the index because starting from the kind would fail for 18:
        // it gives 15, which gives 19.
        const int32_t kind = ReserveIndexToKind(index);
        EXPECT_EQ(KindToReserveIndex(kind), index) << index;
    }
    EXPECT_EQ(ReserveIndexToKind(15), 19);  // shared with kind 18
    EXPECT_EQ(ReserveIndexToKind(10), 12);
    EXPECT_EQ(ReserveIndexToKind(-1), -1);
    EXPECT_EQ(ReserveIndexToKind(20), -1);
}

TEST(KindTables, DeleteIndexes)
{
    // Kinds 22 and 24 share index 21.
    const int32_t expect[25] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, -1, 11, 12, 13, 14, -1, 15, -1, 16, 17, 18, 21, 22, 21};
    for (int32_t kind = 0; kind < 25; ++kind)
        EXPECT_EQ(KindToDeleteIndex(kind), expect[kind]) << kind;
    EXPECT_EQ(KindToDeleteIndex(-4), 19);
    EXPECT_EQ(KindToDeleteIndex(-15), 20);
    EXPECT_EQ(KindToDeleteIndex(-3), -1);
    EXPECT_EQ(KindToDeleteIndex(25), -1);
    for (int32_t index = 0; index < 23; ++index)
        EXPECT_EQ(KindToDeleteIndex(DeleteIndexToKind(index)), index) << index;
    EXPECT_EQ(DeleteIndexToKind(21), 22);  // shared with kind 24
    EXPECT_EQ(DeleteIndexToKind(23), -1);
}

TEST(KindTables, Images)
{
    const struct {
        int32_t kind, image;
    } places[] = {{0, 13}, {1, 12}, {8, 17}, {9, 2}, {17, 21}, {18, 0}, {19, 14}, {23, 26},
                  {24, 25}, {-4, 11}, {-24, 6}, {-30, 55}, {-3, 0}, {25, 0}};
    for (auto c : places)
        EXPECT_EQ(KindToListIndex(c.kind), c.image) << c.kind;
    const int32_t situations[] = {3, 2, 2, 17, 17, 17, 17, 13, 13, 18, 0, 14, 14, 0, 0};
    for (int32_t s = 0; s < 15; ++s)
        EXPECT_EQ(SituationImageIndex(s), situations[s]) << s;
    EXPECT_EQ(SituationImageIndex(-1), 0);
}
