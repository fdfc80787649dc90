#pragma once
// Invariants checked in the debug and checked builds (NDEBUG not defined, or
// QUENZEL_CHECKED defined); in the release build they compile to nothing, so they may
// stand where the release build must not pay for them, though never in an inner loop.
#include <cstdio>
#include <cstdlib>

#if !defined(NDEBUG) || defined(QUENZEL_CHECKED)
#define QUENZEL_CHECKS 1
#define QUENZEL_ASSERT(condition) \
    ((condition) ? void(0) : quenzelCheckFailed(#condition, __FILE__, __LINE__))
[[noreturn]] inline void quenzelCheckFailed(const char* condition, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, condition);
    std::abort();
}
#else
#define QUENZEL_CHECKS 0
#define QUENZEL_ASSERT(condition) ((void)0)
#endif
