#pragma once
#include "ahead/work_ahead.h"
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

// Work ahead on or off for the scope of a test; as before afterwards.
class WorkAhead {
public:
    explicit WorkAhead(bool on) : before_(workAhead()) { setWorkAhead(on); }
    ~WorkAhead() { setWorkAhead(before_); }
    WorkAhead(const WorkAhead&) = delete;
    WorkAhead& operator=(const WorkAhead&) = delete;

private:
    bool before_;
};
