#include "compute/scan.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>
#include <vector>

#include "compute/polynomial.h"
#include "compute/curve_ends.h"
#include "compute/solvers.h"
#include "compute/trace.h"
#include "ahead/work_ahead.h"
#include "ahead/worker_pool.h"
#include "plot/view.h"

namespace {

// The loops of the scan go on while the variable is <= the limit, or >= it when the
// step is negative.
bool LoopGoesOn(Ext variable, Ext limit, Ext step)
{
    return step < 0 ? variable >= limit : variable <= limit;
}

// The values a counting loop's variable takes (start, then each sum rounded, while the
// loop goes on) and the value it ends with. False when a sum would leave the float range
// (the loop itself raises that fault) or there would be more than `most` values.
bool LoopValues(Single start, Single limit, Single step, std::size_t most, std::vector<float>& values,
                float& after)
{
    values.clear();
    float variable = start.f();
    for (;;) {
        if (values.size() == most)
            return false;
        values.push_back(variable);
        const Ext sum = Ext(variable) + step;
        if (!(fabsl(sum) < kBeyondSingle))
            return false;
        variable = static_cast<float>(sum);
        if (!LoopGoesOn(variable, limit, step)) {
            after = variable;
            return true;
        }
    }
}

enum class Route { Skip, LevelMax, LevelMin, Edge };

// What the gate and the candidate test compare with (fixed for the scan).
struct RouteLimits {
    Single fxMax, fxMin, xrMin, xrMax, xiMax, scanStepRe, scanStepIm;
};

RouteLimits LimitsOf(const RunState& r)
{
    const SearchCondition& sc = r.condition;
    return {sc.fxMax, sc.fxMin, sc.xrMin, sc.xrMax, sc.xiMax, r.search.scanStepRe, r.search.scanStepIm};
}

// The gate and the candidate test of a grid point with f = fRe + i fIm.
Route GridPointRoute(const RouteLimits& l, Ext gridRe, Ext gridIm, Ext fRe, Ext fIm, Ext tolerance)
{
    if (fabsl(fIm) > 10 * tolerance)
        return Route::Skip;
    if (fabsl(fRe - l.fxMax) < 100 * tolerance)
        return Route::LevelMax;
    if (fabsl(fRe - l.fxMin) < 100 * tolerance)
        return Route::LevelMin;
    if (fabsl(gridRe - l.xrMin) < 0.5L * l.scanStepRe || fabsl(gridIm - l.xiMax) < 0.5L * l.scanStepIm
        || fabsl(gridRe - l.xrMax) < 0.5L * l.scanStepRe)
        return Route::Edge;
    return Route::Skip;
}

// The StartKind of an accepted start from the fRe, fIm that its solver left; false
// when no face matches.
bool ClassifyStart(RunState& r)
{
    SearchState& s = r.search;
    const SearchCondition& sc = r.condition;
    const Evaluation& e = r.eval;
    const Ext tolerance = s.fTolerance;
    if (fabsl(e.fRe - sc.fxMax) < 30 * tolerance) {
        s.startKind = TopPlane;
        s.startLevel = sc.fxMax;
    } else if (fabsl(e.fRe - sc.fxMin) < 30 * tolerance) {
        s.startKind = BottomPlane;
        s.startLevel = sc.fxMin;
    } else if (fabsl(s.gridRe - sc.xrMin) < 0.5L * s.scanStepRe && fabsl(e.fIm) <= tolerance) {
        s.startKind = LeftSide;
        s.startLevel = e.fRe;
    } else if (fabsl(s.gridIm - sc.xiMax) < 0.5L * s.scanStepIm && fabsl(e.fIm) <= tolerance) {
        s.startKind = FarSide;
        s.startLevel = e.fRe;
    } else if (fabsl(s.gridRe - sc.xrMax) < 0.5L * s.scanStepRe && fabsl(e.fIm) <= tolerance) {
        s.startKind = RightSide;
        s.startLevel = e.fRe;
    } else {
        return false;
    }
    return true;
}

// The refinement of a grid point that passed the gate and the candidate test along
// `route`, from its value in eval.fRe, eval.fIm; false when the point is rejected on the
// way (a real value beyond the levels). It reads the definition, the search condition,
// the grid point and the tolerance, and writes eval, solver and the count of
// evaluations: the same call on a copy of those gives the same values.
bool RefineGridPoint(RunState& r, Route route)
{
    SearchState& s = r.search;
    const SearchCondition& sc = r.condition;
    Evaluation& e = r.eval;
    if (route == Route::LevelMax)
        e.targetLevel = sc.fxMax;
    else if (route == Route::LevelMin)
        e.targetLevel = sc.fxMin;
    else
        e.targetLevel = e.fRe;

    KnownValues known(r);   // the grid point's value is the solvers' first
    known.Add(s.gridRe, s.gridIm, {e.fRe, e.fIm});
    if (route != Route::Edge) {
        e.seedRe = s.gridRe;
        e.seedIm = s.gridIm;
        LevelSearch(r, known);
        e.seedRe = e.xRe;
        e.seedIm = e.xIm;
        LevelSearch(r, known);
    } else {
        e.seedRe = s.gridRe;
        e.seedIm = s.gridIm;
        RealValueSearch(r, known);
        if (e.fRe < sc.fxMin - s.fTolerance || e.fRe > sc.fxMax + s.fTolerance)
            return false;
    }
    return true;
}

// What RefineGridPoint left, done ahead.
struct RefinedPoint {
    Route route;
    bool accepted;
    Evaluation eval;
    SolverWork solver;
    long long evaluations;
};

// One grid point (gridRe, gridIm): gate, candidate test, refinement, acceptance,
// duplicate test, record, start kind and the trace. f at the point is evaluated, or
// taken from `evaluated` (evaluated beforehand; it counts as this visit's evaluation),
// and the refinement is taken from `refined` when it was done ahead along the same route.
void VisitGridPoint(RunState& r, const ComplexValue* evaluated = nullptr, const RefinedPoint* refined = nullptr)
{
    SearchState& s = r.search;
    Evaluation& e = r.eval;

    e.xRe = s.gridRe;
    e.xIm = s.gridIm;
    if (evaluated) {
        e.fRe = evaluated->re;
        e.fIm = evaluated->im;
        ++r.counters.evaluations;
    } else {
        EvaluatePolynomial(r);
    }

    const Route route = GridPointRoute(LimitsOf(r), s.gridRe, s.gridIm, e.fRe, e.fIm, s.fTolerance);
    if (route == Route::Skip)
        return;
    if (refined && refined->route == route) {
        r.eval = refined->eval;
        r.solver = refined->solver;
        r.counters.evaluations += refined->evaluations;
        if (!refined->accepted)
            return;
    } else if (!RefineGridPoint(r, route)) {
        return;
    }

    if (fabsl(e.xIm) < s.scanStepIm)
        return;
    if (fabsl(e.xRe - s.gridRe) > s.scanStepRe || fabsl(e.xIm - s.gridIm) > s.scanStepIm)
        return;
    if (r.curveEnds.curveEndCount != 0) {
        FindDuplicate(r);
        if (s.duplicateFound == 1)
            return;
    }

    AppendCurveEnd(r);
    if (!ClassifyStart(r))
        return;   // recorded, so it blocks later starts, but not traced
    TraceCurve(r);
}

// The grid evaluated ahead, a batch of columns at a time, on the worker threads: while
// this thread visits the columns of one batch, the workers evaluate the next one. The
// evaluations are pure, so taking them from here is the same as evaluating at the visit;
// the gate and the candidate test are tried ahead with the tolerance of the moment, and
// the visits skip the points that fail them while the tolerance is no larger (a trace
// leaves it the same or a quarter: a smaller tolerance only narrows both tests). All
// else happens in the visits, in the scan's order.
class GridAhead {
public:
    static constexpr int kColumns = 8;       // per batch: some 16,000 points at the initial ranges
    // At most this much storage per batch (its pages are used only where written): a batch
    // of fewer columns when the columns are long, none when one column would take more.
    static constexpr std::size_t kBatchBytes = std::size_t(256) << 20;
    static constexpr int kBlockRows = 128;   // per chunk of work

