#include "ahead/candidate_sweep.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <limits>

#include "ahead/chunk_balance.h"
#include "ahead/seqlock.h"
#include "records/checks.h"
#include "compute/polynomial.h"
#include "ahead/worker_pool.h"

namespace {

using Clock = std::chrono::steady_clock;

static_assert(std::numeric_limits<Ext>::digits == 64, "the x87 extended format, of which ten bytes are kept");

struct SineCosine {
    Ext sine, cosine;
};

// sinl and cosl of the candidates' angles, remembered by the angle's value and shared by
// every thread. A step's angles are mostly those of the step before, shifted by whole
// offsets, so nineteen in twenty are found here; the values are the functions' own.
// Each entry is a sequence lock (ahead/seqlock.h) whose mark is the angle's bits, or
// kBusy while a thread writes it: writers compete for an entry by TryOpen (one that finds
// it busy does not remember its value), and a reader takes the values only for its own
// angle. `computing` is a hint only: the angle being written while the entry is busy.
class AngleMemo {
public:
    SineCosine Of(Single angle)
    {
        SineCosine value;
        if (!Find(angle, value))
            value = Computed(angle);
        return value;
    }

    // The remembered value; false when it is not there.
    bool Find(Single angle, SineCosine& value)
    {
        const std::uint32_t key = std::bit_cast<std::uint32_t>(angle.f());
        Values words;
        if (!EntryOf(key).values.Read(key, words))
            return false;
        value = Unpacked(words);
        return true;
    }

    // The angle's entry fetched ahead of a Find (it is mostly written on another core).
    void Prefetch(Single angle) const { __builtin_prefetch(&EntryOf(std::bit_cast<std::uint32_t>(angle.f()))); }

    // Whether another thread is computing `angle` now: a caller can look for it again a
    // little later rather than compute it a second time.
    bool Computing(Single angle)
    {
        const std::uint32_t key = std::bit_cast<std::uint32_t>(angle.f());
        const Entry& entry = EntryOf(key);
        return entry.values.Current(std::memory_order_relaxed) == kBusy
               && entry.computing.load(std::memory_order_relaxed) == key;
    }

    // sinl and cosl of the angle, remembered unless another thread is writing the entry.
    SineCosine Computed(Single angle)
    {
        const std::uint32_t key = std::bit_cast<std::uint32_t>(angle.f());
        Entry& entry = EntryOf(key);
        std::uint32_t found = entry.values.Current(std::memory_order_relaxed);
        const bool writing = found != kBusy && entry.values.TryOpen(found, kBusy);
        if (writing)
            entry.computing.store(key, std::memory_order_relaxed);
        const SineCosine value{sinl(angle), cosl(angle)};
        if (writing)
            entry.values.Publish(Packed(value), key);
        return value;
    }

private:
    struct Entry;
    static std::uint32_t SlotOf(std::uint32_t key) { return (key * 2654435761u) >> (32 - kBits); }
    Entry& EntryOf(std::uint32_t key) { return entries_[SlotOf(key)]; }
    const Entry& EntryOf(std::uint32_t key) const { return entries_[SlotOf(key)]; }

    static constexpr int kBits = 12;
    // Two NaNs: never an angle.
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu, kBusy = 0xFFFFFFFEu;
    static constexpr std::size_t kBytes = 10;   // of an x87 extended value: the sine's, then the cosine's
    using Lock = SeqLock<std::uint32_t, 2 * kBytes / 4>;
    using Values = Lock::Words;

    static Values Packed(const SineCosine& value)
    {
        Values words{};
        unsigned char* bytes = reinterpret_cast<unsigned char*>(words.data());
        std::memcpy(bytes, &value.sine, kBytes);
        std::memcpy(bytes + kBytes, &value.cosine, kBytes);
        return words;
    }

    static SineCosine Unpacked(const Values& words)
    {
        SineCosine value{0, 0};
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(words.data());
        std::memcpy(&value.sine, bytes, kBytes);
        std::memcpy(&value.cosine, bytes + kBytes, kBytes);
        return value;
    }

    struct alignas(32) Entry {
        Lock values{kEmpty};
        std::atomic<std::uint32_t> computing{kEmpty};
    };
    static_assert(sizeof(Entry) == 32, "an entry in half a cache line");
    Entry entries_[1 << kBits];
};

AngleMemo& TheAngleMemo()
{
    static AngleMemo memo;
    return memo;
}

std::uint32_t Bits(Single value) { return std::bit_cast<std::uint32_t>(value.f()); }

// What the directions of a step's candidates are made from.
struct DirectionInput {
    Single azimuth, polarAngle, traceF, fxStep, quarterStep, pi;
    const std::array<Ext, kOffsets>* offsetAngles;   // OffsetAngle of the offsets, with this pi

