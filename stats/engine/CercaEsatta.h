#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace stats {

// Presence of each number over the cycle window: bit p-1 of element n is set when number n came
// out at window position p (position 1 is the oldest draw). Element 0 is not used.
using MaschereNumeri = std::array<std::uint32_t, 91>;

// Longest run of consecutive zero bits among the low `width` bits of `mask`: for the OR of a
// combination's masks this is its "MaxConsNeg".
int longestZeroRun(std::uint32_t mask, int width);

struct RisultatoEsatto {
    int maxConsNeg = 0;      // smallest longest empty run any k numbers can reach
    std::vector<int> numeri; // k different numbers 1..90, ascending, reaching it
};

// The true optimum of "MaxConsNeg" over every combination of k different numbers from 1 to 90,
// and one combination reaching it. Nothing for a window width outside 2..18 or k outside 3..10.
std::optional<RisultatoEsatto> CercaEsatta(const MaschereNumeri& maschere, int ampiezza, int k);

} // namespace stats
