/*
 * Checks the verification run itself: which cases are made, how each is judged, the figures drawn
 * from them, and how a run behaves with threads, another order, a stop or a random search.
 * Archives come from ArchivioProva with fixed seeds, so the draws repeat from run to run. Expected
 * results are worked out apart from Verifica, by previsione() and colpoVincente() reading the
 * fixture directly, or by the host's own CheckOutcome. Most tests build settings with
 * impostazioni(), adjust a few fields and call the local esegui(). The last ones cover case seeds
 * and the estimate of the time left.
 */
#include "stats/verifica/Verifica.h"

#include "archive/ScriptHost.h"
#include "stats/engine/CercaEsatta.h"
#include "stats/verifica/Probabilita.h"
#include "stats/verifica/tests/ArchivioProva.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <thread>

using namespace verifica;

namespace {

constexpr int BA = 1, RM = 8, NZ = 12;

// The forecast of draw f on a wheel, through the exact search, from masks built here.
std::vector<int> previsione(const ArchivioProva& a, int ruota, int f, int ampiezza, int k) {
    // One mask for each number: bit p - 1 is set when it came out in draw p of the window. For f =
    // 12 and a window of 6, bit 0 is draw 7 and bit 5 is draw 12. The window includes f itself, so
    // f must be at least ampiezza. A zero, for a position with no number, sets nothing.
    stats::MaschereNumeri m{};
    for (int p = 1; p <= ampiezza; ++p)
        for (int pos = 1; pos <= 5; ++pos)
            if (const int n = a.numero(f - ampiezza + p, ruota, pos))
                m[n] |= 1u << (p - 1);
    return stats::CercaEsatta(m, ampiezza, k)->numeri;
}

// First colpo with at least h of the numbers on the wheel; 0 for none.
int colpoVincente(const ArchivioProva& a, int ruota, int f, const std::vector<int>& numeri, int h,
                  int colpi) {
    // Starts at the draw after f, because f still belongs to the window the forecast was made
    // from. The caller makes sure that draw f + colpi exists.
    for (int c = 1; c <= colpi; ++c) {
        int presi = 0;
        for (int pos = 1; pos <= 5; ++pos)
            presi += std::count(numeri.begin(), numeri.end(), a.numero(f + c, ruota, pos));
        if (presi >= h)
            return c;
    }
    return 0;
}

// Base settings with the exact search, so that previsione() can work out the same forecasts. Tests
// that need the longer window or a random search change the fields afterwards.
Impostazioni impostazioni(std::vector<int> ruote, int da, int a, int colpi, int h, int passo) {
    Impostazioni imp;
    imp.ruote = std::move(ruote);
    imp.k = 3;
    imp.cicloTeorico = false; // k = 3: a 6-draw window
    imp.esatta = true;
    imp.colpi = colpi;
    imp.esitoMinimo = h;
    imp.da = da;
    imp.a = a;
    imp.passo = passo;
    return imp;
}

Risultato esegui(const orvalis::DrawArchive& archivio, const Impostazioni& imp, int threads,
                 bool inversa = false) {
    Verifica v(archivio, imp);
    if (inversa) {
        // A permutation of all the case indexes, last first: four cases are worked as 3, 2, 1, 0.
        // It has to be given before the run starts.
        std::vector<std::size_t> ordine(v.totale());
        for (std::size_t i = 0; i < ordine.size(); ++i)
            ordine[i] = ordine.size() - 1 - i;
        v.setOrdine(ordine);
    }
    return v.esegui(threads);
}

// 40 draws on Bari and Roma, Nazionale only from draw 20 on.
ArchivioProva piccolo() {
    return ArchivioProva::casuale(40, {BA, RM, NZ}, 7, {{NZ, 20}});
}

} // namespace

