#include "stats/verifica/Tabelle.h"

#include "stats/verifica/tests/ArchivioProva.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace verifica;

namespace {

QStringList righeFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray b = f.readAll();
    EXPECT_TRUE(b.startsWith("\xEF\xBB\xBF"));
    return QString::fromUtf8(b.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

Risultato risultato(bool esatta) {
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
    imp.passo = 5;
    return Verifica(archivio, imp).esegui(2);
}

} // namespace

TEST(Tabelle, NumbersTheItalianWay) {
    EXPECT_EQ(Percento(0.123456), "12,35");
    EXPECT_EQ(Percento(1), "100,00");
    EXPECT_EQ(TestoPValue(0.04321), "0,0432");
    EXPECT_EQ(TestoPValue(0.049996), "0,049996"); // not "0,0500" beside "sotto il caso"
    EXPECT_EQ(TestoPValue(0.05), "0,0500");
    EXPECT_EQ(TestoPValue(1), "1,0000");
    EXPECT_TRUE(TestoPValue(1.5e-7).startsWith("1,5e-"));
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
    EXPECT_EQ(tabella[0], "Ruota;Casi;Vinti;% metodo;% caso;p-value;Giudizio");
    EXPECT_TRUE(tabella[1].startsWith("Bari;"));
    EXPECT_TRUE(tabella[2].startsWith("Nazionale;"));
    const QStringList totale = tabella[3].split(';');
    EXPECT_EQ(totale[0], "Totale");
    EXPECT_EQ(totale[1], QString::number(r.riepilogo.totale.casi));
    EXPECT_EQ(totale[2], QString::number(r.riepilogo.totale.vinti));
    EXPECT_EQ(totale[4], Percento(r.riepilogo.totale.quotaCaso));

    const QStringList casi = righeFile(prefisso + "-casi.csv");
    EXPECT_EQ(casi[0], "Estrazione;Data;Ruota;Numeri;MaxConsNeg;Colpo;Esito");
    long attesi = 0;
    for (const Caso& c : r.casi)
        attesi += c.stato == Stato::Valutato;
    ASSERT_EQ(casi.size() - 1, attesi);
    EXPECT_GT(r.riepilogo.totale.aperti + r.riepilogo.totale.nonEstratti, 0);
    int vinti = 0;
    for (int i = 1; i < casi.size(); ++i) {
        const QStringList campi = casi[i].split(';');
        ASSERT_EQ(campi.size(), 7);
        EXPECT_EQ(campi[3].split('-').size(), 4);
        EXPECT_EQ(campi[5].isEmpty(), campi[6].isEmpty());
        vinti += !campi[5].isEmpty();
    }
    EXPECT_EQ(vinti, r.riepilogo.totale.vinti);
}

TEST(Tabelle, AStoppedRunIsMarkedInTheTable) {
    Risultato r = risultato(true);
    r.interrotta = true;
    QTemporaryDir dir;
    ASSERT_TRUE(EsportaCsv(dir.filePath("x"), r));
    const QStringList tabella = righeFile(dir.filePath("x-tabella.csv"));
    EXPECT_TRUE(tabella.last().startsWith("Interrotta: calcolati")) << tabella.last().toStdString();
}

TEST(Tabelle, AFailedWriteSaysWhichFile) {
    const Risultato r = risultato(true);
    QTemporaryDir dir;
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
    for (const QString& riga : righe)
        EXPECT_NE(riga.at(fine - 1), ' ') << riga.toStdString();
}
