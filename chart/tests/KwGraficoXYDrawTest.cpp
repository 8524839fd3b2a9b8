// The picture the chart draws, read back from its surface.
#include "chart/tests/ChartTestSupport.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

#include <set>

using namespace charttest;

namespace {

// Four clearly different colours, so a pixel's colour tells which part of the chart it belongs to.
constexpr vb::OleColor Griglia = vb::RGB(0, 160, 0);
constexpr vb::OleColor Perimetro = vb::RGB(0, 0, 255);
constexpr vb::OleColor Area_ = vb::RGB(255, 255, 224);
constexpr vb::OleColor Numeri = vb::RGB(200, 0, 0);

// Tests call make() first, since chart is null until then. image() reads the surface at the moment
// of the call, so an image taken before a change does not show it.
class ChartDrawing : public ::testing::Test {
protected:
    void make(int w, int h) {
        chart = newChart(w, h);
        chart->setColoreGriglia(Griglia);
        chart->setColorePerimetro(Perimetro);
        chart->setBackColorAreaGraf(Area_);
        chart->setForeColor(Numeri);
    }
    QImage image() { return chart->PicGrafBox().Image(); }
    std::unique_ptr<KwGraficoXY> chart;
};

TEST(ChartEnvironment, OffscreenLogicalDpi) {
    // The numbers below follow the screen's twips per pixel; say which screen they ran on.
    const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    RecordProperty("logical_dpi", QString::number(dpi).toStdString());
    // There are 1440 twips to the inch: at 96 dots per inch a pixel is 15 twips high.
    EXPECT_DOUBLE_EQ(vb::TPPY(), 1440.0 / dpi);
}

TEST_F(ChartDrawing, DefaultGridHasTwentyOneLinesEachWayAtTheLayoutPositions) {
    make(500, 300);
    const Area a = expectedArea(*chart);
    const QImage img = image();
    const int L = px(a.left), R = px(a.right), T = py(a.top), B = py(a.bottom);

    // A row between the two top horizontal lines crosses every vertical line once.
    const int row = py((gridY(*chart, a, 100) + gridY(*chart, a, 90)) / 2.0);
    // Collecting the columns in sets makes a missing line, an extra line and a shifted line all
    // fail the same comparison.
    std::set<int> expectedCols, cols;
    for (int k = -90; k <= 90; k += 10)
        expectedCols.insert(px(gridX(*chart, a, k)));
    // Starts after L and stops before R because the frame covers those two columns. Any pixel here
    // that is not grid colour has to be plain plot background.
    for (int x = L + 1; x < R; ++x) {
        const QColor c = img.pixelColor(x, row);
        if (c == rgb(Griglia))
            cols.insert(x);
        else
            EXPECT_EQ(c, rgb(Area_)) << "x " << x;
    }
    EXPECT_EQ(cols, expectedCols);
    EXPECT_EQ(expectedCols.size(), 19u); // the lines at -100 and 100 lie under the frame
    EXPECT_EQ(px(gridX(*chart, a, -100)), L);
    EXPECT_EQ(px(gridX(*chart, a, 100)), R);

    // The column at the value -95 lies halfway between two vertical lines, so walking down it
    // meets the horizontal lines alone.
    const int col = px((gridX(*chart, a, -100) + gridX(*chart, a, -90)) / 2.0);
    std::set<int> expectedRows, rows;
    for (int k = -90; k <= 90; k += 10)
        expectedRows.insert(py(gridY(*chart, a, k)));
    for (int y = T + 1; y < B; ++y) {
        const QColor c = img.pixelColor(col, y);
        if (c == rgb(Griglia))
            rows.insert(y);
        else
            EXPECT_EQ(c, rgb(Area_)) << "y " << y;
    }
    EXPECT_EQ(rows, expectedRows);
    EXPECT_EQ(expectedRows.size(), 19u);

    // A vertical line runs the whole height of the plot area.
    const int x0 = px(gridX(*chart, a, 0));
    for (int y = T + 1; y < B; ++y)
        ASSERT_EQ(img.pixelColor(x0, y), rgb(Griglia)) << "y " << y;

    // The frame, over the grid, on all four sides; outside it the chart background.
    for (int x = L; x <= R; ++x) {
        ASSERT_EQ(img.pixelColor(x, T), rgb(Perimetro)) << "top x " << x;
        ASSERT_EQ(img.pixelColor(x, B), rgb(Perimetro)) << "bottom x " << x;
    }
    for (int y = T; y <= B; ++y) {
        ASSERT_EQ(img.pixelColor(L, y), rgb(Perimetro)) << "left y " << y;
        ASSERT_EQ(img.pixelColor(R, y), rgb(Perimetro)) << "right y " << y;
    }
    EXPECT_EQ(img.pixelColor(img.width() - 1, 0), rgb(vb::SystemColor(15)));
    // One pixel right of the frame, at mid height, the control's own background must already show:
    // the plot background may not spill out.
    EXPECT_EQ(img.pixelColor(R + 1, (T + B) / 2), rgb(vb::SystemColor(15)));
}

TEST_F(ChartDrawing, XNumbersAreCentredUnderTheirLines) {
    make(1000, 300);
    const Area a = expectedArea(*chart);
    const QImage img = image();
    // The distance between neighbouring lines in pixels, which bounds how wide the search window
    // for one number may be.
    const int step = px(gridX(*chart, a, 10)) - px(gridX(*chart, a, 0));
    // From -90 on: the number -100 shares its corner with the lowest y number.
    for (int k = -90; k <= 100; k += 10) {
        SCOPED_TRACE(k);
        const int cx = px(gridX(*chart, a, k));
        // The window is centred on the line and slightly narrower than one step, so a neighbour's
        // digits stay out of it. With a step of 40 pixels it runs from cx - 19 over 38 columns.
        const QRect ink =
            inkBox(img, QRect(cx - step / 2 + 1, py(a.bottom) + 1, step - 2, 40), reddish);
        ASSERT_FALSE(ink.isNull());
        // The middle of the inked box is compared, not the text's own box, so the blank space
        // around the digits accounts for a small offset; two pixels are allowed.
        EXPECT_NEAR((ink.left() + ink.right()) / 2.0, cx, 2.0);
        EXPECT_GE(ink.top(), py(a.bottom) + 1);
    }
}

TEST_F(ChartDrawing, NegativeStepWithMinBelowMaxDrawsNoHorizontalLinesNorYNumbers) {
    make(500, 300);
    // The default range runs upwards from -100 to 100, so a step of -10 leads away from the
    // maximum.
    chart->setstepY(-10);
    const Area a = expectedArea(*chart);
    const QImage img = image();
    // Vertical lines are still drawn, so the column is taken between two of them, at the value
    // -95, where a horizontal line would be the one thing to break the background.
    const int col = px((gridX(*chart, a, -100) + gridX(*chart, a, -90)) / 2.0);
    for (int y = py(a.top) + 1; y < py(a.bottom); ++y)
        ASSERT_EQ(img.pixelColor(col, y), rgb(Area_)) << "y " << y;
    // The region is the margin left of the plot and ends at the row of the bottom frame line. The
    // x numbers start below that row and are in the same colour, so a taller region would pick
    // them up.
    EXPECT_TRUE(inkBox(img, QRect(0, 0, px(a.left) - 1, py(a.bottom) + 1), reddish).isNull());
    // The negative step is kept as written, not corrected.
    EXPECT_EQ(chart->stepY(), -10);
}

TEST_F(ChartDrawing, LegendSwatchesAreFifteenPixelsSquareNineteenApart) {
    make(500, 300);
    const Area a = expectedArea(*chart);
    vb::VbArray pts = vb::VbArray::make2D(vb::VbType::Integer, 1, 2, 1, 2);
    pts.set(1, 1, -50);
    pts.set(2, 1, 50);
    const vb::OleColor colours[3] = {vb::RGB(255, 0, 255), vb::RGB(0, 200, 200),
                                     vb::RGB(250, 120, 0)};
    // The line width grows from 1 to 3 with i, which shows that the swatch size does not follow
    // it.
    for (int i = 0; i < 3; ++i)
        chart->DisegnaLineaGrafico(pts, colours[i], QString("Linea %1").arg(i), i + 1);
    const QImage img = image();
    const int xL = px(a.right) + 4;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Swatch tops lie at 0, 19 and 38 pixels below the plot's top: 15 pixels of colour and
        // then a gap of 4.
        const int y0 = py(a.top) + 19 * i;
        const QColor c = rgb(colours[i]);
        for (int y = y0; y < y0 + 15; ++y)
            for (int x = xL; x < xL + 15; ++x)
                ASSERT_EQ(img.pixelColor(x, y), c) << x << "," << y;
        // Walks a ring one pixel outside the square, corners included, as k runs from -1 to 15.
        // Together with the filled square above it this fixes the size exactly.
        for (int k = -1; k <= 15; ++k) {
            EXPECT_NE(img.pixelColor(xL - 1, y0 + k), c);
            EXPECT_NE(img.pixelColor(xL + 15, y0 + k), c);
            EXPECT_NE(img.pixelColor(xL + k, y0 - 1), c);
            EXPECT_NE(img.pixelColor(xL + k, y0 + 15), c);
        }
    }
}

