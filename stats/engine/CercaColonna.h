#pragma once

#include "Metriche.h"

#include <cstdint>
#include <vector>

namespace stats {

// Where the search takes its random picks from (the host's generator).
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual std::int16_t RandomBetween(std::int16_t low, std::int16_t high) = 0;
    // One try's k picks: d[0] from 1..range, each next one from the previous..range. A source
    // may answer them in one call; the picks must be those RandomBetween would give in turn.
    virtual void RandomPicks(std::int16_t* d, int k, std::int16_t range)
    {
        d[0] = RandomBetween(1, range);
        for (int i = 1; i < k; ++i)
            d[i] = RandomBetween(d[i - 1], range);
    }
};

// Told the share of the budget used, after every improvement and every 100 tries without one;
// returns true when the user asked to stop.
class SearchProgress {
public:
    virtual ~SearchProgress() = default;
    virtual bool Avanzamento(std::int16_t percentuale) = 0;
};

struct RisultatoRicerca {
    std::int16_t maxConsNeg = 100;      // best longest negative run met
    std::vector<std::int16_t> numeri;   // its combination, ascending
    Derivata derivata;                  // its derived series
    std::int64_t tentativi = 0;         // combinations tried
    bool interrotta = false;            // ended by a stop request
};

// Tries without improvement that end a search: a tenth of the combinations, at most 60000.
double BudgetRicerca(double combinationCount);

// The random search for the combination of k numbers (3..10) with the shortest longest run of
// draws without a hit. The first combination met wins a tie.
RisultatoRicerca CercaCombinazione(const PresenceMatrix& presenze, int k, double budget,
                                   RandomSource& rng, SearchProgress& progress);

} // namespace stats
