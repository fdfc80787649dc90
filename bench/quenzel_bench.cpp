// Complete runs at the window's initial ranges, steps and magnification, from the
// controls' values to the last drawing, on an in-memory backing picture.
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/quenzelor.h"
#include "compute/polynomial.h"
#include "platform/backing_picture.h"
#include "platform/memory_controls.h"

namespace {

struct BenchCase {
    const char* name;
    std::function<void(MemoryControls&)> define;
};

const BenchCase kCases[] = {
    {"a 100x^3-100x", [](MemoryControls& c) {
         c.setControlText("EDITC01", "-100");
         c.setControlText("EDITC03", "100");
     }},
    {"b 10000x^2+10000", [](MemoryControls& c) {
         c.setControlText("EDITC00", "10000");
         c.setControlText("EDITC02", "10000");
     }},
    {"c roots", [](MemoryControls& c) {
         c.setCheckState("RADIO1", 0);
         c.setCheckState("RADIO2", 1);
         c.setControlText("EDITCHO", "0.05");
         const char* roots[][3] = {{"-6", "0", "1"}, {"2", "3", "1"}, {"5", "0", "1"},
                                   {"0", "7", "1"}, {"-3", "2", "1"}};
         for (int k = 0; k < 5; ++k) {
             char name[8];
             std::snprintf(name, sizeof name, "%02d", k + 1);
             c.setControlText(std::string("EDITR") + name, roots[k][0]);
             c.setControlText(std::string("EDITI") + name, roots[k][1]);
             c.setControlText(std::string("EDITM") + name, roots[k][2]);
         }
     }},
    {"d 1000-300x^2+20x^4+1e-5x^10", [](MemoryControls& c) {
         c.setControlText("EDITC00", "1000");
         c.setControlText("EDITC02", "-300");
         c.setControlText("EDITC04", "20");
         c.setControlText("EDITC10", "0.00001");
     }},
    {"e 1e-5x^10", [](MemoryControls& c) { c.setControlText("EDITC10", "0.00001"); }},
};

double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The median time of one bare evaluation of the run's polynomial over its grid points.
double bareEvaluationCost(RunState& r)
{
    const SearchCondition& c = r.condition;
    std::vector<double> perCall;
    for (int rep = 0; rep < 3; ++rep) {
        long long calls = 0;
        Ext sink = 0;
        auto start = std::chrono::steady_clock::now();
        for (Single re = c.xrMin; re <= c.xrMax; re = re + Ext(c.xrStep) * 8) {
            for (Single im = c.xiStep; im <= c.xiMax; im = im + Ext(c.xiStep) * 0.5L) {
                r.eval.xRe = re;
                r.eval.xIm = im;
                EvaluatePolynomial(r);
                sink += r.eval.fIm;
                ++calls;
            }
        }
        perCall.push_back(seconds(std::chrono::steady_clock::now() - start) / calls);
        if (sink == 12345.678L)
            std::puts("");
    }
    return median(perCall);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    std::printf("%-30s %10s %12s %8s %8s %7s %12s %7s\n", "case", "median s", "evaluations",
                "steps", "points", "threads", "bare ns", "ratio");
    for (const BenchCase& bench : kCases) {
        MemoryControls controls;
        bench.define(controls);
        BackingPicture picture;
        int faults = 0;
        RunHost host{picture, controls, [&](const RuntimeFault&) { ++faults; }};

        const int repetitions = 3;
        std::vector<double> times;
        RunState r;
        for (int rep = 0; rep < repetitions; ++rep) {
            r = RunState{};
            std::string dir;
            auto start = std::chrono::steady_clock::now();
            RunQuenzelor(r, ClearAndExec, dir, host);
            times.push_back(seconds(std::chrono::steady_clock::now() - start));
        }
        double runTime = median(times);
        double bare = bareEvaluationCost(r);
        std::printf("%-30s %10.3f %12lld %8lld %8.0f %7d %12.1f %7.2f%s\n", bench.name, runTime,
                    r.counters.evaluations, r.counters.traceSteps, double(r.results.resultCount.f()), 1,
                    bare * 1e9, runTime / (r.counters.evaluations * bare),
                    faults ? "  (fault)" : "");
        std::fflush(stdout);
    }
    return 0;
}
