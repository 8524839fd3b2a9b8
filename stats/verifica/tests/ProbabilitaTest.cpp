#include "stats/verifica/Probabilita.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace verifica;

namespace {

// Binomial coefficient as a long double, for the checks below.
long double comb(int n, int k) {
    long double c = 1;
    for (int i = 1; i <= k; ++i)
        c = c * (n - k + i) / i;
    return c;
}

// Seen from the other side: of the k chosen numbers, j are among the 5 drawn.
long double colpoDalLatoDellaCombinazione(int k, int h) {
    long double p = 0;
    for (int j = h; j <= std::min(k, 5); ++j)
        p += comb(5, j) * comb(85, k - j) / comb(90, k);
    return p;
}

// Direct summation of the two-sided test, no logarithms.
double pValueDiretto(int x, int n, double p) {
    auto pr = [&](int i) {
        return static_cast<double>(comb(n, i) * std::pow(p, i) * std::pow(1 - p, n - i));
    };
    const double d = pr(x);
    double s = 0;
    for (int i = 0; i <= n; ++i)
        if (pr(i) <= d * (1 + 1e-7))
            s += pr(i);
    return std::min(1.0, s);
}

} // namespace

TEST(ProbabilitaColpo, KnownValues) {
    EXPECT_DOUBLE_EQ(ProbabilitaColpo(1, 1), 5.0 / 90);
    EXPECT_DOUBLE_EQ(ProbabilitaColpo(2, 2), 1 / 400.5);
    EXPECT_DOUBLE_EQ(ProbabilitaColpo(3, 2), 860.0 / 117480);
    EXPECT_DOUBLE_EQ(ProbabilitaColpo(3, 1), 1 - 98770.0 / 117480);
}

TEST(ProbabilitaEntro, TableOfCases) {
    struct Riga {
        int k, h, m;
    };
    const Riga righe[] = {{1, 1, 1}, {2, 2, 1}, {3, 1, 9},  {3, 2, 9},  {3, 3, 18},
                          {5, 2, 4}, {7, 3, 2}, {10, 1, 9}, {10, 3, 1}, {4, 2, 500}};
    for (const Riga& r : righe) {
        SCOPED_TRACE(testing::Message() << "k " << r.k << " h " << r.h << " m " << r.m);
        const long double p1 = colpoDalLatoDellaCombinazione(r.k, r.h);
        const long double atteso = 1 - std::pow(1 - p1, static_cast<long double>(r.m));
        EXPECT_NEAR(ProbabilitaEntro(ProbabilitaColpo(r.k, r.h), r.m), static_cast<double>(atteso),
                    1e-14 * static_cast<double>(atteso));
    }
    EXPECT_EQ(ProbabilitaEntro(0.1, 0), 0);
    // A tiny chance is not lost to 1 - (1 - p)^m.
    EXPECT_NEAR(ProbabilitaEntro(1e-18, 3), 3e-18, 1e-30);
}

TEST(PValueBinomiale, KnownValues) {
    EXPECT_NEAR(PValueBinomiale(3, 10, 0.5), 0.34375, 1e-12);
    EXPECT_NEAR(PValueBinomiale(682, 925, 0.75), 0.3824915595748515, 1e-12);
    EXPECT_NEAR(PValueBinomiale(5, 10, 0.5), 1.0, 1e-12);
}

TEST(PValueBinomiale, MatchesDirectSummationForSmallN) {
    struct Riga {
        int x, n;
        double p;
    };
    const Riga righe[] = {{0, 5, 0.1},   {1, 5, 0.1},  {5, 5, 0.1},   {2, 12, 0.3},   {9, 12, 0.3},
                          {4, 20, 0.05}, {0, 30, 0.2}, {13, 30, 0.2}, {17, 25, 0.66}, {1, 1, 0.4}};
    for (const Riga& r : righe) {
        SCOPED_TRACE(testing::Message() << r.x << " of " << r.n << " p " << r.p);
        const double atteso = pValueDiretto(r.x, r.n, r.p);
        EXPECT_NEAR(PValueBinomiale(r.x, r.n, r.p), atteso, 1e-11 * std::max(atteso, 1e-300));
    }
}

