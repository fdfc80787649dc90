#include <gtest/gtest.h>

#include "ahead/chunk_balance.h"

namespace {

using Bounds = std::array<int, ChunkBalance::kMaxChunks + 1>;

// Every group in exactly one chunk, in order, each chunk at least one.
void ExpectPartition(const Bounds& bounds, int chunkCount, int groupCount)
{
    EXPECT_EQ(bounds[0], 0);
    EXPECT_EQ(bounds[chunkCount], groupCount);
    for (int c = 0; c < chunkCount; ++c)
        EXPECT_LT(bounds[c], bounds[c + 1]) << "chunk " << c;
}

int Size(const Bounds& bounds, int chunk) { return bounds[chunk + 1] - bounds[chunk]; }

// Measures each chunk as taking `perGroup[c]` a group and beginning `ready[c]` late, as
// often as the estimates need to settle.
void Settle(ChunkBalance& balance, Bounds& bounds, const std::vector<float>& perGroup, const std::vector<float>& ready)
{
    const int chunks = int(perGroup.size());
    for (int step = 0; step < 200; ++step) {
        balance.Bounds(chunks, 400, bounds);
        for (int c = 0; c < chunks; ++c)
            balance.Measured(c, Size(bounds, c), ready[c], perGroup[c] * float(Size(bounds, c)));
    }
    balance.Bounds(chunks, 400, bounds);
}

TEST(ChunkBalance, SharesEquallyUntilMeasured)
{
    ChunkBalance balance;
    Bounds bounds{};
    balance.Bounds(14, 400, bounds);
    ExpectPartition(bounds, 14, 400);
    for (int c = 0; c < 14; ++c)
        EXPECT_NEAR(Size(bounds, c), 400 / 14.0, 1) << "chunk " << c;
}

TEST(ChunkBalance, ChunksOfSlowOrLateWorkersEndWithTheOthers)
{
    ChunkBalance balance;
    Bounds bounds{};
    // Chunk 2 runs at half speed; chunk 5 begins 2 microseconds late.
    std::vector<float> perGroup(14, 100.0f), ready(14, 200.0f);
    perGroup[2] = 200.0f;
    ready[5] = 2200.0f;
    Settle(balance, bounds, perGroup, ready);
    ExpectPartition(bounds, 14, 400);
    EXPECT_NEAR(Size(bounds, 2), Size(bounds, 0) / 2.0, 1.5);
    float latest = 0, earliest = 1e9f;
    for (int c = 0; c < 14; ++c) {
        const float end = ready[c] + perGroup[c] * float(Size(bounds, c));
        latest = std::max(latest, end);
        earliest = std::min(earliest, end);
    }
    EXPECT_LT(latest - earliest, 2 * 200.0f);   // within two groups of the slowest
}

TEST(ChunkBalance, KeepsEveryChunkAtLeastOneGroup)
{
    ChunkBalance balance;
    Bounds bounds{};
    // Workers stopped for long, one of them the last chunk's; a sweep with one group each.
    std::vector<float> perGroup(14, 100.0f), ready(14, 0.0f);
    ready[0] = ready[6] = ready[13] = 1e9f;
    perGroup[7] = 1e9f;
    Settle(balance, bounds, perGroup, ready);
    ExpectPartition(bounds, 14, 400);
    EXPECT_EQ(Size(bounds, 13), 1);
    EXPECT_EQ(Size(bounds, 7), 1);

    balance.Bounds(40, 40, bounds);   // another crew: measured afresh
    ExpectPartition(bounds, 40, 40);
}

}  // namespace
