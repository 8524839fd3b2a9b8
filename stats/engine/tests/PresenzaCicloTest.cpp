#include "PresenzaCiclo.h"

#include <gtest/gtest.h>

using namespace stats;

TEST(AmpiezzaCiclo, TheoreticalCycleAndQuotientWindows)
{
    EXPECT_EQ(AmpiezzaCiclo(true, 7), 18);
    const int expected[] = {6, 6, 5, 3, 4, 3, 2, 3}; // k = 3..10
    for (int k = 3; k <= 10; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(AmpiezzaCiclo(false, k), expected[k - 3]);
    }
}

namespace {
// Draw d puts on the wheel the numbers d, d+10, d+20, d+30, d+40 (kept within 1..90),
// except draw 5, where the host answers out-of-range values that must never match.
std::int16_t fixtureDraw(std::int32_t d, std::int32_t pos)
{
    if (d == 5)
        return pos == 1 ? 0 : static_cast<std::int16_t>(90 + pos);
    return static_cast<std::int16_t>((d + 10 * (pos - 1) - 1) % 90 + 1);
}
} // namespace

TEST(CalcolaPresCiclo, MarksEachNumberAtItsWindowPosition)
{
    PresenceMatrix m;
    ASSERT_TRUE(CalcolaPresCiclo(m, 6, 8, fixtureDraw)); // draws 3..8
    EXPECT_EQ(m.width(), 6);
    for (int n = 1; n <= 90; ++n)
        for (int p = 1; p <= 6; ++p) {
            const int d = 2 + p;
            const bool drawn = d != 5 && n >= d && (n - d) % 10 == 0 && n - d <= 40;
            ASSERT_EQ(m.cell(n, p), drawn ? 1 : 0) << "n=" << n << " p=" << p;
        }
    EXPECT_EQ(m.mask(13), 1u << 0);              // drawn at draw 3 only, position 1
    EXPECT_EQ(m.mask(48), 1u << 5);              // draw 8: position 6, the selected draw
}

TEST(CalcolaPresCiclo, WindowStartingBeforeTheFirstDrawGivesNothing)
{
    PresenceMatrix m;
    EXPECT_FALSE(CalcolaPresCiclo(m, 18, 17, fixtureDraw));
    for (int n = 1; n <= 90; ++n)
        EXPECT_EQ(m.mask(n), 0u);
    EXPECT_TRUE(CalcolaPresCiclo(m, 18, 18, fixtureDraw)); // covers draws 1..18
    EXPECT_EQ(m.cell(1, 1), 1);
    EXPECT_EQ(m.cell(18, 18), 1);
}
