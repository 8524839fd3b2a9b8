// One full run (all eleven wheels, k = 10, 18-draw window, latest draw) and the archive load.
#include "bench/common/BareKernel.h"
#include "stats/engine/CercaColonna.h"
#include "archive/DrawArchive.h"
#include "platform/Events.h"
#include "stats/ui/Form1.h"
#include "stats/ui/ModOrvalisScript.h"
#include "archive/ScriptHost.h"

#include <QElapsedTimer>

#include <bit>
#include <cstdio>

using vantero::Form1;

namespace {

struct HostRandom : stats::RandomSource {
    orvalis::ScriptHost& host = ModOrvalisScript::Host();
    std::int16_t RandomBetween(std::int16_t lo, std::int16_t hi) override
    {
        return host.RandomBetween(lo, hi);
    }
};
struct NoWait : stats::SearchProgress {
    bool Avanzamento(std::int16_t) override { return false; }
};


stats::PresenceMatrix presenze(std::int16_t wheel, int last)
{
    stats::PresenceMatrix m;
    stats::CalcolaPresCiclo(m, 18, last, [wheel](std::int32_t d, std::int32_t p) {
        return ModOrvalisScript::DrawnNumber(d, wheel, p, 0);
    });
    return m;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    vb::Application app(argc, argv);
    app.setApplicationName("Vantero");

    // Archive load, from the compressed built-in copy and from the plain file.
    for (const QString& path : {orvalis::ScriptHost::builtInArchivePath(), QStringLiteral(ARCHIVE_FILE)}) {
        double best = 1e9;
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer t;
            t.start();
            orvalis::ScriptHost host;
            host.Startup(path);
            best = std::min(best, t.nsecsElapsed() / 1e6);
        }
        std::printf("archive load (%s): %.1f ms (best of 5; goal < 100 ms)\n",
                    qPrintable(path), best);
    }

    Form1 form;
    form.Form_Load();
    form.show();
    app.processEvents();
    const int last = form.HScroll1->value();

    // 1. The engine with a no-op wait.
    {
        QElapsedTimer t;
        t.start();
        std::int64_t tries = 0;
        for (std::int16_t wheel : orvalis::kWheelNumbers) {
            const stats::PresenceMatrix m = presenze(wheel, last);
            HostRandom rng;
            NoWait wait;
            tries += stats::CercaCombinazione(m, 10, stats::BudgetRicerca(ModOrvalisScript::CombinationCount(90, 10)), rng, wait).tentativi;
        }
        const double s = t.nsecsElapsed() / 1e9;
        std::printf("run, no-op event wait:    %.3f s, %lld tries, %.2f M tries/s\n", s,
                    static_cast<long long>(tries), tries / s / 1e6);
    }

    // 2. The real window: eleven wheels checked, k = 10, the 18-draw window, "ESEGUI".
    double windowRate = 0;
    {
        for (int i = 1; i <= 11; ++i)
            form.ChkRuota[i]->setValue(1);
        form.CmbQuantita->setCurrentText("10");
        form.CmbAmpiezzaDerivata->setListIndex(0);
        QElapsedTimer t;
        t.start();
        form.Command1->click();
        const double s = t.nsecsElapsed() / 1e9;
        windowRate = form.tentativi() / s;
        std::printf("run, real window wait:    %.3f s, %lld tries, %.2f M tries/s, %d rows "
                    "(goal < 0.5 s and >= 5 M tries/s)\n",
                    s, static_cast<long long>(form.tentativi()), windowRate / 1e6, form.ListView1->count());
    }

    // 3. The bare kernel as the physical reference.
    {
        QElapsedTimer t;
        t.start();
        std::int64_t tries = 0;
        for (std::int16_t wheel : orvalis::kWheelNumbers)
            tries += bench::bareKernel(presenze(wheel, last), 10, 60000, ModOrvalisScript::Host()).tries;
        const double s = t.nsecsElapsed() / 1e9;
        const double rate = tries / s;
        std::printf("bare kernel (masks, OR):  %.3f s, %lld tries, %.2f M tries/s; window run / kernel = %.2f\n",
                    s, static_cast<long long>(tries), rate / 1e6, windowRate / rate);
    }
    form.close();
    return 0;
}
