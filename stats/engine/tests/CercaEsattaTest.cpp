#include "stats/engine/CercaEsatta.h"
#include "stats/engine/CercaEsattaVarianti.h"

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

// An archive file read here on its own: for each draw (1-based over the distinct dates,
// ascending) and wheel, the five numbers, or zeros when that wheel was not drawn on that date.
class Archivio {
public:
    // The fixture of tests/data: 60 draws, Cagliari and Genova from draw 6, Nazionale from 21.
    static const Archivio& prova() {
        static const Archivio archivio(TEST_DATA_DIR "/archivio-prova.txt");
        return archivio;
    }

    int ultima() const { return static_cast<int>(estrazioni_.size()); }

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
        for (const auto& [data, e] : perData)
            estrazioni_.push_back(e);
    }

    std::vector<Estrazione> estrazioni_;
};

// A window of real draws of one wheel, oldest first, copied here so that it stays as it is.
using FinestraReale = std::vector<std::array<int, 5>>;

MaschereNumeri maschereDi(const FinestraReale& righe) {
    MaschereNumeri m{};
    for (std::size_t p = 0; p < righe.size(); ++p)
        for (int n : righe[p])
            m[n] |= 1u << p;
    return m;
}

// Roma, 12 draws up to 1964/04/11.
const FinestraReale kRoma1964 = {{21, 31, 69, 67, 15}, {86, 42, 68, 38, 72}, {54, 18, 57, 53, 67},
                                 {72, 5, 25, 88, 58},  {85, 72, 25, 31, 77}, {75, 43, 14, 77, 65},
                                 {49, 4, 70, 72, 19},  {82, 68, 6, 74, 49},  {19, 43, 36, 37, 18},
                                 {44, 22, 3, 63, 47},  {40, 9, 78, 58, 24},  {14, 65, 38, 66, 24}};
// Cagliari, 18 draws up to 1983/11/12.
const FinestraReale kCagliari1983 = {
    {59, 55, 80, 50, 57}, {87, 65, 35, 58, 75}, {49, 47, 28, 20, 70}, {33, 67, 13, 10, 80},
    {68, 30, 53, 18, 17}, {67, 65, 31, 52, 41}, {58, 67, 83, 46, 79}, {2, 61, 18, 52, 83},
    {59, 80, 2, 25, 83},  {53, 71, 90, 36, 6},  {72, 71, 82, 57, 75}, {90, 43, 77, 48, 61},
    {58, 87, 69, 2, 28},  {59, 53, 24, 23, 20}, {90, 8, 85, 12, 1},   {82, 44, 42, 86, 33},
    {81, 55, 43, 54, 44}, {38, 1, 87, 75, 51}};
// Venezia, 18 draws up to 2020/10/31.
const FinestraReale kVenezia2020 = {
    {33, 43, 37, 19, 8},  {52, 43, 10, 80, 75}, {36, 29, 71, 15, 26}, {33, 48, 75, 23, 49},
    {31, 40, 48, 63, 29}, {36, 90, 12, 24, 74}, {84, 65, 79, 32, 16}, {47, 72, 52, 79, 15},
    {20, 55, 39, 45, 84}, {71, 39, 10, 78, 83}, {21, 39, 32, 35, 19}, {21, 49, 29, 47, 12},
    {1, 76, 78, 77, 74},  {35, 78, 23, 32, 18}, {82, 62, 60, 58, 24}, {56, 60, 32, 17, 46},
    {67, 76, 29, 28, 56}, {23, 8, 37, 27, 35}};
