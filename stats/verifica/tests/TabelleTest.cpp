/*
 * Checks the text a verification run is turned into: formatted numbers and dates, the two exported
 * CSV files, the console table and the closing status line. Tests on a real run start from
 * risultato(), which runs Verifica on a small seeded archive, so equal arguments give equal cases.
 * The Risultato then goes through EsportaCsv, TabellaTesto, RigheTabella or StatoTesto. Exported
 * files are read back with righeFile() and compared with the figures still held in r.riepilogo, so
 * file and memory have to agree. Exports go to temporary directories that are removed when the
 * test leaves their scope.
 */
#include "stats/verifica/Tabelle.h"

#include "stats/verifica/tests/ArchivioProva.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace verifica;

namespace {

// Reads raw bytes, without text mode, so the "\r\n" endings survive on every platform and the
// split proves they are there. The three bytes of the UTF-8 mark are checked and then cut, or they
// would stick to the first heading. Skipping empty parts drops the piece after the last line
// ending. A file that cannot be opened gives an empty list.
QStringList righeFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray b = f.readAll();
    EXPECT_TRUE(b.startsWith("\xEF\xBB\xBF"));
    return QString::fromUtf8(b.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// Forecasts are made at draws 6, 11, ... 56, eleven for each wheel. Draw 56 would need draw 61 for
// its fifth colpo, so it stays open on both wheels. Wheel 12 starts at draw 30 and needs six draws
// of its own, so 6 to 31 are left out there. That makes 14 judged cases (10 and 4), 2 open and 6
// left out: each kind is present for the tests below.
Risultato risultato(bool esatta, int passo = 5) {
    const orvalis::DrawArchive archivio =
        ArchivioProva::casuale(60, {1, 12}, 11, {{12, 30}}).archivio();
    Impostazioni imp;
    imp.ruote = {1, 12};
    imp.k = 4;
    imp.cicloTeorico = false;
    imp.esatta = esatta;
    imp.colpi = 5;
    imp.esitoMinimo = 1;
    imp.da = 6;
    imp.a = 60;
    // With the default 5, equal to colpi, the judged draws of two forecasts never meet. A smaller
    // step makes the cases overlap.
    imp.passo = passo;
    imp.seme = 4242;
    return Verifica(archivio, imp).esegui(2);
}

} // namespace

TEST(Tabelle, NumbersTheItalianWay) {
    EXPECT_EQ(Percento(0.123456), "12,35");
    EXPECT_EQ(Percento(1), "100,00");
    // Four decimals are the normal form. The next value would round up to 0,0500 and read as if it
    // had reached the 0.05 limit, so it keeps more digits.
    EXPECT_EQ(TestoPValue(0.04321), "0,0432");
    EXPECT_EQ(TestoPValue(0.049996), "0,049996"); // not "0,0500" beside "sotto il caso"
    EXPECT_EQ(TestoPValue(0.05), "0,0500");
    EXPECT_EQ(TestoPValue(1), "1,0000");
    EXPECT_TRUE(TestoPValue(1.5e-7).startsWith("1,5e-"));
    // A p-value of exactly zero is shown as a bound, while a missing one (NaN) becomes an empty
    // text.
    EXPECT_EQ(TestoPValue(0), "< 1e-300");
    EXPECT_EQ(TestoPValue(std::nan("")), "");
    EXPECT_EQ(TestoData(20240131), "31/01/2024");
}

TEST(Tabelle, ExportWritesTheTableAndEveryJudgedCase) {
    const Risultato r = risultato(true);
    ASSERT_TRUE(r.completa());
    QTemporaryDir dir;
    const QString prefisso = dir.filePath("prova");
    ASSERT_TRUE(EsportaCsv(prefisso, r));

    const QStringList tabella = righeFile(prefisso + "-tabella.csv");
    ASSERT_EQ(tabella.size(), 4); // header, Bari, Nazionale, Totale
    // The first columns as they always were; what is new comes after them.
    EXPECT_TRUE(tabella[0].startsWith("Ruota;Casi;Vinti;% metodo;% caso;p-value;Giudizio;"))
        << tabella[0].toStdString();
    EXPECT_TRUE(tabella[1].startsWith("Bari;"));
    EXPECT_TRUE(tabella[2].startsWith("Nazionale;"));
    // The total row is compared with the summary in memory, cell by cell: 1 is Casi, 2 is Vinti
    // and 4 is the share expected by chance.
    const QStringList totale = tabella[3].split(';');
    EXPECT_EQ(totale[0], "Totale");
    EXPECT_EQ(totale[1], QString::number(r.riepilogo.totale.casi));
    EXPECT_EQ(totale[2], QString::number(r.riepilogo.totale.vinti));
    EXPECT_EQ(totale[4], Percento(r.riepilogo.totale.quotaCaso));

    const QStringList casi = righeFile(prefisso + "-casi.csv");
    EXPECT_TRUE(casi[0].startsWith("Estrazione;Data;Ruota;Numeri;MaxConsNeg;Colpo;Esito;"))
        << casi[0].toStdString();
    // Only judged cases get a row in the second file, so the expected count leaves out the open
    // ones and those whose wheel was not drawn.
    long attesi = 0;
    for (const Caso& c : r.casi)
        attesi += c.stato == Stato::Valutato;
    ASSERT_EQ(casi.size() - 1, attesi);
    // Makes sure the run had something to leave out; otherwise the row count would match without
    // any filtering.
    EXPECT_GT(r.riepilogo.totale.aperti + r.riepilogo.totale.nonEstratti, 0);
    int vinti = 0;
    for (int i = 1; i < casi.size(); ++i) {
        const QStringList campi = casi[i].split(';');
        ASSERT_EQ(campi.size(), casi[0].split(';').size());
        // k is 4, so the numbers are four, joined by dashes.
        EXPECT_EQ(campi[3].split('-').size(), 4);
        // Colpo and Esito are either both filled, for a win, or both blank. Counting the filled
        // ones must give back the total of wins.
        EXPECT_EQ(campi[5].isEmpty(), campi[6].isEmpty());
        vinti += !campi[5].isEmpty();
    }
    EXPECT_EQ(vinti, r.riepilogo.totale.vinti);
}

TEST(Tabelle, AStoppedRunIsMarkedInTheTable) {
    Risultato r = risultato(true);
    // The run itself was complete; only the flag is changed, which is enough for the table file to
    // end with the extra line.
    r.interrotta = true;
    QTemporaryDir dir;
    ASSERT_TRUE(EsportaCsv(dir.filePath("x"), r));
    const QStringList tabella = righeFile(dir.filePath("x-tabella.csv"));
    EXPECT_TRUE(tabella.last().startsWith("Interrotta: calcolati")) << tabella.last().toStdString();
}

TEST(Tabelle, AFailedWriteSaysWhichFile) {
    const Risultato r = risultato(true);
    QTemporaryDir dir;
    // The directory "manca" does not exist, so the table file cannot be opened. The error must
    // carry the full path of that file, which is the one named even though two were to be written.
    const auto esportato = EsportaCsv(dir.filePath("manca/x"), r);
    ASSERT_FALSE(esportato);
    const QString why = QString::fromStdString(esportato.error().description());
    EXPECT_TRUE(why.startsWith(dir.filePath("manca/x") + "-tabella.csv: ")) << why.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("manca/x-casi.csv")));
}

