/*
 * Supports the random search loop: caps its stall budget, prepares its state before the first try
 * and rebuilds the result whenever a try beats the best.
 */
#include "stats/engine/CercaColonna.h"

#include "core/VbError.h"

namespace stats {

double BudgetRicerca(double combinationCount) {
    const double budget = combinationCount / 10.0;
    return budget > 60000 ? 60000 : budget;
}

namespace detail {

void IniziaRicerca(StatoRicerca& s, const PresenceMatrix& presenze, int k) {
    if (k < 1 || k > 90)
        throw vb::VbError(vb::ErrSubscript);
    // Pick i (from 0) later gains i, so the last number is at most 91 - k + k - 1 = 90.
    s.range = static_cast<std::int16_t>(91 - k);
    const int width = presenze.width();
    // Shifting a 32-bit value by 32 or more is undefined, hence the separate case.
    s.finestra = width >= 32 ? ~0u : (std::uint32_t{1} << width) - 1;
    for (int n = 1; n <= 90; ++n)
        s.maschere[n] = presenze.mask(n);
}

void NuovoMigliore(StatoRicerca& s, const PresenceMatrix& presenze, int k, std::int16_t m) {
    s.r.maxConsNeg = m;
    s.r.numeri.resize(k);
    // The caller must store s.pick first; picks 5, 5, 7 give 5, 6, 9.
    for (int i = 0; i < k; ++i)
        s.r.numeri[i] = static_cast<std::int16_t>(s.pick[i] + i);
    s.r.derivata.assign(presenze.width(), 0);
    CalcolaDerivata(s.r.derivata, s.r.numeri, presenze);
}

} // namespace detail

RisultatoRicerca CercaCombinazione(const PresenceMatrix& presenze, int k, double budget,
                                   RandomSource& rng, SearchProgress& progress) {
    return CercaCombinazioneCon(presenze, k, budget, rng, progress);
}

} // namespace stats
