#pragma once
#include <chrono>
#include <cstdint>
// Threads that evaluate f for independent points: the grid points of a scan column and
// the candidates of a trace step. They only compute; every decision, drawing, list entry
// and fault stays on the run's thread, in the run's order, so a run gives the same
// results with any number of threads.

// A pause inside a loop that waits for another thread.
inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// The number of threads that evaluate, the run's thread included; 1 keeps everything on
// the run's thread. The program uses every core (the default); the tests and the
// benchmark choose. Call it between runs, never during one.
void setWorkerThreads(int count);
int workerThreads();
// The number of cores of the machine (at least 1).
int machineCores();
// The number of the calling thread: 0 for the run's thread (and any other), 1 and up for
// the workers.
int workerIndex();

// task(chunk) for every chunk from 0 to chunkCount - 1, on the worker threads and the
// calling thread; returns when every chunk is done. A task must not start chunks itself.
// A task that throws (on any thread) is done again on the calling thread once the others
// are done; what it throws there goes to the caller.
struct ChunkTask {
    void (*call)(const void* object, int chunk);
    const void* object;
};
void RunChunkTask(int chunkCount, ChunkTask task);

// The chunks on the worker threads only, while the calling thread goes on; WaitChunks()
// returns when they are done (doing those not yet begun, and those that threw, as
// RunChunks). Any later RunChunks or
// StartChunks waits for them first, unless the calling thread has left them
// (LeaveChunks). With one thread the chunks run here and now. The task must stay valid
// until they are done: until ChunksIdle says so, for chunks that were left.
struct ChunkTicket {
    int record;
    std::uint32_t job;
};
ChunkTicket StartChunkTask(int chunkCount, ChunkTask task);
void WaitChunks();

// For a caller that waits on its own, with the ticket of the chunks it started last
// (nothing happens when other chunks were started since): those that no thread has
// begun, done here and now.
void HelpChunks(ChunkTicket ticket);
// Those chunks left to the threads that are doing them (after HelpChunks, every chunk
// is done or being done): a thread that was stopped in the middle of one holds up
// nothing else. Left without HelpChunks, a chunk that no thread has begun may run later,
// or not at all once other chunks are started. A chunk of a job left whose task threw is
// not done again: its caller, finding its work not done, does it.
void LeaveChunks(ChunkTicket ticket);
// Whether no thread is in a job any more (every chunk begun is done); once true, it stays
// true: a thread that would come in later keeps out (for a job left without HelpChunks,
// its chunks not begun are then never done).
bool ChunksIdle(ChunkTicket ticket);
void WaitChunksIdle(ChunkTicket ticket);

// How long a caller that waits on its own waits for the chunks that other threads hold
// before it does them again itself: a few times what its waits take, on average.
class ChunkWait {
public:
    std::chrono::nanoseconds Limit() const;
    // A wait that ended (at most the limit).
    void Add(std::chrono::nanoseconds waited);

private:
    double typicalNs_ = 20000;
};
// For tests: the nth task that a worker thread begins from now on throws std::bad_alloc
// in place of running (0: none). Returns how many were left to go of the one set before
// (0 once that one has thrown).
int setWorkerTaskFailure(int nth);

// For tests: called by a worker after it has read a posted job and before it joins it
// (nullptr: nothing), so that a test can hold workers in that window.
void setWorkerJoinHook(void (*hook)(int worker));

// For tests: one limit for every wait (zero: what is not done at once is done again);
// negative: the estimates.
void setChunkWaitLimit(std::chrono::nanoseconds limit);

// For a caller that waits on its own: waits until done() says that all is done, or for
// at most the limit of `wait`. False at the limit: the caller then does again what is not
// done.
template <class Done>
bool AwaitDone(ChunkWait& wait, Done&& done)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point since = Clock::now();
    const std::chrono::nanoseconds limit = wait.Limit();
    for (unsigned spins = 0;; ++spins) {
        if (done()) {
            wait.Add(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - since));
            return true;
        }
        if ((spins % 64 == 63 || limit.count() == 0) && Clock::now() - since >= limit) {
            wait.Add(limit);
            return false;
        }
        CpuRelax();
    }
}

// The same after helping with the chunks of `ticket` (HelpChunks); the caller does again
// what is not done before LeaveChunks.
template <class Done>
bool AwaitChunks(ChunkTicket ticket, ChunkWait& wait, Done&& done)
{
    HelpChunks(ticket);
    return AwaitDone(wait, done);
}

template <class Task>
void RunChunks(int chunkCount, const Task& task)
{
    RunChunkTask(chunkCount, ChunkTask{[](const void* object, int chunk) {
                                           (*static_cast<const Task*>(object))(chunk);
                                       },
                                       &task});
}

template <class Task>
ChunkTicket StartChunks(int chunkCount, const Task& task)
{
    return StartChunkTask(chunkCount, ChunkTask{[](const void* object, int chunk) {
                                             (*static_cast<const Task*>(object))(chunk);
                                         },
                                         &task});
}
// The chunks may run after the call: a temporary task would be gone by then.
template <class Task>
ChunkTicket StartChunks(int chunkCount, const Task&& task) = delete;