    GridAhead() = default;
    GridAhead(const GridAhead&) = delete;
    GridAhead& operator=(const GridAhead&) = delete;
    ~GridAhead()
    {
        // Its workers write into this object.
        if (ahead_ >= 0)
            Leave(batches_[ahead_]);
        for (const Batch& batch : batches_)
            WaitChunksIdle(batch.ticket);
        Storage& storage = TheStorage();
        if (storage.blockCount * sizeof(Block) * kBatches > Storage::kKeptBytes)
            storage.Free();
    }

    // False when the rows or the columns cannot be known ahead (a sum beyond the float
    // range, or too many of them): then the plain loops run, and raise what they raise.
    bool Prepare(const RunState& r, Single rowLimit, Single rowStep, Single columnLimit, Single columnStep)
    {
        const std::size_t most = std::size_t(1) << 24;
        float columnsAfter;
        if (!KnownDegree(r, degree_) || !LoopValues(r.search.scanStepIm, rowLimit, rowStep, most, rows_, rowsAfter_)
            || !LoopValues(r.condition.xrMin, columnLimit, columnStep, most, columns_, columnsAfter))
            return false;
        blocks_ = int((rows_.size() + kBlockRows - 1) / kBlockRows);
        const std::size_t columnBytes = std::size_t(blocks_) * sizeof(Block);
        if (columnBytes > kBatchBytes)
            return false;
        columnsPerBatch_ = int(std::min<std::size_t>(kColumns, kBatchBytes / columnBytes));
        coefficients_ = r.definition.coefficients.data();
        condition_ = r.condition;
        limits_ = LimitsOf(r);
        const std::size_t blockCount = std::size_t(columnsPerBatch_) * blocks_;
        Storage& storage = TheStorage();
        if (storage.blockCount < blockCount) {
            storage.Free();
            for (int i = 0; i < kBatches; ++i)
                storage.blocks[i] = std::make_unique_for_overwrite<Block[]>(blockCount);
            storage.blockCount = blockCount;
        }
        for (int i = 0; i < kBatches; ++i) {
            Batch& batch = batches_[i];
            batch.owner = this;
            batch.blocks = storage.blocks[i].get();
            batch.redone = &storage.redone[i];
            batch.view.assign(blockCount, nullptr);
        }
        return true;
    }

