// One full run (all eleven wheels, k = 10, 18-draw window, latest draw) and the archive load.
// With --rows, only the rows of seeded runs, to compare two builds.
#include "archive/DrawArchive.h"
#include "archive/ScriptHost.h"
#include "bench/common/BareKernel.h"
#include "platform/Events.h"
#include "stats/engine/CercaColonna.h"
#include "stats/ui/Form1.h"
#include "stats/ui/ModOrvalisScript.h"

#include <QElapsedTimer>

#include <bit>
#include <cstdio>
#include <cstring>
#include <ctime>

using vantero::Form1;

namespace {

struct NoWait : stats::SearchProgress {
    bool Avanzamento(std::int16_t) override { return false; }
};

// This thread's CPU time.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

stats::PresenceMatrix presenze(std::int16_t wheel, int last) {
    stats::PresenceMatrix m;
    stats::CalcolaPresCiclo(m, 18, last, [wheel](std::int32_t d, std::int32_t p) {
        return ModOrvalisScript::DrawnNumber(d, wheel, p, 0);
    });
    return m;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    vb::Application app(argc, argv);
    app.setApplicationName("Vantero");

    // Archive load, from the compressed built-in copy and from the plain file.
    for (const QString& path :
         {orvalis::ScriptHost::builtInArchivePath(), QStringLiteral(ARCHIVE_FILE)}) {
        double best = 1e9;
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer t;
            t.start();
            orvalis::ScriptHost host;
            host.Startup(path);
            best = std::min(best, t.nsecsElapsed() / 1e6);
        }
        std::printf("archive load (%s): %.1f ms (best of 5; goal < 100 ms)\n", qPrintable(path),
                    best);
    }

    Form1 form;
    form.Form_Load();
    form.show();
    app.processEvents();
    const int last = form.HScroll1->value();

    // --rows: the rows of seeded runs (k = 3 and 10, all wheels), to compare two builds.
    if (argc > 1 && std::strcmp(argv[1], "--rows") == 0) {
        for (int i = 1; i <= 11; ++i)
            form.ChkRuota[i]->setValue(1);
        for (const char* k : {"3", "10"}) {
            ModOrvalisScript::Host().seed(20261216);
            form.ChkClearList->setValue(1);
            form.CmbQuantita->setCurrentText(k);
            form.Command1->click();
            for (int r = 1; r <= form.ListView1->count(); ++r) {
                const vb::ListItem* it = form.ListView1->item(r);
                std::printf("k=%s %s", k, qPrintable(it->text()));
                for (int c = 1; c <= 5; ++c)
                    std::printf(" | %s", qPrintable(it->subItem(c)));
                std::printf("\n");
            }
        }
        form.close();
        return 0;
    }

    // Five rounds of the three, each figure the best of them: the machine may be shared. The
    // window run is timed on the wall clock and on this thread's CPU clock (which leaves out
    // the time other programs ran).
    for (int i = 1; i <= 11; ++i)
        form.ChkRuota[i]->setValue(1);
    form.CmbQuantita->setCurrentText("10");
    form.CmbAmpiezzaDerivata->setListIndex(0);
    double engine = 1e9, window = 1e9, windowCpu = 1e9, kernel = 1e9, kernelCpu = 1e9;
    std::int64_t engineTries = 0, windowTries = 0, kernelTries = 0;
    int rows = 0;
    for (int round = 0; round < 5; ++round) {
        // 1. The engine with a no-op wait.
        {
            QElapsedTimer t;
            t.start();
            engineTries = 0;
            for (std::int16_t wheel : orvalis::kWheelNumbers) {
                const stats::PresenceMatrix m = presenze(wheel, last);
                stats::SorgenteGeneratore<orvalis::ScriptHost&> rng(ModOrvalisScript::Host());
                NoWait wait;
                engineTries +=
                    stats::CercaCombinazioneCon(
                        m, 10, stats::BudgetRicerca(ModOrvalisScript::CombinationCount(90, 10)),
                        rng, wait)
                        .tentativi;
            }
            engine = std::min(engine, t.nsecsElapsed() / 1e9);
        }
        // 2. The real window: eleven wheels checked, k = 10, the 18-draw window, "ESEGUI".
        {
            form.ChkClearList->setValue(1);
            QElapsedTimer t;
            t.start();
            const double c0 = threadSeconds();
            form.Command1->click();
            windowCpu = std::min(windowCpu, threadSeconds() - c0);
            window = std::min(window, t.nsecsElapsed() / 1e9);
            windowTries = form.tentativi();
            rows = form.ListView1->count();
        }
        // 3. The bare kernel as the physical reference.
        {
            QElapsedTimer t;
            t.start();
            const double c0 = threadSeconds();
            kernelTries = 0;
            for (std::int16_t wheel : orvalis::kWheelNumbers)
                kernelTries +=
                    bench::bareKernel(presenze(wheel, last), 10, 60000, ModOrvalisScript::Host())
                        .tries;
            kernelCpu = std::min(kernelCpu, threadSeconds() - c0);
            kernel = std::min(kernel, t.nsecsElapsed() / 1e9);
        }
    }
    std::printf("run, no-op event wait:    %.3f s, %lld tries, %.2f M tries/s\n", engine,
                static_cast<long long>(engineTries), engineTries / engine / 1e6);
    std::printf(
        "run, real window wait:    %.3f s (%.3f s CPU), %lld tries, %.2f M tries/s, %d rows "
        "(goal < 0.5 s and >= 5 M tries/s)\n",
        window, windowCpu, static_cast<long long>(windowTries), windowTries / window / 1e6, rows);
    const double windowRate = windowTries / window, kernelRate = kernelTries / kernel;
    std::printf(
        "bare kernel (masks, OR):  %.3f s (%.3f s CPU), %lld tries, %.2f M tries/s; window run / "
        "kernel = %.2f (CPU: %.2f)\n",
        kernel, kernelCpu, static_cast<long long>(kernelTries), kernelRate / 1e6,
        windowRate / kernelRate, (windowTries / windowCpu) / (kernelTries / kernelCpu));
    form.close();
    return 0;
}
