#include "stats/engine/CercaColonna.h"

#include <gtest/gtest.h>

#include <deque>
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
