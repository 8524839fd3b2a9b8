#include "stats/engine/PresenzaCiclo.h"

#include <gtest/gtest.h>

using namespace stats;

TEST(AmpiezzaCiclo, TheoreticalCycleAndQuotientWindows) {
    EXPECT_EQ(AmpiezzaCiclo(true, 7), 18);
    const int expected[] = {6, 6, 5, 3, 4, 3, 2, 3}; // k = 3..10
    for (int k = 3; k <= 10; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(AmpiezzaCiclo(false, k), expected[k - 3]);
    }
}

namespace {
// Draw d puts on the wheel the numbers d, d+10, d+20, d+30, d+40 (kept within 1..90),
// except draw 5, where the host answers out-of-range values that must never match at positions
// 1 to 4 (the last position is 45, as usual).
std::int16_t fixtureDraw(std::int32_t d, std::int32_t pos) {
    if (d == 5 && pos < 5)
        return pos == 1 ? 0 : static_cast<std::int16_t>(90 + pos);
    return static_cast<std::int16_t>((d + 10 * (pos - 1) - 1) % 90 + 1);
}
} // namespace

TEST(CalcolaPresCiclo, MarksEachNumberAtItsWindowPosition) {
    PresenceMatrix m;
    ASSERT_TRUE(CalcolaPresCiclo(m, 6, 8, fixtureDraw)); // draws 3..8
    EXPECT_EQ(m.width(), 6);
    for (int n = 1; n <= 90; ++n)
        for (int p = 1; p <= 6; ++p) {
            const int d = 2 + p;
            const bool drawn = d == 5 ? n == 45 : n >= d && (n - d) % 10 == 0 && n - d <= 40;
            ASSERT_EQ(m.cell(n, p), drawn ? 1 : 0) << "n=" << n << " p=" << p;
        }
    EXPECT_EQ(m.mask(13), 1u << 0); // drawn at draw 3 only, position 1
    EXPECT_EQ(m.mask(48), 1u << 5); // draw 8: position 6, the selected draw
}

TEST(CalcolaPresCiclo, WindowStartingBeforeTheFirstDrawGivesNothing) {
    PresenceMatrix m;
    EXPECT_FALSE(CalcolaPresCiclo(m, 18, 17, fixtureDraw));
    for (int n = 1; n <= 90; ++n)
        EXPECT_EQ(m.mask(n), 0u);
    EXPECT_TRUE(CalcolaPresCiclo(m, 18, 18, fixtureDraw)); // covers draws 1..18
    EXPECT_EQ(m.cell(1, 1), 1);
    EXPECT_EQ(m.cell(18, 18), 1);
}

namespace {
// Wheel drawn only at draws 10..20 and 30..: before 10 it did not exist, 21..29 are a gap.
std::int16_t wheelWithGaps(std::int32_t d, std::int32_t pos) {
    if (d < 10 || (d > 20 && d < 30))
        return 0;
    return fixtureDraw(d, pos);
}
} // namespace

TEST(VerificaPresCiclo, AWindowTheWheelWasNotDrawnInGivesNoRow) {
    using M = StatoFinestra::Motivo;
    const struct {
        int width, last;
        M motivo;
        int mancanti;
    } cases[] = {
        {6, 5, M::PrimaDellArchivio, 0},  // starts at draw 0
        {6, 6, M::RuotaNonEstratta, 6},   // draws 1..6: the wheel did not exist yet
        {18, 18, M::RuotaNonEstratta, 9}, // draws 1..18: not drawn at 1..9
        {6, 14, M::RuotaNonEstratta, 1},  // draws 9..14: 9 is missing
        {6, 15, M::Completa, 0},          // draws 10..15
        {6, 16, M::Completa, 0},          // draws 11..16
        {6, 20, M::Completa, 0},
        {6, 21, M::RuotaNonEstratta, 1}, // the first draw of the gap
        {3, 29, M::RuotaNonEstratta, 3}, // inside the gap
        {6, 35, M::Completa, 0},         // draws 30..35, after the gap
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.width << " last " << c.last);
        PresenceMatrix m;
        const StatoFinestra s = VerificaPresCiclo(m, c.width, c.last, wheelWithGaps);
        EXPECT_EQ(s.motivo, c.motivo);
        EXPECT_EQ(s.estrazioniMancanti, c.mancanti);
        EXPECT_EQ(s.ampiezza, c.width);
        EXPECT_EQ(CalcolaPresCiclo(m, c.width, c.last, wheelWithGaps), c.motivo == M::Completa);
    }
}
