#include "CercaColonna.h"

#include "core/VbError.h"

#include <cstring>

namespace stats {

namespace {
// The derived series and its longest negative run for one try, eight draws per 64-bit word:
// the same values as CalcolaDerivata and CalcolaMaxConsecNeg, without allocating or looping per
// draw on the hot path. A count never exceeds 10, so bytes never carry into each other.
struct Prova {
    static constexpr int kWords = 3; // 24 draws >= the longest window
    std::uint64_t serie[kWords];

    void calcola(const PresenceMatrix& m, const std::int16_t* combinazione, int k)
    {
        for (auto& w : serie)
            w = 0;
        for (int i = 0; i < k; ++i) {
            const std::uint8_t* row = m.row(combinazione[i]);
            for (int w = 0; w < kWords; ++w) {
                std::uint64_t v;
                std::memcpy(&v, row + 8 * w, 8);
                serie[w] += v;
            }
        }
    }

    std::int16_t maxConsecNeg(int width) const
    {
        constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
        std::uint32_t zeros = 0;
        for (int w = 0; w < kWords; ++w) {
            const std::uint64_t x = serie[w];
            // 0x80 in every byte that is zero, then one bit per byte.
            const std::uint64_t z = ~(((x & low7) + low7) | x | low7);
            const auto bits = static_cast<std::uint32_t>(((z >> 7) * 0x0102040810204080ull) >> 56);
            zeros |= bits << (8 * w);
        }
        zeros &= (1u << width) - 1;
        // Each step shortens every run of ones by one: the count of steps is the longest run.
        std::int16_t run = 0;
        while (zeros) {
            zeros &= zeros >> 1;
            ++run;
        }
        return run;
    }

    void copia(Derivata& out, int width) const
    {
        out.resize(width);
        std::memcpy(out.data(), serie, width);
    }
};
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
    Prova prova;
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

        prova.calcola(presenze, combinazione.data(), k);
        const std::int16_t m = prova.maxConsecNeg(width);

        if (m < r.maxConsNeg) {
            r.maxConsNeg = m;
            r.numeri = combinazione;
            prova.copia(r.derivata, width);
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
