// Lines, their checks and the errors that reach the caller.
#include "chart/tests/ChartTestSupport.h"
#include "platform/testing/GuiTestSupport.h"

#include <QCoreApplication>

using namespace charttest;

namespace {

// Absent from an empty chart with default colours, so any pixel of it comes from a line, a dot or
// a swatch.
constexpr vb::OleColor Magenta = vb::RGB(255, 0, 255);

// Builds the two-column array that DisegnaLineaGrafico takes: one row per point, x in column 1 and
// y in column 2. Rows start at lb, so two points with lb -3 fill rows -3 and -2.
vb::VbArray points(std::initializer_list<std::pair<int, int>> xy, int lb = 1) {
    vb::VbArray a = vb::VbArray::make2D(vb::VbType::Integer, lb, lb + int(xy.size()) - 1, 1, 2);
    int i = lb;
    for (auto [x, y] : xy) {
        a.set(i, 1, x);
        a.set(i, 2, y);
        ++i;
    }
    return a;
}

// Counts exact matches, so a blended edge pixel of nearly the same colour is not included.
int countColour(const QImage& img, const QColor& c) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += img.pixelColor(x, y) == c;
    return n;
}

TEST(ChartLines, PointsAndSegmentsLandWhereTheValuesMap) {
    auto chart = newChart(600, 400);
    // With the legend on, a swatch in the line's colour would add magenta pixels beside the plot.
    chart->setMostraLegenda(false);
    const Area a = expectedArea(*chart);
    // The rows start at 0 here, so the chart has to follow the array's own lower bound. The first
    // and last points lie on the bottom and top frame lines, where dots are drawn all the same.
    chart->DisegnaLineaGrafico(points({{-90, -100}, {0, 50}, {90, 100}}, 0), Magenta, "L", 1, 7);
    const QImage img = chart->PicGrafBox().Image();
    for (auto [x, y] : {std::pair{-90, -100}, {0, 50}, {90, 100}}) {
        SCOPED_TRACE(x);
        const int cx = px(gridX(*chart, a, x)), cy = py(gridY(*chart, a, y));
        // A dot of diameter 7 reaches three pixels from its centre. Testing two each way leaves
        // its rounded rim out.
        for (int d = -2; d <= 2; ++d) {
            EXPECT_EQ(img.pixelColor(cx + d, cy), rgb(Magenta)); // a dot of diameter 7
            EXPECT_EQ(img.pixelColor(cx, cy + d), rgb(Magenta));
        }
    }
    // Midway along the second segment.
    const int mx = (px(gridX(*chart, a, 0)) + px(gridX(*chart, a, 90))) / 2;
    const int my = (py(gridY(*chart, a, 50)) + py(gridY(*chart, a, 100))) / 2;
    // The exact row a slanted segment takes at its middle depends on rounding, so a match anywhere
    // in a block of 3 by 3 pixels is enough.
    EXPECT_FALSE(inkBox(img, QRect(mx - 1, my - 1, 3, 3), [](const QColor& c) {
                     return c == QColor(255, 0, 255);
                 }).isNull());
}

TEST(ChartLines, DefaultsAreOnePixelSegmentsAndFourPixelDots) {
    auto chart = newChart(600, 400);
    chart->setMostraLegenda(false);
    // One point has no segment, so the pixels counted next belong to the dot alone.
    chart->DisegnaLineaGrafico(points({{-50, 0}}), Magenta, "uno");
    const QImage one = chart->PicGrafBox().Image();
    // A square of 4 by 4 pixels without its four corners: 16 - 4 = 12.
    EXPECT_EQ(countColour(one, rgb(Magenta)), 12); // a 4-pixel round dot
    chart->ClearGrafico();
    chart->DisegnaLineaGrafico(points({{-50, 0}, {50, 0}}), Magenta, "due");
    const QImage two = chart->PicGrafBox().Image();
    const Area a = expectedArea(*chart);
    const int row = py(gridY(*chart, a, 0));
    // The middle of the segment is far from both dots, so the rows above and below it show the
    // segment's thickness and not a dot's.
    const int mid = px(gridX(*chart, a, 0));
    EXPECT_EQ(two.pixelColor(mid, row), rgb(Magenta));
    EXPECT_NE(two.pixelColor(mid, row - 1), rgb(Magenta));
    EXPECT_NE(two.pixelColor(mid, row + 1), rgb(Magenta));
    // Index 0 now holds "due", so ClearGrafico removed the record of "uno" as well as its pixels.
    const auto& rec = *chart->Linee()->at(0);
    EXPECT_EQ(rec.DrawWidth(), 1);
    EXPECT_EQ(rec.DimensionePunto(), 4);
    EXPECT_EQ(rec.sEtichetta(), "due");
    EXPECT_EQ(rec.Colore(), Magenta);
}