TEST(Verifica, CasesOutcomesAndFiguresOnASmallArchive) {
    struct Riga {
        int h, colpi, passo;
    };
    // The first setup has cases that do not overlap; the other two step by less than colpi, so
    // their cases share draws. The last one asks for two numbers instead of one.
    for (const Riga riga : {Riga{1, 3, 3}, Riga{1, 2, 1}, Riga{2, 9, 2}}) {
        SCOPED_TRACE(testing::Message() << "h " << riga.h << " colpi " << riga.colpi);
        ArchivioProva prova = piccolo();
        // An Ambo planted two draws after draw 12 on Bari, from its own forecast.
        const std::vector<int> f12 = previsione(prova, BA, 12, 6, 3);
        // estrazioni counts from 0, so index 13 is draw 14. It lies after the window of draw 12 (7
        // to 12), so changing it leaves f12 valid.
        auto& bari14 = prova.estrazioni[13][BA];
        for (int n : f12)
            for (int& x : bari14)
                if (x == n)
                    x = 0;
        // The numbers of the forecast have just been set to 0; what is left are the draw's other
        // numbers, to be used again.
        std::vector<int> resto;
        for (int x : bari14)
            if (x)
                resto.push_back(x);
        // Fills up to three when the draw already held all three forecast numbers and only two
        // others remain. The added ones are neither in the forecast nor already there, so the draw
        // has no duplicates.
        for (int n = 1; resto.size() < 3; ++n)
            if (std::find(f12.begin(), f12.end(), n) == f12.end() &&
                std::find(resto.begin(), resto.end(), n) == resto.end())
                resto.push_back(n);
        // Exactly two of the three forecast numbers: enough for h = 1 and h = 2, and not a Terno.
        bari14 = {f12[0], resto[0], f12[1], resto[1], resto[2]};

        // Built after the planting, so that Verifica and the helpers read the same draws.
        const orvalis::DrawArchive archivio = prova.archivio();
        const Impostazioni imp = impostazioni({BA, RM, NZ}, 6, 40, riga.colpi, riga.h, riga.passo);
        const Risultato r = esegui(archivio, imp, 2);
        ASSERT_TRUE(r.completa());

        std::map<int, Cifre> attese;
        // Stays at -1 if the case of draw 12 on Bari is never reached, which fails the check after
        // the loop.
        long vinti12 = -1;
        std::size_t i = 0;
        for (int f = 6; f <= 40; f += riga.passo) {
            // Cases are listed draw by draw, and within a draw in the order of the wheels in the
            // settings.
            for (int ruota : {BA, RM, NZ}) {
                SCOPED_TRACE(testing::Message() << "draw " << f << " wheel " << ruota);
                ASSERT_LT(i, r.casi.size());
                const Caso& c = r.casi[i++];
                EXPECT_EQ(c.estrazione, f);
                EXPECT_EQ(c.ruota, ruota);
                Cifre& atteso = attese[ruota];
                // A case is judged only when all its colpi can be seen. With 3 colpi, draw 36 is
                // judged on 37 to 39, while draw 39 would need 42 and stays open, even if a number
                // has already come out.
                if (f + riga.colpi > 40) {
                    EXPECT_EQ(c.stato, Stato::Aperto);
                    ++atteso.aperti;
                    continue;
                }
                // The whole six-draw window must lie where Nazionale exists: draw 24 reaches back
                // to 19 and is left out, draw 25 reaches back to 20 and is judged.
                if (ruota == NZ && f - 5 < 20) {
                    EXPECT_EQ(c.stato, Stato::NonEstratta);
                    ++atteso.nonEstratti;
                    continue;
                }
                ASSERT_EQ(c.stato, Stato::Valutato);
                // Worked out again from the changed fixture, since the planted draw is part of the
                // windows of later forecasts.
                EXPECT_EQ(c.numeri, previsione(prova, ruota, f, 6, 3));
                const int colpo = colpoVincente(prova, ruota, f, c.numeri, riga.h, riga.colpi);
                EXPECT_EQ(c.colpo, colpo);
                EXPECT_EQ(c.esitoTesto().isEmpty(), colpo == 0);
                ++atteso.casi;
                atteso.vinti += colpo != 0;
                if (ruota == BA && f == 12)
                    vinti12 = c.colpo;
            }
        }
        EXPECT_EQ(i, r.casi.size());
        // The planted draw is the second after 12, so the win comes there at the latest; draw 13
        // may already have given one.
        EXPECT_GE(vinti12, 1);
        EXPECT_LE(vinti12, 2);

        const Riepilogo& s = r.riepilogo;
        const double p = ProbabilitaEntro(ProbabilitaColpo(3, riga.h), riga.colpi);
        Cifre totale;
        ASSERT_EQ(s.perRuota.size(), 3u);
        for (const Cifre& c : s.perRuota) {
            SCOPED_TRACE(c.ruota);
            const Cifre& a = attese[c.ruota];
            EXPECT_EQ(c.casi, a.casi);
            EXPECT_EQ(c.vinti, a.vinti);
            EXPECT_EQ(c.aperti, a.aperti);
            EXPECT_EQ(c.nonEstratti, a.nonEstratti);
            EXPECT_DOUBLE_EQ(c.quotaCaso, p);
            // The raw p-value is expected for the overlapping setups too. Leaving it out for them
            // is the work of the table, not of these figures.
            const double pv = PValueBinomiale(a.vinti, a.casi, p);
            if (a.casi) {
                EXPECT_DOUBLE_EQ(c.pValue, pv);
            } else {
                // NaN is not equal to itself, so a plain comparison could not check it.
                EXPECT_TRUE(std::isnan(c.pValue)); // a wheel with no judged case has no test
            }
            totale.casi += a.casi;
            totale.vinti += a.vinti;
            totale.aperti += a.aperti;
            totale.nonEstratti += a.nonEstratti;
        }
        EXPECT_EQ(s.totale.casi, totale.casi);
        EXPECT_EQ(s.totale.vinti, totale.vinti);
        EXPECT_EQ(s.totale.aperti, totale.aperti);
        EXPECT_EQ(s.totale.nonEstratti, totale.nonEstratti);
        // Makes sure the archive gave some of each kind, or the sums above would compare zeros.
        EXPECT_GT(totale.aperti, 0);
        EXPECT_GT(totale.nonEstratti, 0);
        EXPECT_GT(totale.vinti, 0);
        EXPECT_DOUBLE_EQ(s.totale.quotaMetodo, static_cast<double>(totale.vinti) / totale.casi);
        EXPECT_EQ(s.calcolati, s.previsti);
        // The curve ends at the method's rate, and chance's at p.
        ASSERT_EQ(s.curvaMetodo.size(), static_cast<std::size_t>(riga.colpi));
        EXPECT_DOUBLE_EQ(s.curvaMetodo.back(), s.totale.quotaMetodo);
        EXPECT_DOUBLE_EQ(s.curvaCaso.back(), p);
        EXPECT_TRUE(std::is_sorted(s.curvaMetodo.begin(), s.curvaMetodo.end()));
    }
}

