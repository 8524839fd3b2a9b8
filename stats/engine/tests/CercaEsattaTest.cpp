#include "stats/engine/CercaEsatta.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using stats::CercaEsatta;
using stats::longestZeroRun;
using stats::MaschereNumeri;

// The bundled archive: for each draw (1-based over the distinct dates, ascending) and wheel, the
// five numbers, or zeros when that wheel was not drawn on that date.
class Archivio {
public:
    static const Archivio& bundled() {
        static const Archivio archivio(ARCHIVE_FILE);
        return archivio;
    }

    int ultima() const { return static_cast<int>(estrazioni_.size()); }
    int indice(const std::string& data) const { return 1 + static_cast<int>(date_.at(data)); }

    MaschereNumeri maschere(int ruota, int ultima, int ampiezza) const {
        MaschereNumeri m{};
        for (int p = 1; p <= ampiezza; ++p) {
            for (int n : estrazioni_.at(ultima - ampiezza + p - 1)[ruota]) {
                if (n >= 1 && n <= 90)
                    m[n] |= 1u << (p - 1);
            }
        }
        return m;
    }

    static constexpr int kRuote = 11;

private:
    using Estrazione = std::array<std::array<int, 5>, kRuote>;

    explicit Archivio(const char* percorso) {
        static const std::array<std::string, kRuote> sigle = {"BA", "CA", "FI", "GE", "MI", "NA",
                                                              "PA", "RM", "TO", "VE", "RN"};
        std::ifstream in(percorso);
        std::map<std::string, Estrazione> perData;
        std::string riga;
        while (std::getline(in, riga)) {
            std::istringstream campi(riga);
            std::string data, sigla;
            std::array<int, 5> numeri{};
            campi >> data >> sigla >> numeri[0] >> numeri[1] >> numeri[2] >> numeri[3] >> numeri[4];
            Estrazione& e = perData.try_emplace(data, Estrazione{}).first->second;
            for (int r = 0; r < kRuote; ++r) {
                if (sigle[r] == sigla)
                    e[r] = numeri;
            }
        }
        for (const auto& [data, e] : perData) {
            date_[data] = estrazioni_.size();
            estrazioni_.push_back(e);
        }
    }

    std::vector<Estrazione> estrazioni_;
    std::map<std::string, std::size_t> date_;
};

std::uint32_t unione(const MaschereNumeri& m, const std::vector<int>& numeri) {
    std::uint32_t u = 0;
    for (int n : numeri)
        u |= m[n];
    return u;
}

// k different numbers 1..90 ascending whose longest empty run is the one reported.
void verificaCombinazione(const MaschereNumeri& m, int ampiezza, int k,
                          const stats::RisultatoEsatto& r) {
    ASSERT_EQ(static_cast<int>(r.numeri.size()), k);
    for (std::size_t i = 0; i < r.numeri.size(); ++i) {
        EXPECT_GE(r.numeri[i], 1);
        EXPECT_LE(r.numeri[i], 90);
        if (i > 0) {
            EXPECT_LT(r.numeri[i - 1], r.numeri[i]);
        }
    }
    EXPECT_EQ(longestZeroRun(unione(m, r.numeri), ampiezza), r.maxConsNeg);
}

int forzaBrutaTerne(const MaschereNumeri& m, int ampiezza) {
    int migliore = ampiezza;
    for (int a = 1; a <= 88; ++a)
        for (int b = a + 1; b <= 89; ++b) {
            const std::uint32_t ab = m[a] | m[b];
            for (int c = b + 1; c <= 90; ++c)
                migliore = std::min(migliore, longestZeroRun(ab | m[c], ampiezza));
        }
    return migliore;
}

