#include "ahead/work_ahead.h"

#include <atomic>

#include "ahead/worker_pool.h"

namespace {

// Read by the run's thread at each loop that may work ahead; set between runs.
std::atomic<bool> workAheadOn{true};

}  // namespace

void setWorkAhead(bool on) { workAheadOn.store(on, std::memory_order_relaxed); }

bool workAhead() { return workAheadOn.load(std::memory_order_relaxed); }

bool onRunThread() { return workerIndex() == 0; }
