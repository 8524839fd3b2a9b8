// chart_demo        a sample chart: title, headings, three lines
// chart_demo stat   the chart as the statistics window stores and feeds it
#include "chart/KwGraficoXY.h"
#include "platform/Events.h"
#include "platform/PropertyBag.h"
#include "platform/Twips.h"

#include <QString>
#include <QWidget>

#include <cmath>

namespace {

// Builds the two-column array a line is drawn from, with both bounds starting at 1: column 1 holds
// x, which is p itself, and column 2 holds f(p).
vb::VbArray serie(int n, double (*f)(int)) {
    vb::VbArray a = vb::VbArray::make2D(vb::VbType::Integer, 1, n, 1, 2);
    for (int p = 1; p <= n; ++p) {
        a.set(p, 1, p);
        a.set(p, 2, f(p));
    }
    return a;
}

void campione(QWidget& form) {
    // The form is the Qt parent and deletes the chart, so nothing here frees it.
    auto* chart = new KwGraficoXY(&form);
    chart->InitProperties();
    chart->setGeometry(4, 4, 760, 300);
    chart->show();
    // Leaves the 4-pixel margin on the right and bottom too: 4 + 760 + 4 = 768 and 4 + 300 + 4 =
    // 308.
    form.resize(768, 308);
    // All properties are set before the first line, because each write redraws the chart empty and
    // would wipe lines already drawn.
    chart->setTitolo(QStringLiteral("Andamento di esempio"));
    chart->setFontSizeTitolo(12);
    chart->setFontBoldTitolo(true);
    chart->setIntestazioneX(QStringLiteral("Estrazione"));
    chart->setIntestazioneY(QStringLiteral("Valore"));
    chart->setColoreGriglia(12632256);
    chart->setColorePerimetro(8421504);
    chart->setValoreMinX(0);
    chart->setValoreMaxX(20);
    chart->setstepX(2);
    // The range must hold every y value below, since one point outside it rejects its whole line.
    // A step of 25 divides the span of 150 into six intervals.
    chart->setValoreMinY(-50);
    chart->setValoreMaxY(100);
    chart->setstepY(25);
    // The values stay within 40 - 45 = -5 and 40 + 45 = 85.
    chart->DisegnaLineaGrafico(serie(20, [](int p) { return 40 + 45 * std::sin(p / 3.0); }), 65280,
                               "Seno", 2);
    // Rises from -34 at p = 1 to 80 at p = 20.
    chart->DisegnaLineaGrafico(serie(20, [](int p) { return -40.0 + 6 * p; }), 33023, "Retta", 1);
    chart->DisegnaLineaGrafico(serie(20, [](int p) { return p % 2 ? 10.0 : -10.0; }), 16711935,
                               "Alterna", 2, 6);
}

void statistiche(QWidget& form) {
    // The values the statistics window keeps in its design for KwGraficoXY1.
    const vb::PropertyBag bag = vb::PropertyBag::fromText(
        QStringLiteral("ColoreGriglia = 12632256\n"
                       "ColorePerimetro = 8421504\n"
                       "ValoreMinX = 0\n"
                       "ValoreMinY = 0\n"
                       "FontName = \"MS Sans Serif\"\n"
                       "FontSize = 8.25\n"
                       "Font = Font(\"MS Sans Serif\", 8.25, 400, False, False, False, 0)\n"
                       "FontNameTitolo = \"MS Sans Serif\"\n"
                       "FontSizeTitolo = 8.25\n"
                       "ForeColor = 4210752\n"));
    auto* chart = new KwGraficoXY(&form);
    // Takes the place of InitProperties: a new control gets exactly one of the two calls.
    chart->ReadProperties(bag);
    const QRect r = vb::twipsRect(60, 0, 11355, 2385);
    chart->setGeometry(r);
    chart->show();
    // QRect's right and bottom are the last pixels inside, so adding 5 leaves a margin of 4. At 15
    // twips per pixel the chart spans x 4 to 760 and the form is 765 wide.
    form.resize(r.right() + 5, r.bottom() + 5);

    chart->ClearGrafico();
    // The minimum Y is not set here and comes from the bag as 0, so the range 0 to 2 holds the 0
    // and 1 values drawn below.
    chart->setValoreMinX(1);
    chart->setValoreMaxX(18);
    chart->setValoreMaxY(2);
    chart->setstepX(1);
    chart->setstepY(1);
    const int numeri[4] = {7, 23, 51, 88};
    const vb::OleColor colori[4] = {65280, 33023, 255, 16711935};
    for (int c = 0; c < 4; ++c) {
        vb::VbArray a = vb::VbArray::make2D(vb::VbType::Integer, 1, 18, 1, 2);
        for (int p = 1; p <= 18; ++p) {
            a.set(p, 1, p);
            // Gives a repeatable pattern of ones and zeros, shifted for each line. With c = 0, p =
            // 1 leaves 7 and gives 0, while p = 5 leaves 35 % 11 = 2 and gives 1. Any 11
            // consecutive p contain three ones.
            a.set(p, 2, ((p * 7 + c * 5) % 11) < 3 ? 1 : 0);
        }
        chart->DisegnaLineaGrafico(a, colori[c], QStringLiteral("Numero %1").arg(numeri[c]), 2);
    }
}

} // namespace

int main(int argc, char** argv) {
    // Qt needs its application object before the first widget; declared first, it also outlives
    // the form.
    vb::Application app(argc, argv);
    app.setApplicationName(QStringLiteral("chart_demo"));
    QWidget form;
    form.setWindowTitle(QStringLiteral("KwGraficoXY"));
    // Shown first: the first resize draws the chart, then the lines go on top.
    form.show();
    vb::guarded([&] {
        // The count is tested before argv[1] is read. Only the exact word stat picks the
        // statistics chart; any other argument, or none, draws the sample.
        if (argc > 1 && QString::fromLocal8Bit(argv[1]) == QLatin1String("stat"))
            statistiche(form);
        else
            campione(form);
    });
    return app.exec();
}