TEST(Verifica, OutcomeTextAgreesWithTheHostsCheck) {
    const ArchivioProva prova = piccolo();
    QTemporaryDir dir;
    const QString path = dir.filePath("storico.txt");
    {
        // The inner scope closes the file, and so flushes it, before the host reads it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(prova.testo());
    }
    orvalis::ScriptHost host;
    host.Startup(path);
    // Draw 30 plus 5 colpi is within the 40 draws, and both wheels exist from the start, so each
    // case must be judged.
    const Impostazioni imp = impostazioni({BA, RM}, 6, 30, 5, 1, 1);
    const Risultato r = esegui(host.archive(), imp, 1);
    int vinti = 0;
    for (const Caso& c : r.casi) {
        ASSERT_EQ(c.stato, Stato::Valutato);
        std::vector<std::int16_t> numeri(c.numeri.begin(), c.numeri.end());
        QString esito;
        std::int16_t colpi = 0;
        // The host is asked the same question: from the draw after the forecast, at least one
        // number, within five draws. The wheel goes in second place, after an empty entry.
        const bool vinto = host.CheckOutcome(numeri, {QVariant(), QVariant(c.ruota)},
                                             c.estrazione + 1, 1, 5, esito, colpi);
        // Both count the colpi from 1; a loss is 0 here, whatever the host left in its variable.
        EXPECT_EQ(vinto ? colpi : 0, c.colpo);
        EXPECT_EQ(vinto ? esito : QString(), c.esitoTesto());
        EXPECT_EQ(c.numeriTesto(), host.JoinNumbers(numeri));
        vinti += vinto;
    }
    EXPECT_GT(vinti, 0);
}

// Forecasts only see the past, so on random draws they win at chance's rate; a forecast that
// peeked at the draws it is judged on would win far more often.
TEST(Verifica, RandomDrawsWinAtChancesRate) {
    const ArchivioProva prova = ArchivioProva::casuale(3000, {BA, RM}, 20261216);
    const orvalis::DrawArchive archivio = prova.archivio();
    // Step and colpi are both 3, so no two cases of a wheel share a judged draw, and 2997 + 3 is
    // the last draw, so none stays open. That gives 994 forecasts on each wheel, 1988 in all.
    Impostazioni imp = impostazioni({BA, RM}, 18, 2997, 3, 1, 3);
    imp.cicloTeorico = true;
    const Risultato r = esegui(archivio, imp, 2);
    const Cifre& t = r.riepilogo.totale;
    ASSERT_GT(t.casi, 1900);
    const double p = t.quotaCaso;
    // The normal approximation to a binomial share, two-sided. If p were 0.4, 1988 cases would
    // give a margin of about 0.036. The seed is fixed, so the result does not change from run to
    // run.
    const double margine = 3.2905 * std::sqrt(p * (1 - p) / t.casi); // 99.9 %
    EXPECT_NEAR(t.quotaMetodo, p, margine);
}

