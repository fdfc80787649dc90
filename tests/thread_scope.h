#pragma once
#include "ahead/worker_pool.h"

// The thread count for the scope of a test; the one before afterwards.
class Threads {
public:
    explicit Threads(int count) : before_(workerThreads()) { setWorkerThreads(count); }
    ~Threads() { setWorkerThreads(before_); }
    Threads(const Threads&) = delete;
    Threads& operator=(const Threads&) = delete;

private:
    int before_;
};
