#include "CercaColonna.h"

#include "core/VbError.h"

namespace stats {

namespace {
// Longest run of zero bits among the low `width` bits: the "MaxConsNeg" of a combination whose
// numbers' presence masks OR to `colpite`, without building its derived series.
std::int16_t corsaVuota(std::uint32_t colpite, std::uint32_t finestra)
{
    std::uint32_t vuote = ~colpite & finestra;
    // Each step shortens every run of ones by one: the count of steps is the longest run.
    std::int16_t run = 0;
    while (vuote) {
        vuote &= vuote >> 1;
        ++run;
    }
    return run;
}
} // namespace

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
    const int width = presenze.width();
    const std::uint32_t finestra = width >= 32 ? ~0u : (std::uint32_t{1} << width) - 1;
    // The series is only needed for the best combination: a try costs k mask reads.
    std::uint32_t maschere[91];
    for (int n = 1; n <= 90; ++n)
        maschere[n] = presenze.mask(n);
    std::int32_t stale = 0;

    do {
        // Non-decreasing picks; equal picks become consecutive numbers, so the k numbers are
        // always different, ascending and within 1..90.
        rng.RandomPicks(pick.data(), k, range);
        std::uint32_t colpite = 0;
        for (int i = 0; i < k; ++i)
            colpite |= maschere[pick[i] + i];
        ++r.tentativi;

        const std::int16_t m = corsaVuota(colpite, finestra);
        if (m < r.maxConsNeg) {
            for (int i = 0; i < k; ++i)
                combinazione[i] = static_cast<std::int16_t>(pick[i] + i);
            r.maxConsNeg = m;
            r.numeri = combinazione;
            r.derivata.assign(width, 0);
            CalcolaDerivata(r.derivata, combinazione, presenze);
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