TEST(Verifica, ExactFiguresIgnoreThreadsAndOrder) {
    // Nazionale starts late and the range runs to the last draw, so left-out and open cases are
    // compared too, not only judged ones.
    const orvalis::DrawArchive archivio =
        ArchivioProva::casuale(400, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12}, 99, {{NZ, 150}})
            .archivio();
    Impostazioni imp = impostazioni({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12}, 18, 400, 9, 1, 1);
    imp.cicloTeorico = true;
    const Risultato uno = esegui(archivio, imp, 1);
    for (auto [threads, inversa] : {std::pair{2, false}, std::pair{2, true}, std::pair{1, true}}) {
        SCOPED_TRACE(testing::Message() << threads << " threads, reversed " << inversa);
        const Risultato altro = esegui(archivio, imp, threads, inversa);
        ASSERT_EQ(altro.casi.size(), uno.casi.size());
        for (std::size_t i = 0; i < uno.casi.size(); ++i) {
            EXPECT_EQ(altro.casi[i].stato, uno.casi[i].stato);
            EXPECT_EQ(altro.casi[i].numeri, uno.casi[i].numeri);
            EXPECT_EQ(altro.casi[i].colpo, uno.casi[i].colpo);
        }
        EXPECT_EQ(altro.riepilogo.totale.vinti, uno.riepilogo.totale.vinti);
        EXPECT_EQ(altro.riepilogo.totale.casi, uno.riepilogo.totale.casi);
        // Compared exactly, with no tolerance: the figures must not depend on the order in which
        // the cases finished.
        EXPECT_EQ(altro.riepilogo.totale.pValue, uno.riepilogo.totale.pValue);
        EXPECT_EQ(altro.riepilogo.curvaMetodo, uno.riepilogo.curvaMetodo);
    }
}

TEST(Verifica, RandomSearchCasesAreRepeatableAndNeverBeatTheOptimum) {
    const ArchivioProva prova = ArchivioProva::casuale(60, {BA, RM}, 3);
    const orvalis::DrawArchive archivio = prova.archivio();
    Impostazioni imp = impostazioni({BA, RM}, 18, 50, 9, 1, 4);
    imp.cicloTeorico = true;
    imp.esatta = false;
    imp.seme = 42;
    const Risultato a = esegui(archivio, imp, 1);
    // Same seed, but two threads and the reverse order. The numbers can agree only if the random
    // stream belongs to the case and not to the thread or to its turn.
    const Risultato b = esegui(archivio, imp, 2, true);
    imp.esatta = true;
    const Risultato esatto = esegui(archivio, imp, 1);
    ASSERT_EQ(a.casi.size(), b.casi.size());
    for (std::size_t i = 0; i < a.casi.size(); ++i) {
        ASSERT_EQ(a.casi[i].stato, Stato::Valutato);
        EXPECT_EQ(a.casi[i].numeri, b.casi[i].numeri);
        EXPECT_EQ(a.casi[i].numeri.size(), 3u);
        // The exact search finds the lowest possible MaxConsNeg, so a random one can reach it but
        // not go below.
        EXPECT_GE(a.casi[i].maxConsNeg, esatto.casi[i].maxConsNeg);
        EXPECT_EQ(a.casi[i].colpo, colpoVincente(prova, a.casi[i].ruota, a.casi[i].estrazione,
                                                 a.casi[i].numeri, 1, 9));
    }
}

