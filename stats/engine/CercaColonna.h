#pragma once

#include "stats/engine/Metriche.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace stats {

// Where the search takes its random picks from (the host's generator).
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual std::int16_t RandomBetween(std::int16_t low, std::int16_t high) = 0;
    // One try's k picks: d[0] from 1..range, each next one from the previous..range. A source
    // may answer them in one call; the picks must be those RandomBetween would give in turn.
    virtual void RandomPicks(std::int16_t* d, int k, std::int16_t range) {
        d[0] = RandomBetween(1, range);
        for (int i = 1; i < k; ++i)
            d[i] = RandomBetween(d[i - 1], range);
    }
};

// A source over a generator with the host's two calls: Gen is the generator itself (a copy,
// whose state the search can keep in registers) or a reference to one. Final, so the search
// instantiated for it calls the picks inline.
template <typename Gen> struct SorgenteGeneratore final : RandomSource {
    SorgenteGeneratore() = default;
    explicit SorgenteGeneratore(Gen g) : gen(g) {}
    std::int16_t RandomBetween(std::int16_t low, std::int16_t high) override {
        return gen.RandomBetween(low, high);
    }
#if defined(__GNUC__)
    [[gnu::always_inline]]
#endif
    void
    RandomPicks(std::int16_t* d, int k, std::int16_t range) override {
        gen.RandomPicks(d, k, range);
    }
    Gen gen;
};

// Told the share of the budget used, after every improvement and every 100 tries without one;
// returns true when the user asked to stop.
class SearchProgress {
public:
    virtual ~SearchProgress() = default;
    virtual bool Avanzamento(std::int16_t percentuale) = 0;
};

struct RisultatoRicerca {
    std::int16_t maxConsNeg = 100;    // best longest negative run met
    std::vector<std::int16_t> numeri; // its combination, ascending
    Derivata derivata;                // its derived series
    std::int64_t tentativi = 0;       // combinations tried
    bool interrotta = false;          // ended by a stop request
};

// Tries without improvement that end a search: a tenth of the combinations, at most 60000.
double BudgetRicerca(double combinationCount);

// The random search for the combination of k numbers (3..10) with the shortest longest run of
// draws without a hit. The first combination met wins a tie.
RisultatoRicerca CercaCombinazione(const PresenceMatrix& presenze, int k, double budget,
                                   RandomSource& rng, SearchProgress& progress);

// The same search for a source whose type is known here: a final class gets its picks inlined
// into the loop, which then runs as fast as a bare bitmask kernel.
template <typename Source>
RisultatoRicerca CercaCombinazioneCon(const PresenceMatrix& presenze, int k, double budget,
                                      Source& rng, SearchProgress& progress);

namespace detail {
struct StatoRicerca {
    RisultatoRicerca r;
    std::array<std::int16_t, 90> pick{}; // the try's picks
    std::int16_t range = 0;
    std::uint32_t finestra = 0;
    std::uint32_t maschere[91] = {};
};
void IniziaRicerca(StatoRicerca& s, const PresenceMatrix& presenze, int k);
void NuovoMigliore(StatoRicerca& s, const PresenceMatrix& presenze, int k, std::int16_t m);

// Longest run of zero bits within the window: the "MaxConsNeg" of a combination whose numbers'
// presence masks OR to `colpite`, without building its derived series.
inline std::int16_t corsaVuota(std::uint32_t colpite, std::uint32_t finestra) {
    std::uint32_t vuote = ~colpite & finestra;
    // Each step shortens every run of ones by one: the count of steps is the longest run.
    std::int16_t run = 0;
    while (vuote) {
        vuote &= vuote >> 1;
        ++run;
    }
    return run;
}
// Whether a combination beats the best so far, told without measuring its longest run: a run of
// at least `lunga` zero bits exists when `t &= t >> passo`, over these steps, leaves a bit (each
// step keeps the bits that start a run as long as the steps so far add up to, plus one). A few
// fixed steps, where measuring the run takes one step per bit of it and a branch the processor
// cannot foresee.
class SogliaCorsa {
public:
    explicit SogliaCorsa(int lunga) {
        // Nothing is shorter than no run at all: a bit that never goes keeps the answer no.
        if (lunga < 1) {
            m_mai = 1;
            return;
        }
        // No run in 32 bits reaches 33.
        const int l = lunga > 33 ? 33 : lunga;
        int tiene = 1;
        while (tiene * 2 <= l) {
            m_passi[m_n++] = static_cast<std::uint8_t>(tiene);
            tiene *= 2;
        }
        if (tiene < l)
            m_passi[m_n++] = static_cast<std::uint8_t>(l - tiene);
    }
    // True when no run of zero bits within the window is as long as `lunga`.
    bool piuCorta(std::uint32_t colpite, std::uint32_t finestra) const {
        std::uint32_t t = (~colpite & finestra) | m_mai;
        for (int i = 0; i < m_n; ++i)
            t &= t >> m_passi[i];
        return t == 0;
    }

private:
    std::array<std::uint8_t, 8> m_passi{};
    int m_n = 0;
    std::uint32_t m_mai = 0;
};

} // namespace detail

