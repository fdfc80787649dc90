#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "ahead/worker_pool.h"
#include "tests/thread_scope.h"

namespace {

// Counts how often each chunk ran.
struct Counted {
    std::vector<std::atomic<int>> runs;
    explicit Counted(int chunks) : runs(chunks) {}
    bool EachOnce() const
    {
        for (const std::atomic<int>& n : runs)
            if (n.load() != 1)
                return false;
        return true;
    }
};

bool WaitUntil(const std::function<bool()>& condition)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition())
        if (std::chrono::steady_clock::now() > until)
            return false;
    return true;
}

}  // namespace

TEST(WorkerPool, RunsEveryChunkOnce)
{
    for (const int threads : {1, 4}) {
        Threads scope(threads);
        for (const int chunks : {1, 3, 64, 70000}) {
            Counted counted(chunks);
            RunChunks(chunks, [&](int chunk) { ++counted.runs[chunk]; });
            EXPECT_TRUE(counted.EachOnce()) << threads << " threads, " << chunks << " chunks";

            Counted started(chunks);
            const auto countStarted = [&](int chunk) { ++started.runs[chunk]; };
            StartChunks(chunks, countStarted);
            WaitChunks();
            EXPECT_TRUE(started.EachOnce()) << threads << " threads, " << chunks << " chunks started";
        }
    }
}

// A job left with a chunk still held by its thread holds up no later job, and is idle
// only when that chunk is done.
TEST(WorkerPool, LeftJobHoldsUpNothingElse)
{
    Threads scope(4);
    std::atomic<bool> hold{true};
    std::atomic<bool> held{false};
    Counted left(8);
    const auto holding = [&](int chunk) {
        if (chunk == 0) {
            held = true;
            while (hold.load())
                std::this_thread::yield();
        }
        ++left.runs[chunk];
    };
    const ChunkTicket ticket = StartChunks(8, holding);
    ASSERT_TRUE(WaitUntil([&] { return held.load(); }));
    HelpChunks(ticket);
    LeaveChunks(ticket);
    EXPECT_FALSE(ChunksIdle(ticket));

    for (int job = 0; job < 200; ++job) {
        Counted later(16);
        RunChunks(16, [&](int chunk) { ++later.runs[chunk]; });
        ASSERT_TRUE(later.EachOnce());
        Counted startedLater(16);
        const auto countLater = [&](int chunk) { ++startedLater.runs[chunk]; };
        const ChunkTicket laterTicket = StartChunks(16, countLater);
        WaitChunks();
        ASSERT_TRUE(startedLater.EachOnce());
        EXPECT_TRUE(WaitUntil([&] { return ChunksIdle(laterTicket); }));
    }
    EXPECT_FALSE(ChunksIdle(ticket));

    hold = false;
    EXPECT_TRUE(WaitUntil([&] { return ChunksIdle(ticket); }));
    EXPECT_TRUE(left.EachOnce());
}