    std::array<std::uint32_t, 5> Key() const
    {
        return {Bits(azimuth), Bits(polarAngle), Bits(traceF), Bits(fxStep), Bits(pi)};
    }
};

// The polar side of a step's candidates. The 40 polar angles do not depend on the
// azimuth offsets: each is folded, and its sine, cosine, step length and f are taken once
// per step (and thread), with the values ExamineCandidate takes.
struct PolarSide {
    bool made = false;
    bool faulted = false;
    std::array<std::uint32_t, 4> key{};   // polarAngle, fxStep, pi, traceF
    std::array<Single, kOffsets> polar, stepLength, candidateF;
    std::array<Ext, kOffsets> stepSin;        // stepLength * sin(polar), as the point's expression forms it
    std::array<Ext, kOffsets> cosine;
};

// How long a thread waits for an angle that another one is computing: a little more than
// sinl and cosl take (a thread that the system stops meanwhile is not waited for).
constexpr auto kAngleWait = std::chrono::microseconds(3);

// The polar side for `in`, made on this thread unless it was the last one made here.
// Of its parts, all but the candidates' f depend on the polar angle alone (with fxStep and
// pi), which a trace often comes back to within a few steps: they are kept for the last
// few angles. A fault marks the side faulted: the step then takes the plain sweep, which
// raises it.
const PolarSide& ThePolarSide(const DirectionInput& in)
{
    constexpr int kKept = 4;
    thread_local PolarSide kept[kKept];
    thread_local int last = 0;
    const std::array<std::uint32_t, 4> key = {Bits(in.polarAngle), Bits(in.fxStep), Bits(in.pi), Bits(in.traceF)};
    PolarSide& latest = kept[last];
    if (latest.made && latest.key == key)
        return latest;

    int found = -1;
    for (int k = 0; k < kKept; ++k)
        if (kept[k].made && !kept[k].faulted && std::equal(key.begin(), key.begin() + 3, kept[k].key.begin()))
            found = k;
    PolarSide& side = found >= 0 ? kept[found] : kept[(last + 1) % kKept];
    last = int(&side - kept);
    side.key = key;
    side.made = true;
    try {
        if (found < 0) {
            // Each thread begins at another angle, so the angles new to the memo are
            // computed on several threads at once; an angle that another thread is
            // computing is taken once that thread has remembered it (unless that takes
            // too long): a new angle costs the step one computation, not one per thread.
            AngleMemo& memo = TheAngleMemo();
            const int begin = workerIndex() * 7 % kOffsets;
            const auto fill = [&](int j, const SineCosine& functions) {
                side.stepLength[j] = StepLength(in.fxStep, in.quarterStep, functions.cosine);
                side.stepSin[j] = side.stepLength[j] * functions.sine;
                side.cosine[j] = functions.cosine;
            };
            int deferred[kOffsets];
            int deferredCount = 0;
            for (int n = 0; n < kOffsets; ++n) {
                const int j = (begin + n) % kOffsets;
                side.polar[j] = CandidatePolar(in.polarAngle, (*in.offsetAngles)[j], in.pi);
                SineCosine functions;
                if (memo.Find(side.polar[j], functions))
                    fill(j, functions);
                else if (memo.Computing(side.polar[j]))
                    deferred[deferredCount++] = j;
                else
                    fill(j, memo.Computed(side.polar[j]));
            }
            const Clock::time_point deadline = Clock::now() + kAngleWait;
            for (int d = 0; d < deferredCount; ++d) {
                const int j = deferred[d];
                for (unsigned spins = 0; memo.Computing(side.polar[j]); ++spins) {
                    if (spins % 16 == 15 && Clock::now() > deadline)
                        break;
                    CpuRelax();
                }
                fill(j, memo.Of(side.polar[j]));
            }
        }
        for (int j = 0; j < kOffsets; ++j)
            side.candidateF[j] = in.traceF + side.stepLength[j] * side.cosine[j];
        side.faulted = false;
    } catch (const RuntimeFault&) {
        side.faulted = true;
    } catch (...) {
        side.made = false;   // not made: made again when asked again
        throw;
    }
    return side;
}

constexpr int kGroupSize = 4;   // polar angles of one azimuth, evaluated at once
static_assert(kOffsets % kGroupSize == 0, "a group never spans two azimuths");
static_assert(kGroupSize == 4, "a group is the four points of one HornerValues4");
constexpr int kGroupsPerAzimuth = kOffsets / kGroupSize;
constexpr int kGroups = kCandidates / kGroupSize;   // of a sweep

// What a chunk of candidates leaves: its first smallest residual below the threshold
// (polarIndex -1 when none) with that candidate's direction and point, and, in the chunk
// that holds it, what the step's last candidate leaves. `computed` is stored when all else
// is: the number of the sweep it was computed for, shifted up by one; its low bit set when
// the chunk was left without a result (the sweep was cancelled, or its point came too late).
struct alignas(64) SweepResult {
    std::atomic<std::uint64_t> computed{0};
    float nanoseconds;   // the candidates' time; 0 when not measured
    float readyNanoseconds;   // from the point's release until its candidates began
    bool faulted;
    int polarIndex;
    float residual;
    Single xRe, xIm, azimuth, polar, candidateF, fRe, fIm;
    Single lastRe, lastIm, lastFRe, lastFIm, lastAzimuth, lastPolar, lastStepLength, lastCandidateF;
    Ext lastResidual, lastCosine;
};

// The cosine of the last candidate's polar angle, as the sweep took it.
struct PolarCosine {
    std::uint32_t angle = 0xFFFFFFFFu;
    Ext cosine = 0;
};

PolarCosine& LastPolar()
{
    thread_local PolarCosine last;
    return last;
}

// f at the point the sweep chose, as the sweep evaluated it: the refinement's first
// evaluation.
struct ChosenValue {
    bool known = false;
    Single re, im;
    ComplexValue f;
    int chunk = -1;               // the chunk that chose it
    std::uint64_t sweep = 0;      // of this sweep
};

ChosenValue& TheChosenValue()
{
    thread_local ChosenValue chosen;
    return chosen;
}

// Who does a chunk of a sweep: the number of the sweep, shifted up by one, its low bit set
// when the run's thread took it (see the sweep's protocol at StepSweep). In a line of its
// own: mostly only the worker that follows the chunk touches it.
struct alignas(64) ChunkClaim {
    std::atomic<std::uint64_t> word{0};
};

// Claims a chunk of sweep `number`; false when a thread has claimed it already.
bool Claim(ChunkClaim& claim, std::uint64_t number, bool byRunThread)
{
    std::uint64_t seen = claim.word.load(std::memory_order_acquire);
    while (seen >> 1 < number)
        if (claim.word.compare_exchange_weak(seen, number << 1 | std::uint64_t(byRunThread), std::memory_order_acq_rel,
                                             std::memory_order_acquire))
            return true;
    return false;
}

// What the refinement of a step leaves, done ahead by the worker whose chunk chose the
// point, as the step would do it (the same call on a copy of what it reads): a sequence
// lock (ahead/seqlock.h) written only by the worker of its chunk, read by the run's
// thread. Its mark is sweep number << 2 | kStarted (writing), kRefined (the values are
// there) or kFailed; the worker may go on to a later sweep, whose mark then differs.
constexpr std::uint64_t kStarted = 1, kRefined = 2, kFailed = 3;
// xRe, xIm, fRe, fIm of the evaluation, walkStepRe, walkStepIm, bestMisfit, trialMisfit of
// the solver, as float bits; then the count of evaluations, low word first.
constexpr int kRefinedFloats = 8;
constexpr int kRefinedCountWord = kRefinedFloats;   // and the one after it
constexpr int kRefinedWords = kRefinedFloats + 2;
struct alignas(64) RefinedAhead {
    using Lock = SeqLock<std::uint64_t, kRefinedWords>;
    Lock values{0};
};

// What a refinement ahead reads, copied from the sweep before the chunk's result is
// stored (after that the sweep may be taken for another step).
struct RefineInput {
    bool wanted = false;
    std::uint64_t sweep = 0;
    float residual = 0;
    Single seedRe, seedIm, targetLevel;
    ComplexValue f;
    SearchCondition condition;
    int degree = 0;
    std::array<Single, 201> coefficients;
};

// The chunks of a sweep: at most one per bit of the masks of chunks below.
constexpr int kMostChunks = ChunkBalance::kMaxChunks;
static_assert(kMostChunks <= 64, "a chunk's bit in workersInside and doneHere");

// A step's sweep. It can be posted before its trace point is known: its chunks then make
// their directions (which depend on the step's direction and f only) while the run's
// thread refines the step before, and wait until that thread releases the point (or
// cancels the sweep: the trace has ended).
//
// The sweep's protocol. The run's thread writes the fields from `directions` to
// `coefficients` only while no other thread can read the sweep (FreshSweep), and then
// publishes its number in the crew's line (a release; the workers read it with acquire).
// A thread reads those fields only after it has claimed a chunk of that number (claims[c]:
// a compare-exchange, acq_rel, by any thread; a number only rises). The point comes later
// in `release`: traceRe, traceIm and `at` first, then `word` (a release; the chunk reads it
// with acquire before the point). The thread that claimed chunk c alone writes results[c]
// and stores its `computed` last (a release); the run's thread reads the result only after
// an acquire of `computed` that shows the sweep's number. `redone`, `settled`,
// `workersInside`, `doneHere`, `pending`, `released` and `postedAt` are the run's thread's
// own. The sweep is taken for another number only when every chunk is claimed (the run's
// thread claims those left) and every worker that claimed one has stored its `computed`
// (SweepIdle, with acquire): nobody else reads it then. `best.key` is a hint only (which
// worker refines ahead), lowered by the workers with relaxed operations.
struct StepSweep {
    // Written by the run's thread before the job is posted; what a chunk reads first.
    DirectionInput directions;
    int degree = 0;
    SearchCondition condition;   // for a refinement ahead
    float threshold = 0;   // bestResidual at the start of the step
    int chunkCount = 0;
    std::uint64_t number = 0;
    std::array<int, kMostChunks + 1> bounds{};   // chunk c: the groups from bounds[c] to bounds[c + 1]
    std::array<Single, 201> coefficients{};   // a copy: the job reads nothing of the run
    // The release: number << 2 | state (1 go, 2 cancelled), after the point.
    struct alignas(64) {
        std::atomic<std::uint64_t> word{0};
        std::atomic<std::uint32_t> traceRe{0}, traceIm{0};
        Clock::time_point at{};
    } release;
    bool pending = false;    // posted on the workers, not yet taken
    bool released = false;