TEST(PValueBinomiale, LargeNAgreesWithTheNormalApproximation) {
    struct Riga {
        long x, n;
        double p;
    };
    const Riga righe[] = {
        {6100, 20000, 0.3}, {5870, 20000, 0.3}, {2400, 60000, 0.0416}, {30300, 60000, 0.5}};
    for (const Riga& r : righe) {
        SCOPED_TRACE(testing::Message() << r.x << " of " << r.n);
        const double media = r.n * r.p;
        const double sd = std::sqrt(r.n * r.p * (1 - r.p));
        const double z = (std::abs(r.x - media) - 0.5) / sd;
        const double normale = std::erfc(z / std::sqrt(2.0));
        EXPECT_NEAR(PValueBinomiale(r.x, r.n, r.p), normale, 0.05 * normale);
    }
}

TEST(PValueBinomiale, EdgesAndHugeN) {
    // All misses when misses are likely: nothing is less surprising.
    EXPECT_DOUBLE_EQ(PValueBinomiale(0, 10, 0.01), 1.0);
    EXPECT_NEAR(PValueBinomiale(0, 10, 0.5), 2.0 / 1024, 1e-15);
    EXPECT_NEAR(PValueBinomiale(10, 10, 0.5), 2.0 / 1024, 1e-15);
    // All hits at 0.3: the least likely outcome of all, alone in its tail.
    EXPECT_NEAR(PValueBinomiale(50, 50, 0.3), std::pow(0.3, 50), 1e-9 * std::pow(0.3, 50));
    // Tens of thousands of cases: no overflow, a tiny but finite value far out.
    const double lontano = PValueBinomiale(40000, 80000, 0.45);
    EXPECT_TRUE(std::isfinite(lontano));
    EXPECT_GT(lontano, 0);
    EXPECT_LT(lontano, 1e-100);
    EXPECT_NEAR(PValueBinomiale(36000, 80000, 0.45), 1.0, 1e-6);
    EXPECT_EQ(PValueBinomiale(0, 80000, 0.45), 0.0); // beyond the smallest double
    EXPECT_TRUE(std::isnan(PValueBinomiale(0, 0, 0.5)));
    EXPECT_TRUE(std::isnan(PValueBinomiale(3, 2, 0.5)));
}

// Values worked by hand from the step-down rule: sort, multiply the j-th smallest by
// m - j + 1, cap at 1, carry the running maximum.
TEST(CorreggiHolm, KnownValues) {
    const double nan = std::nan("");
    struct Riga {
        const char* cosa;
        std::vector<double> p, attesi;
    };
    const Riga righe[] = {
        {"four, out of order", {0.01, 0.04, 0.03, 0.005}, {0.03, 0.06, 0.06, 0.02}},
        {"the maximum carries down", {0.011, 0.04, 0.01}, {0.03, 0.04, 0.03}},
        {"capped at one", {0.6, 0.7}, {1, 1}},
        {"ties", {0.01, 0.01, 0.5}, {0.03, 0.03, 0.5}},
        {"one test: nothing changes", {0.03}, {0.03}},
        {"a wheel without cases counts for nothing", {nan, 0.02, 0.5}, {nan, 0.04, 0.5}},
        {"eleven wheels, one lucky",
         {0.02, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.85, 0.9, 0.95, 1},
         {0.22, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"none", {}, {}},
    };
    for (const Riga& r : righe) {
        SCOPED_TRACE(r.cosa);
        const std::vector<double> c = CorreggiHolm(r.p);
        ASSERT_EQ(c.size(), r.attesi.size());
        for (std::size_t i = 0; i < c.size(); ++i) {
            if (std::isnan(r.attesi[i]))
                EXPECT_TRUE(std::isnan(c[i])) << i;
            else
                EXPECT_NEAR(c[i], r.attesi[i], 1e-15) << i;
        }
    }
}
