#include "core/VbError.h"
#include "core/VbMath.h"

#include <gtest/gtest.h>

TEST(Nearest, RoundsHalvesToEven)
{
    struct Case { double in; int out; };
    const Case cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {2.8, 3},
                          {5.5, 6}, {3.25, 3}, {7.49, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(vb::nearest(c.in), c.out);
    }
}

TEST(Nearest, OutOfRangeIsOverflow)
{
    try {
        (void)vb::nearest<std::int16_t>(40000.0);
        FAIL() << "no error";
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.number(), vb::ErrOverflow);
    }
}

TEST(VbError, ReportTextCarriesNumberDescriptionAndLine)
{
    EXPECT_EQ(vb::VbError(58).reportText(), "58- File gi\u00e0 esistente");
    EXPECT_EQ(vb::VbError(75, "Accesso negato", 12).reportText(),
              "75- Accesso negato Linea errore 12");
}
