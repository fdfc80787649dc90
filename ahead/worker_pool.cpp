#include "ahead/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "records/checks.h"

namespace {

using Clock = std::chrono::steady_clock;

// A trace step is 10 to 60 microseconds of work: a worker that slept between steps would
// lose more to its wake-up than the step gains. So an idle worker spins; after this long
// without work (between runs) it sleeps until the next chunks come.
constexpr auto kSpinBeforeSleep = std::chrono::milliseconds(5);
// After this long it spins politely, yielding its core to any other thread that wants it.
constexpr auto kSpinBeforeYield = std::chrono::microseconds(200);

thread_local int tWorkerIndex = 0;

int CoresOfMachine()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(cores);
}

// The pool's protocol. One thread posts jobs, one at a time: the run's thread (any thread
// that is not a worker). What each shared field is, who writes it and what orders it:
// - posted_: the job posted last (Posted, packed). Written by the poster with a
//   sequentially consistent store after the job's record and slots are ready; read by
//   the workers (acquire) and by a worker going to sleep (under mutex_).
// - Record::task: written by the poster, only into a record that nobody is inside and that
//   is not the record of the job posted just before; read by the threads inside the job.
// - Record::inside: raised (sequentially consistent) by a thread joining a job before it
//   reads the task, lowered (release) when it leaves; read by the poster before it reuses
//   the record (acquire: what the last one inside did comes before the new task). A worker
//   that raised it reads posted_ again and goes on only if it still names the same job: in
//   the single order of those operations a poster that had already found the record empty
//   would have posted a later job before that second read, so a worker inside a record
//   always reads the task of the job it counted itself into.
// - Record::closed: set (sequentially consistent) by the poster when it asks whether a job
//   is idle, before it reads `inside`; a worker that counted itself in reads it after, and
//   leaves if it names its job. So a job found idle (nobody inside) stays idle: nobody who
//   comes later takes a chunk of it, and its caller may reuse what its task reads.
// - Record::job, Record::idleJob: the poster's own.
// - Slot::next: claims (acq_rel compare-exchange), by any thread inside the job; reset by
//   the poster between jobs.
// - Slot::finished: counted by the thread that did a chunk (acq_rel), after the chunk's
//   own writes; read by the poster (acquire) in Wait, so what the chunks wrote is seen
//   once Wait returns.
// - failed_: the chunks whose task threw, under failedMutex_; noted before their count,
//   so Wait finds them, and done again there on the poster's thread.
// - sleepers_, mutex_, wake_: a worker counts itself a sleeper before it reads posted_
//   again under the mutex, so a job posted meanwhile is either seen or notified.
// - current_, pending_, jobCount_: the poster's own.
//
// The chunks of a job are shared out in contiguous ranges, one per participant: range q
// (q = 0 for the run's thread, 1 and up for the workers) has its own slot, through which
// its chunks are claimed one by one, first by its owner, then, when their own ranges are
// done, by the others. Claims through one shared counter would cost more than a trace
// step's chunks take, with a dozen threads; claims through a thread's own slot stay in its
// cache. Taking over the rest of another range keeps a job from waiting on a thread that
// is slow, asleep or not scheduled.
struct alignas(64) Slot {
    std::atomic<std::uint64_t> next{0};       // job << 32 | the next chunk of the range
    std::atomic<std::uint64_t> finished{0};   // job << 32 | the chunks of the range done
};

// A posted job: its number, whether the run's thread goes on meanwhile (`started`: its
// ranges then belong to the workers alone), the record that holds its task, its
// participants and its chunks, in one word, so that a thread that reads it late never
// mixes one job's number with another's shape.
struct Posted {
    std::uint32_t job;
    bool started;
    int record;
    int participants;
    int chunkCount;
};

// The bit budget of the packed word: job 32 bits, started 1, record 7, participants 8,
// chunks 16.
constexpr int kRecords = 128;
constexpr int kMostThreads = 255;   // the run's thread included: participants fit in 8 bits
constexpr int kMostChunks = 0xFFFF;
static_assert(kRecords <= 1 << 7, "a record's index fits in its 7 bits");
static_assert(kMostThreads < 1 << 8, "the participants fit in their 8 bits");
static_assert(kMostChunks < 1 << 16, "a job's chunks fit in their 16 bits");