TEST(ChartLines, ValuesOutOfRangeAreReportedAndTheLineRejected) {
    struct Case {
        const char* name;
        vb::VbArray values;
        QString message; // empty: accepted
    };
    // Both limits belong to the range: 100 passes, 101 does not. Points are checked in order, x
    // before y within each one, and the first failure is the one reported. With upper bound 0
    // below lower bound 1 the last array has no rows, and it still yields a line.
    const std::vector<Case> cases = {
        {"both ends", points({{-100, -100}, {100, 100}, {-100, 100}}), {}},
        {"x above", points({{0, 0}, {101, 0}}), "Valore x fuori dall'intervallo ammesso: 101"},
        {"x below", points({{-101, 0}}), "Valore x fuori dall'intervallo ammesso: -101"},
        {"y above", points({{0, 0}, {0, 101}}), "Valore y fuori dall'intervallo ammesso: 101"},
        {"x of the third before y of the fifth",
         points({{0, 0}, {0, 0}, {150, 0}, {0, 0}, {0, 150}}),
         "Valore x fuori dall'intervallo ammesso: 150"},
        {"y of the second before x of the third", points({{0, 0}, {0, -120}, {130, 0}}),
         "Valore y fuori dall'intervallo ammesso: -120"},
        {"x before y in one point", points({{-200, 300}}),
         "Valore x fuori dall'intervallo ammesso: -200"},
        {"no points", vb::VbArray::make2D(vb::VbType::Integer, 1, 0, 1, 2), {}},
    };
    auto chart = newChart();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An accepted case leaves its line behind, so each case starts from an empty list and an
        // empty picture.
        chart->ClearGrafico();
        vbtest::MsgBoxRecorder boxes;
        EXPECT_NO_THROW(chart->DisegnaLineaGrafico(c.values, Magenta, "L"));
        if (c.message.isEmpty()) {
            EXPECT_TRUE(boxes.boxes.empty());
            EXPECT_EQ(chart->Linee()->size(), 1u);
        } else {
            // One box even when several values are out of range, as in the cases with two bad
            // points.
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].text, c.message);
            EXPECT_EQ(boxes.boxes[0].icon, vb::MsgIcon::Exclamation);
            EXPECT_EQ(boxes.boxes[0].buttons, vb::MsgButtons::Ok);
            EXPECT_EQ(boxes.boxes[0].title, QCoreApplication::applicationName());
            EXPECT_TRUE(chart->Linee()->empty());
            EXPECT_EQ(countColour(chart->PicGrafBox().Image(), rgb(Magenta)), 0);
        }
    }
}

TEST(ChartLines, AMalformedArrayGivesTheCriticalBoxAndNoLine) {
    struct Case {
        const char* name;
        vb::Variant values;
        QString text;
    };
    // Each entry breaks a different step of reading the array: it is no array, it lacks the second
    // dimension, it lacks column 2, or it has a column 2 missing because its columns are numbered
    // from 0. The first gives error 13, type mismatch, the others error 9, subscript out of range.
    const std::vector<Case> cases = {
        {"not an array", vb::Variant(5), "13- Tipo non corrispondente"},
        {"one dimension", vb::VbArray::make1D(vb::VbType::Integer, 1, 3),
         "9- Indice non incluso nell'intervallo"},
        {"no y column", vb::VbArray::make2D(vb::VbType::Integer, 1, 3, 1, 1),
         "9- Indice non incluso nell'intervallo"},
        {"columns 0 and 1", vb::VbArray::make2D(vb::VbType::Integer, 1, 3, 0, 1),
         "9- Indice non incluso nell'intervallo"},
    };
    auto chart = newChart();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vbtest::MsgBoxRecorder boxes;
        EXPECT_NO_THROW(chart->DisegnaLineaGrafico(c.values, Magenta, "L"));
        ASSERT_EQ(boxes.boxes.size(), 1u);
        // Unlike a value out of range, this failure is shown under the name of the checking
        // routine. The error is handled there and does not reach the caller, as EXPECT_NO_THROW
        // confirms.
        EXPECT_EQ(boxes.boxes[0].title, "KwGraficoXY.ValoriCoerenti");
        EXPECT_EQ(boxes.boxes[0].icon, vb::MsgIcon::Critical);
        EXPECT_EQ(boxes.boxes[0].text, c.text);
        EXPECT_TRUE(chart->Linee()->empty());
        EXPECT_EQ(countColour(chart->PicGrafBox().Image(), rgb(Magenta)), 0);
    }
}