TEST(Verifica, StopKeepsTheCasesDoneAndSaysSo) {
    const orvalis::DrawArchive archivio = ArchivioProva::casuale(600, {BA, RM}, 5).archivio();
    // 573 draws on two wheels make 1146 cases, and draw 590 still has nine draws after it. No case
    // can be open or left out, which the last check relies on.
    Impostazioni imp = impostazioni({BA, RM}, 18, 590, 9, 1, 1);
    imp.cicloTeorico = true;
    imp.esatta = false; // long searches: the stop has to cut one short
    imp.k = 10;
    Verifica v(archivio, imp);
    // The lambda holds v by reference, so v must outlive the run; result() below waits for its
    // end.
    auto futuro = QtConcurrent::run([&] { return v.esegui(2); });
    // Stopping only after two finished cases is what allows the check for at least two further
    // down.
    while (v.fatti() < 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    v.ferma();
    const Risultato r = futuro.result();
    EXPECT_TRUE(r.interrotta);
    EXPECT_FALSE(r.completa());
    EXPECT_GE(r.riepilogo.calcolati, 2);
    EXPECT_LT(r.riepilogo.calcolati, r.riepilogo.previsti);
    long fatti = 0;
    for (const Caso& c : r.casi) {
        // A search cut short leaves nothing behind: a case has either all of its ten numbers or
        // none.
        if (c.stato == Stato::NonCalcolato) {
            EXPECT_TRUE(c.numeri.empty());
        } else {
            ++fatti;
            EXPECT_EQ(c.numeri.size(), 10u);
        }
    }
    EXPECT_EQ(fatti, r.riepilogo.calcolati);
    EXPECT_EQ(r.riepilogo.totale.casi, fatti);
}

// The window and the command line divide by the total while the work runs and after it.
TEST(Verifica, TheTotalHoldsBeforeDuringAndAfterTheRun) {
    const orvalis::DrawArchive archivio = piccolo().archivio();
    const Impostazioni imp = impostazioni({BA, RM, NZ}, 6, 30, 9, 1, 1);
    // 25 draws on three wheels: 75 cases, counted without running anything.
    const long attesi = static_cast<long>(ElencaCasi(imp).size());
    ASSERT_GT(attesi, 0);
    Verifica v(archivio, imp);
    EXPECT_EQ(v.totale(), attesi);
    auto futuro = QtConcurrent::run([&] { return v.esegui(2); });
    while (!futuro.isFinished())
        ASSERT_EQ(v.totale(), attesi);
    const Risultato r = futuro.result();
    EXPECT_EQ(v.totale(), attesi);
    // Cases left out because Nazionale was not yet drawn count as done too, so progress reaches
    // the total.
    EXPECT_EQ(v.fatti(), attesi);
    EXPECT_EQ(r.riepilogo.previsti, attesi);
}

TEST(Verifica, SettingsAreCheckedWithItalianMessages) {
    Impostazioni ok = impostazioni({BA}, 6, 40, 9, 2, 9);
    EXPECT_TRUE(ControllaImpostazioni(ok, 40).isEmpty());
    struct Riga {
        const char* cosa;
        std::function<void(Impostazioni&)> cambia;
        const char* parola;
    };
    // Each row spoils one thing in valid settings for an archive of 40 draws, and the message must
    // contain the given word. Draw 5 is too early for a window of six, and an outcome of 4 cannot
    // come from three numbers.
    const Riga righe[] = {
        {"no wheel", [](Impostazioni& i) { i.ruote.clear(); }, "ruota"},
        {"k", [](Impostazioni& i) { i.k = 11; }, "quantità"},
        {"colpi", [](Impostazioni& i) { i.colpi = 0; }, "colpi"},
        {"esito", [](Impostazioni& i) { i.esitoMinimo = 4; }, "esito"},
        {"passo", [](Impostazioni& i) { i.passo = 0; }, "passo"},
        {"before the window", [](Impostazioni& i) { i.da = 5; }, "almeno la 6"},
        {"past the end", [](Impostazioni& i) { i.a = 41; }, "40"},
        {"reversed",
         [](Impostazioni& i) {
             i.da = 30;
             i.a = 20;
         },
         "dopo"},
    };
    for (const Riga& r : righe) {
        SCOPED_TRACE(r.cosa);
        Impostazioni imp = ok;
        r.cambia(imp);
        EXPECT_TRUE(ControllaImpostazioni(imp, 40).contains(QString::fromUtf8(r.parola),
                                                            Qt::CaseInsensitive))
            << ControllaImpostazioni(imp, 40).toStdString();
    }
    int da = 0, a = 0;
    // The end is the last draw with all its colpi after it: 7370 - 9 = 7361. The start makes a
    // range of 1000 draws: 7361 - 999 = 6362.
    IntervalloPredefinito(7370, 9, 18, da, a);
    EXPECT_EQ(a, 7361);
    EXPECT_EQ(da, 6362);
    // Too short for 1000 draws, so the start stops at 18, the first draw with a full window.
    IntervalloPredefinito(100, 9, 18, da, a);
    EXPECT_EQ(a, 91);
    EXPECT_EQ(da, 18);
}

TEST(Verifica, JudgementFollowsThePValue) {
    Cifre c;
    c.casi = 1000;
    c.quotaCaso = 0.2;
    struct Riga {
        long vinti;
        const char* giudizio;
    };
    // Chance gives 1000 * 0.2 = 200 wins with a standard deviation of about 12.6, so 260 is 4.7
    // deviations above and 150 almost 4 below.
    for (const Riga r : {Riga{200, "in linea con il caso"}, Riga{260, "sopra il caso"},
                         Riga{150, "sotto il caso"}}) {
        c.vinti = r.vinti;
        c.quotaMetodo = r.vinti / 1000.0;
        c.pValue = PValueBinomiale(r.vinti, 1000, 0.2);
        EXPECT_EQ(GiudizioTesto(c, false), QString::fromLatin1(r.giudizio));
        // Overlapping cases take the place of any verdict, whatever the p-value.
        EXPECT_EQ(GiudizioTesto(c, true), "casi sovrapposti: il p-value non vale");
    }
    // With no cases there is nothing to compare, and the text says so instead of calling it in
    // line with chance.
    c.casi = 0;
    c.pValue = PValueBinomiale(0, 0, 0.2);
    EXPECT_EQ(GiudizioTesto(c, false), "nessun caso");
}

namespace {

// Wheel numbers are not positions: there is no 11, and Nazionale is 12.
const std::vector<int> kUndiciRuote = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12};

// 300 draws of eleven wheels at random; on Bari every other forecast gets one of its numbers in
// the draw right after it, drawn in order so each forecast sees the draws planted before it.
ArchivioProva undiciRuote(unsigned seme) {
    ArchivioProva prova = ArchivioProva::casuale(300, kUndiciRuote, seme);
    bool pianta = true;
    // The same forecasts the settings below ask for: 6, 9, ... 297, or 98 on each wheel. Every
    // second one is planted: 6, 12, 18 and so on, 49 in all.
    for (int f = 6; f + 3 <= 300; f += 3, pianta = !pianta) {
        if (!pianta)
            continue;
        const std::vector<int> numeri = previsione(prova, BA, f, 6, 3);
        // Counted from 0, index f is draw f + 1, the first colpo of this forecast.
        auto& dopo = prova.estrazioni[static_cast<std::size_t>(f)][BA];
        // If the number is already there the forecast wins anyway, and writing it again would put
        // it twice in the draw.
        if (std::find(dopo.begin(), dopo.end(), numeri[0]) == dopo.end())
            dopo[0] = numeri[0];
    }
    return prova;
}

Impostazioni impostazioniUndici() {
    // Range, colpi and step have to match the planting loop above, or the planted wins would fall
    // to other forecasts.
    Impostazioni imp = impostazioni(kUndiciRuote, 6, 297, 3, 1, 3);
    return imp;
}

} // namespace