constexpr std::uint64_t Pack(const Posted& p)
{
    return std::uint64_t(p.job) << 32 | std::uint64_t(p.started) << 31 | std::uint64_t(p.record) << 24
           | std::uint64_t(p.participants) << 16 | std::uint64_t(p.chunkCount);
}

constexpr Posted Unpack(std::uint64_t word)
{
    return {std::uint32_t(word >> 32), bool(word >> 31 & 1), int(word >> 24 & 0x7F), int(word >> 16 & 0xFF),
            int(word & 0xFFFF)};
}

constexpr bool SameJob(const Posted& a, const Posted& b)
{
    return a.job == b.job && a.started == b.started && a.record == b.record && a.participants == b.participants
           && a.chunkCount == b.chunkCount;
}
static_assert(SameJob(Unpack(Pack({0xFFFFFFFFu, true, kRecords - 1, kMostThreads, kMostChunks})),
                      {0xFFFFFFFFu, true, kRecords - 1, kMostThreads, kMostChunks}),
              "the largest job round-trips through its word");
static_assert(SameJob(Unpack(Pack({1, false, 0, 1, 1})), {1, false, 0, 1, 1}));

// A job's task, and how many threads are inside the job. A job that its poster has left
// (LeaveChunks) keeps its record until its last chunk is done.
struct alignas(64) Record {
    std::atomic<int> inside{0};
    std::atomic<std::uint32_t> closed{0};   // a job that threads not yet inside must leave
    ChunkTask task{};
    std::uint32_t job = 0;       // the poster's own: the job it holds
    std::uint32_t idleJob = 0;   // the poster's own: that job, once found idle
};

// For tests: a countdown to the worker task that throws (0: none).
std::atomic<int> gFailingTask{0};

// For tests: called by a worker between reading a posted job and joining it.
std::atomic<void (*)(int)> gJoinHook{nullptr};

bool FailsForTest()
{
    int left = gFailingTask.load(std::memory_order_relaxed);
    while (left > 0 && !gFailingTask.compare_exchange_weak(left, left - 1, std::memory_order_relaxed))
        ;
    return left == 1;
}

// Job numbers wrap around: one is later than another when it is less than half the
// range ahead. Slots a job does not use are brought up to date now and then (Post), so
// that no slot's number falls that far behind.
constexpr bool Later(std::uint32_t a, std::uint32_t b) { return std::int32_t(a - b) > 0; }
constexpr std::uint32_t kRefreshEvery = 1u << 24;

class WorkerPool {
public:
    explicit WorkerPool(int workers) : slots_(workers + 1), records_(kRecords)
    {
        for (int i = 1; i <= workers; ++i)
            threads_.emplace_back([this, i] { Work(i); });
    }

    ~WorkerPool()
    {
        WaitDone();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_.store(true);
        }
        wake_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
    }

    // The chunks on the workers and the calling thread; returns when all are done.
    void Run(int chunkCount, ChunkTask task)
    {
        Post(chunkCount, task, false);
        Wait();
    }

    // The chunks on the workers; returns at once.
    ChunkTicket Start(int chunkCount, ChunkTask task)
    {
        Post(chunkCount, task, true);
        return {current_.record, current_.job};
    }

    // The chunks of the job posted last that no thread has claimed, done here.
    void HelpPending(ChunkTicket ticket)
    {
        if (IsPending(ticket))
            Help(0, current_);
    }

    // Leaves the job posted last: the threads still doing its chunks finish them on their
    // own. Nothing of it is left to claim once the run's thread has helped (HelpPending).
    void Leave(ChunkTicket ticket)
    {
        if (IsPending(ticket))
            pending_ = false;
    }

    // Whether no thread is inside the job, or can come in: a job found idle stays idle.
    // It is closed first, so that a thread that comes in later leaves at once.
    bool Idle(ChunkTicket ticket)
    {
        Record& record = records_[ticket.record];
        if (record.job != ticket.job || record.idleJob == ticket.job)
            return true;   // the record has taken another job since, or this one was found idle
        record.closed.store(ticket.job);
        if (record.inside.load() != 0)
            return false;
        record.idleJob = ticket.job;
        return true;
    }

    // Returns when the chunks of the job posted last are done, doing those not yet begun,
    // and those whose task threw (on a worker or here) again here: an exception that the
    // task throws again goes to the caller.
    void Wait()
    {
        const Posted posted = current_;
        if (!WaitDone() || !failedAny_.load(std::memory_order_relaxed))
            return;
        std::vector<std::pair<std::uint32_t, int>> failed;
        {
            std::lock_guard<std::mutex> lock(failedMutex_);
            failed.swap(failed_);   // those of jobs left are their callers' to do
            failedAny_.store(false, std::memory_order_relaxed);
        }
        const ChunkTask task = records_[posted.record].task;
        for (const auto& [job, chunk] : failed)
            if (job == posted.job)
                task.call(task.object, chunk);
    }