    // The lines a chunk reads (of a polynomial of degree 31 at most), fetched at once
    // rather than one after the other as it comes to them: each is a few hundred cycles
    // away, on another core. Only a hint: nothing is read.
    void Prefetch() const
    {
        const char* const from = reinterpret_cast<const char*>(&directions);
        const char* const to = reinterpret_cast<const char*>(coefficients.data() + 32);
        for (const char* line = from; line < to; line += 64)
            __builtin_prefetch(line);
        __builtin_prefetch(&release);
    }
    ChunkClaim claims[kMostChunks];
    SweepResult results[kMostChunks];
    SweepResult redone[kMostChunks];   // chunks done on the run's thread: of workers away, or again while a stopped one holds them
    // The run's thread's account of who may still read this sweep: every chunk of it is
    // claimed (`settled`), and the workers that claimed the chunks in `workersInside` may
    // not have stored their result.
    bool settled = true;
    std::uint64_t workersInside = 0;
    std::uint64_t doneHere = 0;          // chunks this thread took (their results in `redone`)
    Clock::time_point postedAt{};
    // The smallest (residual bits << 8 | chunk) that a worker has met: a worker refines
    // its chunk's choice ahead only while it may be the sweep's.
    struct alignas(64) {
        std::atomic<std::uint64_t> key{~std::uint64_t(0)};
    } best;
};

constexpr std::uint64_t kGo = 1, kCancelled = 2;
// How long a chunk waits for its point before it leaves it to the run's thread (which
// then computes it itself): far longer than a refinement takes.
constexpr auto kReleaseWait = std::chrono::milliseconds(2);

// What the crew follows, in one line that only the run's thread writes: the number of the
// sweep posted last (stored with release once the sweep is ready, read by the crew with
// acquire), and the crew's session (0 when it follows none; a crew worker reads it with
// acquire when it joins, and leaves when it changes). A crew worker that leaves on its own
// counts itself in `departures` (relaxed: it only tells the run's thread to start a crew
// anew).
struct alignas(64) CrewLine {
    std::atomic<std::uint64_t> posted{0};
    std::atomic<std::uint32_t> session{0};
};

// A few sweeps, so that a thread stopped in the middle of a chunk (its core taken by
// another program for milliseconds) holds up only the sweep it works for: the steps go
// on with another one, and that one is taken again when its chunks are done. Sweep number
// n is item n % kCount.
//
// During a trace the workers follow the sweeps as a crew: one long job of the pool, each
// of its chunks a worker that takes chunk c of every sweep posted. A step then costs the
// workers a look at one line to find its sweep, and no job is posted per step: a cache line
// passed between cores takes some hundreds of nanoseconds on this kind of machine, a
// posted job several such passes.
struct Sweeps {
    static constexpr int kCount = 16;
    StepSweep items[kCount];
    int current = 0;
    std::uint64_t lastNumber = 0;
    CrewLine crew;
    // Counted by a crew worker that leaves on its own (idle), in a line of its own.
    struct alignas(64) {
        std::atomic<std::uint32_t> count{0};
    } departures;
    std::uint32_t departuresSeen = 0;
    bool crewActive = false;
    int crewThreads = 0;
    std::uint32_t lastSession = 0;
    Clock::time_point lastPost{};
    RefinedAhead refined[kMostChunks];   // by chunk, each written only by the worker of that chunk
    ChunkBalance balance;
};

// The crew: a worker for each chunk of a sweep but the run's thread's.
int CrewSize() { return std::clamp(workerThreads() - 1, 1, kMostChunks); }

// A sweep's chunks: the crew's and, after them, one of the run's thread, which would
// otherwise only wait for the crew (with one thread, its only chunk).
int SweepChunkCount() { return workerThreads() == 1 ? 1 : std::min(CrewSize() + 1, kMostChunks); }
// The run's thread's chunk of a posted sweep; -1 when it has none.
int OwnChunk(const StepSweep& sweep) { return sweep.chunkCount > CrewSize() ? CrewSize() : -1; }

// A crew worker that finds no new sweep for this long leaves the crew (the run's thread
// starts a new one when its posts have paused for half as long).
constexpr auto kCrewIdle = std::chrono::milliseconds(4);

Sweeps& TheSweeps()
{
    thread_local Sweeps sweeps;
    return sweeps;
}

// The sweep posted last.
StepSweep& CurrentSweep()
{
    Sweeps& sweeps = TheSweeps();
    return sweeps.items[sweeps.current];
}

// Claims a chunk of the sweep for this thread; when a worker has claimed it, that worker is
// noted as one that can still be reading the sweep.
void TakeOver(StepSweep& sweep, int chunk)
{
    if (!Claim(sweep.claims[chunk], sweep.number, true)
        && sweep.claims[chunk].word.load(std::memory_order_acquire) == sweep.number << 1)
        sweep.workersInside |= std::uint64_t(1) << chunk;
}

// Whether no thread other than this one can read the sweep any more. A sweep that was
// cancelled or left is settled here first: its chunks that no thread has claimed are
// claimed, so no thread will read it.
bool SweepIdle(StepSweep& sweep)
{
    if (!sweep.settled) {
        for (int chunk = 0; chunk < sweep.chunkCount; ++chunk)
            TakeOver(sweep, chunk);
        sweep.settled = true;
    }
    for (int chunk = 0; chunk < sweep.chunkCount; ++chunk)
        if ((sweep.workersInside >> chunk & 1)
            && sweep.results[chunk].computed.load(std::memory_order_acquire) >> 1 == sweep.number)
            sweep.workersInside &= ~(std::uint64_t(1) << chunk);
    return sweep.workersInside == 0;
}

// A sweep no other thread can read, with its new number, as the current one.
StepSweep& FreshSweep()
{
    Sweeps& sweeps = TheSweeps();
    for (;;) {
        const std::uint64_t number = ++sweeps.lastNumber;
        StepSweep& sweep = sweeps.items[number % Sweeps::kCount];
        if (SweepIdle(sweep)) {
            sweeps.current = int(number % Sweeps::kCount);
            sweep.number = number;
            return sweep;
        }
        CpuRelax();
    }
}

// Waits until no other thread can read any sweep (before what they read changes).
void WaitSweepsIdle()
{
    for (StepSweep& sweep : TheSweeps().items)
        while (!SweepIdle(sweep))
            CpuRelax();
}

// A chunk of the sweep: the candidates in sweep order from group `first` to group `end`,
// a group being four polar angles of one azimuth. Any fault marks the result faulted (the
// plain sweep then raises it); nothing of the run is written.
void SweepChunkInto(StepSweep& sweep, int chunk, SweepResult& out, RefineInput* ahead = nullptr)
{
    out.nanoseconds = 0;
    const int first = sweep.bounds[chunk];
    const int end = sweep.bounds[chunk + 1];
    QUENZEL_ASSERT(chunk >= 0 && chunk < sweep.chunkCount && first < end && end <= kGroups);
    const DirectionInput& in = sweep.directions;
    out.faulted = false;
    out.polarIndex = -1;
    try {
        // The chunk's azimuths, their memo entries fetched while the polar side is made.
        const int firstAzimuth = first / kGroupsPerAzimuth, endAzimuth = (end + kGroupsPerAzimuth - 1) / kGroupsPerAzimuth;
        std::array<Single, kOffsets> azimuth;
        AngleMemo& memo = TheAngleMemo();
        for (int i = firstAzimuth; i < endAzimuth; ++i) {
            azimuth[i] = CandidateAzimuth(in.azimuth, (*in.offsetAngles)[i], in.pi);
            memo.Prefetch(azimuth[i]);
        }
        const PolarSide& side = ThePolarSide(in);
        if (side.faulted) {
            out.faulted = true;
            out.computed.store(sweep.number << 1, std::memory_order_release);
            return;
        }
        // Local copies: the loop below then needs no memory that its stores could change.
        const std::array<Single, kOffsets> candidateF = side.candidateF;
        const std::array<Ext, kOffsets> stepSin = side.stepSin;
        std::array<SineCosine, kOffsets> functions;
        for (int i = firstAzimuth; i < endAzimuth; ++i)
            functions[i] = memo.Of(azimuth[i]);

        // The point, once released.
        const Clock::time_point since = Clock::now();
        for (unsigned spins = 0;; ++spins) {
            const std::uint64_t release = sweep.release.word.load(std::memory_order_acquire);
            if (release >> 2 == sweep.number) {
                if ((release & 3) == kCancelled) {
                    out.computed.store(sweep.number << 1 | 1, std::memory_order_release);
                    return;
                }
                break;
            }
            if (spins % 256 == 255 && Clock::now() - since > kReleaseWait) {
                out.computed.store(sweep.number << 1 | 1, std::memory_order_release);
                return;
            }
            CpuRelax();
        }
        const Clock::time_point released = Clock::now();
        out.readyNanoseconds = std::chrono::duration<float, std::nano>(released - sweep.release.at).count();
        const Ext traceRe = std::bit_cast<float>(sweep.release.traceRe.load(std::memory_order_relaxed));
        const Ext traceIm = std::bit_cast<float>(sweep.release.traceIm.load(std::memory_order_relaxed));
        const Single* const coefficients = sweep.coefficients.data();
        const int degree = sweep.degree;

        float bestResidual = sweep.threshold;
        int bestAzimuth = -1, bestPolar = -1;
        Single bestRe, bestIm;
        ComplexValue bestF{};
        bool faulted = false;
        Single xRe[kGroupSize], xIm[kGroupSize];
        ComplexValue f[kGroupSize];
        Ext residual = 0;
        for (int azimuthIndex = firstAzimuth; azimuthIndex < endAzimuth; ++azimuthIndex) {
            const Ext cosAzimuth = functions[azimuthIndex].cosine;
            const Ext sinAzimuth = functions[azimuthIndex].sine;
            const int groupEnd = std::min(end, (azimuthIndex + 1) * kGroupsPerAzimuth);
            for (int group = std::max(first, azimuthIndex * kGroupsPerAzimuth); group < groupEnd; ++group) {
                const int polarFirst = group % kGroupsPerAzimuth * kGroupSize;
                for (int k = 0; k < kGroupSize; ++k) {
                    // Within range by the step's bounds, so rounded without a check.
                    xRe[k] = std::bit_cast<Single>(static_cast<float>(traceRe + stepSin[polarFirst + k] * cosAzimuth));
                    xIm[k] = std::bit_cast<Single>(static_cast<float>(traceIm + stepSin[polarFirst + k] * sinAzimuth));
                }
                HornerValues4(coefficients, degree, xRe, xIm, f);
                for (int k = 0; k < kGroupSize; ++k) {
                    const Ext misfitF = f[k].re - candidateF[polarFirst + k];
                    residual = misfitF * misfitF + f[k].im * f[k].im;
                    if (!(residual < bestResidual)) {
                        // Not better, so not rounded; beyond the float range it is a fault.
                        faulted = faulted || !(residual < kBeyondSingle);
                    } else if (const float rounded = static_cast<float>(residual); rounded < bestResidual) {
                        bestResidual = rounded;
                        bestAzimuth = azimuthIndex;
                        bestPolar = polarFirst + k;
                        bestRe = xRe[k];
                        bestIm = xIm[k];
                        bestF = f[k];
                    }
                }
            }
        }
        out.faulted = faulted;
        if (bestPolar >= 0) {
            out.residual = bestResidual;
            out.polarIndex = bestPolar;
            out.xRe = bestRe;
            out.xIm = bestIm;
            out.fRe = bestF.re;
            out.fIm = bestF.im;
            out.azimuth = azimuth[bestAzimuth];
            out.polar = side.polar[bestPolar];
            out.candidateF = candidateF[bestPolar];
        }
        if (end == kGroups) {
            // The step's last candidate: the fourth of the last group.
            constexpr int last = kGroupSize - 1;
            out.lastRe = xRe[last];
            out.lastIm = xIm[last];
            out.lastFRe = f[last].re;
            out.lastFIm = f[last].im;
            out.lastAzimuth = azimuth[kLastOffset];
            out.lastPolar = side.polar[kLastOffset];
            out.lastStepLength = side.stepLength[kLastOffset];
            out.lastCandidateF = candidateF[kLastOffset];
            out.lastResidual = residual;
            out.lastCosine = side.cosine[kLastOffset];
        }
        // The step refines its choice when the last candidate's polar angle says so.
        if (ahead && !faulted && bestPolar >= 0 && fabsl(side.cosine[kLastOffset]) > kRefineCosine) {
            ahead->wanted = true;
            ahead->sweep = sweep.number;
            ahead->residual = bestResidual;
            ahead->seedRe = bestRe;
            ahead->seedIm = bestIm;
            ahead->targetLevel = candidateF[bestPolar];
            ahead->f = bestF;
            ahead->condition = sweep.condition;
            ahead->degree = degree;
            std::copy_n(coefficients, degree + 1, ahead->coefficients.begin());
        }
        out.nanoseconds = std::chrono::duration<float, std::nano>(Clock::now() - released).count();
    } catch (...) {
        // A fault, or no memory: the step takes the plain sweep on the run's thread, which
        // raises what it raises there.
        out.faulted = true;
    }
    out.computed.store(sweep.number << 1, std::memory_order_release);
}

// The refinement of a chunk's choice, ahead, into the chunk's mailbox: while no chunk of
// the sweep is known to have chosen better (most are not tried at all). A fault leaves it
// to the step, which raises it. The key may be a later sweep's by now (a worker stopped
// for long): lowering it only keeps one of that sweep's workers from refining ahead.
void RefineAhead(std::atomic<std::uint64_t>& bestKey, const RefineInput& in, int chunk, RefinedAhead& box)
{
    const std::uint64_t key = std::uint64_t(std::bit_cast<std::uint32_t>(in.residual)) << 8 | std::uint64_t(chunk);
    std::uint64_t seen = bestKey.load(std::memory_order_relaxed);
    while (key < seen && !bestKey.compare_exchange_weak(seen, key, std::memory_order_relaxed))
        ;
    if (key >= seen)
        return;
    box.values.Open(in.sweep << 2 | kStarted);

    try {
        // The step's LevelSearch reads no grid point and no tolerance.
        RunState& scratch = SolverScratch({in.coefficients.data(), in.degree, in.condition, 0.0L, 0.0L, 0.0L});
        scratch.eval = Evaluation{};
        scratch.eval.seedRe = in.seedRe;
        scratch.eval.seedIm = in.seedIm;
        scratch.eval.targetLevel = in.targetLevel;
        scratch.counters.evaluations = 0;
        KnownValues known(scratch);
        known.Add(in.seedRe, in.seedIm, in.f);   // the chosen candidate's value, as the step adds it
        LevelSearch(scratch, known);

        const Single values[kRefinedFloats] = {scratch.eval.xRe,          scratch.eval.xIm,
                                               scratch.eval.fRe,          scratch.eval.fIm,
                                               scratch.solver.walkStepRe, scratch.solver.walkStepIm,
                                               scratch.solver.bestMisfit, scratch.solver.trialMisfit};
        RefinedAhead::Lock::Words words;
        for (int k = 0; k < kRefinedFloats; ++k)
            words[k] = std::bit_cast<std::uint32_t>(values[k].f());
        const auto evaluations = std::uint64_t(scratch.counters.evaluations);
        words[kRefinedCountWord] = std::uint32_t(evaluations);
        words[kRefinedCountWord + 1] = std::uint32_t(evaluations >> 32);
        box.values.Publish(words, in.sweep << 2 | kRefined);
    } catch (...) {
        box.values.Close(in.sweep << 2 | kFailed);   // a fault, or no memory: the step refines itself
    }
}

// A crew worker: chunk `chunk` of every sweep posted while its session lasts. It takes the
// sweep posted last (one posted and replaced before it looked is done by the run's thread).
// Worker w takes chunk w - 1 only: one that took over another's chunk would stay in the
// crew in that chunk's place, and its own would have nobody.
void FollowSweeps(const void* object, int chunk)
{
    Sweeps& sweeps = *const_cast<Sweeps*>(static_cast<const Sweeps*>(object));
    const std::uint32_t session = sweeps.crew.session.load(std::memory_order_acquire);
    if (session == 0 || chunk != workerIndex() - 1)
        return;
    std::uint64_t done = 0;
    Clock::time_point since = Clock::now();
    for (unsigned spins = 0;; ++spins) {
        const std::uint64_t number = sweeps.crew.posted.load(std::memory_order_acquire);
        if (sweeps.crew.session.load(std::memory_order_relaxed) != session)
            return;
        if (number != done) {
            StepSweep& sweep = sweeps.items[number % Sweeps::kCount];
            sweep.Prefetch();
            if (Claim(sweep.claims[chunk], number, false)) {
                thread_local RefineInput input;
                input.wanted = false;
                SweepChunkInto(sweep, chunk, sweep.results[chunk], &input);
                if (input.wanted)
                    RefineAhead(sweep.best.key, input, chunk, sweeps.refined[chunk]);
            }
            // Then the chunks of workers that are away (the system runs fewer cores than
            // there are at times), from the next one on.
            for (int k = 1; k < CrewSize(); ++k) {
                const int other = (chunk + k) % CrewSize();
                if (sweeps.crew.posted.load(std::memory_order_relaxed) != number)
                    break;   // a later sweep waits
                if (Claim(sweep.claims[other], number, false))
                    SweepChunkInto(sweep, other, sweep.results[other]);
            }
            done = number;
            since = Clock::now();
            spins = 0;
            continue;
        }
        CpuRelax();
        if (spins % 256 == 255 && Clock::now() - since > kCrewIdle) {
            sweeps.departures.count.fetch_add(1, std::memory_order_relaxed);
            return;
        }
    }
}

void EndCrew(Sweeps& sweeps)
{
    if (!sweeps.crewActive)
        return;
    sweeps.crew.session.store(0, std::memory_order_release);
    sweeps.crewActive = false;
}

// The crew, following: a new one unless it follows already and has not run idle.
void KeepCrew(Sweeps& sweeps)
{
    const Clock::time_point now = Clock::now();
    const std::uint32_t departures = sweeps.departures.count.load(std::memory_order_relaxed);
    if (sweeps.crewActive && departures == sweeps.departuresSeen && sweeps.crewThreads == workerThreads()
        && now - sweeps.lastPost < kCrewIdle / 2) {
        sweeps.lastPost = now;
        return;
    }
    EndCrew(sweeps);
    if (++sweeps.lastSession == 0)
        ++sweeps.lastSession;
    sweeps.crew.session.store(sweeps.lastSession, std::memory_order_release);
    // A chunk per worker; the run's thread never helps with these (each lasts the session).
    LeaveChunks(StartChunkTask(CrewSize(), ChunkTask{FollowSweeps, &sweeps}));
    sweeps.crewActive = true;
    sweeps.departuresSeen = departures;
    sweeps.crewThreads = workerThreads();
    sweeps.lastPost = now;
}

// A worker claims its chunk of a posted sweep within a microsecond or so; one that has not
// after this long is taken to be away (stopped by the system, or not yet in the crew).
constexpr auto kClaimWindow = std::chrono::microseconds(1);

// The chunks of a posted sweep that no worker has claimed, done here into `redone`, once
// the workers have had the time to claim theirs; false before.
bool TakeUnclaimedChunks(StepSweep& sweep)
{
    if (Clock::now() - sweep.postedAt < kClaimWindow)
        return false;
    for (int chunk = 0; chunk < sweep.chunkCount; ++chunk) {
        if (!(sweep.doneHere >> chunk & 1) && Claim(sweep.claims[chunk], sweep.number, true)) {
            SweepChunkInto(sweep, chunk, sweep.redone[chunk]);
            sweep.doneHere |= std::uint64_t(1) << chunk;
        }
    }
    return true;
}

// The run's thread's own chunk of a posted sweep, into `redone` (no worker takes it).
void DoOwnChunk(StepSweep& sweep)
{
    const int own = OwnChunk(sweep);
    if (own < 0 || (sweep.doneHere >> own & 1) || !Claim(sweep.claims[own], sweep.number, true))
        return;
    SweepChunkInto(sweep, own, sweep.redone[own]);
    sweep.doneHere |= std::uint64_t(1) << own;
}

// The chunks of a posted sweep, done (by the crew or here); chosen[c] is chunk c's result.
// A chunk that no worker has claimed (TakeUnclaimedChunks) is done here; one that a worker
// holds beyond the limit (stopped in the middle of it; a chunk that gave up waiting for
// its point) is done again here. Either goes into `redone`: the same values, while a
// worker that holds the chunk finishes it for nobody.
void CollectChunks(StepSweep& sweep, std::array<const SweepResult*, kMostChunks>& chosen)
{
    const std::uint64_t computed = sweep.number << 1;
    thread_local ChunkWait wait;
    bool taken = false;
    AwaitDone(wait, [&] {
        taken = taken || TakeUnclaimedChunks(sweep);
        bool done = true;
        for (int chunk = 0; chunk < sweep.chunkCount; ++chunk)
            done = ((sweep.doneHere >> chunk & 1)
                    || sweep.results[chunk].computed.load(std::memory_order_acquire) == computed)
                   && done;
        return done;
    });
    for (int chunk = 0; chunk < sweep.chunkCount; ++chunk) {
        if (sweep.doneHere >> chunk & 1) {
            chosen[chunk] = &sweep.redone[chunk];
        } else if (sweep.results[chunk].computed.load(std::memory_order_acquire) == computed) {
            chosen[chunk] = &sweep.results[chunk];
        } else {
            TakeOver(sweep, chunk);
            SweepChunkInto(sweep, chunk, sweep.redone[chunk]);
            chosen[chunk] = &sweep.redone[chunk];
        }
    }
    sweep.settled = true;
}

bool SameCoefficients(const StepSweep& sweep, const RunState& r, int degree)
{
    if (degree != sweep.degree)
        return false;
    for (int i = 0; i <= degree; ++i)
        if (Bits(sweep.coefficients[i]) != Bits(r.definition.coefficients.data()[i]))
            return false;
    return true;
}

// A sweep made ready for `directions`, as a new job.
void PrepareSweep(StepSweep& sweep, const RunState& r, int degree, const DirectionInput& directions, float threshold)
{
    sweep.directions = directions;
    sweep.degree = degree;
    std::copy_n(r.definition.coefficients.data(), sweep.degree + 1, sweep.coefficients.begin());
    sweep.condition = r.condition;
    sweep.threshold = threshold;
    sweep.best.key.store(~std::uint64_t(0), std::memory_order_relaxed);
    sweep.chunkCount = SweepChunkCount();
    TheSweeps().balance.Bounds(sweep.chunkCount, kGroups, sweep.bounds);
    sweep.released = false;
    sweep.doneHere = 0;
}

void ReleaseSweep(StepSweep& sweep, Single traceRe, Single traceIm)
{
    sweep.release.traceRe.store(Bits(traceRe), std::memory_order_relaxed);
    sweep.release.traceIm.store(Bits(traceIm), std::memory_order_relaxed);
    sweep.release.at = Clock::now();
    sweep.release.word.store(sweep.number << 2 | kGo, std::memory_order_release);
    sweep.released = true;
}

// Ends a sweep posted ahead that will not be taken (its chunks return at once).
void CancelPendingSweep()
{
    StepSweep& sweep = CurrentSweep();
    if (!sweep.pending)
        return;
    sweep.release.word.store(sweep.number << 2 | kCancelled, std::memory_order_release);
    sweep.settled = false;
    sweep.pending = false;
}

// Posts a prepared sweep to the crew; with one thread it is done here and now (released).
void PostSweep(StepSweep& sweep)
{
    sweep.pending = true;
    if (workerThreads() == 1) {
        SweepChunkInto(sweep, 0, sweep.redone[0]);
        sweep.doneHere = 1;
        return;
    }
    Sweeps& sweeps = TheSweeps();
    sweep.settled = false;   // until collected
    sweep.postedAt = Clock::now();
    sweeps.crew.posted.store(sweep.number, std::memory_order_release);
    KeepCrew(sweeps);
}

}  // namespace

