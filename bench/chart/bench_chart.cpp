// What one row click of the statistics window costs the chart: ClearGrafico and five property
// writes (six full redraws of a 760 x 160 chart), then ten lines of 18 points.
#include "chart/KwGraficoXY.h"
#include "platform/Events.h"
#include "platform/PropertyBag.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Takes its own copy, so sorting leaves the caller's samples in order. An even count gives the
// upper of the two middle values: 200 samples return the 101st smallest. The vector must not be
// empty.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    // Set before the application object exists, because Qt chooses its platform plugin when that
    // is constructed. A platform already named in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    vb::Application app(argc, argv);

    KwGraficoXY chart;
    chart.ReadProperties(vb::PropertyBag::fromText(
        "ColoreGriglia = 12632256\nColorePerimetro = 8421504\nValoreMinX = 0\nValoreMinY = 0\n"
        "FontName = \"MS Sans Serif\"\nFontSize = 8.25\n"
        "Font = Font(\"MS Sans Serif\", 8.25, 400, False, False, False, 0)\n"
        "FontNameTitolo = \"MS Sans Serif\"\nFontSizeTitolo = 8.25\nForeColor = 4210752\n"));
    chart.resize(760, 160);
    chart.show();

    std::vector<vb::VbArray> lines;
    for (int n = 0; n < 10; ++n) {
        vb::VbArray a = vb::VbArray::make2D(vb::VbType::Integer, 1, 18, 1, 2);
        for (int p = 1; p <= 18; ++p) {
            a.set(p, 1, p);
            // Line n has a 1 where 7p + 3n divides by 5, otherwise 0: n = 0 peaks at points 5, 10
            // and 15, n = 1 at 1, 6, 11 and 16.
            a.set(p, 2, (p * 7 + n * 3) % 5 == 0 ? 1 : 0);
        }
        lines.push_back(a);
    }
    const vb::OleColor colours[10] = {65280,   33023, 255,     16711935, 16776960,
                                      8388736, 32768, 8421376, 128,      4210752};

    const int rounds = 200;
    std::vector<double> click, redraw, drawLines;
    QElapsedTimer t;
    // Ten extra rounds run first, so the statistics still hold 200 samples each.
    for (int r = 0; r < rounds + 10; ++r) {
        t.start();
        chart.ClearGrafico();
        chart.setValoreMinX(1);
        chart.setValoreMaxX(18);
        chart.setValoreMaxY(2);
        chart.setstepX(1);
        chart.setstepY(1);
        // The timer keeps running past this reading, so the lines' share is the total less this
        // figure.
        const double afterRedraws = t.nsecsElapsed() / 1e6;
        for (int n = 0; n < 10; ++n)
            chart.DisegnaLineaGrafico(lines[n], colours[n], QString("Numero %1").arg(n + 1), 2);
        const double total = t.nsecsElapsed() / 1e6;
        if (r >= 10) { // the first rounds warm the font caches
            click.push_back(total);
            // One clear plus five setters make six redraws; this is their mean, and the divisor
            // must follow any change to the calls above.
            redraw.push_back(afterRedraws / 6);
            drawLines.push_back(total - afterRedraws);
        }
    }
    std::printf("bench_chart: 760x160 chart, %d rounds\n", rounds);
    std::printf("  one full redraw          median %.3f ms\n", median(redraw));
    std::printf("  ten lines of 18 points   median %.3f ms\n", median(drawLines));
    std::printf("  row click (6 redraws + 10 lines) median %.3f ms, max %.3f ms (goal < 10 ms)\n",
                median(click), *std::max_element(click.begin(), click.end()));
    return 0;
}