    // The rows of column `column` (its index in the scan, gridRe its value); false when
    // the column is not the one expected (it is then visited the plain way).
    bool Visit(RunState& r, std::size_t column)
    {
        SearchState& s = r.search;
        if (column >= columns_.size() || s.gridRe.f() != columns_[column])
            return false;
        const Batch& batch = BatchOf(r, column);
        const Block* const* blocks = &batch.view[(column - std::size_t(batch.first)) * blocks_];
        const auto valueOf = [&](std::size_t row) -> const ComplexValue& {
            return blocks[row / kBlockRows]->values[row % kBlockRows];
        };

        // A skipped row's visit would only have left its point and value in eval.
        const auto leaveSkipped = [&](std::size_t row) {
            r.eval.xRe = s.gridRe;
            r.eval.xIm = std::bit_cast<Single>(rows_[row]);
            r.eval.fRe = valueOf(row).re;
            r.eval.fIm = valueOf(row).im;
        };
        bool lastSkipped = false;
        for (int block = 0; block < blocks_; ++block) {
            const std::size_t begin = std::size_t(block) * kBlockRows;
            const std::size_t end = std::min(rows_.size(), begin + kBlockRows);
            if (blocks[block]->clean && s.fTolerance.f() <= batch.tolerance) {
                r.counters.evaluations += end - begin;
                lastSkipped = true;
                continue;
            }
            for (std::size_t row = begin; row < end; ++row) {
                const unsigned char routed = blocks[block]->routed[row - begin];
                if (routed == kSkip && s.fTolerance.f() <= batch.tolerance) {
                    ++r.counters.evaluations;
                    lastSkipped = true;
                    continue;
                }
                if (lastSkipped && row > 0)
                    leaveSkipped(row - 1);   // seen by a fault of this visit
                s.gridIm = std::bit_cast<Single>(rows_[row]);
                const bool refined = routed == kRefined && s.fTolerance.f() == batch.tolerance;
                VisitGridPoint(r, routed == kFaulted ? nullptr : &valueOf(row),
                               refined ? blocks[block]->Refined(row - begin) : nullptr);
                lastSkipped = false;
            }
        }
        if (lastSkipped)
            leaveSkipped(rows_.size() - 1);
        s.gridIm = std::bit_cast<Single>(rowsAfter_);
        return true;
    }

private:
    // kRefined: a visit whose refinement was done ahead (at the batch's tolerance).
    static constexpr unsigned char kSkip = 0, kVisit = 1, kFaulted = 2, kRefined = 3;

