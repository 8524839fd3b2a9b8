#include "stats/engine/CercaColonna.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <random>

using namespace stats;

namespace {
struct SeededRandom : RandomSource {
    std::mt19937 gen{12345};
    std::int16_t lowSeen = 100, highSeen = 0;
    std::int16_t RandomBetween(std::int16_t lo, std::int16_t hi) override {
        lowSeen = std::min(lowSeen, lo);
        highSeen = std::max(highSeen, hi);
        return static_cast<std::int16_t>(std::uniform_int_distribution<int>(lo, hi)(gen));
    }
};

// Plays back fixed picks, then repeats the last combination forever.
struct ScriptedRandom : RandomSource {
    std::deque<std::int16_t> picks;
    std::int16_t RandomBetween(std::int16_t lo, std::int16_t) override {
        if (picks.empty())
            return lo;
        const auto v = picks.front();
        picks.pop_front();
        return v;
    }
};

struct Recorder : SearchProgress {
    std::vector<int> percents;
    int stopAfter = -1;
    bool Avanzamento(std::int16_t p) override {
        percents.push_back(p);
        return stopAfter >= 0 && static_cast<int>(percents.size()) > stopAfter;
    }
};

PresenceMatrix sampleMatrix() {
    PresenceMatrix m;
    m.reset(6);
    // 10 comes out in draws 1, 3, 5; 20 in 2, 4, 6; 30 in 6 only.
    for (int p : {1, 3, 5})
        m.set(10, p);
    for (int p : {2, 4, 6})
        m.set(20, p);
    m.set(30, 6);
    return m;
}
} // namespace

TEST(BudgetRicerca, TenthOfTheCombinationsCappedAt60000) {
    EXPECT_EQ(BudgetRicerca(117480), 11748);
    EXPECT_EQ(BudgetRicerca(2555190), 60000);
}

TEST(CercaCombinazione, KeepsTheFirstBestAndReportsItsSeries) {
    PresenceMatrix m = sampleMatrix();
    ScriptedRandom rng;
    // k = 3, range 88. First try: picks 1,1,1 -> 1,2,3 (never drawn): run 6.
    // Second: 10,19,28 -> 10,20,30: a hit in every draw, run 0. Then ties only.
    rng.picks = {1, 1, 1, 10, 19, 28};
    Recorder progress;
    auto r = CercaCombinazione(m, 3, 250, rng, progress);
    EXPECT_EQ(r.maxConsNeg, 0);
    EXPECT_EQ(r.numeri, (std::vector<std::int16_t>{10, 20, 30}));
    EXPECT_EQ(StringaDerivata(r.derivata), "111112");
    EXPECT_FALSE(r.interrotta);
    // Two improvements (progress 0 each), then 100 and 200 stale tries; ends at 250.
    EXPECT_EQ(progress.percents, (std::vector<int>{0, 0, 40, 80}));
    EXPECT_EQ(r.tentativi, 2 + 250);
}

TEST(CercaCombinazione, StopKeepsTheBestSoFar) {
    PresenceMatrix m = sampleMatrix();
    ScriptedRandom rng;
    rng.picks = {1, 1, 1};
    Recorder progress;
    progress.stopAfter = 0; // stop at the first check, right after the first try
    auto r = CercaCombinazione(m, 3, 60000, rng, progress);
    EXPECT_TRUE(r.interrotta);
    EXPECT_EQ(r.tentativi, 1);
    EXPECT_EQ(r.numeri, (std::vector<std::int16_t>{1, 2, 3}));
    EXPECT_EQ(r.maxConsNeg, 6); // never drawn: the whole window
}

TEST(CercaCombinazione, PicksStayInRangeForEveryK) {
    PresenceMatrix m = sampleMatrix();
    for (int k = 3; k <= 10; ++k) {
        SCOPED_TRACE(k);
        SeededRandom rng;
        Recorder progress;
        auto r = CercaCombinazione(m, k, 2000, rng, progress);
        ASSERT_EQ(static_cast<int>(r.numeri.size()), k);
        for (int i = 0; i < k; ++i) {
            EXPECT_GE(r.numeri[i], 1);
            EXPECT_LE(r.numeri[i], 90);
            if (i) {
                EXPECT_LT(r.numeri[i - 1], r.numeri[i]);
            }
        }
        EXPECT_EQ(rng.lowSeen, 1);
        EXPECT_EQ(rng.highSeen, 91 - k);
        // The reported series and run belong to the reported combination.
        Derivata d(m.width(), 0);
        CalcolaDerivata(d, r.numeri, m);
        EXPECT_EQ(d, r.derivata);
        EXPECT_EQ(CalcolaMaxConsecNeg(d), r.maxConsNeg);
    }
}

