#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <new>
#include <thread>
#include <vector>

#include "ahead/worker_pool.h"
#include "tests/thread_scope.h"

namespace {

// Counts how often each chunk ran.
struct Counted {
    // Sized once, with counts starting at zero; atomics can't be copied or moved, so the vector
    // must not grow.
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

// A task that throws on a worker (no memory for its scratch state, say) ends neither the
// job nor the program: its chunk is done again on the calling thread, and every chunk is
// done once. The failure is made to strike until it has struck a worker's task.
TEST(WorkerPool, TaskThatFailsOnAWorkerIsDoneAgainHere)
{
    Threads scope(4);
    for (const bool started : {false, true}) {
        bool struck = false;
        for (int job = 0; job < 500 && !struck; ++job) {
            Counted counted(64);
            const auto count = [&](int chunk) {
                std::this_thread::sleep_for(std::chrono::microseconds(20));
                ++counted.runs[chunk];
            };
            setWorkerTaskFailure(1 + job % 3);
            if (started) {
                StartChunks(64, count);
                WaitChunks();
            } else {
                RunChunks(64, count);
            }
            struck = setWorkerTaskFailure(0) == 0;
            ASSERT_TRUE(counted.EachOnce()) << (started ? "started" : "run") << ", job " << job;
        }
        EXPECT_TRUE(struck) << (started ? "started" : "run");
    }
}

// A task that fails wherever it runs: the calling thread gets the exception, once every
// other chunk is done, and the pool goes on with the next job.
TEST(WorkerPool, TaskThatFailsAgainThrowsOnTheCallingThread)
{
    for (const int threads : {1, 4}) {
        Threads scope(threads);
        Counted counted(64);
        const auto failing = [&](int chunk) {
            if (chunk == 37)
                throw std::bad_alloc();
            ++counted.runs[chunk];
        };
        EXPECT_THROW(RunChunks(64, failing), std::bad_alloc) << threads << " threads";
        EXPECT_EQ(counted.runs[37].load(), 0);
        if (threads > 1) {
            for (int chunk = 0; chunk < 64; ++chunk)
                EXPECT_TRUE(chunk == 37 || counted.runs[chunk].load() == 1) << chunk;
        }

        Counted after(64);
        RunChunks(64, [&](int chunk) { ++after.runs[chunk]; });
        EXPECT_TRUE(after.EachOnce()) << threads << " threads";
    }
}

namespace {

std::atomic<bool> gHolding{false};
std::atomic<int> gHeld{0};

void HoldWorker(int)
{
    if (!gHolding.load())
        return;
    ++gHeld;
    while (gHolding.load())
        std::this_thread::yield();
}

// The workers held at the next job they read, until Release (at the latest at the end of
// the scope).
class HeldWorkers {
public:
    HeldWorkers()
    {
        gHeld = 0;
        gHolding = true;
        setWorkerJoinHook(HoldWorker);
    }
    ~HeldWorkers() { Release(); }
    HeldWorkers(const HeldWorkers&) = delete;
    HeldWorkers& operator=(const HeldWorkers&) = delete;
    int Held() const { return gHeld.load(); }
    void Release()
    {
        setWorkerJoinHook(nullptr);
        gHolding = false;
    }
};

}  // namespace

// A worker held between reading a job and joining it, while the jobs after it take every
// record in turn (the held job's record too): once let go, it runs no chunk of another
// job's task. The held job is left with a range nobody claimed, and the jobs after it have
// one range each, so the held job's second range still looks open to a late worker.
TEST(WorkerPool, LateWorkerRunsNoOtherJobsTask)
{
    Threads scope(3);
    RunChunks(64, [](int) {});   // the workers are up
    HeldWorkers holding;
    std::atomic<int> heldJobRuns{0};
    const auto heldJob = [&](int) { ++heldJobRuns; };
    const ChunkTicket held = StartChunks(2, heldJob);
    ASSERT_TRUE(WaitUntil([&] { return holding.Held() == 2; }));
    LeaveChunks(held);

    std::atomic<int> wrongChunks{0};
    const auto oneChunk = [&](int chunk) {
        if (chunk != 0)
            ++wrongChunks;
    };
    for (int job = 0; job < 300; ++job) {
        StartChunks(1, oneChunk);
        WaitChunks();
    }
    holding.Release();
    // Both workers in a later job, so both are done with the held one.
    std::atomic<int> inLater{0};
    const auto meet = [&](int) {
        ++inLater;
        WaitUntil([&] { return inLater.load() == 2; });
    };
    StartChunks(2, meet);
    EXPECT_TRUE(WaitUntil([&] { return inLater.load() == 2; }));
    WaitChunks();
    EXPECT_EQ(wrongChunks.load(), 0);
    EXPECT_LE(heldJobRuns.load(), 2);
}