// Eleven wheels judged together: on these draws Cagliari passes 0.05 by luck alone and Bari
// carries a planted edge. After the adjustment luck reads "in linea", the edge still "sopra".
TEST(Verifica, ManyWheelsAreJudgedAsAFamily) {
    constexpr int CA = 2;
    const Risultato r = esegui(undiciRuote(321).archivio(), impostazioniUndici(), 2);
    ASSERT_TRUE(r.completa());
    ASSERT_EQ(r.riepilogo.perRuota.size(), 11u);
    std::vector<double> grezzi;
    for (const Cifre& c : r.riepilogo.perRuota) {
        SCOPED_TRACE(c.ruota);
        ASSERT_GT(c.casi, 80);
        // The fixture: only the lucky wheel and the planted one below 0.05 on their own.
        EXPECT_EQ(c.pValue < 0.05, c.ruota == CA || c.ruota == BA) << c.pValue;
        grezzi.push_back(c.pValue);
    }
    // Holm multiplies the smallest of eleven p-values by 11, the next by 10 and so on, never
    // letting a later one fall below an earlier one. A raw 0.03 in second place becomes at least
    // 0.30, which is how a lucky wheel goes back in line.
    const std::vector<double> corretti = CorreggiHolm(grezzi);
    for (std::size_t i = 0; i < corretti.size(); ++i) {
        const Cifre& c = r.riepilogo.perRuota[i];
        SCOPED_TRACE(c.ruota);
        EXPECT_EQ(c.pCorretto, corretti[i]);
        if (c.ruota == BA) {
            EXPECT_EQ(GiudizioTesto(c, false), "sopra il caso");
        } else {
            EXPECT_EQ(GiudizioTesto(c, false), "in linea con il caso");
        }
    }
    // perRuota follows the order of the wheels in the settings, so index 1 is wheel 2.
    const Cifre& cagliari = r.riepilogo.perRuota[1];
    ASSERT_EQ(cagliari.ruota, CA);
    EXPECT_LT(cagliari.pValue, 0.05);
    EXPECT_GE(cagliari.pCorretto, 0.05);
    // The total is one test: its own p-value, its own verdict.
    EXPECT_EQ(r.riepilogo.totale.pCorretto, r.riepilogo.totale.pValue);
    EXPECT_EQ(r.riepilogo.totale.pValue,
              PValueBinomiale(r.riepilogo.totale.vinti, r.riepilogo.totale.casi,
                              r.riepilogo.totale.quotaCaso));
}