TEST(ChartLines, PenWidthsOutOfRangeGoToTheCallerAndKeepTheRecord) {
    struct Case {
        std::int32_t drawWidth, dimensionePunto;
        int number;
        int colouredBefore; // pixels drawn before the failure: 0 none, 1 some
    };
    // Zero and negative sizes give 380, an invalid property value. 40000 and 32768 exceed 32767,
    // the largest 16-bit Integer, and give 6, overflow. A bad dot size fails before anything
    // coloured is drawn, a bad line width after some pixels are already there.
    for (const Case& c : {Case{0, 4, 380, 1}, Case{40000, 4, 6, 1}, Case{2, 0, 380, 0},
                          Case{2, 32768, 6, 0}, Case{-5, 4, 380, 1}}) {
        SCOPED_TRACE(testing::Message() << c.drawWidth << " " << c.dimensionePunto);
        // The failed line stays in the list, so a shared chart would carry records and pixels from
        // one case into the next.
        auto chart = newChart();
        try {
            chart->DisegnaLineaGrafico(points({{0, 0}, {50, 50}}), Magenta, "L", c.drawWidth,
                                       c.dimensionePunto);
            FAIL() << "no error";
        } catch (const vb::VbError& e) {
            EXPECT_EQ(e.number(), c.number);
        }
        // The record is stored before drawing starts and is not taken back when drawing fails.
        EXPECT_EQ(chart->Linee()->size(), 1u);
        EXPECT_EQ(countColour(chart->PicGrafBox().Image(), rgb(Magenta)) > 0,
                  c.colouredBefore == 1);
    }
}

TEST(ChartLines, ALineBeforeTheFirstDrawingIsAnObjectNotSetError) {
    KwGraficoXY chart; // never resized, never drawn
    chart.InitProperties();
    vbtest::MsgBoxRecorder boxes;
    try {
        chart.DisegnaLineaGrafico(points({{0, 0}}), Magenta, "L");
        FAIL() << "no error";
    } catch (const vb::VbError& e) {
        // The point itself is in range, so no message box appears. What fails is the use of the
        // line list, which is still null at this stage.
        EXPECT_EQ(e.number(), 91);
    }
    EXPECT_EQ(chart.Linee(), nullptr);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST(ChartLines, AColourThatIsNoNumberGoesToTheCallerAndStoresNothing) {
    auto chart = newChart();
    try {
        // The colour is converted before the record is stored, so error 13, type mismatch, leaves
        // the list empty. Had the order been the other way round, a line without a usable colour
        // would remain.
        chart->DisegnaLineaGrafico(points({{0, 0}}), "verde", "L");
        FAIL() << "no error";
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.number(), 13);
    }
    EXPECT_TRUE(chart->Linee()->empty());
    // Numeric texts and other numbers convert.
    chart->DisegnaLineaGrafico(points({{0, 0}}), "255", 42);
    EXPECT_EQ(chart->Linee()->at(0)->Colore(), 255);
    EXPECT_EQ(chart->Linee()->at(0)->sEtichetta(), "42");
}

TEST(ChartLines, APropertyWriteDropsTheLinesAndTheLegendStartsAtTheTopAgain) {
    auto chart = newChart();
    // Stays valid for the whole test because the title written below is empty, so the layout does
    // not move.
    const Area a = expectedArea(*chart);
    chart->DisegnaLineaGrafico(points({{0, 0}}), vb::RGB(0, 200, 200), "A");
    chart->DisegnaLineaGrafico(points({{10, 10}}), vb::RGB(0, 200, 200), "B");
    chart->setTitolo(QString()); // any write
    EXPECT_TRUE(chart->Linee()->empty());
    EXPECT_EQ(countColour(chart->PicGrafBox().Image(), QColor(0, 200, 200)), 0);
    chart->DisegnaLineaGrafico(points({{0, 0}}), Magenta, "C");
    const QImage img = chart->PicGrafBox().Image();
    // The upper left corner of the first legend place. The second place, 19 pixels lower, must be
    // free again although two lines had been listed before the write.
    EXPECT_EQ(img.pixelColor(px(a.right) + 4, py(a.top)), rgb(Magenta));
    EXPECT_NE(img.pixelColor(px(a.right) + 4, py(a.top) + 19), rgb(Magenta));
}

TEST(ChartLines, TheRecordKeepsItsOwnCopyOfThePoints) {
    auto chart = newChart();
    vb::VbArray pts = points({{1, 2}, {3, 4}}, -3);
    chart->DisegnaLineaGrafico(pts, Magenta, "L");
    // Changes the caller's array after the call. The record must still give 1 for this element,
    // and keep the lower bound -3.
    pts.set(-3, 1, 99);
    vb::Variant stored;
    chart->Linee()->at(0)->GetValori(stored);
    EXPECT_EQ(stored.array().LBound(1), -3);
    EXPECT_EQ(stored.array()(-3, 1), 1);
}

} // namespace