namespace {
// A small generator with the host's two calls, final so the search takes its inlined path.
struct Lcg {
    std::uint32_t state = 1;
    std::int16_t RandomBetween(std::int16_t lo, std::int16_t hi) {
        state = state * 1664525u + 1013904223u;
        return static_cast<std::int16_t>(lo + (state >> 8) % std::uint32_t(hi - lo + 1));
    }
    void RandomPicks(std::int16_t* d, int k, std::int16_t range) {
        d[0] = RandomBetween(1, range);
        for (int i = 1; i < k; ++i)
            d[i] = RandomBetween(d[i - 1], range);
    }
};

// The search rule written out plainly: the numbers, longest run and tries it must end with.
struct Atteso {
    std::vector<std::int16_t> numeri;
    std::int16_t maxConsNeg = 100;
    std::int64_t tentativi = 0;
};
Atteso cercaPiana(const PresenceMatrix& m, int k, double budget, Lcg gen) {
    Atteso a;
    std::int32_t stale = 0;
    do {
        std::vector<std::int16_t> numeri(k);
        std::int16_t d = gen.RandomBetween(1, std::int16_t(91 - k));
        numeri[0] = d;
        for (int i = 1; i < k; ++i) {
            d = gen.RandomBetween(d, std::int16_t(91 - k));
            numeri[i] = std::int16_t(d + i);
        }
        Derivata der(m.width(), 0);
        CalcolaDerivata(der, numeri, m);
        const std::int16_t run = CalcolaMaxConsecNeg(der);
        ++a.tentativi;
        if (run < a.maxConsNeg) {
            a.maxConsNeg = run;
            a.numeri = numeri;
            stale = 0;
        } else {
            ++stale;
        }
    } while (stale < budget);
    return a;
}

PresenceMatrix busyMatrix() {
    // Every number out in a few of 18 draws, so the best keeps improving for a while.
    PresenceMatrix m;
    m.reset(18);
    for (int n = 1; n <= 90; ++n)
        for (int p = 1 + n % 5; p <= 18; p += 3 + n % 7)
            m.set(n, p);
    return m;
}
} // namespace

// Each count of numbers has its own loop: all of them, and the one for any other count, try the
// combinations the plain rule tries, and end where it ends (a fractional budget too).
TEST(CercaCombinazione, EveryCountTriesWhatThePlainRuleTries) {
    const PresenceMatrix m = busyMatrix();
    for (int k = 1; k <= 12; ++k) {
        for (double budget : {1.0, 150.5, 700.0}) {
            SCOPED_TRACE(testing::Message() << "k = " << k << ", budget " << budget);
            Lcg seed{std::uint32_t(1000 + 17 * k)};
            const Atteso atteso = cercaPiana(m, k, budget, seed);
            SorgenteGeneratore<Lcg> rng(seed);
            Recorder progress;
            const RisultatoRicerca r = CercaCombinazioneCon(m, k, budget, rng, progress);
            EXPECT_EQ(r.numeri, atteso.numeri);
            EXPECT_EQ(r.maxConsNeg, atteso.maxConsNeg);
            EXPECT_EQ(r.tentativi, atteso.tentativi);
            // The generator is left where the plain rule leaves it.
            Lcg dopo = seed;
            for (std::int64_t t = 0; t < atteso.tentativi; ++t) {
                std::int16_t d[12];
                dopo.RandomPicks(d, k, std::int16_t(91 - k));
            }
            EXPECT_EQ(rng.gen.state, dopo.state);
        }
    }
}

// The search tells a better combination by a threshold on the longest run of draws without a
// hit: for every pattern of an 18-draw window, and for runs anywhere in a full 32-bit window,
// the threshold says "shorter" exactly when the measured run is.
TEST(SogliaCorsa, AgreesWithTheMeasuredRunForEveryPattern) {
    const std::uint32_t finestra18 = (1u << 18) - 1;
    for (int lunga = 0; lunga <= 40; ++lunga) {
        const detail::SogliaCorsa soglia(lunga);
        for (std::uint32_t colpite = 0; colpite <= finestra18; ++colpite)
            ASSERT_EQ(soglia.piuCorta(colpite, finestra18),
                      detail::corsaVuota(colpite, finestra18) < lunga)
                << "lunga " << lunga << ", colpite " << colpite;
        std::mt19937 gen(lunga);
        for (int i = 0; i < 20000; ++i) {
            // Sparse hits, so long runs (up to the whole window) are common.
            std::uint32_t colpite = 0;
            for (int b = gen() % 4; b > 0; --b)
                colpite |= 1u << (gen() % 32);
            ASSERT_EQ(soglia.piuCorta(colpite, ~0u), detail::corsaVuota(colpite, ~0u) < lunga)
                << "lunga " << lunga << ", colpite " << colpite;
        }
    }
}

// A search that runs from its own copy of a small generator hands it back around each progress
// call: what the call draws from the caller's generator (as the window's events may) is seen by
// the search, exactly as when the search draws from the caller's generator in place.
TEST(CercaCombinazione, ACopiedGeneratorMeetsWhatTheProgressCallsDraw) {
    struct Pesca : SearchProgress {
        std::function<void()> pesca;
        bool Avanzamento(std::int16_t) override {
            pesca();
            return false;
        }
    };
    const PresenceMatrix m = busyMatrix();
    for (int k : {3, 7}) {
        SCOPED_TRACE(k);
        Lcg inPosto{42};
        SorgenteGeneratore<Lcg&> perRiferimento(inPosto);
        Pesca daPosto;
        daPosto.pesca = [&] { inPosto.RandomBetween(1, 90); };
        const RisultatoRicerca attesa = CercaCombinazioneCon(m, k, 700, perRiferimento, daPosto);

        SorgenteGeneratore<Lcg> copiata(Lcg{42});
        Pesca daCopia;
        daCopia.pesca = [&] { copiata.gen.RandomBetween(1, 90); };
        const RisultatoRicerca r = CercaCombinazioneCon(m, k, 700, copiata, daCopia);
        EXPECT_EQ(r.numeri, attesa.numeri);
        EXPECT_EQ(r.tentativi, attesa.tentativi);
        EXPECT_EQ(copiata.gen.state, inPosto.state);
    }
}
