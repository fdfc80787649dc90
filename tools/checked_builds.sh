#!/usr/bin/env bash
# The checked builds, each in a folder of its own, with the assertions of records/checks.h
# active and -Werror:
#   AddressSanitizer + UndefinedBehaviorSanitizer: every test but the end-to-end one;
#   ThreadSanitizer: the tests of the threads' work (pool, sweeps, scan, trace, parallel
#   runs, and the runs with and without the work done ahead).
# Any sanitizer report fails its test, and so this script (exit status non-zero).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${QUENZEL_JOBS:-$(nproc)}
threaded='SeqLock|WorkerPool|CandidateSweep|ChunkBalance|Scan|Trace|Parallel|Differential|PlainAhead'

checked() {   # folder, sanitizer, ctest's selection
    local folder=$1 sanitize=$2
    shift 2
    cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE=Release -DQUENZEL_SANITIZE="$sanitize"
    cmake --build "$folder" -j"$jobs"
    (cd "$folder" && ctest --output-on-failure -j"$jobs" "$@")
}

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1"

SECONDS=0
checked build-asan address -E e2e
echo "AddressSanitizer + UndefinedBehaviorSanitizer: ${SECONDS} s"
SECONDS=0
checked build-tsan thread -R "$threaded"
echo "ThreadSanitizer: ${SECONDS} s"
