#pragma once

// The two builds of the exact search behind CercaEsatta, for the tests that hold them to the
// same answers.
#include "stats/engine/CercaEsatta.h"

namespace stats {

// For any processor.
std::optional<RisultatoEsatto> CercaEsattaGenerica(const MaschereNumeri& maschere, int ampiezza,
                                                   int k);
// With the processor's bit-count instruction: only where haPopcnt() says it is there.
std::optional<RisultatoEsatto> CercaEsattaPopcnt(const MaschereNumeri& maschere, int ampiezza,
                                                 int k);
bool haPopcnt();

} // namespace stats
