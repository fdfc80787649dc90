#pragma once
// Whether a run does work ahead of its loops (on the worker threads, or inline with one
// thread): the grid scan's batches and the trace's candidate sweeps and refinements.
// Off, a run is the plain loops on the run's thread, and nothing is posted to the
// workers; its results are the same. On by default; the tests and the benchmark choose.
// Like setWorkerThreads: call it between runs, never during one.
void setWorkAhead(bool on);
bool workAhead();

// Whether the calling thread is the run's own (no worker of the pool): what the checked
// builds assert where only the run's thread may go (the lists, the drawing).
bool onRunThread();
