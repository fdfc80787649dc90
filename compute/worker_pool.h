#pragma once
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
// calling thread; returns when every chunk is done. A task must not throw and must not
// start chunks itself.
struct ChunkTask {
    void (*call)(const void* object, int chunk);
    const void* object;
};
void RunChunkTask(int chunkCount, ChunkTask task);

// The chunks on the worker threads only, while the calling thread goes on; WaitChunks()
// returns when they are done (doing those not yet begun). Any later RunChunks or
// StartChunks waits for them first. With one thread the chunks run here and now. The
// task must stay valid until they are done.
void StartChunkTask(int chunkCount, ChunkTask task);
void WaitChunks();

template <class Task>
void RunChunks(int chunkCount, const Task& task)
{
    RunChunkTask(chunkCount, ChunkTask{[](const void* object, int chunk) {
                                           (*static_cast<const Task*>(object))(chunk);
                                       },
                                       &task});
}

template <class Task>
void StartChunks(int chunkCount, const Task& task)
{
    StartChunkTask(chunkCount, ChunkTask{[](const void* object, int chunk) {
                                             (*static_cast<const Task*>(object))(chunk);
                                         },
                                         &task});
}
