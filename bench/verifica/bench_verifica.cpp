// The historical check on the bundled archive.
// 1. Exact mode, step 1, every forecast draw of the archive, k = 3 and k = 10: the CPU time per
//    case on one thread, one wheel and all eleven with every core (goals: one wheel < 0.5 s, all
//    wheels < 2 s on two cores).
// 2. Random mode: the full searches of a set of cases against a bare bitmask kernel drawing the
//    same picks from the same seeds, on this thread's CPU clock (goal: ratio <= 1.5).
// The machine may be shared: every figure is the best of several rounds, with the spread.
// Options: --exact-only, --random-only, --rounds N, --profile K (Bari, exact, k = K, one thread,
// once: for a profiler), --dump-random FILE (the random cases' combinations, to compare builds).
#include "archive/ScriptHost.h"
#include "bench/common/BareKernel.h"
#include "stats/engine/PresenzaCiclo.h"
#include "stats/verifica/Verifica.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

double cpuSeconds(clockid_t clock = CLOCK_PROCESS_CPUTIME_ID) {
    timespec t{};
    clock_gettime(clock, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// This thread's CPU time: on a busy machine it leaves out the time other programs ran.
double threadSeconds() {
    return cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
}

verifica::Impostazioni exactSettings(const orvalis::DrawArchive& a, std::vector<int> ruote, int k) {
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
    return imp;
}

struct Run {
    double wall = 0;
    double cpu = 0;
    long casi = 0;
};

Run exactRun(const orvalis::DrawArchive& a, std::vector<int> ruote, int k, int threads) {
    const verifica::Impostazioni imp = exactSettings(a, std::move(ruote), k);
    QElapsedTimer t;
    t.start();
    const double cpu0 = cpuSeconds();
    verifica::Verifica v(a, imp);
    const verifica::Risultato r = v.esegui(threads);
    Run out;
    out.wall = t.nsecsElapsed() / 1e9;
    out.cpu = cpuSeconds() - cpu0;
    out.casi = r.riepilogo.totale.casi;
    return out;
}

// Best and worst of a series of timings.
struct Serie {
    double best = 1e99, worst = 0;
    void add(double v) {
        best = std::min(best, v);
        worst = std::max(worst, v);
    }
};

verifica::Impostazioni randomSettings(const orvalis::DrawArchive& a, int k, int passo, int casi) {
    verifica::Impostazioni imp;
    imp.ruote.assign(verifica::kRuote.begin(), verifica::kRuote.end());
    imp.k = k;
    imp.cicloTeorico = true;
    imp.esatta = false;
    imp.colpi = 9;
    imp.passo = passo;
    imp.a = a.drawCount() - imp.colpi;
    imp.da = imp.a - passo * (casi - 1);
    imp.seme = 20261216;
    return imp;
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

    bool esatta = true, casuale = true;
    int rounds = 3;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--random-only") == 0) {
            esatta = false;
        } else if (std::strcmp(argv[i], "--exact-only") == 0) {
            casuale = false;
        } else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--profile") == 0 && i + 1 < argc) {
            const Run r = exactRun(a, {1}, std::atoi(argv[++i]), 1);
            std::printf("profile run: %ld cases, %.3f s CPU, %.1f us per case\n", r.casi, r.cpu,
                        r.cpu / r.casi * 1e6);
            return 0;
        } else if (std::strcmp(argv[i], "--dump-random") == 0 && i + 1 < argc) {
            std::FILE* out = std::fopen(argv[++i], "w");
            if (!out)
                return 1;
            for (int k : {3, 5, 10}) {
                const verifica::Impostazioni imp = randomSettings(a, k, 31, 40);
                verifica::Verifica v(a, imp);
                for (const verifica::Caso& c : v.esegui(threads).casi)
                    std::fprintf(out, "%d %d k%d %d: %s %s\n", c.estrazione, c.ruota, k,
                                 c.maxConsNeg, qPrintable(c.numeriTesto()),
                                 qPrintable(c.esitoTesto()));
            }
            std::fclose(out);
            return 0;
        } else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    std::printf("archive: %d draws; %d threads; best of %d rounds [worst in brackets]\n",
                a.drawCount(), threads, rounds);

    if (esatta) {
        for (int k : {3, 10}) {
            // One thread over every wheel: the CPU time per case.
            Serie perCaso, uno, tutteT, tutteCpu;
            long casiUno = 0, casiTutte = 0;
            for (int i = 0; i < rounds; ++i) {
                const Run r = exactRun(a, tutte, k, 1);
                perCaso.add(r.cpu / r.casi * 1e6);
            }
            for (int i = 0; i < rounds; ++i) {
                const Run r = exactRun(a, {1}, k, threads);
                uno.add(r.wall);
                casiUno = r.casi;
            }
            for (int i = 0; i < rounds; ++i) {
                const Run r = exactRun(a, tutte, k, threads);
                tutteT.add(r.wall);
                tutteCpu.add(r.cpu);
                casiTutte = r.casi;
            }
            std::printf("exact k=%-2d step 1: one thread %.1f us per case [%.1f]; Bari %ld cases "
                        "%.3f s [%.3f] (goal < 0.5 s); all wheels %ld cases %.3f s [%.3f] "
                        "(goal < 2 s), %.3f s CPU\n",
                        k, perCaso.best, perCaso.worst, casiUno, uno.best, uno.worst, casiTutte,
                        tutteT.best, tutteT.worst, tutteCpu.best);
            std::fflush(stdout);
        }
    }

    // Random mode: the same cases through the check and through the bare kernel, timed on
    // this thread's CPU clock.
    for (int k : {3, 10}) {
        if (!casuale)
            break;
        const verifica::Impostazioni imp = randomSettings(a, k, 97, 8);
        std::vector<verifica::Caso> casi = verifica::ElencaCasi(imp);

        // Alternate the two, keep the best of each and the spread of the round ratios.
        Serie check, kernel, ratio;
        std::int64_t tries = 0;
        int diverse = 0;
        orvalis::ScriptHost host;
        for (int giro = 0; giro < std::max(5, rounds); ++giro) {
            double t0 = threadSeconds();
            for (verifica::Caso& c : casi)
                verifica::ValutaCaso(a, imp, c);
            const double c1 = threadSeconds() - t0;
            check.add(c1);

            tries = 0;
            diverse = 0;
            t0 = threadSeconds();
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
            const double k1 = threadSeconds() - t0;
            kernel.add(k1);
            ratio.add(c1 / k1);
        }
        std::printf("random k=%-2d %zu cases, %lld tries: check %.3f s (%.1f M tries/s), bare "
                    "kernel %.3f s (%.1f M tries/s), ratio of the bests %.2f, round ratios "
                    "%.2f..%.2f (goal <= 1.5)%s\n",
                    k, casi.size(), static_cast<long long>(tries), check.best,
                    tries / check.best / 1e6, kernel.best, tries / kernel.best / 1e6,
                    check.best / kernel.best, ratio.best, ratio.worst,
                    diverse ? " RESULTS DIFFER" : "");
        std::fflush(stdout);
    }
    return 0;
}
