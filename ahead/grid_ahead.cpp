#include "ahead/grid_ahead.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <thread>
#include <type_traits>
#include <vector>

#include "ahead/worker_pool.h"
#include "compute/polynomial.h"
#include "compute/scan_steps.h"
#include "compute/solvers.h"
#include "records/checks.h"

namespace {

// The values a counting loop's variable takes (start, then each sum rounded, while the
// loop goes on) and the value it ends with. False when a sum would leave the float range
// (the loop itself raises that fault) or there would be more than `most` values.
bool LoopValues(const ScanLoop& loop, std::size_t most, std::vector<float>& values, float& after)
{
    values.clear();
    float variable = loop.start.f();
    for (;;) {
        if (values.size() == most)
            return false;
        values.push_back(variable);
        const Ext sum = Ext(variable) + loop.step;
        if (!(fabsl(sum) < kBeyondSingle))
            return false;
        variable = static_cast<float>(sum);
        if (!LoopGoesOn(variable, loop.limit, loop.step)) {
            after = variable;
            return true;
        }
    }
}

// For tests: how long a worker that takes the first chunk of a batch stalls before it
// reads the batch's job (0: not at all).
std::atomic<long long> stallNanoseconds{0};

void StallForTest()
{
    const long long stall = stallNanoseconds.load(std::memory_order_relaxed);
    if (stall > 0 && workerIndex() != 0)
        std::this_thread::sleep_for(std::chrono::nanoseconds(stall));
}

}  // namespace

void setGridAheadWorkerStall(std::chrono::nanoseconds stall)
{
    stallNanoseconds.store(stall.count(), std::memory_order_relaxed);
}

// The scan's work ahead: the grid evaluated a batch of columns at a time, on the worker
// threads: while this thread visits the columns of one batch, the workers evaluate the
// next one. The evaluations are pure, so taking them from here is the same as evaluating
// at the visit; the gate and the candidate test are tried ahead with the tolerance of the
// moment, and the visits skip the points that fail them while the tolerance is no larger
// (a trace leaves it the same or a quarter: a smaller tolerance only narrows both tests).
// All else happens in the visits, in the scan's order.
class GridAhead::Work {
public:
    static constexpr int kColumns = 8;       // per batch: some 16,000 points at the initial ranges
    // At most this much storage per batch (its pages are used only where written): a batch
    // of fewer columns when the columns are long, none when one column would take more.
    static constexpr std::size_t kBatchBytes = std::size_t(256) << 20;
    static constexpr int kBlockRows = 128;   // per chunk of work

