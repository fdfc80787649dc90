#pragma once
// How a trace step's candidates are shared among the crew's workers.
#include <array>

// The cores run at different speeds as the system shares them (some at half the speed of
// the others, for many steps at a time), and a step waits for its slowest chunk. The
// chunks are sized, from what each chunk's worker took lately, so that they end at about
// the same time. Which worker does which candidates changes nothing of the step's choice:
// the chunks stay in sweep order.
class ChunkBalance {
public:
    static constexpr int kMaxChunks = 40;

    // Chunk c of `chunkCount`: the groups from bounds[c] to bounds[c + 1], in order, from 0
    // to groupCount; each chunk has one group at least (groupCount >= chunkCount).
    void Bounds(int chunkCount, int groupCount, std::array<int, kMaxChunks + 1>& bounds);

    // What chunk `chunk` took, of `groups` groups: the time from the release of the step's
    // point until its worker began its candidates, and the time they took.
    void Measured(int chunk, int groups, float readyNanoseconds, float nanoseconds);

private:
    int chunks_ = 0;
    std::array<float, kMaxChunks> nanosPerGroup_{};   // 0 until measured
    std::array<float, kMaxChunks> readyNanos_{};
};
