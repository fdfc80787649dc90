#pragma once
// Whole runs, from the controls' texts to the last drawing, on an in-memory backing
// picture with the result file written into a folder of their own: what a run leaves,
// and the check that a run left what another one left, which names the first field and
// entry that differ.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <stdexcept>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/quenzelor.h"
#include "platform/backing_picture.h"
#include "platform/memory_controls.h"
#include "tests/test_folder.h"
#include "tests/thread_scope.h"

struct RunCase {
    const char* name;
    std::function<void(MemoryControls&)> define;
};

inline void PrintTo(const RunCase& runCase, std::ostream* os) { *os << runCase.name; }

struct RunOutcome {
    std::vector<float> points;       // resultRe, resultIm, resultF of entries 0 .. resultCount
    float resultCount = 0, realAxisCount = 0;
    std::vector<float> curveEnds;    // curveEndRe, curveEndIm of entries 0 .. curveEndCount
    float curveEndCount = 0;
    QImage picture;
    std::set<std::string> folder;    // what the run left in its folder
    std::string file;                // the result file, when written
    std::vector<std::pair<int, unsigned>> faults;   // error, line
    long long evaluations = 0, traceSteps = 0;
    // The working records of the scan, the solvers and the trace as the run left them,
    // each with its name: where a fault stopped it, they show where.
    std::vector<std::pair<std::string, float>> records;

    float record(const std::string& name) const
    {
        for (const auto& [recordName, value] : records)
            if (recordName == name)
                return value;
        throw std::out_of_range(name);
    }
};

inline std::vector<std::pair<std::string, float>> WorkingRecords(const RunState& r)
{
    const Evaluation& e = r.eval;
    const SearchState& s = r.search;
    const SolverWork& w = r.solver;
    const TraceState& t = r.trace;
    std::vector<std::pair<std::string, float>> records;
    for (const auto& [name, value] :
         {std::pair{"xRe", e.xRe}, {"xIm", e.xIm}, {"fRe", e.fRe}, {"fIm", e.fIm}, {"seedRe", e.seedRe},
          {"seedIm", e.seedIm}, {"targetLevel", e.targetLevel}, {"gridRe", s.gridRe}, {"gridIm", s.gridIm},
          {"fTolerance", s.fTolerance}, {"startLevel", s.startLevel}, {"startKind", s.startKind},
          {"duplicateFound", s.duplicateFound}, {"listIndex", s.listIndex}, {"walkStepRe", w.walkStepRe},
          {"walkStepIm", w.walkStepIm}, {"bestMisfit", w.bestMisfit}, {"trialMisfit", w.trialMisfit},
          {"azimuth", t.azimuth}, {"polarAngle", t.polarAngle}, {"azimuthOffset", t.azimuthOffset},
          {"polarOffset", t.polarOffset}, {"candidateAzimuth", t.candidateAzimuth},
          {"candidatePolar", t.candidatePolar}, {"candidateF", t.candidateF}, {"residual", t.residual},
          {"bestResidual", t.bestResidual}, {"bestAzimuth", t.bestAzimuth}, {"bestPolar", t.bestPolar}})
        records.push_back({name, value.f()});
    for (const auto& [name, point] :
         {std::pair{"startPoint", t.startPoint}, {"secondPoint", t.secondPoint}, {"startDirection", t.startDirection},
          {"tracePoint", t.tracePoint}, {"nextPoint", t.nextPoint}}) {
        records.push_back({std::string(name) + ".re", point.re.f()});
        records.push_back({std::string(name) + ".im", point.im.f()});
        records.push_back({std::string(name) + ".f", point.f.f()});
    }
    return records;
}

// The case with the result file on, with `threads` threads, with or without the work done
// ahead of the loops.
inline RunOutcome RunWith(const RunCase& runCase, int threads, bool ahead = true)
{
    Threads threadScope(threads);
    WorkAhead aheadScope(ahead);
    TestFolder folder;
    MemoryControls controls;
    runCase.define(controls);
    controls.setCheckState("CHECK2", 1);
    controls.setControlText("EDITDD", folder.path());
    controls.setControlText("EDITFN", "run");
    BackingPicture picture;
    RunOutcome outcome;
    RunHost host{picture, controls,
                 [&](const RuntimeFault& f) { outcome.faults.push_back({f.error(), f.line()}); }};
    auto r = std::make_unique<RunState>();
    std::string dir;
    RunQuenzelor(*r, ClearAndExec, dir, host);

    // Entries up to the count, within the table: a count one beyond it is that of a fault
    // raised on storing the entry.
    const int lastPoint = std::min(int(r->results.resultCount.f()), int(r->results.resultRe.upper()));
    for (int i = 0; i <= lastPoint; ++i)
        for (const Table<Single>* t : {&r->results.resultRe, &r->results.resultIm, &r->results.resultF})
            outcome.points.push_back((*t)(i).f());
    outcome.resultCount = r->results.resultCount.f();
    outcome.realAxisCount = r->results.realAxisCount.f();
    const int lastEnd = std::min(int(r->curveEnds.curveEndCount.f()), int(r->curveEnds.curveEndRe.upper()));
    for (int i = 0; i <= lastEnd; ++i) {
        outcome.curveEnds.push_back(r->curveEnds.curveEndRe(i).f());
        outcome.curveEnds.push_back(r->curveEnds.curveEndIm(i).f());
    }
    outcome.curveEndCount = r->curveEnds.curveEndCount.f();
    outcome.picture = picture.image();
    outcome.folder = folder.names();
    if (outcome.folder.count("run.csv"))
        outcome.file = folder.read("run.csv");
    outcome.evaluations = r->counters.evaluations;
    outcome.traceSteps = r->counters.traceSteps;
    outcome.records = WorkingRecords(*r);
    return outcome;
}