// Each case's stream follows from (seed, draw, wheel) mixed together: seed 42 on Firenze must not
// replay seed 43 on Cagliari, nor any other neighbour's stream.
TEST(Verifica, NeighbouringSeedsDrawWheelsHaveTheirOwnStreams) {
    // Two equal seeds would merge in the set and leave it smaller than the count.
    std::set<std::uint64_t> semi;
    std::size_t quanti = 0;
    for (std::uint64_t seme : {0ULL, 1ULL, 2ULL, 3ULL, 42ULL, 43ULL, 44ULL, 45ULL})
        for (int f = 1; f <= 40; ++f)
            for (int ruota : kRuote) {
                semi.insert(SemeCaso(seme, f, ruota));
                ++quanti;
            }
    EXPECT_EQ(semi.size(), quanti);

    // The first picks of the search differ, as the generator of a case would give them.
    constexpr int CA = 2, FI = 3;
    struct Coppia {
        std::uint64_t semeA;
        int ruotaA;
        std::uint64_t semeB;
        int ruotaB;
    };
    // Pairs that a simple mix would confuse: 42 + 3 equals 43 + 2 and 7 + 1 equals 6 + 2, while 42
    // xor 2 equals 43 xor 3. The last pair changes only the seed.
    for (const Coppia c : {Coppia{42, FI, 43, CA}, Coppia{42, CA, 43, FI}, Coppia{7, BA, 6, CA},
                           Coppia{100, RM, 101, RM}}) {
        SCOPED_TRACE(testing::Message()
                     << c.semeA << "/" << c.ruotaA << " against " << c.semeB << "/" << c.ruotaB);
        for (int f : {18, 19, 500}) {
            orvalis::ScriptHost a, b;
            a.seed(SemeCaso(c.semeA, f, c.ruotaA));
            b.seed(SemeCaso(c.semeB, f, c.ruotaB));
            std::vector<int> primiA, primiB;
            // Six picks from 1 to 90: two unrelated streams would agree on all of them about once
            // in 5 * 10^11.
            for (int i = 0; i < 6; ++i) {
                primiA.push_back(a.RandomBetween(1, 90));
                primiB.push_back(b.RandomBetween(1, 90));
            }
            EXPECT_NE(primiA, primiB) << "draw " << f;
        }
    }
}

// Two wheels with the very same draws, searched at random with neighbouring seeds: their
// forecasts come from different streams, the same with one thread or two.
TEST(Verifica, NeighbouringSeedsOnTwinWheelsSearchApart) {
    constexpr int CA = 2, FI = 3;
    ArchivioProva prova = ArchivioProva::casuale(80, {CA}, 13);
    // Copies the draws of Cagliari to Firenze, so any difference between the forecasts can only
    // come from the random streams.
    for (auto& e : prova.estrazioni)
        e[FI] = e[CA];
    const orvalis::DrawArchive archivio = prova.archivio();
    Impostazioni imp = impostazioni({FI}, 18, 70, 9, 1, 4);
    imp.cicloTeorico = true;
    imp.esatta = false;
    imp.k = 6;
    imp.seme = 42;
    const Risultato firenze = esegui(archivio, imp, 1);
    imp.ruote = {CA};
    imp.seme = 43;
    const Risultato cagliari = esegui(archivio, imp, 1);
    const Risultato cagliari2 = esegui(archivio, imp, 2, true);
    ASSERT_EQ(firenze.casi.size(), cagliari.casi.size());
    // One difference is enough: separate streams may well find the same numbers in some cases, but
    // a shared stream would give the same in all 14.
    int diversi = 0;
    for (std::size_t i = 0; i < firenze.casi.size(); ++i) {
        ASSERT_EQ(firenze.casi[i].stato, Stato::Valutato);
        diversi += firenze.casi[i].numeri != cagliari.casi[i].numeri;
        EXPECT_EQ(cagliari.casi[i].numeri, cagliari2.casi[i].numeri);
    }
    EXPECT_GT(diversi, 0);
}