bool SweepCandidates(RunState& r, const std::array<Single, kOffsets>& offsets)
{
    QUENZEL_ASSERT(workerIndex() == 0);   // the sweeps' own fields are the run's thread's
    TraceState& t = r.trace;
    Evaluation& e = r.eval;
    TheChosenValue().known = false;
    const Single fxStep = r.condition.fxStep;
    const Ext bound = 1e38L;   // |point| + |step| below this cannot round beyond the float range
    int degree;
    if (!(fabsl(t.tracePoint.re) < bound && fabsl(t.tracePoint.im) < bound && fabsl(fxStep) < bound)
        || !KnownDegree(r, degree)) {
        CancelPendingSweep();
        return false;
    }

    // The offsets in radians, the same for every step with the same pi.
    thread_local std::uint32_t anglesPi = 0xFFFFFFFFu;
    thread_local std::array<Ext, kOffsets> offsetAngles;
    if (Bits(t.pi) != anglesPi) {
        CancelPendingSweep();   // the sweeps read them
        WaitSweepsIdle();
        for (int i = 0; i < kOffsets; ++i)
            offsetAngles[i] = OffsetAngle(offsets[i], t.pi);
        anglesPi = Bits(t.pi);
    }
    const Single quarterStep = QuarterStep(fxStep);
    const DirectionInput input{t.azimuth, t.polarAngle, t.tracePoint.f, fxStep, quarterStep, t.pi, &offsetAngles};

    // The sweep posted by the step before, released with this step's point, or a new one.
    StepSweep* posted = &CurrentSweep();
    const bool ahead = posted->pending && posted->released && posted->directions.Key() == input.Key()
                       && SameCoefficients(*posted, r, degree)
                       && posted->threshold == t.bestResidual.f()
                       && posted->release.traceRe.load(std::memory_order_relaxed) == Bits(t.tracePoint.re)
                       && posted->release.traceIm.load(std::memory_order_relaxed) == Bits(t.tracePoint.im);
    if (!ahead) {
        CancelPendingSweep();
        posted = &FreshSweep();
        PrepareSweep(*posted, r, degree, input, t.bestResidual.f());
        ReleaseSweep(*posted, t.tracePoint.re, t.tracePoint.im);
        PostSweep(*posted);
    }
    StepSweep& sweep = *posted;
    std::array<const SweepResult*, kMostChunks> chosen;
    DoOwnChunk(sweep);
    CollectChunks(sweep, chosen);
    sweep.pending = false;
    const int own = OwnChunk(sweep);
    for (int chunk = 0; chunk < sweep.chunkCount; ++chunk)
        if (chosen[chunk] == &sweep.results[chunk] || chunk == own)   // done by its own thread
            TheSweeps().balance.Measured(chunk, sweep.bounds[chunk + 1] - sweep.bounds[chunk],
                                         chosen[chunk]->readyNanoseconds, chosen[chunk]->nanoseconds);

    // The first smallest residual in sweep order: the chunks in order, each with its own
    // first smallest, strictly better than all before.
    const SweepResult* best = nullptr;
    int bestChunk = -1;
    float bestResidual = t.bestResidual.f();
    for (int chunk = 0; chunk < sweep.chunkCount; ++chunk) {
        const SweepResult& result = *chosen[chunk];
        if (result.faulted)
            return false;
        if (result.polarIndex >= 0 && result.residual < bestResidual) {
            bestResidual = result.residual;
            best = &result;
            bestChunk = chunk;
        }
    }

    // What the last candidate leaves.
    const SweepResult& last = *chosen[sweep.chunkCount - 1];
    t.azimuthOffset = offsets[kLastOffset];
    t.polarOffset = offsets[kLastOffset];
    t.candidateAzimuth = last.lastAzimuth;
    t.candidatePolar = last.lastPolar;
    r.search.fTolerance = last.lastStepLength;
    e.xRe = last.lastRe;
    e.xIm = last.lastIm;
    e.fRe = last.lastFRe;
    e.fIm = last.lastFIm;
    t.candidateF = last.lastCandidateF;
    t.residual = last.lastResidual;
    r.counters.evaluations += kCandidates;
    LastPolar() = {Bits(t.candidatePolar), last.lastCosine};
    if (best) {
        t.bestResidual = best->residual;
        t.bestAzimuth = best->azimuth;
        t.bestPolar = best->polar;
        t.nextPoint = {best->xRe, best->xIm, best->candidateF};
        TheChosenValue() = {true, best->xRe, best->xIm, {best->fRe, best->fIm}, bestChunk, sweep.number};
    }

    // The next step's sweep, posted now: its chunks make their directions (the direction
    // and f that this step advances to; the refinement moves only the point in the x
    // plane) while this thread refines; TraceStep releases it with the refined point.
    if (workerThreads() > 1) {
        StepSweep& next = FreshSweep();
        PrepareSweep(next, r, degree, {t.bestAzimuth, t.bestPolar, t.nextPoint.f, fxStep, quarterStep, t.pi, &offsetAngles},
                     kInitialBestResidual);
        PostSweep(next);
    }
    return true;
}

