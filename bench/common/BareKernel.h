#pragma once

#include "archive/ScriptHost.h"
#include "stats/engine/PresenzaCiclo.h"

#include <cstdint>

namespace bench {

struct KernelResult {
    int best = 100;         // shortest longest run met
    std::int64_t tries = 0; // combinations tried
};

// The yardstick of the random searches: per-number presence masks, OR, longest zero run, with
// the same picks from the host, the same budget and the same stop rule, and nothing else.
inline KernelResult bareKernel(const stats::PresenceMatrix& m, int k, double budget,
                               orvalis::ScriptHost& host) {
    std::uint32_t masks[91];
    for (int n = 1; n <= 90; ++n)
        masks[n] = m.mask(n);
    const std::uint32_t window = (1u << m.width()) - 1;
    const auto range = static_cast<std::int16_t>(91 - k);
    KernelResult r;
    std::int32_t stale = 0;
    do {
        std::int16_t d = host.RandomBetween(1, range);
        std::uint32_t hit = masks[d];
        for (int i = 1; i < k; ++i) {
            d = host.RandomBetween(d, range);
            hit |= masks[d + i];
        }
        std::uint32_t empty = ~hit & window;
        int run = 0;
        while (empty) {
            empty &= empty >> 1;
            ++run;
        }
        ++r.tries;
        if (run < r.best) {
            r.best = run;
            stale = 0;
        } else {
            ++stale;
        }
    } while (stale < budget);
    return r;
}

} // namespace bench
