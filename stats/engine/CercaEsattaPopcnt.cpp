// The exact search built with the processor's bit-count instruction (this file alone is
// compiled with it), called only where the processor has it.
#include "core/FineThread.h"
#include "stats/engine/CercaEsatta.h"
#include "stats/engine/CercaEsattaVarianti.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

namespace stats {

namespace conPopcnt {
#define ORVALIS_ESATTA_POPCNT 1
#include "stats/engine/CercaEsattaCorpo.h"
#undef ORVALIS_ESATTA_POPCNT
} // namespace conPopcnt

std::optional<RisultatoEsatto> CercaEsattaPopcnt(const MaschereNumeri& maschere, int ampiezza,
                                                 int k) {
    return conPopcnt::cercaEsatta(maschere, ampiezza, k);
}

} // namespace stats
