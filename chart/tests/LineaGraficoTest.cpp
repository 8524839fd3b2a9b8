// The line record: its own copy of the points, bounds kept, an empty result from GetValori.
#include "chart/clsLineaGrafico.h"
#include "core/VbError.h"

#include <gtest/gtest.h>

namespace {

TEST(LineaGrafico, NewRecordIsEmpty) {
    clsLineaGrafico rec;
    EXPECT_EQ(rec.Colore(), 0);
    EXPECT_EQ(rec.DrawWidth(), 0);
    EXPECT_EQ(rec.DimensionePunto(), 0);
    EXPECT_EQ(rec.sEtichetta(), QString());
    // The argument starts out holding an array, so finding it empty afterwards shows that
    // GetValori overwrites what it is given.
    vb::Variant out(vb::VbArray::make1D(vb::VbType::Long, 1, 2));
    EXPECT_TRUE(rec.GetValori(out).isEmpty());
    EXPECT_TRUE(out.isEmpty());
}

TEST(LineaGrafico, InitAndGetValoriCopy) {
    // With -4 the first dimension runs from -4 to -2, so a copy rebased to 0 or 1 would fail the
    // bound checks below.
    for (int lb : {0, 1, -4}) {
        SCOPED_TRACE(lb);
        vb::Variant caller(vb::VbArray::make2D(vb::VbType::Integer, lb, lb + 2, 1, 2));
        caller.array().set(lb, 1, 7);
        clsLineaGrafico rec;
        rec.Init(caller);
        // Written after Init: reading 7 further down shows that the record does not share the
        // caller's array.
        caller.array().set(lb, 1, 8);

        vb::Variant got;
        EXPECT_TRUE(rec.GetValori(got).isEmpty()); // the points come through the argument
        ASSERT_TRUE(got.isArray());
        EXPECT_EQ(got.array().LBound(1), lb);
        EXPECT_EQ(got.array().UBound(1), lb + 2);
        EXPECT_EQ(got.array().LBound(2), 1);
        EXPECT_EQ(got.array().UBound(2), 2);
        EXPECT_EQ(got.array().elementType(), vb::VbType::Integer);
        EXPECT_EQ(got.array()(lb, 1), 7);

        // What GetValori hands out is detached too: the 9 written here must not reach the second
        // read.
        got.array().set(lb, 1, 9);
        vb::Variant again;
        rec.GetValori(again);
        EXPECT_EQ(again.array()(lb, 1), 7);
    }
}

TEST(LineaGrafico, ANonArrayIsStoredUnchanged) {
    clsLineaGrafico rec;
    rec.Init(vb::Variant("testo"));
    vb::Variant got;
    rec.GetValori(got);
    EXPECT_EQ(got.toText(), "testo");
}

TEST(VbArray, BoundsAndElementTypeAreChecked) {
    vb::VbArray a = vb::VbArray::make2D(vb::VbType::Integer, 1, 3, 1, 2);
    // Row 4 is past the upper bound 3; the next two lines give one index to a two-dimensional
    // array and ask for a third dimension.
    EXPECT_THROW(a.set(4, 1, 1), vb::VbError);
    EXPECT_THROW(a.get({1}), vb::VbError);
    EXPECT_THROW(a.LBound(3), vb::VbError);
    try {
        // An Integer ends at 32767, so 40000 raises overflow, error 6, instead of wrapping.
        a.set(1, 1, 40000);
        FAIL();
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.number(), 6);
    }
    a.set(1, 2, 2.5); // integers round half to even
    EXPECT_EQ(a(1, 2), 2);
}

} // namespace
