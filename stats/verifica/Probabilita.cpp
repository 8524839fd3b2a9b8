/*
 * Computes the chance of hits in one draw and over several, an exact binomial p-value and Holm's
 * adjustment. The functions share no state. Draws are counted in integers up to one final
 * division, while chances that could underflow or cancel go through logarithms.
 */
#include "stats/verifica/Probabilita.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace verifica {

namespace {

std::uint64_t binomiale(int n, int k) {
    // ProbabilitaColpo relies on this 0: with k = 88 only 2 other numbers are left, so the terms
    // needing more of them vanish.
    if (k < 0 || k > n)
        return 0;
    std::uint64_t c = 1;
    // Each partial product is itself a binomial coefficient, so the division is exact.
    for (int i = 1; i <= k; ++i)
        c = c * static_cast<std::uint64_t>(n - k + i) / static_cast<std::uint64_t>(i);
    return c;
}

} // namespace

double ProbabilitaColpo(int k, int h) {
    if (k < 1 || k > 90 || h < 1)
        return 0;
    // Adds up the draws holding exactly j of the k numbers. For k = 2, h = 2 that is C(88, 3) =
    // 109736 draws out of 43949268, about 1 in 400.
    std::uint64_t favorevoli = 0;
    for (int j = h; j <= std::min(k, 5); ++j)
        favorevoli += binomiale(k, j) * binomiale(90 - k, 5 - j);
    return static_cast<double>(favorevoli) / static_cast<double>(binomiale(90, 5));
}

double ProbabilitaEntro(double p1, int m) {
    if (m <= 0 || p1 <= 0)
        return 0;
    if (p1 >= 1)
        return 1;
    return -std::expm1(m * std::log1p(-p1));
}

double PValueBinomiale(long x, long n, double p) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (n <= 0 || x < 0 || x > n || !(p >= 0 && p <= 1))
        return nan;
    // Here and at p = 1 a zero count times log(0) would make logProb NaN.
    if (p == 0)
        return x == 0 ? 1.0 : 0.0;
    if (p == 1)
        return x == n ? 1.0 : 0.0;

    const double lp = std::log(p), lq = std::log1p(-p);
    const double lnFatt = std::lgamma(static_cast<double>(n) + 1);
    auto logProb = [&](long i) {
        return lnFatt - std::lgamma(static_cast<double>(i) + 1) -
               std::lgamma(static_cast<double>(n - i) + 1) + static_cast<double>(i) * lp +
               static_cast<double>(n - i) * lq;
    };
    const double lx = logProb(x);
    // Outcomes as likely as x within rounding count as no likelier, as the usual test does.
    const double soglia = lx + 1e-7;
    // Terms are relative to x, whose own term is 1, so the sum cannot underflow to 0 before its
    // logarithm is taken.
    double somma = 0;
    for (long i = 0; i <= n; ++i) {
        const double li = logProb(i);
        if (li <= soglia)
            somma += std::exp(li - lx);
    }
    return std::min(1.0, std::exp(lx + std::log(somma)));
}

std::vector<double> CorreggiHolm(const std::vector<double>& p) {
    std::vector<double> out(p.size(), std::numeric_limits<double>::quiet_NaN());
    std::vector<std::size_t> ordine;
    for (std::size_t i = 0; i < p.size(); ++i)
        if (!std::isnan(p[i]))
            ordine.push_back(i);
    // Ties keep their order: the running maximum gives them the same value either way.
    std::stable_sort(ordine.begin(), ordine.end(),
                     [&](std::size_t a, std::size_t b) { return p[a] < p[b]; });
    const double m = static_cast<double>(ordine.size());
    double massimo = 0;
    for (std::size_t j = 0; j < ordine.size(); ++j) {
        // For 0.01, 0.04, 0.03 the sorted products are 0.03, 0.06, 0.04; the running maximum lifts
        // the last to 0.06.
        const double v = std::min(1.0, (m - static_cast<double>(j)) * p[ordine[j]]);
        massimo = std::max(massimo, v);
        out[ordine[j]] = massimo;
    }
    return out;
}

} // namespace verifica
