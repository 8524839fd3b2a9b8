// The historical check on the bundled archive.
// 1. Exact mode, step 1, every forecast draw of the archive: one wheel and all eleven, for k = 3
//    and k = 10 (goals: one wheel < 0.5 s, all wheels < 2 s with both cores).
// 2. Random mode: the full searches of a set of cases against a bare bitmask kernel drawing the
//    same picks from the same seeds (goal: ratio <= 1.5).
#include "bench/common/BareKernel.h"
#include "stats/engine/PresenzaCiclo.h"
#include "archive/ScriptHost.h"
#include "stats/verifica/Verifica.h"

#include <QElapsedTimer>
#include <QThread>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

double exactRun(const orvalis::DrawArchive& a, std::vector<int> ruote, int k, int threads,
                long& casi, double* cpu = nullptr) {
    verifica::Impostazioni imp;
    imp.ruote = std::move(ruote);
    imp.k = k;
    imp.cicloTeorico = true;
    imp.esatta = true;
    imp.colpi = 9;
    imp.esitoMinimo = 2;
    imp.passo = 1;
    imp.da = imp.ampiezza();
    imp.a = a.drawCount() - imp.colpi;
    QElapsedTimer t;
    t.start();
    const double cpu0 = cpuSeconds();
    verifica::Verifica v(a, imp);
    const verifica::Risultato r = v.esegui(threads);
    casi = r.riepilogo.totale.casi;
    if (cpu)
        *cpu = cpuSeconds() - cpu0;
    return t.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    const auto loaded = orvalis::DrawArchive::load(QStringLiteral(ARCHIVE_FILE));
    if (!loaded) {
        std::fprintf(stderr, "cannot read %s\n", ARCHIVE_FILE);
        return 1;
    }
    const orvalis::DrawArchive& a = *loaded;
    const int threads = std::max(2, QThread::idealThreadCount());
    const std::vector<int> tutte(verifica::kRuote.begin(), verifica::kRuote.end());
    std::printf("archive: %d draws; %d threads\n", a.drawCount(), threads);

    const bool soloCasuale = argc > 1 && std::strcmp(argv[1], "--random-only") == 0;
    const bool soloEsatta = argc > 1 && std::strcmp(argv[1], "--exact-only") == 0;
    if (!soloCasuale) {
        for (int k : {3, 10}) {
            long casi = 0;
            // Best of three: the machine is shared.
            double uno = 1e9, tutteT = 1e9, tutte1 = 1e9;
            for (int i = 0; i < 3; ++i) {
                uno = std::min(uno, exactRun(a, {1}, k, threads, casi));
            }
            const long casiUno = casi;
            for (int i = 0; i < 3; ++i)
                tutteT = std::min(tutteT, exactRun(a, tutte, k, threads, casi));
            double cpu = 0;
            tutte1 = exactRun(a, tutte, k, 1, casi, &cpu);
            std::printf(
                "exact k=%-2d step 1: Bari %ld cases %.3f s (goal < 0.5 s); all wheels %ld "
                "cases %.3f s (goal < 2 s); one thread %.3f s, %.3f s CPU, %.1f us per case\n",
                k, casiUno, uno, casi, tutteT, tutte1, cpu, cpu / casi * 1e6);
        }
    }

    // Random mode: the same cases through the check and through the bare kernel.
    for (int k : {3, 10}) {
        if (soloEsatta)
            break;
        verifica::Impostazioni imp;
        imp.ruote = tutte;
        imp.k = k;
        imp.cicloTeorico = true;
        imp.esatta = false;
        imp.colpi = 9;
        imp.passo = 97;
        imp.a = a.drawCount() - imp.colpi;
        imp.da = imp.a - 97 * 7;
        imp.seme = 20261216;
        std::vector<verifica::Caso> casi = verifica::ElencaCasi(imp);

        // Alternate the two and keep the best of each: the machine is shared.
        double check = 1e9, kernel = 1e9;
        std::int64_t tries = 0;
        int diverse = 0;
        orvalis::ScriptHost host;
        for (int giro = 0; giro < 5; ++giro) {
            QElapsedTimer t;
            t.start();
            for (verifica::Caso& c : casi)
                verifica::ValutaCaso(a, imp, c);
            check = std::min(check, t.nsecsElapsed() / 1e9);

            tries = 0;
            diverse = 0;
            t.start();
            for (const verifica::Caso& c : casi) {
                if (c.stato != verifica::Stato::Valutato)
                    continue;
                stats::PresenceMatrix m;
                stats::CalcolaPresCiclo(
                    m, imp.ampiezza(), c.estrazione, [&](std::int32_t d, std::int32_t p) {
                        return static_cast<std::int16_t>(a.number(d, c.ruota, p));
                    });
                host.seed(verifica::SemeCaso(imp.seme, c.estrazione, c.ruota));
                const auto r = bench::bareKernel(m, k, k == 3 ? 11748 : 60000, host);
                tries += r.tries;
                diverse += r.best != c.maxConsNeg;
            }
            kernel = std::min(kernel, t.nsecsElapsed() / 1e9);
        }
        std::printf(
            "random k=%-2d %zu cases, %lld tries: check %.3f s (%.1f M tries/s), bare kernel "
            "%.3f s (%.1f M tries/s), ratio %.2f (goal <= 1.5)%s\n",
            k, casi.size(), static_cast<long long>(tries), check, tries / check / 1e6, kernel,
            tries / kernel / 1e6, check / kernel, diverse ? " RESULTS DIFFER" : "");
    }
    return 0;
}