TEST(Tabelle, ConsoleTableLinesUp) {
    const Risultato r = risultato(true);
    const QStringList righe = TabellaTesto(r).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(righe.size(), 4);
    EXPECT_TRUE(righe[0].startsWith("Ruota"));
    EXPECT_TRUE(righe[3].startsWith("Totale"));
    // Figures are right-aligned: the "Casi" column ends at the same place on every line.
    const int fine = righe[0].indexOf("Casi") + 4;
    // fine is one past the last letter of the heading, so fine - 1 is the last character of the
    // cell. If "Casi" began at 12, fine would be 16 and character 15 would have to be a digit on
    // each row below.
    for (const QString& riga : righe)
        EXPECT_NE(riga.at(fine - 1), ' ') << riga.toStdString();
}

namespace {

// A field of a CSV row by the name of its column.
QString campo(const QStringList& righe, int riga, const QString& colonna) {
    // The match is on the whole heading, so "p-value" does not pick up "p-value corretto".
    const int i = righe[0].split(';').indexOf(colonna);
    EXPECT_GE(i, 0) << colonna.toStdString();
    // value() gives an empty string for an index out of range, so an unknown column or a short row
    // fails the comparison instead of stopping the program.
    return righe[riga].split(';').value(i);
}

} // namespace

// Each file says how it was made: the settings, the archive and the version on every row.
TEST(Tabelle, BothFilesCarryTheSettingsOnEveryRow) {
    for (const bool esatta : {true, false}) {
        SCOPED_TRACE(esatta ? "exact" : "random");
        Risultato r = risultato(esatta);
        QTemporaryDir dir;
        ASSERT_TRUE(EsportaCsv(dir.filePath("x"), r));
        for (const char* file : {"x-tabella.csv", "x-casi.csv"}) {
            SCOPED_TRACE(file);
            const QStringList righe = righeFile(dir.filePath(file));
            ASSERT_GE(righe.size(), 2);
            // Empty cells are kept by this split, so a blank Seme still counts as a column.
            const int colonne = righe[0].split(';').size();
            for (int i = 1; i < righe.size(); ++i) {
                ASSERT_EQ(righe[i].split(';').size(), colonne) << i;
                EXPECT_EQ(campo(righe, i, "Quantità"), "4");
                EXPECT_EQ(campo(righe, i, "Ampiezza"), "6 (CiclTeoEstr/QNum)");
                EXPECT_EQ(campo(righe, i, "Ricerca"), esatta ? "esatta" : "casuale");
                // An exact search draws nothing at random, so its rows leave the seed blank even
                // though the settings hold 4242.
                EXPECT_EQ(campo(righe, i, "Seme"), esatta ? "" : "4242");
                EXPECT_EQ(campo(righe, i, "Colpi"), "5");
                EXPECT_EQ(campo(righe, i, "Esito minimo"), "Estratto");
                EXPECT_EQ(campo(righe, i, "Dall'estrazione"), "6");
                EXPECT_EQ(campo(righe, i, "All'estrazione"), "60");
                EXPECT_EQ(campo(righe, i, "Passo"), "5");
                EXPECT_EQ(campo(righe, i, "Versione"), Versione());
                // Without this, two empty versions would pass the comparison above.
                EXPECT_FALSE(Versione().isEmpty());
            }
            // The archive's own dates: draw 6, draw 60 and the last one (60) of the fixture.
            const orvalis::DrawArchive a =
                ArchivioProva::casuale(60, {1, 12}, 11, {{12, 30}}).archivio();
            // The archive was rebuilt with the arguments used in risultato(), seed included, so
            // its dates are those of the exported run.
            EXPECT_EQ(campo(righe, 1, "Data iniziale"), TestoData(a.date(6)));
            EXPECT_EQ(campo(righe, 1, "Data finale"), TestoData(a.date(60)));
            EXPECT_EQ(campo(righe, 1, "Archivio fino al"), TestoData(a.date(60)));
        }
        // The table file counts the open and left-out cases of every row, and both p-values.
        const QStringList tabella = righeFile(dir.filePath("x-tabella.csv"));
        // In the order of the rows: row 0 is the header, so row i belongs to cifre[i - 1]. The
        // pointers refer to r, which has to stay alive and unchanged while they are used.
        const std::vector<const Cifre*> cifre = {&r.riepilogo.perRuota[0], &r.riepilogo.perRuota[1],
                                                 &r.riepilogo.totale};
        for (int i = 1; i <= 3; ++i) {
            EXPECT_EQ(campo(tabella, i, "Aperti"), QString::number(cifre[i - 1]->aperti));
            EXPECT_EQ(campo(tabella, i, "Esclusi"), QString::number(cifre[i - 1]->nonEstratti));
            EXPECT_EQ(campo(tabella, i, "p-value"), TestoPValue(cifre[i - 1]->pValue));
            EXPECT_EQ(campo(tabella, i, "p-value corretto"), TestoPValue(cifre[i - 1]->pCorretto));
        }
        // Wheel 12 has six left-out cases and the total two open ones, so the columns above were
        // compared on more than zeros.
        EXPECT_GT(r.riepilogo.perRuota[1].nonEstratti, 0);
        EXPECT_GT(r.riepilogo.totale.aperti, 0);
    }
}