    Work() = default;
    Work(const Work&) = delete;
    Work& operator=(const Work&) = delete;
    ~Work()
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
    bool Prepare(const RunState& r, const ScanLoop& rows, const ScanLoop& columns)
    {
        const std::size_t most = std::size_t(1) << 24;
        float columnsAfter;
        if (!KnownDegree(r, degree_) || !LoopValues(rows, most, rows_, rowsAfter_)
            || !LoopValues(columns, most, columns_, columnsAfter))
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
        const Block* const* blocks = &batch.view[(column - batch.job.first) * blocks_];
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
            if (blocks[block]->clean && s.fTolerance.f() <= batch.job.tolerance) {
                r.counters.evaluations += end - begin;
                lastSkipped = true;
                continue;
            }
            for (std::size_t row = begin; row < end; ++row) {
                const unsigned char routed = blocks[block]->routed[row - begin];
                if (routed == kSkip && s.fTolerance.f() <= batch.job.tolerance) {
                    ++r.counters.evaluations;
                    lastSkipped = true;
                    continue;
                }
                if (lastSkipped && row > 0)
                    leaveSkipped(row - 1);   // seen by a fault of this visit
                s.gridIm = std::bit_cast<Single>(rows_[row]);
                const bool refined = routed == kRefined && s.fTolerance.f() == batch.job.tolerance;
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

    // What the workers read of a batch. Who writes, who reads, what orders them: Start
    // writes it on the run's thread, only while no thread holds a chunk of the batch
    // (FreeBatch: its chunks of before are idle), and then posts the chunks; the post
    // orders the writes before every worker's reads. Nothing else writes it, not even a
    // batch that is left: a worker stopped between taking a chunk and reading the job
    // then still reads the job it took the chunk for.
    struct Job {
        std::uint64_t serial = 0;    // stored into each block when it is filled
        std::size_t first = 0;       // its first column
        int columnCount = 0;
        float tolerance = 0;         // the tolerance the routes were tried with
    };

    struct Batch {
        Work* owner = nullptr;       // as the blocks: set by Prepare, before any job
        Job job;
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
            if (column >= current.job.first && column < current.job.first + std::size_t(current.job.columnCount))
                return current;
        }
        if (ahead_ >= 0 && batches_[ahead_].job.first == column) {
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
        const std::size_t after = column + std::size_t(next.job.columnCount);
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
        QUENZEL_ASSERT(ChunksIdle(batch.ticket));   // no worker reads the job it replaces
        batch.job.serial = ++TheStorage().serials;
        batch.job.first = column;
        batch.job.columnCount = int(std::min<std::size_t>(columnsPerBatch_, columns_.size() - column));
        batch.job.tolerance = r.search.fTolerance.f();
        batch.ticket = StartChunkTask(batch.job.columnCount * blocks_, ChunkTask{EvaluateChunk, &batch});
    }

    // Waits for the blocks of a started batch; one that a thread holds beyond the limit
    // (a thread stopped by the system) is evaluated again here: the same values.
    void Collect(Batch& batch)
    {
        const int count = batch.job.columnCount * blocks_;
        int done = 0;   // the blocks before it are done
        AwaitChunks(batch.ticket, wait_, [&] {
            while (done < count && batch.blocks[done].filled.load(std::memory_order_acquire) == batch.job.serial)
                ++done;
            return done == count;
        });
        for (int chunk = 0; chunk < count; ++chunk) {
            Block& block = batch.blocks[chunk];
            if (block.filled.load(std::memory_order_acquire) == batch.job.serial) {
                batch.view[chunk] = &block;
                continue;
            }
            std::unique_ptr<Block[]>& redone = *batch.redone;
            if (!redone)
                redone = std::make_unique_for_overwrite<Block[]>(TheStorage().blockCount);
            EvaluateBlock(batch.job, chunk / blocks_, chunk % blocks_, redone[chunk]);
            batch.view[chunk] = &redone[chunk];
        }
        LeaveChunks(batch.ticket);
    }

    // A batch started ahead that is not visited: its blocks are done or being done. Its
    // job stays as it is (workers may still read it) until FreeBatch finds it idle.
    static void Leave(const Batch& batch)
    {
        HelpChunks(batch.ticket);
        LeaveChunks(batch.ticket);
    }

    static void EvaluateChunk(const void* object, int chunk)
    {
        Batch& batch = *const_cast<Batch*>(static_cast<const Batch*>(object));
        if (chunk == 0)
            StallForTest();
        const int blocks = batch.owner->blocks_;
        batch.owner->EvaluateBlock(batch.job, chunk / blocks, chunk % blocks, batch.blocks[chunk]);
    }

    void EvaluateBlock(const Job& job, int b, int block, Block& data) const
    {
        QUENZEL_ASSERT(job.first + std::size_t(b) < columns_.size());
        const Single gridRe = std::bit_cast<Single>(columns_[job.first + std::size_t(b)]);
        const std::size_t begin = std::size_t(block) * kBlockRows;
        const std::size_t end = std::min(rows_.size(), begin + kBlockRows);
        ComplexValue* values = data.values.data() - begin;
        unsigned char* routed = data.routed.data() - begin;
        const Single tolerance = job.tolerance;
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
        data.filled.store(job.serial, std::memory_order_release);
    }

    // This thread's copy of what the refinement reads (the definition and the search
    // condition, fixed during the scan), for the column gridRe at the batch's tolerance;
    // RefineAhead sets the row.
    RunState& RefinementScratch(Single gridRe, Single tolerance) const
    {
        return SolverScratch({coefficients_, degree_, condition_, gridRe, 0.0L, tolerance});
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


GridAhead::GridAhead() : work_(std::make_unique<Work>()) {}

GridAhead::~GridAhead() = default;

bool GridAhead::Prepare(const RunState& r, const ScanLoop& rows, const ScanLoop& columns)
{
    return work_->Prepare(r, rows, columns);
}

bool GridAhead::Visit(RunState& r, std::size_t column) { return work_->Visit(r, column); }
