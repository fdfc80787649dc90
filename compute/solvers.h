#pragma once
#include <array>
#include <cstdint>

#include "compute/polynomial.h"
#include "records/run_state.h"

// Values of f at points that a solver has evaluated, or evaluated ahead. A walk comes
// back to the points it has evaluated, and its next points are known before their turn,
// so they are evaluated together (four at a time overlap in the processor). A value taken
// from here stands for the evaluation at its turn, and counts as one: f is a function of
// the point alone. Valid while the coefficients stay as they are (one solver call, or the
// calls of one grid point or trace step).
class KnownValues {
public:
    explicit KnownValues(const RunState& r);
    // f at (eval.xRe, eval.xIm) into eval.fRe, eval.fIm, as EvaluatePolynomial.
    void Evaluate(RunState& r);
    void Add(Single re, Single im, ComplexValue f);
    // Evaluates ahead those of the `count` (at most 4) points that are not known; when
    // one of them would raise a fault, none is kept (its turn evaluates it again, and
    // raises the fault if it comes).
    void Ahead(const Single* re, const Single* im, int count);

private:
    bool Find(Single re, Single im, ComplexValue& f) const;

    struct Entry {
        std::uint32_t re, im;
        ComplexValue f;
    };
    static constexpr int kEntries = 8;
    std::array<Entry, kEntries> entries_{};
    int count_ = 0;
    int next_ = 0;
    const Single* coefficients_;
    int degree_ = 0;
    bool degreeKnown_;   // else nothing is evaluated ahead
};

// What the solvers, and the refinements made of them (the scan's RefineGridPoint, the
// trace step's LevelSearch), read of a run besides eval and solver: the polynomial, the
// search condition, and the scan's grid point (RealValueSearch's band) and tolerance.
// The same calls on a state that holds a copy of these give the same values.
struct SolverReads {
    const Single* coefficients;   // 0 .. degree
    int degree;
    SearchCondition condition;
    Single gridRe, gridIm, fTolerance;
};

// This thread's own run state for a solver run done ahead on a copy (a worker's), holding
// `reads`. One per thread, shared by its callers (none holds it across another's use).
RunState& SolverScratch(const SolverReads& reads);

void LevelSearch(RunState& r);
void RealValueSearch(RunState& r);
// The same, with values known beforehand (the seed's, for instance).
void LevelSearch(RunState& r, KnownValues& known);
void RealValueSearch(RunState& r, KnownValues& known);