Ext CandidatePolarCosine(const RunState& r)
{
    const PolarCosine& last = LastPolar();
    const Single polar = r.trace.candidatePolar;
    return last.angle == Bits(polar) ? last.cosine : cosl(polar);
}

void AddChosenValue(const RunState& r, KnownValues& known)
{
    const ChosenValue& chosen = TheChosenValue();
    const ModelPoint& next = r.trace.nextPoint;
    if (chosen.known && Bits(chosen.re) == Bits(next.re) && Bits(chosen.im) == Bits(next.im))
        known.Add(chosen.re, chosen.im, chosen.f);
}

// A refinement ahead is waited for this long at most (it takes a microsecond or so; its
// worker may have been stopped by the system).
constexpr auto kRefineWait = std::chrono::microseconds(5);

bool TakeRefinedAhead(RunState& r)
{
    QUENZEL_ASSERT(workerIndex() == 0);
    const ChosenValue& chosen = TheChosenValue();
    const ModelPoint& next = r.trace.nextPoint;
    if (!chosen.known || chosen.chunk < 0 || workerThreads() == 1 || Bits(chosen.re) != Bits(next.re)
        || Bits(chosen.im) != Bits(next.im) || Bits(r.eval.seedRe) != Bits(next.re)
        || Bits(r.eval.seedIm) != Bits(next.im) || Bits(r.eval.targetLevel) != Bits(next.f))
        return false;
    RefinedAhead& box = TheSweeps().refined[chosen.chunk];
    const std::uint64_t started = chosen.sweep << 2 | kStarted, refined = chosen.sweep << 2 | kRefined;
    Clock::time_point since{};
    for (unsigned spins = 0;; ++spins) {
        const std::uint64_t state = box.values.Current();
        if (state == refined)
            break;
        if (state != started)
            return false;   // not tried, failed, or the worker has gone on
        if (spins % 64 == 63) {
            if (spins == 63)
                since = Clock::now();
            else if (Clock::now() - since > kRefineWait)
                return false;
        }
        CpuRelax();
    }
    RefinedAhead::Lock::Words words;
    if (!box.values.Read(refined, words))
        return false;
    const auto evaluations =
        static_cast<long long>(std::uint64_t(words[kRefinedCountWord + 1]) << 32 | words[kRefinedCountWord]);
    Evaluation& e = r.eval;
    SolverWork& w = r.solver;
    Single* const fields[kRefinedFloats] = {&e.xRe,        &e.xIm,        &e.fRe,        &e.fIm,
                                            &w.walkStepRe, &w.walkStepIm, &w.bestMisfit, &w.trialMisfit};
    for (int k = 0; k < kRefinedFloats; ++k)
        *fields[k] = std::bit_cast<Single>(words[k]);
    r.counters.evaluations += evaluations;
    return true;
}

void ReleaseNextSweep(const RunState& r)
{
    QUENZEL_ASSERT(workerIndex() == 0);
    StepSweep& sweep = CurrentSweep();
    if (sweep.pending && !sweep.released)
        ReleaseSweep(sweep, r.trace.nextPoint.re, r.trace.nextPoint.im);
}

void CancelNextSweep()
{
    QUENZEL_ASSERT(workerIndex() == 0);
    CancelPendingSweep();
    EndCrew(TheSweeps());
}
