#include "stats/engine/CercaEsatta.h"
#include "core/FineThread.h"
#include "stats/engine/CercaEsattaVarianti.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

namespace stats {

namespace generico {
#define ORVALIS_ESATTA_POPCNT 0
#include "stats/engine/CercaEsattaCorpo.h"
#undef ORVALIS_ESATTA_POPCNT
} // namespace generico

int longestZeroRun(std::uint32_t mask, int width) {
    if (width <= 0)
        return 0;
    std::uint32_t zeri = ~mask & generico::bassi(width);
    int lunghezza = 0;
    // Each step shortens every run of zeros by one.
    while (zeri != 0) {
        zeri &= zeri << 1;
        ++lunghezza;
    }
    return lunghezza;
}

std::optional<RisultatoEsatto> CercaEsattaGenerica(const MaschereNumeri& maschere, int ampiezza,
                                                   int k) {
    return generico::cercaEsatta(maschere, ampiezza, k);
}

bool haPopcnt() {
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
    __builtin_cpu_init();
    return __builtin_cpu_supports("popcnt");
#else
    return false;
#endif
}

std::optional<RisultatoEsatto> CercaEsatta(const MaschereNumeri& maschere, int ampiezza, int k) {
    // The same search either way; the processor's bit count makes it about a fifth faster.
    static const bool conPopcnt = haPopcnt();
    return conPopcnt ? CercaEsattaPopcnt(maschere, ampiezza, k)
                     : CercaEsattaGenerica(maschere, ampiezza, k);
}

} // namespace stats