    // The rows of a block of one column, in cache lines of their own (each is written by
    // one thread). clean: no row to visit at the batch's tolerance. `filled` is the serial
    // of the batch it was evaluated for, stored when all else is.
    struct alignas(64) Block {
        std::atomic<std::uint64_t> filled{0};
        bool clean;
        std::array<unsigned char, kBlockRows> routed;
        std::array<ComplexValue, kBlockRows> values;

        // Of the rows routed kRefined, each made when it is written: the rest of this
        // storage, most of the block, is never written, and its pages are never used.
        RefinedPoint& NewRefined(std::size_t row) { return *new (refinedBytes + row * sizeof(RefinedPoint)) RefinedPoint; }
        const RefinedPoint* Refined(std::size_t row) const
        {
            return std::launder(reinterpret_cast<const RefinedPoint*>(refinedBytes + row * sizeof(RefinedPoint)));
        }

    private:
        alignas(RefinedPoint) unsigned char refinedBytes[kBlockRows * sizeof(RefinedPoint)];
    };
    static_assert(std::is_trivially_destructible_v<RefinedPoint>, "a refined row is never destroyed");

    struct Batch {
        GridAhead* owner = nullptr;
        std::uint64_t serial = 0;
        std::ptrdiff_t first = -1;   // its first column; -1: none yet
        int columnCount = 0;
        float tolerance = 0;         // the tolerance the routes were tried with
        ChunkTicket ticket{-1, 0};   // of its evaluation on the workers
        Block* blocks = nullptr;   // columnsPerBatch_ columns of blocks_ blocks
        std::unique_ptr<Block[]>* redone = nullptr;   // blocks evaluated again here, while a stopped thread holds them
        std::vector<const Block*> view;    // each block as visited: in blocks or in redone
    };

    // The batch that holds `column`, evaluated: the one started ahead, or one evaluated
    // now; the batch after it is then started.
    const Batch& BatchOf(const RunState& r, std::size_t column)
    {
        if (current_ >= 0) {
            const Batch& current = batches_[current_];
            if (column >= std::size_t(current.first)
                && column < std::size_t(current.first) + std::size_t(current.columnCount))
                return current;
        }
        if (ahead_ >= 0 && batches_[ahead_].first == std::ptrdiff_t(column)) {
            current_ = ahead_;
            ahead_ = -1;
        } else {
            if (ahead_ >= 0) {
                Leave(batches_[ahead_]);
                ahead_ = -1;
            }
            current_ = FreeBatch();
            Start(batches_[current_], r, column);
        }
        Batch& next = batches_[current_];
        Collect(next);
        // The next batch, on the workers while this thread visits this one.
        const std::size_t after = column + std::size_t(next.columnCount);
        if (after < columns_.size() && workerThreads() > 1) {
            ahead_ = FreeBatch();
            Start(batches_[ahead_], r, after);
        }
        return next;
    }

    // A batch that is neither visited nor started ahead, and that no thread writes into.
    int FreeBatch() const
    {
        for (;;) {
            for (int i = 0; i < kBatches; ++i)
                if (i != current_ && i != ahead_ && ChunksIdle(batches_[i].ticket))
                    return i;
            CpuRelax();
        }
    }

    void Start(Batch& batch, const RunState& r, std::size_t column)
    {
        batch.serial = ++TheStorage().serials;
        batch.first = std::ptrdiff_t(column);
        batch.columnCount = int(std::min<std::size_t>(columnsPerBatch_, columns_.size() - column));
        batch.tolerance = r.search.fTolerance.f();
        batch.ticket = StartChunkTask(batch.columnCount * blocks_, ChunkTask{EvaluateChunk, &batch});
    }