private:
    // Wait without doing again what failed; false when no job was pending.
    bool WaitDone()
    {
        if (!pending_)
            return false;
        pending_ = false;
        const Posted& posted = current_;
        Help(0, posted);
        // Every range's count in each pass: the reads of the slots do not wait on one
        // another (a cache line from another core takes a few hundred nanoseconds here).
        const Clock::time_point since = Clock::now();
        for (unsigned spins = 0;; ++spins) {
            bool done = true;
            for (int q = 0; q < posted.participants; ++q)
                done = (slots_[q].finished.load(std::memory_order_acquire)
                        == (std::uint64_t(posted.job) << 32 | std::uint64_t(RangeSize(q, posted))))
                       && done;
            if (done)
                return true;
            CpuRelax();
            if (spins % 256 == 255 && Clock::now() - since > kSpinBeforeYield)
                std::this_thread::yield();
        }
    }

    bool IsPending(ChunkTicket ticket) const
    {
        return pending_ && ticket.job == current_.job && ticket.record == current_.record;
    }

    void Post(int chunkCount, ChunkTask task, bool started)
    {
        Wait();   // one job at a time
        if (jobCount_ % kRefreshEvery == 0) {
            // Every slot as if the job before had used it up (a thread that reads it late
            // finds nothing to claim).
            const std::uint64_t used = std::uint64_t(jobCount_) << 32 | 0xFFFFFFFFu;
            for (Slot& slot : slots_) {
                slot.next.store(used);
                slot.finished.store(used);
            }
        }
        QUENZEL_ASSERT(chunkCount >= 0 && chunkCount <= kMostChunks);
        const int threads = started ? int(slots_.size()) - 1 : int(slots_.size());
        // A record nobody is inside (one of a job left behind is still in use), and not
        // the one of the job before: a worker that read that job last may be about to
        // count itself in (see the protocol above).
        int record = (current_.record + 1) % kRecords;
        while (record == current_.record || records_[record].inside.load() != 0)
            record = (record + 1) % kRecords;
        records_[record].task = task;
        current_ = {++jobCount_, started, record, std::min(chunkCount, threads), chunkCount};
        records_[record].job = current_.job;
        pending_ = true;
        // Publishes the job (sequentially consistent, against the count of sleepers).
        posted_.store(Pack(current_));
        if (sleepers_.load() > 0) {
            std::lock_guard<std::mutex> lock(mutex_);
            wake_.notify_all();
        }
    }

    static int RangeBegin(int q, const Posted& p) { return int(std::int64_t(q) * p.chunkCount / p.participants); }
    static int RangeSize(int q, const Posted& p) { return RangeBegin(q + 1, p) - RangeBegin(q, p); }

    // The chunks of range q, one by one, as long as any is left; a range's first claim of
    // a job starts its count afresh.
    void RunRange(int q, const Posted& p)
    {
        Slot& slot = slots_[q];
        const std::uint64_t tag = std::uint64_t(p.job) << 32;
        const int size = RangeSize(q, p);
        std::uint64_t next = slot.next.load(std::memory_order_acquire);
        for (;;) {
            const std::uint32_t job = std::uint32_t(next >> 32);
            if (Later(job, p.job))
                return;   // a later job: this one is over
            const std::uint32_t index = job == p.job ? std::uint32_t(next) : 0;
            if (index >= std::uint32_t(size))
                return;
            if (!slot.next.compare_exchange_weak(next, tag | std::uint64_t(index + 1), std::memory_order_acq_rel,
                                                 std::memory_order_acquire))
                continue;
            // Claimed: the job's record cannot take another task before this chunk is done.
            // A task that throws counts as done here and is done again by Wait, or, for a
            // job left, by its caller, which finds its work not done.
            const ChunkTask& task = records_[p.record].task;
            const int chunk = RangeBegin(q, p) + int(index);
            try {
                if (tWorkerIndex != 0 && FailsForTest())
                    throw std::bad_alloc();
                task.call(task.object, chunk);
            } catch (...) {
                NoteFailed(p.job, chunk);
            }
            std::uint64_t finished = slot.finished.load(std::memory_order_relaxed);
            for (;;) {
                const std::uint32_t counted = std::uint32_t(finished >> 32);
                if (Later(counted, p.job))
                    break;   // the job was left, and its range serves a later one
                const std::uint64_t count = counted == p.job ? finished & 0xFFFFFFFF : 0;
                if (slot.finished.compare_exchange_weak(finished, tag | (count + 1), std::memory_order_acq_rel,
                                                        std::memory_order_relaxed))
                    break;
            }
            next = slot.next.load(std::memory_order_acquire);
        }
    }

    void NoteFailed(std::uint32_t job, int chunk)
    {
        try {
            std::lock_guard<std::mutex> lock(failedMutex_);
            failed_.emplace_back(job, chunk);
            failedAny_.store(true, std::memory_order_relaxed);
        } catch (...) {
            // No memory to note it: the chunk is then not done, as for a job left.
        }
    }

    // Whether range q may still have chunks to claim in job p (a read only).
    bool MayHaveWork(int q, const Posted& p) const
    {
        const std::uint64_t next = slots_[q].next.load(std::memory_order_relaxed);
        const std::uint32_t job = std::uint32_t(next >> 32);
        return job == p.job ? int(next & 0xFFFFFFFF) < RangeSize(q, p) : !Later(job, p.job);
    }

    // A thread's part in a job: its own range first, if it has one (range q is the run's
    // thread's and the workers' in order, or, for a started job, the worker q + 1's), then
    // what is left of the next range (a worker), or of every range (the run's thread, which
    // looks at all of them in one pass).
    void Help(int self, const Posted& p)
    {
        Record& record = records_[p.record];
        record.inside.fetch_add(1);
        HelpInside(self, p);
        record.inside.fetch_sub(1, std::memory_order_release);
    }

    // A worker's part in the job of `word`, if that is still the job posted last once it
    // has counted itself in (see the protocol above).
    void Join(int self, std::uint64_t word)
    {
        const Posted p = Unpack(word);
        Record& record = records_[p.record];
        record.inside.fetch_add(1);
        if (posted_.load() == word && record.closed.load() != p.job)
            HelpInside(self, p);
        record.inside.fetch_sub(1, std::memory_order_release);
    }

    void HelpInside(int self, const Posted& p)
    {
        const int own = p.started ? self - 1 : self;
        if (own >= 0 && own < p.participants)
            RunRange(own, p);
        bool open[kMostThreads];
        for (int q = 0; q < p.participants; ++q)
            open[q] = q != own && MayHaveWork(q, p);
        const int from = own < 0 ? 0 : own + 1;
        for (int d = 0; d < p.participants; ++d) {
            const int q = (from + d) % p.participants;
            if (open[q])
                RunRange(q, p);
        }
    }

    void Work(int self)
    {
        tWorkerIndex = self;
        std::uint64_t seen = 0;
        Clock::time_point idleSince = Clock::now();
        unsigned spins = 0;
        while (!stop_.load(std::memory_order_relaxed)) {
            const std::uint64_t word = posted_.load(std::memory_order_acquire);
            if (word != seen) {
                seen = word;
                if (void (*const hook)(int) = gJoinHook.load(std::memory_order_relaxed))
                    hook(self);
                Join(self, word);
                spins = 0;
                idleSince = Clock::now();
                continue;
            }
            CpuRelax();
            if (++spins % 256 != 0)
                continue;
            const auto idle = Clock::now() - idleSince;
            if (idle > kSpinBeforeSleep) {
                Sleep(seen);
                spins = 0;
                idleSince = Clock::now();
            } else if (idle > kSpinBeforeYield) {
                std::this_thread::yield();
            }
        }
    }

    // Sleeps until a job after `seen` is posted (or the pool ends). The count of sleepers
    // is raised before the posted job is read again, so a job posted meanwhile is either
    // seen here or followed by a notification.
    void Sleep(std::uint64_t seen)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        sleepers_.fetch_add(1);
        wake_.wait(lock, [&] { return stop_.load() || posted_.load() != seen; });
        sleepers_.fetch_sub(1);
    }

    alignas(64) std::atomic<std::uint64_t> posted_{0};
    // The run's thread's own: written between jobs.
    alignas(64) Posted current_{};
    bool pending_ = false;
    std::uint32_t jobCount_ = 0;
    std::vector<Slot> slots_;
    std::vector<Record> records_;
    std::atomic<bool> stop_{false};
    std::atomic<int> sleepers_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::thread> threads_;
    std::mutex failedMutex_;
    std::vector<std::pair<std::uint32_t, int>> failed_;
    std::atomic<bool> failedAny_{false};
};

