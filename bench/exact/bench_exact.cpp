// Exact optimum of "MaxConsNeg" for every wheel and every k from 3 to 10 over the 18-draw window
// ending at the latest draw of the bundled archive, then over every 18-draw window of the archive:
// the slowest window against the mean one, each window timed as the best of several calls.
// With --window DRAW WHEEL K, that one window alone, timed over and over (for a profiler).
// With --dump FILE, only the chosen combination of every window of the archive (widths 18 and
// 18 / k, every wheel and k) and of many synthetic windows with ties, one line each, and a hash:
// two builds must write the same file.
#include "archive/DrawArchive.h"
#include "bench/common/Ratio.h"
#include "stats/engine/CercaEsatta.h"
#include "stats/engine/PresenzaCiclo.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kRuote = static_cast<int>(orvalis::kWheelTable.size());
const char* sigla(int ruota) {
    return orvalis::kWheelTable[std::size_t(ruota)].code;
}

stats::MaschereNumeri maschere(const orvalis::DrawArchive& archivio, int ruota, int ultima,
                               int ampiezza) {
    stats::PresenceMatrix m;
    stats::CalcolaPresCiclo(m, ampiezza, ultima, [&](std::int32_t d, std::int32_t pos) {
        return static_cast<std::int16_t>(
            archivio.number(d, orvalis::kWheelNumbers[std::size_t(ruota)], pos));
    });
    stats::MaschereNumeri out{};
    for (int n = 1; n <= 90; ++n)
        out[n] = m.mask(n);
    return out;
}

double microsecondi(const stats::MaschereNumeri& m, int ampiezza, int k,
                    std::optional<stats::RisultatoEsatto>& risultato) {
    const auto t0 = std::chrono::steady_clock::now();
    risultato = stats::CercaEsatta(m, ampiezza, k);
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::micro>(t1 - t0).count();
}

// A window of `ampiezza` draws, five different numbers each, drawn from the first `quanti`
// numbers: many equal masks and ties.
stats::MaschereNumeri finestraCasuale(std::mt19937& gen, int ampiezza, int quanti) {
    stats::MaschereNumeri m{};
    for (int p = 0; p < ampiezza; ++p) {
        int usciti = 0;
        while (usciti < 5) {
            const int n = 1 + static_cast<int>(gen() % quanti);
            if (!(m[n] >> p & 1u)) {
                m[n] |= 1u << p;
                ++usciti;
            }
        }
    }
    return m;
}

int scrivi(const orvalis::DrawArchive& archivio, const char* percorso) {
    std::FILE* out = std::fopen(percorso, "w");
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", percorso);
        return 1;
    }
    std::uint64_t hash = 1469598103934665603ull;
    long casi = 0;
    auto riga = [&](const char* testa, const stats::MaschereNumeri& m, int ampiezza, int k) {
        const auto r = stats::CercaEsatta(m, ampiezza, k);
        std::string testo = std::string(testa) + " " + std::to_string(r->maxConsNeg) + ":";
        for (int n : r->numeri)
            testo += " " + std::to_string(n);
        testo += "\n";
        for (unsigned char c : testo)
            hash = (hash ^ c) * 1099511628211ull;
        std::fputs(testo.c_str(), out);
        ++casi;
    };
    const auto t0 = std::chrono::steady_clock::now();
    char testa[64];
    for (int k = 3; k <= 10; ++k) {
        const int corta = 18 % k == 0 ? 18 / k : static_cast<int>(18.0 / k + 1.5);
        for (int ampiezza : {18, corta})
            for (int u = ampiezza; u <= archivio.drawCount(); ++u)
                for (int ruota = 0; ruota < kRuote; ++ruota) {
                    std::snprintf(testa, sizeof testa, "%d %s w%d k%d", u, sigla(ruota), ampiezza,
                                  k);
                    riga(testa, maschere(archivio, ruota, u, ampiezza), ampiezza, k);
                }
    }
    std::mt19937 gen(7);
    for (int prova = 0; prova < 40000; ++prova) {
        const int k = 3 + prova % 8;
        const int ampiezza = 2 + static_cast<int>(gen() % 17);
        const int quanti = 8 + static_cast<int>(gen() % 83);
        std::snprintf(testa, sizeof testa, "synthetic %d w%d n%d k%d", prova, ampiezza, quanti, k);
        riga(testa, finestraCasuale(gen, ampiezza, quanti), ampiezza, k);
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::fclose(out);
    std::printf("%ld combinations written to %s in %.1f s, hash %016llx\n", casi, percorso, s,
                static_cast<unsigned long long>(hash));
    return 0;
}