TEST_F(ChartDrawing, TitleIsCentredOverThePlotArea) {
    make(500, 300);
    chart->setFontSizeTitolo(14);
    chart->setForeColorTitolo(vb::RGB(0, 0, 200));
    // The fixture's blue frame would count as bluish ink, so it becomes black and the title is the
    // blue part.
    chart->setColorePerimetro(vb::RGB(0, 0, 0));
    chart->setTitolo("Titolo di prova");
    // Left and right do not depend on the title's height, so the zero band does no harm here. The
    // top is not taken from this area but searched for in the picture.
    const Area a = expectedArea(*chart, 0);
    const QImage img = image();
    int frameTop = -1;
    const int midX = (px(a.left) + px(a.right)) / 2;
    // Goes down from the upper edge until two columns 37 pixels apart are black in the same row.
    // Vertical grid lines are green and the title is blue, so the first such row is the frame's
    // top line.
    for (int y = 0; y < img.height() && frameTop < 0; ++y)
        if (img.pixelColor(midX + 3, y) == QColor(0, 0, 0) &&
            img.pixelColor(midX + 40, y) == QColor(0, 0, 0))
            frameTop = y;
    ASSERT_GT(frameTop, 0);
    // The region stops on the row before the frame, so what is measured is the title band alone.
    const QRect ink = inkBox(img, QRect(0, 0, img.width(), frameTop), bluish);
    ASSERT_FALSE(ink.isNull());
    EXPECT_NEAR((ink.left() + ink.right()) / 2.0, (px(a.left) + px(a.right)) / 2.0, 2.0);
    EXPECT_GE(ink.top(), 1);
    EXPECT_LT(ink.bottom(), frameTop);
    // The title's font leaves the chart's as it was.
    EXPECT_EQ(chart->FontSize(), 8.25f);
    EXPECT_EQ(chart->PicGrafBox().Font().Size, 8.25f);
}