// Every union of up to ten masks, level by level (a mask may come back: more numbers only add
// hits): the best longest empty run with at most j masks, j = 0..10.
std::array<int, 11> ottimiPerUnioni(const MaschereNumeri& m, int ampiezza) {
    const std::uint32_t finestra = (1u << ampiezza) - 1;
    std::vector<std::uint32_t> maschere;
    for (int n = 1; n <= 90; ++n)
        if (std::find(maschere.begin(), maschere.end(), m[n] & finestra) == maschere.end())
            maschere.push_back(m[n] & finestra);
    std::vector<char> visto(std::size_t{1} << ampiezza, 0);
    std::vector<std::uint32_t> unioni = {0};
    visto[0] = 1;
    std::array<int, 11> ottimi{};
    ottimi[0] = ampiezza;
    for (int j = 1; j <= 10; ++j) {
        const std::size_t prima = unioni.size();
        for (std::size_t i = 0; i < prima; ++i)
            for (std::uint32_t x : maschere) {
                const std::uint32_t u = unioni[i] | x;
                if (!visto[u]) {
                    visto[u] = 1;
                    unioni.push_back(u);
                }
            }
        ottimi[j] = ottimi[j - 1];
        for (std::size_t i = prima; i < unioni.size(); ++i)
            ottimi[j] = std::min(ottimi[j], longestZeroRun(unioni[i], ampiezza));
    }
    return ottimi;
}

// The search of the program's run: ascending random picks, kept while they improve, given up
// after a budget of tries without improvement.
int ricercaCasuale(const MaschereNumeri& m, int ampiezza, int k, unsigned seme) {
    std::mt19937 gen(seme);
    auto tra = [&](int da, int a) { return da + static_cast<int>(gen() % (a - da + 1)); };
    const long budget = k == 3 ? 11748 : 60000;
    const int range = 91 - k;
    int migliore = 100;
    for (long fermo = 0; fermo < budget;) {
        std::uint32_t u = 0;
        int d = tra(1, range);
        u |= m[d];
        for (int i = 2; i <= k; ++i) {
            d = tra(d, range);
            u |= m[d + i - 1];
        }
        const int v = longestZeroRun(u, ampiezza);
        if (v < migliore) {
            migliore = v;
            fermo = 0;
        } else {
            ++fermo;
        }
    }
    return migliore;
}

TEST(LongestZeroRun, MeasuresTheLongestEmptyStretch) {
    struct Caso {
        std::uint32_t maschera;
        int ampiezza;
        int atteso;
    };
    const Caso casi[] = {
        {0b000100, 6, 3},               // hit only in the third draw: the last three are empty
        {0b111, 3, 0},                  // a hit in every draw
        {0, 3, 3},                      // never out
        {0, 18, 18},                    // never out in the widest window
        {0b000000000000000001, 18, 17}, // run to the end of the window
        {0b100000000000000000, 18, 17}, // run from its start
        {0b100100010000110001, 18, 4},  // the longest of several runs
        {0b1111110000, 4, 4},           // bits beyond the window do not count
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.maschera);
        EXPECT_EQ(longestZeroRun(c.maschera, c.ampiezza), c.atteso);
    }
}

TEST(CercaEsatta, RefusesWidthOrQuantityOutOfRange) {
    const MaschereNumeri m{};
    EXPECT_FALSE(CercaEsatta(m, 1, 5));
    EXPECT_FALSE(CercaEsatta(m, 19, 5));
    EXPECT_FALSE(CercaEsatta(m, 18, 2));
    EXPECT_FALSE(CercaEsatta(m, 18, 11));
    EXPECT_TRUE(CercaEsatta(m, 2, 3));
    EXPECT_TRUE(CercaEsatta(m, 18, 10));
}

TEST(CercaEsatta, NothingEverOutGivesTheWholeWindow) {
    const MaschereNumeri m{};
    const auto r = CercaEsatta(m, 7, 4);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->maxConsNeg, 7);
    verificaCombinazione(m, 7, 4, *r);
}

TEST(CercaEsatta, AgreesWithEveryTripleOnRealWindows) {
    const Archivio& archivio = Archivio::bundled();
    ASSERT_GT(archivio.ultima(), 5000);
    // The latest draw and a spread of older ones, the oldest before the Nazionale wheel existed.
    std::vector<int> ultime;
    for (int ultima = archivio.ultima(); ultima >= 18; ultima -= 1201)
        ultime.push_back(ultima);
    for (int ultima : ultime)
        for (int ruota = 0; ruota < Archivio::kRuote; ++ruota)
            for (int ampiezza : {18, 6}) {
                SCOPED_TRACE(::testing::Message()
                             << "draw " << ultima << " wheel " << ruota << " width " << ampiezza);
                const MaschereNumeri m = archivio.maschere(ruota, ultima, ampiezza);
                const auto r = CercaEsatta(m, ampiezza, 3);
                ASSERT_TRUE(r);
                EXPECT_EQ(r->maxConsNeg, forzaBrutaTerne(m, ampiezza));
                verificaCombinazione(m, ampiezza, 3, *r);
                EXPECT_EQ(CercaEsatta(m, ampiezza, 3)->numeri, r->numeri);
            }
}

