/*
 * Checks the core's number rounding, its error type and its result type through their public
 * calls. The rounding cases cover ties and overflow, and the error cases the text of a report. The
 * result cases go from success to failure, then through the form without a value and a value that
 * can only be moved.
 */
#include "core/Result.h"
#include "core/VbError.h"
#include "core/VbMath.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

TEST(Nearest, RoundsHalvesToEven) {
    struct Case {
        double in;
        int out;
    };
    // Ties tell the rule apart: 1.5 and 2.5 both give 2, where rounding halves up would give 3 for
    // the second.
    const Case cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2},  {-0.5, 0}, {-1.5, -2},
                          {2.8, 3}, {5.5, 6}, {3.25, 3}, {7.49, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(vb::nearest(c.in), c.out);
    }
}

TEST(Nearest, OutOfRangeIsOverflow) {
    // 40000 is above int16_t's 32767 but fits the default int32_t, so the type has to be named for
    // the overflow to occur.
    try {
        (void)vb::nearest<std::int16_t>(40000.0);
        FAIL() << "no error";
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.number(), vb::ErrOverflow);
    }
}

TEST(VbError, ReportTextCarriesNumberDescriptionAndLine) {
    EXPECT_EQ(vb::VbError(58).reportText(), "58- File gi\u00e0 esistente");
    EXPECT_EQ(vb::VbError(75, "Accesso negato", 12).reportText(),
              "75- Accesso negato Linea errore 12");
}

// A result says success as success, gives its value, and raises its error only when the value
// is asked of a failure.
TEST(Result, ValueOrErrorAndSuccessReadsAsSuccess) {
    const vb::Result<std::string> good = std::string("storico.txt");
    ASSERT_TRUE(good);
    EXPECT_TRUE(good.ok());
    EXPECT_EQ(*good, "storico.txt");
    EXPECT_EQ(good->size(), 11u);

    const vb::Result<std::string> bad =
        vb::VbError(vb::ErrFileNotFound, "Impossibile trovare il file: a.frz");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().reportText(), "53- Impossibile trovare il file: a.frz");
    try {
        (void)bad.value();
        FAIL() << "no error";
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.reportText(), "53- Impossibile trovare il file: a.frz");
    }

    EXPECT_TRUE(vb::success());
    EXPECT_NO_THROW(vb::success().value());
    const vb::Result<void> failed = vb::VbError(vb::ErrDiskFull);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().reportText(), "61- Disco pieno");
    EXPECT_THROW(failed.value(), vb::VbError);

    // A move-only value moves out whole.
    vb::Result<std::unique_ptr<int>> owned = std::make_unique<int>(7);
    // std::move selects the && overload of value(); on a plain lvalue it would return T&, and
    // unique_ptr cannot be copied from that.
    const std::unique_ptr<int> taken = std::move(owned).value();
    EXPECT_EQ(*taken, 7);
}