TEST(Verifica, ARunWithoutASeedIsGivenOne) {
    std::set<std::uint64_t> semi;
    for (int i = 0; i < 20; ++i) {
        const std::uint64_t s = SemeNuovo();
        EXPECT_GE(s, 1u);
        EXPECT_LE(s, 999'999'999'999u); // whole in a spreadsheet's cell
        semi.insert(s);
    }
    // A few repeats among the twenty would be tolerated; a constant or nearly constant seed would
    // not.
    EXPECT_GT(semi.size(), 15u);
}

// The estimate comes from the run's own pace, fed here with made-up times.
TEST(StimaTempo, FollowsTheRunsOwnPace) {
    {
        SCOPED_TRACE("nothing before the first cases are timed");
        // Out of 100 cases, with no estimate until 4 are done: three are not enough, the fourth
        // gives one.
        StimaTempo s(100, 4);
        EXPECT_FALSE(s.rimanenti());
        s.aggiungi(0.5, 0);
        s.aggiungi(1.0, 3);
        EXPECT_FALSE(s.rimanenti());
        s.aggiungi(2.0, 4);
        ASSERT_TRUE(s.rimanenti());
        EXPECT_NEAR(*s.rimanenti(), 96 / 2.0, 1e-9); // 2 cases a second
    }
    {
        SCOPED_TRACE("a steady pace");
        StimaTempo s(1000, 4, 20);
        for (int t = 1; t <= 60; ++t)
            s.aggiungi(t, 5L * t);
        EXPECT_NEAR(*s.rimanenti(), (1000 - 300) / 5.0, 1e-9);
    }
    {
        SCOPED_TRACE("cases that get faster: the recent pace counts");
        // At second 100, 550 cases are done. The recent ten a second leave 145 seconds, while the
        // average of the whole run, 5.5 a second, would say about 264.
        StimaTempo s(2000, 4, 20);
        for (int t = 1; t <= 50; ++t) // one a second
            s.aggiungi(t, t);
        for (int t = 51; t <= 100; ++t) // then ten a second
            s.aggiungi(t, 50 + 10L * (t - 50));
        EXPECT_NEAR(*s.rimanenti(), (2000 - 550) / 10.0, 1e-9);
    }
    {
        SCOPED_TRACE("cases that get slower");
        // The same 550 cases after the same 100 seconds, but now at one a second: 1450 seconds
        // left, ten times as many as above.
        StimaTempo s(2000, 4, 20);
        for (int t = 1; t <= 50; ++t)
            s.aggiungi(t, 10L * t);
        for (int t = 51; t <= 100; ++t)
            s.aggiungi(t, 500 + (t - 50));
        EXPECT_NEAR(*s.rimanenti(), (2000 - 550) / 1.0, 1e-9);
    }
    {
        SCOPED_TRACE("nothing ends for a while: the estimate grows");
        // After ten seconds 90 cases are left at one a second: 90 seconds. Then nothing ends until
        // second 60, and the pace expected is that of the whole run, 10 cases in 60 seconds, so
        // 540 seconds.
        StimaTempo s(100, 4, 20);
        for (int t = 1; t <= 10; ++t)
            s.aggiungi(t, t);
        const double prima = *s.rimanenti();
        for (int t = 11; t <= 60; ++t)
            s.aggiungi(t, 10);
        EXPECT_GT(*s.rimanenti(), 2 * prima);
        EXPECT_NEAR(*s.rimanenti(), 90 / (10 / 60.0), 1e-6);
    }
    {
        SCOPED_TRACE("done");
        // With all the cases done the estimate is zero, not missing.
        StimaTempo s(10, 4);
        s.aggiungi(3, 10);
        EXPECT_EQ(*s.rimanenti(), 0.0);
    }
}