TEST(CercaEsatta, AgreesWithEveryUnionOfMasksForEveryQuantity) {
    const Archivio& archivio = Archivio::bundled();
    struct Finestra {
        int ultima;
        int ruota;
        int ampiezza;
    };
    // Windows where a coverage met again with a larger budget must not count as failed.
    std::vector<Finestra> finestre = {{archivio.indice("1964/04/11"), 7, 12},
                                      {archivio.indice("1983/11/12"), 1, 18},
                                      {archivio.indice("2020/10/31"), 9, 18}};
    for (int ruota = 0; ruota < Archivio::kRuote; ++ruota)
        for (int ampiezza : {18, 6, 3})
            finestre.push_back({archivio.ultima(), ruota, ampiezza});
    for (const Finestra& f : finestre) {
        const MaschereNumeri m = archivio.maschere(f.ruota, f.ultima, f.ampiezza);
        const std::array<int, 11> ottimi = ottimiPerUnioni(m, f.ampiezza);
        for (int k = 3; k <= 10; ++k) {
            SCOPED_TRACE(::testing::Message() << "draw " << f.ultima << " wheel " << f.ruota
                                              << " width " << f.ampiezza << " k " << k);
            const auto r = CercaEsatta(m, f.ampiezza, k);
            ASSERT_TRUE(r);
            EXPECT_EQ(r->maxConsNeg, ottimi[k]);
            verificaCombinazione(m, f.ampiezza, k, *r);
        }
    }
}

// Few distinct masks shared by many numbers, so every choice of at most k of them can be tried:
// k numbers reach the OR of a set of masks when the set has at most k masks and at least k
// numbers carry them.
TEST(CercaEsatta, AgreesWithBruteForceOnSyntheticMatrices) {
    std::mt19937 gen(20261216);
    for (int k = 3; k <= 10; ++k)
        for (int prova = 0; prova < 60; ++prova) {
            const int ampiezza = 2 + static_cast<int>(gen() % 17);
            const int nMaschere = 1 + static_cast<int>(gen() % 14);
            const unsigned densita = 10 + gen() % 30; // percent of set bits
            std::vector<std::uint32_t> distinte;
            for (int i = 0; i < nMaschere; ++i) {
                std::uint32_t mask = 0;
                for (int b = 0; b < ampiezza; ++b)
                    if (gen() % 100 < densita)
                        mask |= 1u << b;
                distinte.push_back(mask);
            }
            // Lopsided shares: some masks end up on a single number or none.
            MaschereNumeri m{};
            std::vector<int> quanti(nMaschere, 0);
            for (int n = 1; n <= 90; ++n) {
                const int i = std::min(nMaschere - 1, std::countr_zero(gen() | 0x100u));
                m[n] = distinte[i];
                ++quanti[i];
            }

            int atteso = ampiezza;
            for (std::uint32_t scelta = 1; scelta < (1u << nMaschere); ++scelta) {
                std::uint32_t u = 0;
                int numeri = 0;
                for (int i = 0; i < nMaschere; ++i)
                    if (scelta >> i & 1u && quanti[i] > 0) {
                        u |= distinte[i];
                        numeri += quanti[i];
                    }
                if (std::popcount(scelta) <= k && numeri >= k)
                    atteso = std::min(atteso, longestZeroRun(u, ampiezza));
            }

            SCOPED_TRACE(::testing::Message()
                         << "k " << k << " width " << ampiezza << " masks " << nMaschere);
            const auto r = CercaEsatta(m, ampiezza, k);
            ASSERT_TRUE(r);
            EXPECT_EQ(r->maxConsNeg, atteso);
            verificaCombinazione(m, ampiezza, k, *r);
        }
}

// Bari, 18 draws up to 2026/08/21, ten numbers: every draw can be hit, yet the random search
// settles for a run of one.
TEST(CercaEsatta, ReachesZeroWhereTheRandomSearchStopsShort) {
    const Archivio& archivio = Archivio::bundled();
    const int ultima = archivio.indice("2026/08/21"), ruota = 0, ampiezza = 18, k = 10;
    const MaschereNumeri m = archivio.maschere(ruota, ultima, ampiezza);
    const auto r = CercaEsatta(m, ampiezza, k);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->maxConsNeg, 0);
    verificaCombinazione(m, ampiezza, k, *r);
    EXPECT_GT(ricercaCasuale(m, ampiezza, k, 1), 0);
}

} // namespace