TEST_F(ChartDrawing, YHeadingReadsUpwardsOnePixelFromTheLeftCentredOnThePlotHeight) {
    make(500, 300);
    chart->setValoreMinY(0); // the y numbers then fit their margin
    chart->setForeColorIntestazioniXY(vb::RGB(0, 0, 200));
    chart->setIntestazioneY("MMMM.........");
    const Area a = expectedArea(*chart);
    const QImage img = image();
    // The heading stands in a strip one "W" wide at the left edge. The strip ends before the
    // frame, which is blue in this test and would otherwise be counted as heading.
    const int band = px(chart->PicGrafBox().TextWidth("W"));
    const QRect ink = inkBox(img, QRect(0, 0, band, img.height()), bluish);
    ASSERT_FALSE(ink.isNull());
    // Column 0 must stay free of ink, while the next check wants the ink to begin by column 4,
    // which leaves room for the blank space beside the glyphs.
    EXPECT_TRUE(inkBox(img, QRect(0, 0, 1, img.height()), bluish).isNull());
    EXPECT_LE(ink.left(), 4);
    EXPECT_GT(ink.height(), 3 * ink.width()); // it runs along the height
    EXPECT_NEAR((ink.top() + ink.bottom()) / 2.0, (py(a.top) + py(a.bottom)) / 2.0, 3.0);
    // The capitals come first, so they are at the bottom when it reads upwards. Without faces
    // (off screen on Windows) every glyph is the same box: nothing to tell them apart.
    if (QFontDatabase::families().isEmpty())
        return;
    // The mean row of the ink tells which end is heavier, as capitals hold far more ink than dots.
    // Rows count downwards, so for ink from row 100 to row 200 the mean must lie beyond 155.
    double sum = 0;
    int n = 0;
    for (int y = ink.top(); y <= ink.bottom(); ++y)
        for (int x = ink.left(); x <= ink.right(); ++x)
            if (bluish(img.pixelColor(x, y))) {
                sum += y;
                ++n;
            }
    EXPECT_GT(sum / n, (ink.top() + ink.bottom()) / 2.0 + 5);
}

TEST_F(ChartDrawing, WithoutLegendThePlotAreaReachesTwoPixelsFromTheRightEdge) {
    make(500, 300);
    // Top and bottom do not depend on the legend, so this row serves both before and after it is
    // switched off.
    const int mid = py((expectedArea(*chart).top + expectedArea(*chart).bottom) / 2.0);
    const int withLegend = px(expectedArea(*chart).right);
    EXPECT_EQ(image().pixelColor(withLegend, mid), rgb(Perimetro));
    chart->setMostraLegenda(false);
    const QImage img = image();
    // The right side is now ScaleWidth less two pixels, so in an image 500 wide the frame stands
    // in column 498 and one column of background remains.
    EXPECT_EQ(img.pixelColor(img.width() - 2, mid), rgb(Perimetro));
    EXPECT_EQ(img.pixelColor(img.width() - 1, mid), rgb(vb::SystemColor(15)));
    // The old frame column must have been drawn over, which shows that the setter redrew the chart
    // and did not just store the flag.
    EXPECT_NE(img.pixelColor(withLegend, mid), rgb(Perimetro));

    // No swatch is drawn either.
    vb::VbArray pts = vb::VbArray::make2D(vb::VbType::Integer, 1, 1, 1, 2);
    chart->DisegnaLineaGrafico(pts, vb::RGB(255, 0, 255), "x");
    const QImage after = chart->PicGrafBox().Image();
    for (int y = 0; y < py(expectedArea(*chart).bottom); ++y)
        ASSERT_EQ(after.pixelColor(img.width() - 1, y), rgb(vb::SystemColor(15))) << y;
}

} // namespace
