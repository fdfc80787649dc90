#include "ahead/chunk_balance.h"

#include <algorithm>

#include "records/checks.h"

void ChunkBalance::Bounds(int chunkCount, int groupCount, std::array<int, kMaxChunks + 1>& bounds)
{
    QUENZEL_ASSERT(chunkCount >= 1 && chunkCount <= kMaxChunks && groupCount >= chunkCount);
    if (chunkCount != chunks_) {
        nanosPerGroup_.fill(0.0f);
        readyNanos_.fill(0.0f);
        chunks_ = chunkCount;
    }
    // Chunks that end together: chunk c begins ready_c after the release and takes
    // perGroup_c a group, so it has (T - ready_c) / perGroup_c groups, T such that they add
    // up to all of them.
    std::array<float, kMaxChunks> groups;
    if (nanosPerGroup_[0] == 0.0f) {
        groups.fill(1.0f);
    } else {
        float speed = 0, lead = 0;
        for (int c = 0; c < chunkCount; ++c) {
            speed += 1.0f / nanosPerGroup_[c];
            lead += readyNanos_[c] / nanosPerGroup_[c];
        }
        const float end = (float(groupCount) + lead) / speed;
        for (int c = 0; c < chunkCount; ++c)
            groups[c] = std::max((end - readyNanos_[c]) / nanosPerGroup_[c], 1.0f);
    }
    float total = 0;
    for (int c = 0; c < chunkCount; ++c)
        total += groups[c];
    float sum = 0;
    bounds[0] = 0;
    for (int c = 1; c < chunkCount; ++c) {
        sum += groups[c - 1];
        const int at = static_cast<int>(float(groupCount) * sum / total + 0.5f);
        bounds[c] = std::clamp(at, bounds[c - 1] + 1, groupCount - (chunkCount - c));
    }
    bounds[chunkCount] = groupCount;
#if QUENZEL_CHECKS
    for (int c = 0; c < chunkCount; ++c)
        QUENZEL_ASSERT(bounds[c] < bounds[c + 1]);   // every chunk one group at least, in order
#endif
}

void ChunkBalance::Measured(int chunk, int groups, float readyNanoseconds, float nanoseconds)
{
    if (chunk >= chunks_ || groups <= 0 || !(nanoseconds > 0))
        return;
    const float perGroupSample = nanoseconds / float(groups);
    if (nanosPerGroup_[0] == 0.0f) {   // the first measure stands for every chunk
        std::fill_n(nanosPerGroup_.begin(), chunks_, perGroupSample);
        return;
    }
    // A single slow step (the thread stopped for a while) moves the estimates a little.
    float& perGroup = nanosPerGroup_[chunk];
    float& ready = readyNanos_[chunk];
    perGroup += (std::clamp(perGroupSample, perGroup / 4, perGroup * 4) - perGroup) / 8;
    ready += (std::clamp(readyNanoseconds, ready - 2000.0f, ready + 2000.0f) - ready) / 8;
}