// Percentages tell a small chance from none and a near-certain one from certainty.
TEST(Tabelle, PercentagesKeepTheirSignificantDigits) {
    struct Riga {
        double quota;
        const char* testo;
    };
    // Two decimals at least, and more when needed to keep two significant digits of the share or
    // of what is missing to 100, whichever is smaller. 0.000085 is 0.0085 %, so four decimals;
    // 0.9995 misses 0.05 %, so three and "99,950". The last row misses only 0.00000004 % and
    // becomes a bound.
    const Riga righe[] = {
        {0, "0,00"},
        {1, "100,00"},
        {0.123456, "12,35"},
        {0.5, "50,00"},
        {0.002, "0,20"},
        {0.000085, "0,0085"},
        {0.0000123, "0,0012"},
        {0.99998, "99,9980"},
        {0.9995, "99,950"},
        {0.998, "99,80"},
        {0.9999999996, "> 99,999999"},
    };
    for (const Riga& r : righe)
        EXPECT_EQ(Percento(r.quota), QString::fromUtf8(r.testo)) << r.quota;

    // Across the whole range, near the ends too: never "0,00" for a share that is not nil,
    // never "100,00" for one below 1, and the figure shown is close to the share.
    std::vector<double> quote;
    // Each step multiplies by 1.7, which gives 51 small shares spread evenly over the powers of
    // ten, and each comes with its mirror near 1.
    for (double d = 1e-12; d < 0.5; d *= 1.7)
        quote.insert(quote.end(), {d, 1 - d});
    for (const double q : quote) {
        const QString t = Percento(q);
        SCOPED_TRACE(t.toStdString());
        EXPECT_NE(t, "0,00");
        EXPECT_NE(t, "100,00");
        // The "> 99,999999" form is a bound, not a figure to be read back.
        if (t.startsWith('>'))
            continue;
        const double letto = QString(t).replace(',', '.').toDouble();
        EXPECT_GT(letto, 0);
        EXPECT_LT(letto, 100);
        // Rounding to two significant digits moves a figure by at most 5 %: 0.0105 shown as 0.011
        // is off by 0.0005, and 6 % of it allows 0.00063. Near 100 the tolerance is measured on
        // the part that is missing.
        EXPECT_NEAR(letto, q * 100, 0.06 * std::min(q * 100, 100 - q * 100));
    }
}