// Bari, 18 draws up to 2026/08/21.
const FinestraReale kBari2026 = {{76, 59, 64, 45, 15}, {42, 60, 68, 78, 57}, {86, 66, 30, 1, 25},
                                 {82, 27, 80, 3, 69},  {68, 87, 56, 61, 24}, {86, 82, 19, 73, 31},
                                 {46, 54, 36, 47, 1},  {40, 77, 49, 65, 43}, {22, 44, 50, 62, 58},
                                 {16, 13, 33, 61, 50}, {10, 78, 17, 3, 2},   {38, 79, 5, 70, 31},
                                 {70, 42, 10, 82, 72}, {74, 22, 73, 87, 14}, {20, 17, 30, 42, 19},
                                 {59, 3, 51, 56, 2},   {63, 19, 27, 70, 86}, {81, 63, 87, 20, 64}};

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
// hits): the best longest empty run with at most j masks, j = 0..10. Each level extends only the
// unions first met at the level before: the older ones were extended already.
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
    std::size_t livello = 0; // the first union met at the level before
    for (int j = 1; j <= 10; ++j) {
        const std::size_t prima = unioni.size();
        for (std::size_t i = livello; i < prima; ++i)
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
        livello = prima;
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

TEST(CercaEsatta, AgreesWithEveryTripleOnArchiveWindows) {
    const Archivio& archivio = Archivio::prova();
    ASSERT_EQ(archivio.ultima(), 60);
    // The latest draw and a spread of older ones: the oldest windows hold draws before
    // Cagliari and Genova (draw 6) and Nazionale (draw 21) were drawn, so empty wheels too.
    std::vector<int> ultime;
    for (int ultima = archivio.ultima(); ultima >= 18; ultima -= 7)
        ultime.push_back(ultima);
    ASSERT_EQ(ultime.back(), 18);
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
    const Archivio& archivio = Archivio::prova();
    struct Finestra {
        const char* nome;
        MaschereNumeri maschere;
        int ampiezza;
    };
    // Windows of real draws where a coverage met again with a larger budget must not count as
    // failed.
    std::vector<Finestra> finestre = {{"Roma 1964", maschereDi(kRoma1964), 12},
                                      {"Cagliari 1983", maschereDi(kCagliari1983), 18},
                                      {"Venezia 2020", maschereDi(kVenezia2020), 18}};
    for (int ruota = 0; ruota < Archivio::kRuote; ++ruota)
        for (int ampiezza : {18, 6, 3})
            finestre.push_back({"latest draw of the fixture",
                                archivio.maschere(ruota, archivio.ultima(), ampiezza), ampiezza});
    for (const Finestra& f : finestre) {
        const std::array<int, 11> ottimi = ottimiPerUnioni(f.maschere, f.ampiezza);
        for (int k = 3; k <= 10; ++k) {
            SCOPED_TRACE(::testing::Message() << f.nome << " width " << f.ampiezza << " k " << k);
            const auto r = CercaEsatta(f.maschere, f.ampiezza, k);
            ASSERT_TRUE(r);
            EXPECT_EQ(r->maxConsNeg, ottimi[k]);
            verificaCombinazione(f.maschere, f.ampiezza, k, *r);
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
    const int ampiezza = 18, k = 10;
    const MaschereNumeri m = maschereDi(kBari2026);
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

// Every combination of k numbers of 1..universo in ascending order: the lowest run, then the
// most hits, then the first (the lowest numbers).
std::vector<int> preferitaForzaBruta(const MaschereNumeri& m, int ampiezza, int k, int universo) {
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
        while (i >= 0 && c[i] == universo - (k - 1 - i))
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
            SCOPED_TRACE(::testing::Message()
                         << "k " << caso.k << " width " << ampiezza << " numbers 1.." << quanti);
            const auto r = CercaEsatta(m, ampiezza, caso.k);
            ASSERT_TRUE(r);
            verificaCombinazione(m, ampiezza, caso.k, *r);
            // The numbers past `quanti` never come out: all alike, and a combination holding one
            // past quanti + k loses to the same with a lower one it leaves free. Trying them
            // all only slowed the brute force down.
            const int universo = std::min(90, quanti + caso.k);
            EXPECT_EQ(r->numeri, preferitaForzaBruta(m, ampiezza, caso.k, universo));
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

// Windows of real draws where the searches for a completion meet the same windows hit again,
// with another sum or more numbers to choose from than when they failed: a failure must not
// stand for them. Palermo up to 1940/04/13, Firenze up to 1950/03/04, Cagliari up to
// 1953/12/05, Napoli up to 1987/09/12, Torino up to 2000/09/30, Bari up to 2012/06/26.
const FinestraReale kPalermo1940 = {
    {73, 82, 46, 72, 69}, {70, 83, 79, 50, 37}, {58, 78, 68, 51, 73}, {79, 18, 84, 47, 76},
    {51, 43, 60, 12, 87}, {53, 8, 81, 9, 24},   {22, 4, 20, 90, 17},  {59, 71, 10, 80, 72},
    {73, 68, 89, 56, 7},  {21, 59, 43, 89, 2},  {86, 75, 29, 88, 36}, {64, 46, 57, 38, 89},
    {69, 65, 6, 75, 40},  {80, 74, 40, 18, 44}, {23, 62, 39, 63, 29}, {6, 77, 72, 15, 87},
    {40, 47, 79, 71, 63}, {44, 3, 35, 82, 67}};
const FinestraReale kCagliari1953 = {
    {58, 77, 45, 86, 88}, {23, 80, 63, 1, 70},  {32, 24, 20, 77, 2},  {49, 48, 3, 69, 65},
    {25, 64, 35, 49, 77}, {14, 35, 19, 67, 87}, {21, 48, 15, 24, 80}, {44, 61, 30, 49, 54},
    {89, 90, 67, 6, 23},  {88, 52, 14, 82, 16}, {72, 67, 45, 51, 20}, {5, 65, 3, 48, 56},
    {72, 89, 76, 11, 22}, {28, 63, 27, 3, 83},  {38, 86, 61, 18, 90}, {67, 44, 45, 82, 76},
    {26, 78, 76, 38, 60}, {27, 10, 73, 50, 31}};
const FinestraReale kBari2012 = {{65, 19, 36, 87, 58}, {57, 67, 56, 10, 8},  {84, 19, 31, 17, 90},
                                 {67, 2, 46, 30, 51},  {24, 25, 55, 45, 29}, {48, 23, 54, 82, 6},
                                 {58, 45, 33, 49, 14}, {83, 5, 88, 45, 63},  {53, 76, 13, 65, 40},
                                 {4, 68, 44, 53, 8},   {37, 20, 51, 50, 79}, {31, 15, 59, 40, 85},
                                 {22, 8, 29, 51, 10},  {21, 45, 7, 28, 80},  {9, 33, 81, 51, 58},
                                 {57, 88, 26, 69, 75}, {4, 35, 36, 43, 55},  {40, 49, 35, 26, 39}};
const FinestraReale kFirenze1950 = {
    {2, 12, 86, 24, 50},  {13, 6, 52, 24, 32}, {90, 53, 34, 42, 31}, {78, 79, 69, 33, 18},
    {16, 84, 77, 71, 62}, {2, 75, 61, 65, 7},  {11, 15, 83, 5, 24},  {24, 26, 39, 27, 59},
    {29, 44, 46, 80, 50}, {49, 67, 4, 2, 57},  {41, 60, 67, 48, 17}, {19, 6, 17, 28, 9},
    {16, 51, 53, 50, 64}, {17, 8, 62, 53, 40}, {20, 6, 44, 39, 15},  {30, 90, 77, 8, 24},
    {67, 26, 46, 15, 2},  {50, 47, 2, 33, 41}};
const FinestraReale kNapoli1987 = {{36, 43, 54, 15, 61}, {14, 55, 18, 89, 74}, {8, 83, 38, 69, 15},
                                   {63, 58, 35, 7, 54},  {5, 20, 55, 77, 35},  {12, 2, 69, 84, 43},
                                   {24, 22, 77, 27, 88}, {35, 26, 8, 28, 27},  {54, 43, 52, 53, 19},
                                   {5, 12, 39, 8, 29},   {54, 88, 49, 42, 51}, {45, 80, 3, 55, 14},
                                   {73, 46, 90, 13, 85}, {76, 74, 61, 14, 34}, {31, 1, 17, 37, 88},
                                   {51, 71, 21, 76, 73}, {56, 75, 63, 59, 23}, {50, 42, 83, 69, 8}};
const FinestraReale kTorino2000 = {
    {37, 13, 17, 83, 5},  {58, 1, 28, 62, 50},  {16, 30, 87, 26, 53}, {19, 5, 20, 4, 2},
    {19, 90, 54, 60, 42}, {42, 4, 55, 5, 50},   {83, 5, 29, 69, 16},  {17, 42, 77, 70, 36},
    {48, 56, 26, 23, 50}, {24, 68, 37, 52, 76}, {71, 80, 12, 13, 24}, {70, 16, 50, 26, 58},
    {31, 17, 68, 1, 37},  {66, 57, 24, 86, 73}, {63, 38, 10, 74, 55}, {44, 46, 71, 48, 49},
    {39, 34, 7, 74, 77},  {63, 49, 45, 53, 19}};

// Every combination of k of the numbers that came out, in ascending order: the lowest run, then
// the most hits, then the first. With at least k numbers out, one never out is never preferred.
struct PerEnumerazione {
    const MaschereNumeri& m;
    int ampiezza;
    std::vector<int> usciti, scelti, migliore;
    int corsaMigliore, colpiMigliori = -1;

    PerEnumerazione(const MaschereNumeri& maschere, int a, int k)
        : m(maschere), ampiezza(a), scelti(k), corsaMigliore(a + 1) {
        for (int n = 1; n <= 90; ++n)
            if (m[n] != 0)
                usciti.push_back(n);
        prova(0, 0, 0, 0);
    }

    void prova(std::size_t da, std::size_t quanti, std::uint32_t unione, int colpi) {
        if (quanti == scelti.size()) {
            const int corsa = longestZeroRun(unione, ampiezza);
            if (corsa < corsaMigliore || (corsa == corsaMigliore && colpi > colpiMigliori)) {
                corsaMigliore = corsa;
                colpiMigliori = colpi;
                migliore = scelti;
            }
            return;
        }
        for (std::size_t i = da; i + (scelti.size() - quanti) <= usciti.size(); ++i) {
            scelti[quanti] = usciti[i];
            prova(i + 1, quanti + 1, unione | m[usciti[i]], colpi + std::popcount(m[usciti[i]]));
        }
    }
};

TEST(CercaEsatta, AgreesWithEveryCombinationWhereFailedSearchesRepeat) {
    const struct {
        const char* nome;
        const FinestraReale& righe;
        int k;
    } finestre[] = {{"Palermo 1940", kPalermo1940, 3},   {"Bari 2012", kBari2012, 3},
                    {"Cagliari 1953", kCagliari1953, 4}, {"Firenze 1950", kFirenze1950, 6},
                    {"Napoli 1987", kNapoli1987, 6},     {"Torino 2000", kTorino2000, 6}};
    for (const auto& f : finestre) {
        SCOPED_TRACE(::testing::Message() << f.nome << " k " << f.k);
        const MaschereNumeri m = maschereDi(f.righe);
        const auto r = CercaEsatta(m, 18, f.k);
        ASSERT_TRUE(r);
        const PerEnumerazione atteso(m, 18, f.k);
        EXPECT_EQ(r->maxConsNeg, atteso.corsaMigliore);
        EXPECT_EQ(r->numeri, atteso.migliore);
    }
}

// The preferred combination by dynamic programming over the numbers, from 90 back to 1: for each
// set of windows already hit and count of numbers left, the most hits the later numbers can add
// while hitting every other window (-1: they cannot). The shortest run is the first whose windows
// k numbers can all hit; the numbers are then taken in ascending order whenever taking one keeps
// the most hits reachable. Every state is visited, nothing is cut: small enough for windows of
// up to 12 draws, with all 90 numbers and any k.
stats::RisultatoEsatto preferitaPerStati(const MaschereNumeri& m, int ampiezza, int k) {
    const std::uint32_t finestra = (1u << ampiezza) - 1;
    std::vector<std::int16_t> piu;
    for (int limite = 0;; ++limite) {
        const int nFinestre = ampiezza - limite;
        const std::uint32_t tutte = (1u << nFinestre) - 1;
        std::array<std::uint32_t, 91> finestre{};
        for (int n = 1; n <= 90; ++n)
            for (int e = 0; e < nFinestre; ++e)
                if (m[n] >> e & ((2u << limite) - 1))
                    finestre[n] |= 1u << e;
        // piu[n][coperte][resto], n from 1 to 91.
        const std::size_t perNumero = std::size_t{tutte + 1} * (k + 1);
        piu.assign(92 * perNumero, -1);
        auto at = [&](int n, std::uint32_t coperte, int resto) -> std::int16_t& {
            return piu[n * perNumero + coperte * (k + 1) + resto];
        };
        at(91, tutte, 0) = 0;
        for (int n = 90; n >= 1; --n)
            for (std::uint32_t c = 0; c <= tutte; ++c)
                for (int r = 0; r <= k; ++r) {
                    int v = at(n + 1, c, r);
                    if (r > 0 && at(n + 1, c | finestre[n], r - 1) >= 0)
                        v = std::max(v, std::popcount(m[n] & finestra) +
                                            at(n + 1, c | finestre[n], r - 1));
                    at(n, c, r) = static_cast<std::int16_t>(v);
                }
        if (at(1, 0, k) < 0)
            continue;
        stats::RisultatoEsatto r{limite, {}};
        std::uint32_t coperte = 0;
        for (int n = 1, resto = k; n <= 90 && resto > 0; ++n) {
            const int dopo = at(n + 1, coperte | finestre[n], resto - 1);
            if (dopo >= 0 && std::popcount(m[n] & finestra) + dopo == at(n, coperte, resto)) {
                r.numeri.push_back(n);
                coperte |= finestre[n];
                --resto;
            }
        }
        return r;
    }
}

// Windows of draws alike the real ones (five numbers of 1..90 each, most numbers out once or
// twice): for the larger k most hit every draw, with many combinations tied on the most hits,
// and the first of them is found only after ruling out many earlier ones.
TEST(CercaEsatta, PrefersTheFirstAmongManyTiedCombinations) {
    std::mt19937 gen(3041);
    for (int prova = 0; prova < 24; ++prova) {
        const int ampiezza = 8 + prova % 4;
        const MaschereNumeri m = finestraCasuale(gen, ampiezza, 90);
        for (int k = 3; k <= 10; ++k) {
            SCOPED_TRACE(::testing::Message()
                         << "k " << k << " width " << ampiezza << " case " << prova);
            const auto r = CercaEsatta(m, ampiezza, k);
            ASSERT_TRUE(r);
            const stats::RisultatoEsatto atteso = preferitaPerStati(m, ampiezza, k);
            EXPECT_EQ(r->maxConsNeg, atteso.maxConsNeg);
            EXPECT_EQ(r->numeri, atteso.numeri);
        }
    }
}

// The build with the processor's bit count and the generic one give the same answer, to the
// number, on realistic windows (five numbers a draw) and on lopsided ones full of ties.
TEST(CercaEsatta, BothBuildsGiveTheSameCombination) {
    if (!stats::haPopcnt())
        GTEST_SKIP() << "this processor has no bit-count instruction";
    std::mt19937 gen(20270104);
    for (int prova = 0; prova < 400; ++prova) {
        const int ampiezza = prova % 2 ? 18 : 2 + static_cast<int>(gen() % 17);
        const int k = 3 + prova % 8;
        const int quanti = prova % 3 == 0 ? 12 + static_cast<int>(gen() % 20) : 90;
        MaschereNumeri m{};
        for (int p = 0; p < ampiezza; ++p)
            for (int usciti = 0; usciti < 5;) {
                const int n = 1 + static_cast<int>(gen() % quanti);
                if (!(m[n] >> p & 1u)) {
                    m[n] |= 1u << p;
                    ++usciti;
                }
            }
        SCOPED_TRACE(::testing::Message() << "trial " << prova << " k " << k << " width "
                                          << ampiezza << " numbers " << quanti);
        const auto generica = stats::CercaEsattaGenerica(m, ampiezza, k);
        const auto popcnt = stats::CercaEsattaPopcnt(m, ampiezza, k);
        ASSERT_TRUE(generica && popcnt);
        EXPECT_EQ(popcnt->maxConsNeg, generica->maxConsNeg);
        EXPECT_EQ(popcnt->numeri, generica->numeri);
        verificaCombinazione(m, ampiezza, k, *popcnt);
    }
}
