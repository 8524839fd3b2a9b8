/*
 * Sums a combination's presence rows into a hit count per window position, the series from which
 * the longest empty run and digit string are read.
 */
#include "stats/engine/Metriche.h"

#include <cmath>

namespace stats {

void CalcolaDerivata(Derivata& aColDerivata, const std::vector<std::int16_t>& aCol,
                     const PresenceMatrix& presenze) {
    const int w = presenze.width();
    // Resizing keeps values already there, so pass an empty or zeroed series to count this
    // combination alone.
    aColDerivata.resize(w);
    for (std::int16_t n : aCol) {
        const std::uint8_t* row = presenze.row(n);
        for (int p = 0; p < w; ++p)
            aColDerivata[p] = static_cast<std::uint8_t>(aColDerivata[p] + row[p]);
    }
}

std::int16_t CalcolaMaxConsecNeg(const Derivata& aCol) {
    std::int16_t run = 0, best = 0;
    for (std::uint8_t v : aCol) {
        if (v == 0) {
            if (++run > best)
                best = run;
        } else {
            run = 0;
        }
    }
    return best;
}

std::string StringaDerivata(const Derivata& aCol) {
    std::string s;
    for (std::uint8_t v : aCol)
        s += std::to_string(v);
    return s;
}

std::int16_t Percentuale(double used, double total) {
    if (!(total != 0))
        return 0;
    const double q = std::floor(used * 100.0 / total);
    // Tested before the cast, since converting an out-of-range double is undefined; NaN ends here
    // too.
    if (!std::isfinite(q) || q < -32768.0 || q > 32767.0)
        return 0;
    return static_cast<std::int16_t>(q > 100 ? 100 : q);
}

} // namespace stats