// With overlapping cases the p-values mean nothing: blank cells, the judgement says why.
TEST(Tabelle, OverlappingCasesLeaveThePValuesBlank) {
    // With step 2 and five colpi, the forecast of draw 6 is judged on 7 to 11 and that of draw 8
    // on 9 to 13, so draws 9 to 11 count twice.
    const Risultato r = risultato(true, 2);
    ASSERT_TRUE(r.imp.sovrapposti());
    for (const QStringList& riga : RigheTabella(r)) {
        SCOPED_TRACE(riga.join(';').toStdString());
        EXPECT_EQ(riga[5], "");
        EXPECT_EQ(riga[6], "");
        // These rows have no header and their own order of cells: the judgement is at 7, while in
        // the exported file Giudizio is at 6.
        EXPECT_EQ(riga[7], "casi sovrapposti: il p-value non vale");
    }
    const Risultato valido = risultato(true, 5);
    for (const QStringList& riga : RigheTabella(valido))
        EXPECT_FALSE(riga[5].isEmpty()) << riga.join(';').toStdString();
}

// The closing line counts what the table counts, and the open and left-out cases apart, with
// Italian singulars.
TEST(Tabelle, TheClosingLineCountsLikeTheTable) {
    struct Riga {
        long casi, aperti, esclusi, calcolati, previsti;
        int colpi;
        bool interrotta;
        const char* testo;
    };
    // In each row calcolati is the sum of judged, open and left-out cases, as in 5 + 2 + 3 = 10. A
    // count of zero drops its sentence, except for the judged cases, and only 1 takes the
    // singular.
    const Riga righe[] = {
        {1, 0, 0, 1, 1, 9, false, "Completata: 1 caso giudicato."},
        {0, 0, 32, 32, 32, 9, false,
         "Completata: 0 casi giudicati. Esclusi (ruota non estratta): 32."},
        {56, 1, 0, 57, 57, 1, false,
         "Completata: 56 casi giudicati. Aperti (senza 1 estrazione dopo): 1."},
        {5, 2, 3, 10, 10, 9, false,
         "Completata: 5 casi giudicati. Aperti (senza 9 estrazioni dopo): 2. Esclusi (ruota "
         "non estratta): 3."},
        {1, 0, 0, 1, 40, 9, true,
         "Interrotta: calcolato 1 caso su 40. Le cifre valgono solo per i casi calcolati. "
         "Giudicati: 1."},
        {30, 0, 8, 38, 40, 9, true,
         "Interrotta: calcolati 38 casi su 40. Le cifre valgono solo per i casi calcolati. "
         "Giudicati: 30. Esclusi (ruota non estratta): 8."},
    };
    for (const Riga& riga : righe) {
        // No run is needed here: the line is built from the few fields set below.
        Risultato r;
        r.imp.colpi = riga.colpi;
        r.interrotta = riga.interrotta;
        r.riepilogo.totale.casi = riga.casi;
        r.riepilogo.totale.aperti = riga.aperti;
        r.riepilogo.totale.nonEstratti = riga.esclusi;
        r.riepilogo.calcolati = riga.calcolati;
        r.riepilogo.previsti = riga.previsti;
        EXPECT_EQ(StatoTesto(r), QString::fromUtf8(riga.testo));
    }

    // A real run: the line names the table's own total.
    const Risultato r = risultato(true);
    const Cifre& t = r.riepilogo.totale;
    ASSERT_GT(t.nonEstratti, 0);
    // Cell 1 of the last row is Casi of the total, 14 with this archive, so the sentence and the
    // table cannot drift apart.
    EXPECT_TRUE(StatoTesto(r).startsWith(
        QStringLiteral("Completata: %1 casi giudicati.").arg(RigheTabella(r).last()[1])))
        << StatoTesto(r).toStdString();
    EXPECT_TRUE(StatoTesto(r).contains(
        QStringLiteral("Esclusi (ruota non estratta): %1.").arg(t.nonEstratti)));
    EXPECT_TRUE(StatoTesto(r).contains(
        QStringLiteral("Aperti (senza 5 estrazioni dopo): %1.").arg(t.aperti)));
    EXPECT_EQ(Conta(1, "estrazione", "estrazioni"), "1 estrazione");
    EXPECT_EQ(Conta(0, "estrazione", "estrazioni"), "0 estrazioni");
}