int gThreads = CoresOfMachine();
std::unique_ptr<WorkerPool> gPool;   // made at the first parallel chunks, for gThreads

// A ChunkTask over chunks first .. first + count - 1 of another.
struct OffsetTask {
    ChunkTask task;
    int first;
    static void Call(const void* object, int chunk)
    {
        const OffsetTask& o = *static_cast<const OffsetTask*>(object);
        o.task.call(o.task.object, o.first + chunk);
    }
};

WorkerPool& ThePool()
{
    if (!gPool)
        gPool = std::make_unique<WorkerPool>(gThreads - 1);
    return *gPool;
}

}  // namespace

void setWorkerThreads(int count)
{
    QUENZEL_ASSERT(tWorkerIndex == 0);
    count = std::clamp(count, 1, kMostThreads);
    if (count == gThreads)
        return;
    gPool.reset();
    gThreads = count;
}

int workerThreads() { return gThreads; }

namespace {
std::chrono::nanoseconds gWaitLimit{-1};
}

std::chrono::nanoseconds ChunkWait::Limit() const
{
    if (gWaitLimit.count() >= 0)
        return gWaitLimit;
    return std::chrono::nanoseconds(static_cast<long long>(2 * typicalNs_ + 4000));
}

void ChunkWait::Add(std::chrono::nanoseconds waited)
{
    typicalNs_ += (double(waited.count()) - typicalNs_) / 16;
}