namespace {

// A window of `ampiezza` draws, five different numbers each, drawn from the first `quanti`
// numbers (few numbers: many equal masks and ties).
MaschereNumeri finestraCasuale(std::mt19937& gen, int ampiezza, int quanti) {
    MaschereNumeri m{};
    for (int p = 0; p < ampiezza; ++p) {
        std::vector<int> usciti;
        while (usciti.size() < 5) {
            const int n = 1 + static_cast<int>(gen() % quanti);
            if (std::find(usciti.begin(), usciti.end(), n) == usciti.end())
                usciti.push_back(n);
        }
        for (int n : usciti)
            m[n] |= 1u << p;
    }
    return m;
}

int colpiTotali(const MaschereNumeri& m, const std::vector<int>& numeri) {
    int somma = 0;
    for (int n : numeri)
        somma += std::popcount(m[n]);
    return somma;
}

// Every combination of k numbers in ascending order: the lowest run, then the most hits, then
// the first (the lowest numbers).
std::vector<int> preferitaForzaBruta(const MaschereNumeri& m, int ampiezza, int k) {
    std::vector<int> c(k), migliore;
    int corsaMigliore = ampiezza + 1, colpiMigliori = -1;
    for (int i = 0; i < k; ++i)
        c[i] = i + 1;
    for (;;) {
        std::uint32_t u = 0;
        for (int n : c)
            u |= m[n];
        const int corsa = longestZeroRun(u, ampiezza);
        const int colpi = colpiTotali(m, c);
        if (corsa < corsaMigliore || (corsa == corsaMigliore && colpi > colpiMigliori)) {
            corsaMigliore = corsa;
            colpiMigliori = colpi;
            migliore = c;
        }
        int i = k - 1;
        while (i >= 0 && c[i] == 90 - (k - 1 - i))
            --i;
        if (i < 0)
            return migliore;
        ++c[i];
        for (int j = i + 1; j < k; ++j)
            c[j] = c[j - 1] + 1;
    }
}

} // namespace

// Among the combinations reaching the optimum: the most hits in the window, then the lowest
// numbers; the numbers filling up a short cover are the ones that came out most.
TEST(CercaEsatta, PrefersTheMostHitsThenTheLowestNumbers) {
    std::mt19937 gen(1969);
    struct Caso {
        int k, prove;
    };
    for (const Caso caso : {Caso{3, 120}, Caso{4, 6}}) {
        for (int prova = 0; prova < caso.prove; ++prova) {
            const int ampiezza = 2 + static_cast<int>(gen() % 17);
            const int quanti = 8 + static_cast<int>(gen() % 83);
            const MaschereNumeri m = finestraCasuale(gen, ampiezza, quanti);
            SCOPED_TRACE(::testing::Message() << "k " << caso.k << " width " << ampiezza
                                              << " numbers 1.." << quanti);
            const auto r = CercaEsatta(m, ampiezza, caso.k);
            ASSERT_TRUE(r);
            verificaCombinazione(m, ampiezza, caso.k, *r);
            EXPECT_EQ(r->numeri, preferitaForzaBruta(m, ampiezza, caso.k));
        }
    }
}

TEST(CercaEsatta, FillsAShortCoverWithTheNumbersOutMost) {
    // Number 40 comes out in all six draws; 70 in three, 20 and 80 in two, the rest once.
    MaschereNumeri m{};
    m[40] = 0b111111;
    m[70] = 0b010101;
    m[20] = 0b000011;
    m[80] = 0b110000;
    m[5] = 0b000100;
    m[6] = 0b001000;
    const auto r = CercaEsatta(m, 6, 4);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->maxConsNeg, 0);
    // Not 1-2-3-40: the padding holds the numbers with most hits, ties to the lower number.
    EXPECT_EQ(r->numeri, (std::vector<int>{20, 40, 70, 80}));

    // Nothing ever came out: the lowest numbers, as before.
    EXPECT_EQ(CercaEsatta(MaschereNumeri{}, 5, 3)->numeri, (std::vector<int>{1, 2, 3}));
}
