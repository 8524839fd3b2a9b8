// The archive load, and "ESEGUI" on all eleven wheels (18-draw window, latest draw, random
// search) against the bare kernel doing the same tries. With --rows, only the rows of seeded
// runs, to compare two builds; with --profile K N, only N runs of the window, for a profiler.
#include "archive/DrawArchive.h"
#include "archive/ScriptHost.h"
#include "bench/common/BareKernel.h"
#include "bench/common/Ratio.h"
#include "platform/Events.h"
#include "stats/engine/CercaColonna.h"
#include "stats/ui/Form1.h"
#include "stats/ui/ModOrvalisScript.h"

#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using vantero::Form1;

namespace {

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
    // Every wheel, whatever choices the last session saved.
    for (int i = 1; i <= 11; ++i)
        form.ChkRuota[i]->setValue(1);

    // --rows: the rows of seeded runs (k = 3 and 10, all wheels), to compare two builds.
    if (argc > 1 && std::strcmp(argv[1], "--rows") == 0) {
        form.ChkRicercaEsatta->setValue(0);
        form.CmbAmpiezzaDerivata->setListIndex(0);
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

    // --profile K N: N seeded runs of the window alone.
    if (argc > 3 && std::strcmp(argv[1], "--profile") == 0) {
        form.ChkRicercaEsatta->setValue(0);
        form.ChkClearList->setValue(1);
        form.CmbAmpiezzaDerivata->setListIndex(0);
        form.CmbQuantita->setCurrentText(QString::fromLatin1(argv[2]));
        const int n = std::atoi(argv[3]);
        bench::Best window;
        for (int i = 0; i < n; ++i) {
            app.processEvents();
            ModOrvalisScript::Host().seed(20261216);
            const double c0 = bench::threadSeconds();
            form.Command1->click();
            app.processEvents();
            window.add(bench::threadSeconds() - c0);
        }
        std::printf("k = %s: best of %d runs %.3f ms\n", argv[2], n, window.value() * 1e3);
        form.close();
        return 0;
    }

    // The window's run against the bare kernel, for a long search (k = 10) and a short one
    // (k = 3, where the window's own costs weigh most). Both sides are seeded alike in every round,
    // so each tries the very same combinations every time; the rounds interleave them.
    form.ChkRicercaEsatta->setValue(0);
    form.ChkClearList->setValue(1);
    form.CmbAmpiezzaDerivata->setListIndex(0);
    constexpr int kRounds = 7;
    for (const int k : {10, 3}) {
        form.CmbQuantita->setCurrentText(QString::number(k));
        const double budget =
            stats::BudgetRicerca(ModOrvalisScript::CombinationCount(90, std::int16_t(k)));
        bench::Best window, kernel, search;
        std::int64_t windowTries = 0, kernelTries = 0;
        for (int round = 0; round < kRounds; ++round) {
            constexpr std::uint64_t seed = 20261216;
            // The run ends where the user sees it: with the repaint it leaves pending.
            app.processEvents();
            ModOrvalisScript::Host().seed(seed);
            double c0 = bench::threadSeconds();
            form.Command1->click();
            app.processEvents();
            window.add(bench::threadSeconds() - c0);
            windowTries = form.tentativi();

            ModOrvalisScript::Host().seed(seed);
            c0 = bench::threadSeconds();
            kernelTries = 0;
            for (std::int16_t wheel : orvalis::kWheelNumbers)
                kernelTries +=
                    bench::bareKernel(presenze(wheel, last), k, budget, ModOrvalisScript::Host())
                        .tries;
            kernel.add(bench::threadSeconds() - c0);

            // The window's search loop alone, as the window calls it: what is left of the
            // window's time is its own.
            struct Nulla final : stats::SearchProgress {
                bool Avanzamento(std::int16_t) override { return false; }
            } nulla;
            orvalis::Generatore& generatore = ModOrvalisScript::Host().generatore();
            generatore.seed(seed);
            c0 = bench::threadSeconds();
            for (std::int16_t wheel : orvalis::kWheelNumbers) {
                stats::SorgenteGeneratore<orvalis::Generatore> rng(generatore);
                stats::CercaCombinazioneCon(presenze(wheel, last), k, budget, rng, nulla);
                generatore = rng.gen;
            }
            search.add(bench::threadSeconds() - c0);
        }
        if (windowTries != kernelTries || form.ListView1->count() != 11)
            std::printf("k = %d: the two sides did different work (%lld tries vs %lld, %d rows)\n",
                        k, static_cast<long long>(windowTries), static_cast<long long>(kernelTries),
                        form.ListView1->count());
        const QByteArray measure = QStringLiteral("ESEGUI, 11 wheels, k = %1").arg(k).toUtf8();
        bench::printRatio(measure.constData(), window.value(), "bare kernel", kernel.value(), 1.30);
        std::printf("k = %d: the search loop alone %.3f ms, the window's own costs %.3f ms\n", k,
                    search.value() * 1e3, (window.value() - search.value()) * 1e3);
    }
    form.close();
    return 0;
}
