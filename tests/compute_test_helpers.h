#pragma once
// A run's computation composed step by step on a backing picture, as the run
// procedure orders it, for the tests of the sweep, the scan, the tracing and the mirror.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "compute/mirror.h"
#include "compute/polynomial.h"
#include "compute/scan.h"
#include "compute/sweep.h"
#include "platform/fault.h"
#include "plot/view.h"
#include "tests/picture_test_helpers.h"

struct ComputeRun {
    ComputeRun()
    {
        r.allocateTables();
        SetUpDrawingSurface(r, surface);
        surface.clearWindow();
        // The window's initial ranges.
        SetRanges(-10, 10, 10, -10, 10);
        SetSteps(0.01f, 0.01f, 0.01f);
        r.condition.fxMag = 1.0L;
    }

    void SetRanges(float xrMin, float xrMax, float xiMax, float fxMin, float fxMax)
    {
        SearchCondition& c = r.condition;
        c.xrMin = xrMin;
        c.xrMax = xrMax;
        c.xiMin = -xiMax;
        c.xiMax = xiMax;
        c.fxMin = fxMin;
        c.fxMax = fxMax;
    }

    void SetSteps(float xrStep, float xiStep, float fxStep)
    {
        r.condition.xrStep = xrStep;
        r.condition.xiStep = xiStep;
        r.condition.fxStep = fxStep;
    }

    // Coefficients from power 0 up, by coefficients; degree the highest non-zero power.
    void SetCoefficients(std::initializer_list<float> coefficients)
    {
        r.definition.definitionKind = ByCoefficients;
        int i = 0;
        r.definition.degree = 0.0L;
        for (float c : coefficients) {
            r.definition.coefficients(i) = c;
            if (c != 0)
                r.definition.degree = i;
            ++i;
        }
    }

    // Magnification and scales, as the run does them before the sweep.
    void Prepare(float fxMag)
    {
        r.condition.fxMag = fxMag;
        MagnifyCoefficients(r);
        SetUpScales(r);
    }

    // The computation of a run from the sweep to the mirror image.
    void Compute()
    {
        SweepRealAxis(r);
        if (r.definition.degree > 1) {
            GridScan(r);
            RedrawRealAxisCurve(r);
        }
        DrawMirrorImage(r);
    }

    BackingPicture surface;
    std::unique_ptr<RunState> owned = std::make_unique<RunState>();
    RunState& r = *owned;
};

// A surface that only notes the first pixel painted: where a view puts a point.
class PixelProbe : public Surface {
public:
    int x = 0, y = 0;
    bool hit = false;
    void setPixel(int px, int py, int) override
    {
        if (!hit) {
            x = px;
            y = py;
            hit = true;
        }
    }
    void setClientSize(int, int) override {}
    int outerWidth() const override { return 0; }
    int outerHeight() const override { return 0; }
    void setColours(int, int, int) override {}
    void clearWindow() override {}
    void drawLine(int, int, int, int, int) override {}
    void fillBox(int, int, int, int, int) override {}
    void setFontFace(const std::string&) override {}
    void setFontHeight(int) override {}
    void setTextPosition(int, int) override {}
    void printText(const std::string&) override {}
    Picture capture(int, int, int, int) const override { return {}; }
    int displayDepth() const override { return 24; }
};

// The top-left pixel of a point in the isometric view (or the plan view), leaving the
// run's drawing state as it was.
inline std::pair<int, int> ViewPixel(RunState& r, const ModelPoint& point, bool plan)
{
    PlotState saved = r.plot;
    PixelProbe probe;
    r.plot.mainWindow = &probe;
    r.plot.point1 = point;
    if (plan)
        PlotPlanPoint(r);
    else
        PlotIsometricPoint(r);
    r.plot = saved;
    return {probe.x, probe.y};
}

// The 2 x 2 block of the thick pen at a top-left pixel.
inline PixelSet Block(std::pair<int, int> at)
{
    auto [x, y] = at;
    return {{x, y}, {x + 1, y}, {x, y + 1}, {x + 1, y + 1}};
}

// What one computation step left when it ended, by a fault or not: the fault, the chosen
// working fields, the count of evaluations and the pixels drawn.
struct ComputeOutcome {
    int error = 0;
    unsigned line = 0;
    std::vector<float> state;
    long long evaluations = 0;
    PixelSet drawn;
};

// Runs `step` on run.r and takes what it left; `stateOf` chooses the working fields.
template <class Step, class StateOf>
ComputeOutcome OutcomeOf(ComputeRun& run, Step&& step, StateOf&& stateOf)
{
    ComputeOutcome outcome;
    try {
        step(run.r);
    } catch (const RuntimeFault& f) {
        outcome.error = f.error();
        outcome.line = f.line();
    }
    outcome.state = stateOf(run.r);
    outcome.evaluations = run.r.counters.evaluations;
    outcome.drawn = inked(run.surface);
    return outcome;
}

inline void ExpectSameOutcome(const ComputeOutcome& got, const ComputeOutcome& expected)
{
    EXPECT_EQ(got.error, expected.error);
    EXPECT_EQ(got.line, expected.line);
    EXPECT_EQ(got.state, expected.state);
    EXPECT_EQ(got.evaluations, expected.evaluations);
    EXPECT_EQ(got.drawn, expected.drawn);
}