// "" when the lists are the same, else the first entry and field that differ.
inline std::string ListDifference(const std::vector<float>& run, const std::vector<float>& reference,
                                  const std::vector<const char*>& fields)
{
    const std::size_t width = fields.size();
    std::ostringstream out;
    out.precision(9);
    for (std::size_t i = 0; i < std::min(run.size(), reference.size()); ++i)
        if (run[i] != reference[i]) {
            out << "entry " << i / width << " " << fields[i % width] << ": " << run[i] << ", expected "
                << reference[i] << "; ";
            break;
        }
    if (run.size() != reference.size())
        out << run.size() / width << " entries, expected " << reference.size() / width;
    return out.str();
}

inline std::string PictureDifference(const QImage& run, const QImage& reference)
{
    if (run == reference)
        return "";
    if (run.size() != reference.size())
        return "the picture's size differs";
    std::ostringstream out;
    long long count = 0;
    for (int y = 0; y < run.height(); ++y)
        for (int x = 0; x < run.width(); ++x)
            if (run.pixel(x, y) != reference.pixel(x, y) && count++ == 0)
                out << "first at (" << x << ", " << y << "): " << std::hex << run.pixel(x, y) << ", expected "
                    << reference.pixel(x, y) << std::dec;
    if (count > 0)
        out << "; " << count << " pixels differ";
    return out.str();
}

inline std::string FileDifference(const std::string& run, const std::string& reference)
{
    const auto [a, b] = std::mismatch(run.begin(), run.end(), reference.begin(), reference.end());
    if (a == run.end() && b == reference.end())
        return "";
    const std::size_t at = std::size_t(a - run.begin());
    const std::size_t lineStart = reference.rfind('\n', at == 0 ? 0 : at - 1);
    const std::size_t begin = lineStart == std::string::npos || at == 0 ? 0 : lineStart + 1;
    const auto lineOf = [begin](const std::string& text) { return text.substr(begin, text.find('\n', begin) - begin); };
    std::ostringstream out;
    out << "byte " << at << ", line " << std::count(reference.begin(), reference.begin() + long(begin), '\n') + 1
        << ": \"" << lineOf(run) << "\", expected \"" << lineOf(reference) << "\"; " << run.size() << " bytes, expected "
        << reference.size();
    return out.str();
}

inline std::string FaultList(const std::vector<std::pair<int, unsigned>>& faults)
{
    std::ostringstream out;
    for (const auto& [error, line] : faults)
        out << "error " << error << " at line " << line << "; ";
    return faults.empty() ? "none" : out.str();
}

// Every field of `run` as in `reference`.
inline void ExpectSameRun(const RunOutcome& run, const RunOutcome& reference)
{
    EXPECT_EQ(ListDifference(run.points, reference.points, {"re", "im", "f"}), "") << "stored points";
    EXPECT_EQ(run.resultCount, reference.resultCount) << "count of stored points";
    EXPECT_EQ(run.realAxisCount, reference.realAxisCount) << "real-axis count";
    EXPECT_EQ(ListDifference(run.curveEnds, reference.curveEnds, {"re", "im"}), "") << "curve ends";
    EXPECT_EQ(run.curveEndCount, reference.curveEndCount) << "count of curve ends";
    EXPECT_EQ(PictureDifference(run.picture, reference.picture), "") << "backing picture";
    EXPECT_EQ(run.folder, reference.folder) << "files left in the folder";
    EXPECT_EQ(FileDifference(run.file, reference.file), "") << "result file";
    EXPECT_EQ(FaultList(run.faults), FaultList(reference.faults)) << "faults";
    EXPECT_EQ(run.evaluations, reference.evaluations) << "evaluations of f";
    EXPECT_EQ(run.traceSteps, reference.traceSteps) << "trace steps";
    for (std::size_t i = 0; i < std::min(run.records.size(), reference.records.size()); ++i)
        EXPECT_EQ(run.records[i].second, reference.records[i].second) << "record " << reference.records[i].first;
}
