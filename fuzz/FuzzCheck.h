#pragma once

#include <cstdio>
#include <cstdlib>

// A broken invariant ends the run with a crash, so that libFuzzer keeps the input.
inline void fuzzRequire(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}