namespace detail {

// Stale tries that end the search: `stale < budget` for a whole count, said once as an integer.
inline std::int64_t LimiteStallo(double budget) {
    if (!(budget > 0))
        return 0;
    if (budget >= 2147483647.0)
        return 2147483647;
    return static_cast<std::int64_t>(std::ceil(budget));
}

// The search loop. K > 0 fixes the number of picks at compile time, so the picks and the mask
// reads unroll; K = 0 takes it from `kRun`. Both try the same combinations in the same order.
template <int K, typename Source>
RisultatoRicerca Cerca(const PresenceMatrix& presenze, int kRun, double budget, Source& rng,
                       SearchProgress& progress) {
    const int k = K > 0 ? K : kRun;
    // A small source of a final type runs from a copy of its own, kept in registers from try to
    // try; the caller's is brought up to date around each progress call and at the end.
    constexpr bool copia =
        std::is_final_v<Source> && std::is_copy_assignable_v<Source> && sizeof(Source) <= 64;
    std::conditional_t<copia, Source, Source&> sorgente = rng;
    StatoRicerca s;
    IniziaRicerca(s, presenze, k);
    // The loop's state in locals, not in `s`, which the calls below see: the compiler can
    // keep them in registers.
    std::array<std::int16_t, 90> pick;
    std::int64_t tentativi = 0;
    SogliaCorsa soglia(s.r.maxConsNeg);
    const std::uint32_t finestra = s.finestra;
    const std::int16_t range = s.range;
    const std::int64_t limite = LimiteStallo(budget);
    std::int32_t stale = 0;
    // stale % 100, kept step by step: a division per try costs as much as a pick.
    std::int32_t giro = 0;
    do {
        // Non-decreasing picks; equal picks become consecutive numbers, so the k numbers are
        // always different, ascending and within 1..90. A try costs k mask reads: the series
        // is only built for a new best.
        sorgente.RandomPicks(pick.data(), k, range);
        std::uint32_t colpite = 0;
        for (int i = 0; i < k; ++i)
            colpite |= s.maschere[pick[i] + i];
        ++tentativi;

        if (soglia.piuCorta(colpite, finestra)) {
            const std::int16_t m = corsaVuota(colpite, finestra);
            soglia = SogliaCorsa(m);
            s.pick = pick;
            NuovoMigliore(s, presenze, k, m);
            stale = 0;
            giro = 0;
        } else {
            ++stale;
            if (++giro == 100)
                giro = 0;
        }

        if (giro == 0) {
            if constexpr (copia)
                rng = sorgente;
            const bool basta = progress.Avanzamento(Percentuale(stale, budget));
            if constexpr (copia)
                sorgente = rng;
            if (basta) {
                s.r.interrotta = true;
                break;
            }
        }
    } while (stale < limite);
    if constexpr (copia)
        rng = sorgente;
    s.r.tentativi = tentativi;
    return std::move(s.r);
}

} // namespace detail

template <typename Source>
RisultatoRicerca CercaCombinazioneCon(const PresenceMatrix& presenze, int k, double budget,
                                      Source& rng, SearchProgress& progress) {
    // The window asks for 3..10 numbers: each gets its own loop.
    switch (k) {
    case 3:
        return detail::Cerca<3>(presenze, k, budget, rng, progress);
    case 4:
        return detail::Cerca<4>(presenze, k, budget, rng, progress);
    case 5:
        return detail::Cerca<5>(presenze, k, budget, rng, progress);
    case 6:
        return detail::Cerca<6>(presenze, k, budget, rng, progress);
    case 7:
        return detail::Cerca<7>(presenze, k, budget, rng, progress);
    case 8:
        return detail::Cerca<8>(presenze, k, budget, rng, progress);
    case 9:
        return detail::Cerca<9>(presenze, k, budget, rng, progress);
    case 10:
        return detail::Cerca<10>(presenze, k, budget, rng, progress);
    default:
        return detail::Cerca<0>(presenze, k, budget, rng, progress);
    }
}

} // namespace stats