    // Waits for the blocks of a started batch; one that a thread holds beyond the limit
    // (a thread stopped by the system) is evaluated again here: the same values.
    void Collect(Batch& batch)
    {
        const int count = batch.columnCount * blocks_;
        int done = 0;   // the blocks before it are done
        AwaitChunks(batch.ticket, wait_, [&] {
            while (done < count && batch.blocks[done].filled.load(std::memory_order_acquire) == batch.serial)
                ++done;
            return done == count;
        });
        for (int chunk = 0; chunk < count; ++chunk) {
            Block& block = batch.blocks[chunk];
            if (block.filled.load(std::memory_order_acquire) == batch.serial) {
                batch.view[chunk] = &block;
                continue;
            }
            std::unique_ptr<Block[]>& redone = *batch.redone;
            if (!redone)
                redone = std::make_unique_for_overwrite<Block[]>(TheStorage().blockCount);
            EvaluateBlock(batch, chunk / blocks_, chunk % blocks_, redone[chunk]);
            batch.view[chunk] = &redone[chunk];
        }
        LeaveChunks(batch.ticket);
    }

    // A batch started ahead that is not visited: its blocks are done or being done.
    static void Leave(Batch& batch)
    {
        HelpChunks(batch.ticket);
        LeaveChunks(batch.ticket);
        batch.first = -1;
    }

    static void EvaluateChunk(const void* object, int chunk)
    {
        Batch& batch = *const_cast<Batch*>(static_cast<const Batch*>(object));
        const int blocks = batch.owner->blocks_;
        batch.owner->EvaluateBlock(batch, chunk / blocks, chunk % blocks, batch.blocks[chunk]);
    }

    void EvaluateBlock(const Batch& batch, int b, int block, Block& data) const
    {
        const Single gridRe = std::bit_cast<Single>(columns_[std::size_t(batch.first) + b]);
        const std::size_t begin = std::size_t(block) * kBlockRows;
        const std::size_t end = std::min(rows_.size(), begin + kBlockRows);
        ComplexValue* values = data.values.data() - begin;
        unsigned char* routed = data.routed.data() - begin;
        const Single tolerance = batch.tolerance;
        bool clean = true;
        RunState* scratch = nullptr;   // made ready at the block's first candidate
        for (std::size_t row = begin; row < end; row += 4) {
            const std::size_t count = std::min<std::size_t>(4, end - row);
            Single xRe[4] = {gridRe, gridRe, gridRe, gridRe};
            Single xIm[4];
            for (std::size_t k = 0; k < 4; ++k)
                xIm[k] = std::bit_cast<Single>(rows_[row + std::min(k, count - 1)]);
            ComplexValue f[4];
            bool faulted = false;
            try {
                HornerValues4(coefficients_, degree_, xRe, xIm, f);
            } catch (const RuntimeFault&) {
                faulted = true;
            }
            for (std::size_t k = 0; k < count; ++k) {
                if (faulted) {
                    try {
                        f[k] = HornerValue(coefficients_, degree_, xRe[k], xIm[k]);
                    } catch (const RuntimeFault&) {
                        routed[row + k] = kFaulted;   // the visit evaluates it, and raises the fault
                        clean = false;
                        continue;
                    }
                }
                values[row + k] = f[k];
                const Route route = GridPointRoute(limits_, gridRe, xIm[k], f[k].re, f[k].im, tolerance);
                const bool candidate = route != Route::Skip;
                routed[row + k] = candidate ? kVisit : kSkip;
                clean = clean && !candidate;
                if (!candidate)
                    continue;
                if (!scratch)
                    scratch = &RefinementScratch(gridRe, tolerance);
                if (RefineAhead(*scratch, xIm[k], f[k], route, data.NewRefined(row + k - begin)))
                    routed[row + k] = kRefined;
            }
        }
        data.clean = clean;
        data.filled.store(batch.serial, std::memory_order_release);
    }

    // This thread's copy of what the refinement reads (the definition and the search
    // condition, fixed during the scan), for the column gridRe at the batch's tolerance.
    RunState& RefinementScratch(Single gridRe, Single tolerance) const
    {
        RunState& scratch = SolverScratch(coefficients_, degree_);
        scratch.condition = condition_;
        scratch.search.gridRe = gridRe;
        scratch.search.fTolerance = tolerance;
        scratch.search.scanStepRe = limits_.scanStepRe;
        scratch.search.scanStepIm = limits_.scanStepIm;
        return scratch;
    }

