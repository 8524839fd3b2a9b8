/*
 * Checks the measures taken on a derivata, the count per draw of how many numbers of a combination
 * came out, and the percentage helper. Tables pair inputs with expected results, and the trace
 * names the series or quotient that failed.
 */
#include "stats/engine/Metriche.h"

#include <gtest/gtest.h>

using namespace stats;

TEST(CalcolaMaxConsecNeg, LongestRunOfZeros) {
    struct Case {
        Derivata series;
        int run;
    };
    const Case cases[] = {
        {{0, 0, 1, 0, 0, 0}, 3}, {{1, 1, 1}, 0}, {{0, 0, 0}, 3}, {{0, 2, 0, 0, 1, 0}, 2},
        {{3, 0, 0, 0, 0}, 4},    {{0}, 1},       {{}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(StringaDerivata(c.series));
        EXPECT_EQ(CalcolaMaxConsecNeg(c.series), c.run);
    }
}

TEST(StringaDerivata, OneDigitPerDrawOldestFirst) {
    EXPECT_EQ(StringaDerivata({0, 1, 0, 0, 1, 0}), "010010");
    EXPECT_EQ(StringaDerivata(Derivata(18, 5)).size(), 18u);
}

TEST(CalcolaDerivata, SumsTheRowsOfTheCombination) {
    PresenceMatrix m;
    m.reset(4);
    m.set(5, 1);
    m.set(5, 3);
    m.set(38, 3);
    m.set(90, 4);
    m.set(1, 2); // not in the combination
    Derivata d(4, 0);
    CalcolaDerivata(d, {5, 38, 90}, m);
    EXPECT_EQ(d, (Derivata{1, 0, 2, 1}));
}

TEST(Percentuale, WholePercentLimitedTo100AndZeroOnError) {
    struct Case {
        double used, total;
        int pct;
    };
    // The fraction is cut, not rounded: 11700 of 11748 is 99.59 and gives 99. A zero total and the
    // huge quotient of 1e9 over 1e-3 both give 0, while 120 of 100 stops at 100.
    const Case cases[] = {{150, 11748, 1}, {11700, 11748, 99}, {60000, 60000, 100}, {0, 60000, 0},
                          {5, 0, 0},       {120, 100, 100},    {1e9, 1e-3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.used << "/" << c.total);
        EXPECT_EQ(Percentuale(c.used, c.total), c.pct);
    }
}