// One window's time on this thread's CPU clock: the best of `volte` calls.
double migliore(const stats::MaschereNumeri& m, int ampiezza, int k, int volte) {
    bench::Best b;
    for (int i = 0; i < volte; ++i) {
        const double t0 = bench::threadSeconds();
        const auto r = stats::CercaEsatta(m, ampiezza, k);
        b.add(bench::threadSeconds() - t0);
        if (!r)
            std::abort();
    }
    return b.value();
}

int ruotaDi(const char* testo) {
    for (int ruota = 0; ruota < kRuote; ++ruota)
        if (std::strcmp(sigla(ruota), testo) == 0)
            return ruota;
    return -1;
}

// Every window of the archive, every wheel and k: the mean and the slowest, each timed as the
// best of a few calls; the slowest ones are timed again with more calls, so that a call a busy
// machine held up does not pass for the worst.
void ogniFinestra(const orvalis::DrawArchive& archivio, int ampiezza) {
    struct Caso {
        double secondi;
        int ultima, ruota, k;
    };
    constexpr int kVolte = 3, kVolteLenti = 15, kLenti = 300;
    std::vector<Caso> casi;
    double totale = 0;
    for (int u = ampiezza; u <= archivio.drawCount(); ++u)
        for (int ruota = 0; ruota < kRuote; ++ruota) {
            const stats::MaschereNumeri m = maschere(archivio, ruota, u, ampiezza);
            for (int k = 3; k <= 10; ++k) {
                const double t = migliore(m, ampiezza, k, kVolte);
                totale += t;
                casi.push_back({t, u, ruota, k});
            }
        }
    const double media = totale / static_cast<double>(casi.size());
    const std::size_t lenti = std::min<std::size_t>(kLenti, casi.size());
    std::partial_sort(casi.begin(), casi.begin() + lenti, casi.end(),
                      [](const Caso& a, const Caso& b) { return a.secondi > b.secondi; });
    for (std::size_t i = 0; i < lenti; ++i) {
        Caso& c = casi[i];
        c.secondi = std::min(c.secondi, migliore(maschere(archivio, c.ruota, c.ultima, ampiezza),
                                                 ampiezza, c.k, kVolteLenti));
    }
    std::sort(casi.begin(), casi.begin() + lenti,
              [](const Caso& a, const Caso& b) { return a.secondi > b.secondi; });
    std::printf("\nslowest windows:");
    for (std::size_t i = 0; i < std::min<std::size_t>(10, lenti); ++i)
        std::printf("%sdraw %d %s k=%d %.1f us", i % 2 ? ", " : "\n  ", casi[i].ultima,
                    sigla(casi[i].ruota), casi[i].k, casi[i].secondi * 1e6);
    const Caso peggiore = casi[0];
    std::printf("\nevery window of the archive: %zu cases, mean %.2f us, worst %.1f us "
                "(draw %d, %s, k=%d)\n",
                casi.size(), media * 1e6, peggiore.secondi * 1e6, peggiore.ultima,
                sigla(peggiore.ruota), peggiore.k);
    bench::printRatio("exact search, worst window", peggiore.secondi, "mean window", media, 10.0);
}

} // namespace