    // The refinement of a candidate grid point of the scratch's column, as its visit does
    // it; false when it raises a fault (the visit then does it, and raises it).
    static bool RefineAhead(RunState& scratch, Single gridIm, ComplexValue f, Route route, RefinedPoint& out)
    {
        scratch.search.gridIm = gridIm;
        scratch.eval = Evaluation{};
        scratch.eval.xRe = scratch.search.gridRe;
        scratch.eval.xIm = gridIm;
        scratch.eval.fRe = f.re;
        scratch.eval.fIm = f.im;
        scratch.counters.evaluations = 0;
        try {
            out.accepted = RefineGridPoint(scratch, route);
        } catch (const RuntimeFault&) {
            return false;
        }
        out.route = route;
        out.eval = scratch.eval;
        out.solver = scratch.solver;
        out.evaluations = scratch.counters.evaluations;
        return true;
    }

    const Single* coefficients_ = nullptr;
    SearchCondition condition_{};
    int degree_ = 0;
    RouteLimits limits_{};
    std::vector<float> rows_, columns_;
    float rowsAfter_ = 0;
    int blocks_ = 0;
    int columnsPerBatch_ = kColumns;
    // A few batches, so that a thread stopped in the middle of a block holds up only the
    // batch it works for.
    static constexpr int kBatches = 6;
    Batch batches_[kBatches];

    // The batches' blocks, kept from run to run on the thread that scans (unless large):
    // blocks made anew are written at every run, a page and a fault of the system every
    // few kilobytes, some thousands a run. The serials go on from run to run, so that a
    // block filled in an earlier run is never taken for one of this run.
    struct Storage {
        static constexpr std::size_t kKeptBytes = std::size_t(64) << 20;
        std::size_t blockCount = 0;   // per batch
        std::unique_ptr<Block[]> blocks[kBatches], redone[kBatches];
        std::uint64_t serials = 0;

        // The blocks given back; the serials go on.
        void Free()
        {
            for (int i = 0; i < kBatches; ++i) {
                blocks[i].reset();
                redone[i].reset();
            }
            blockCount = 0;
        }
    };
    static Storage& TheStorage()
    {
        thread_local Storage storage;
        return storage;
    }
    int current_ = -1;   // the batch visited
    int ahead_ = -1;     // the batch started ahead
    ChunkWait wait_;
};

}  // namespace

void GridScan(RunState& r)
{
    SearchState& s = r.search;
    const SearchCondition& sc = r.condition;
    PlotState& p = r.plot;

    s.scanStepRe = sc.xrStep;
    s.scanStepIm = sc.xiStep;
    s.fTolerance = sc.fxStep;
    r.curveEnds.curveEndCount = 0.0L;

    // Columns and rows in half steps; the coordinates are accumulated sums.
    const Single columnLimit = sc.xrMax + s.scanStepRe;
    const Single columnStep = 0.5L * s.scanStepRe;
    std::optional<GridAhead> ahead;   // none when the run does no work ahead
    if (workAhead())
        ahead.emplace();
    bool aheadKnown = false;
    std::size_t column = 0;
    s.gridRe = sc.xrMin;
    do {
        p.point1.re = s.gridRe;     // progress mark above the plan view
        p.point1.im = 1.04f * sc.xiMax;
        p.drawColor = 0.0L;
        PlotPlanPoint(r);

        const Single rowLimit = sc.xiMax + s.scanStepIm;
        const Single rowStep = 0.5L * s.scanStepIm;
        if (column == 0 && ahead)
            aheadKnown = ahead->Prepare(r, rowLimit, rowStep, columnLimit, columnStep);
        if (!aheadKnown || !ahead->Visit(r, column)) {
            s.gridIm = s.scanStepIm;
            do {
                VisitGridPoint(r);
                s.gridIm = s.gridIm + rowStep;
            } while (LoopGoesOn(s.gridIm, rowLimit, rowStep));
        }

        s.gridRe = s.gridRe + columnStep;
        ++column;
    } while (LoopGoesOn(s.gridRe, columnLimit, columnStep));

    // Erase the marks: full steps up to xrMax only.
    p.point1.im = 1.04f * sc.xiMax;
    p.drawColor = 15.0L;
    const Single eraseLimit = sc.xrMax;
    const Single eraseStep = s.scanStepRe;
    p.point1.re = sc.xrMin;
    do {
        PlotPlanPoint(r);
        p.point1.re = p.point1.re + eraseStep;
    } while (LoopGoesOn(p.point1.re, eraseLimit, eraseStep));
}
