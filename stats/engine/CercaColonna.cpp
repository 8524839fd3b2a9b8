#include "CercaColonna.h"

#include "core/VbError.h"

namespace stats {

double BudgetRicerca(double combinationCount)
{
    const double budget = combinationCount / 10.0;
    return budget > 60000 ? 60000 : budget;
}

RisultatoRicerca CercaCombinazione(const PresenceMatrix& presenze, int k, double budget,
                                   RandomSource& rng, SearchProgress& progress)
{
    if (k < 1 || k > 90)
        throw vb::VbError(vb::ErrSubscript);
    const auto range = static_cast<std::int16_t>(91 - k);

    RisultatoRicerca r;
    std::vector<std::int16_t> pick(k), combinazione(k);
    Derivata serie;
    serie.reserve(kMaxAmpiezza);
    std::int32_t stale = 0;

    do {
        // Non-decreasing picks; equal picks become consecutive numbers, so the k numbers are
        // always different, ascending and within 1..90.
        pick[0] = rng.RandomBetween(1, range);
        for (int i = 1; i < k; ++i)
            pick[i] = rng.RandomBetween(pick[i - 1], range);
        for (int i = 0; i < k; ++i)
            combinazione[i] = static_cast<std::int16_t>(pick[i] + i);
        ++r.tentativi;

        serie.assign(presenze.width(), 0);
        CalcolaDerivata(serie, combinazione, presenze);
        const std::int16_t m = CalcolaMaxConsecNeg(serie);

        if (m < r.maxConsNeg) {
            r.maxConsNeg = m;
            r.numeri = combinazione;
            r.derivata = serie;
            stale = 0;
        } else {
            ++stale;
        }

        if (stale % 100 == 0 && progress.Avanzamento(Percentuale(stale, budget))) {
            r.interrotta = true;
            break;
        }
    } while (stale < budget);
    return r;
}

} // namespace stats