int main(int argc, char** argv) {
    constexpr int kAmpiezza = 18;
    constexpr int kRipetizioni = 21;
    const auto caricato = orvalis::DrawArchive::load(QStringLiteral(ARCHIVE_FILE));
    if (!caricato) {
        std::fprintf(stderr, "cannot read %s\n", ARCHIVE_FILE);
        return 1;
    }
    const orvalis::DrawArchive& archivio = *caricato;
    if (argc > 2 && std::strcmp(argv[1], "--dump") == 0)
        return scrivi(archivio, argv[2]);
    if (argc > 4 && std::strcmp(argv[1], "--window") == 0) {
        const int u = std::atoi(argv[2]), ruota = ruotaDi(argv[3]), k = std::atoi(argv[4]);
        if (u < kAmpiezza || u > archivio.drawCount() || ruota < 0 || k < 3 || k > 10) {
            std::fprintf(stderr, "no such window\n");
            return 1;
        }
        const stats::MaschereNumeri m = maschere(archivio, ruota, u, kAmpiezza);
        const double t0 = bench::threadSeconds();
        const double t = migliore(m, kAmpiezza, k, 2000);
        std::printf("draw %d %s k=%d: best %.1f us, %.1f us per call\n", u, argv[3], k, t * 1e6,
                    (bench::threadSeconds() - t0) / 2000 * 1e6);
        return 0;
    }
    const int ultima = archivio.drawCount();
    if (ultima < kAmpiezza) {
        std::printf("archive too short: %d draws\n", ultima);
        return 1;
    }

    // First call of each case as a user meets it, and the median of repeated calls.
    double totalePrimo = 0, totaleMediana = 0, peggiore = 0;
    const char* peggioreRuota = "";
    int peggioreK = 0;
    std::printf("draw %d, window %d draws\nwheel  k  MaxConsNeg  numbers                         "
                "first us  median us\n",
                ultima, kAmpiezza);
    for (int ruota = 0; ruota < kRuote; ++ruota) {
        const stats::MaschereNumeri m = maschere(archivio, ruota, ultima, kAmpiezza);
        for (int k = 3; k <= 10; ++k) {
            std::optional<stats::RisultatoEsatto> r;
            const double primo = microsecondi(m, kAmpiezza, k, r);
            std::vector<double> tempi;
            for (int i = 0; i < kRipetizioni; ++i)
                tempi.push_back(microsecondi(m, kAmpiezza, k, r));
            std::nth_element(tempi.begin(), tempi.begin() + kRipetizioni / 2, tempi.end());
            const double mediana = tempi[kRipetizioni / 2];
            totalePrimo += primo;
            totaleMediana += mediana;
            if (std::max(primo, mediana) > peggiore) {
                peggiore = std::max(primo, mediana);
                peggioreRuota = sigla(ruota);
                peggioreK = k;
            }
            std::string numeri;
            for (int n : r->numeri)
                numeri += (numeri.empty() ? "" : "-") + std::to_string(n);
            std::printf("%-5s %2d  %10d  %-30s %9.1f %10.1f\n", sigla(ruota), k, r->maxConsNeg,
                        numeri.c_str(), primo, mediana);
        }
    }
    std::printf("\ntotal, 11 wheels x k 3..10: first calls %.3f ms, medians %.3f ms\n",
                totalePrimo / 1000, totaleMediana / 1000);
    std::printf("average per wheel (k 3..10): %.3f ms (goal < 1 ms)\n",
                totalePrimo / 1000 / kRuote);
    std::printf("mean per wheel and k: first calls %.3f ms, medians %.3f ms (goal < 0.1 ms)\n",
                totalePrimo / 1000 / (kRuote * 8), totaleMediana / 1000 / (kRuote * 8));
    std::printf("worst single case: %.3f ms, %s k=%d (goal < 20 ms)\n", peggiore / 1000,
                peggioreRuota, peggioreK);

    ogniFinestra(archivio, kAmpiezza);
    return 0;
}
