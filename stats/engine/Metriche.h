#pragma once

#include "stats/engine/PresenzaCiclo.h"

#include <cstdint>
#include <string>
#include <vector>

namespace stats {

// The derived series: per window position (index 0 = position 1), how many numbers came out.
using Derivata = std::vector<std::uint8_t>;

// Adds, for each number of the combination, its presence row to the series (sized to the width).
void CalcolaDerivata(Derivata& aColDerivata, const std::vector<std::int16_t>& aCol,
                     const PresenceMatrix& presenze);

// The longest run of consecutive zeros in the series ("MaxConsNeg").
std::int16_t CalcolaMaxConsecNeg(const Derivata& aCol);

// One decimal digit per value, oldest first.
std::string StringaDerivata(const Derivata& aCol);

// The whole percentage of used over total, limited to 100; 0 when it cannot be computed.
std::int16_t Percentuale(double used, double total);

} // namespace stats