void setChunkWaitLimit(std::chrono::nanoseconds limit) { gWaitLimit = limit; }

int machineCores() { return CoresOfMachine(); }

int workerIndex() { return tWorkerIndex; }

int setWorkerTaskFailure(int nth) { return gFailingTask.exchange(nth); }

void setWorkerJoinHook(void (*hook)(int worker)) { gJoinHook.store(hook); }

void RunChunkTask(int chunkCount, ChunkTask task)
{
    QUENZEL_ASSERT(tWorkerIndex == 0);
    if (gThreads <= 1 || chunkCount <= 1) {
        if (gPool)
            gPool->Wait();
        for (int chunk = 0; chunk < chunkCount; ++chunk)
            task.call(task.object, chunk);
        return;
    }
    if (chunkCount <= kMostChunks) {
        ThePool().Run(chunkCount, task);
        return;
    }
    for (int first = 0; first < chunkCount; first += kMostChunks) {
        OffsetTask offset{task, first};
        ThePool().Run(std::min(kMostChunks, chunkCount - first), ChunkTask{OffsetTask::Call, &offset});
    }
}

ChunkTicket StartChunkTask(int chunkCount, ChunkTask task)
{
    QUENZEL_ASSERT(tWorkerIndex == 0);
    if (gThreads <= 1 || chunkCount > kMostChunks) {
        RunChunkTask(chunkCount, task);
        return {-1, 0};
    }
    return ThePool().Start(chunkCount, task);
}

void HelpChunks(ChunkTicket ticket)
{
    QUENZEL_ASSERT(tWorkerIndex == 0);
    if (gPool)
        gPool->HelpPending(ticket);
}

void LeaveChunks(ChunkTicket ticket)
{
    QUENZEL_ASSERT(tWorkerIndex == 0);
    if (gPool)
        gPool->Leave(ticket);
}

bool ChunksIdle(ChunkTicket ticket)
{
    QUENZEL_ASSERT(tWorkerIndex == 0);
    return ticket.record < 0 || !gPool || gPool->Idle(ticket);
}

void WaitChunksIdle(ChunkTicket ticket)
{
    while (!ChunksIdle(ticket))
        CpuRelax();
}

void WaitChunks()
{
    QUENZEL_ASSERT(tWorkerIndex == 0);
    if (gPool)
        gPool->Wait();
}
