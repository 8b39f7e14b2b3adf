#pragma once
// An invariant of a fuzz target: when it does not hold, say which and abort, so libFuzzer keeps
// the input as a crash.

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "%s:%d: invariant does not hold: %s\n", __FILE__, __LINE__, #condition);              \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (false)
