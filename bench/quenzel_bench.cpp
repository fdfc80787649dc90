// Complete runs at the window's initial ranges, steps and magnification, from the
// controls' values to the last drawing, on an in-memory backing picture; each case with
// one thread and with every core. Beside each run: the cost of one bare evaluation of
// its polynomial (one thread) and the ratio of the run's time to the cost of its
// evaluations, and whether the run with every core left what the run with one left.
//
// The two thread counts take turns, each one-thread run followed by the measure of the
// bare cost and by a run with every core: a machine whose speed drifts (other programs,
// a shared host) then weighs on both sides of a ratio alike.
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/quenzelor.h"
#include "bench/bench_cases.h"
#include "compute/polynomial.h"
#include "ahead/worker_pool.h"
#include "platform/backing_picture.h"
#include "platform/memory_controls.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// What a run leaves that must not depend on the thread count: its points, its curve
// ends, its counts and its picture.
struct RunDigest {
    std::vector<float> points;
    QImage picture;
    long long evaluations = 0, traceSteps = 0;
    bool operator==(const RunDigest&) const = default;
};

RunDigest digestOf(const RunState& r, const BackingPicture& picture)
{
    RunDigest d;
    for (int i = 0; i <= int(r.results.resultCount.f()); ++i) {
        d.points.push_back(r.results.resultRe(i).f());
        d.points.push_back(r.results.resultIm(i).f());
        d.points.push_back(r.results.resultF(i).f());
    }
    for (int i = 0; i <= int(r.curveEnds.curveEndCount.f()); ++i) {
        d.points.push_back(r.curveEnds.curveEndRe(i).f());
        d.points.push_back(r.curveEnds.curveEndIm(i).f());
    }
    d.picture = picture.image();
    d.evaluations = r.counters.evaluations;
    d.traceSteps = r.counters.traceSteps;
    return d;
}

// The median time of one bare EvaluatePolynomial of the run's polynomial, one thread,
// over the run's grid points (every eighth column); the run's state is left as it was.
double bareEvaluationCost(RunState& r)
{
    const SearchCondition& c = r.condition;
    std::vector<Single> re, im;
    for (Single x = c.xrMin; x <= c.xrMax + c.xrStep; x = x + Ext(c.xrStep) * 4)
        for (Single y = c.xiStep; y <= c.xiMax + c.xiStep; y = y + Ext(c.xiStep) * 0.5L) {
            re.push_back(x);
            im.push_back(y);
        }
    const Evaluation savedEval = r.eval;
    const RunCounters savedCounters = r.counters;
    std::vector<double> perCall;
    Ext sink = 0;
    for (int rep = 0; rep < 7; ++rep) {
        const Clock::time_point start = Clock::now();
        for (std::size_t i = 0; i < re.size(); ++i) {
            r.eval.xRe = re[i];
            r.eval.xIm = im[i];
            EvaluatePolynomial(r);
        }
        perCall.push_back(seconds(Clock::now() - start) / double(re.size()));
        sink += r.eval.fIm;
    }
    r.eval = savedEval;
    r.counters = savedCounters;
    if (sink == 12345.678L)
        std::puts("");
    return median(perCall);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int cores = machineCores();
    const int repetitions = 5;

    // Arguments, if any, choose the cases by their letters ("quenzel_bench a d").
    std::string chosen;
    for (int i = 1; i < argc; ++i)
        chosen += argv[i];
    std::printf("%d cores; median of %d runs each, the thread counts taking turns\n", cores, repetitions);
    std::printf("%-30s %7s %9s %12s %7s %7s %8s %8s %7s %s\n", "case", "threads", "median s", "evaluations",
                "steps", "points", "bare ns", "ratio", "speedup", "same");
    for (const BenchCase& bench : kBenchCases) {
        if (!chosen.empty() && chosen.find(bench.name[0]) == std::string::npos)
            continue;
        MemoryControls controls;
        bench.define(controls);
        int faults = 0;
        std::vector<double> times[2], bares;
        RunDigest oneThread;   // of the first run with one thread
        bool same = true;
        RunState r[2];
        for (int rep = 0; rep < repetitions; ++rep) {
            for (int side = 0; side < 2; ++side) {
                setWorkerThreads(side == 0 ? 1 : cores);
                BackingPicture picture;
                RunHost host{picture, controls, [&](const RuntimeFault&) { ++faults; }};
                std::string dir;
                if (side == 1) {
                    // Untimed: the pool's threads start here.
                    RunState warmUp;
                    RunQuenzelor(warmUp, ClearAndExec, dir, host);
                }
                r[side] = RunState{};
                const Clock::time_point start = Clock::now();
                RunQuenzelor(r[side], ClearAndExec, dir, host);
                times[side].push_back(seconds(Clock::now() - start));
                const RunDigest digest = digestOf(r[side], picture);
                if (side == 0) {
                    bares.push_back(bareEvaluationCost(r[0]));
                    if (rep == 0)
                        oneThread = digest;
                }
                same = same && digest == oneThread;
            }
        }
        const double bare = median(bares);
        const double oneThreadTime = median(times[0]);
        for (int side = 0; side < 2; ++side) {
            const double runTime = median(times[side]);
            const RunState& run = r[side];
            std::printf("%-30s %7d %9.3f %12lld %7lld %7.0f %8.1f %8.2f %7.1f %s%s\n", bench.name,
                        side == 0 ? 1 : cores, runTime, run.counters.evaluations, run.counters.traceSteps,
                        double(run.results.resultCount.f()), bare * 1e9,
                        runTime / (double(run.counters.evaluations) * bare), oneThreadTime / runTime,
                        side == 0 ? "" : (same ? "yes" : "NO"), faults ? "  (fault)" : "");
        }
        std::fflush(stdout);
    }
    setWorkerThreads(cores);
    return 0;
}
