#include "stats/ui/FrmVerifica.h"
#include "chart/KwGraficoXY.h"
#include "platform/FileDialog.h"
#include "platform/Twips.h"
#include "platform/testing/GuiTestSupport.h"
#include "stats/ui/Form1.h"
#include "stats/ui/ModOrvalisScript.h"
#include "stats/verifica/Tabelle.h"
#include "stats/verifica/tests/ArchivioProva.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using vantero::Form1;

namespace {

constexpr int BA = 1, RM = 8;

// Waits for the check to end, letting the window's events run.
bool attendiFine(FrmVerifica& f, int ms = 60000) {
    QSignalSpy fine(&f, &FrmVerifica::concluso);
    return fine.count() > 0 || fine.wait(ms);
}

bool haColore(const QImage& img, QRgb colore) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) == (colore & 0xFFFFFF))
                return true;
    return false;
}

} // namespace

TEST(FrmVerifica, RunFillsTheTableAndTheChartAndExports) {
    const orvalis::DrawArchive archivio = ArchivioProva::casuale(120, {BA, RM}, 17).archivio();
    FrmVerifica f(archivio, {{BA, RM}, 3, false, true});
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));

    // Defaults: 9 colpi, Ambo, a step of 9, the last draws that have 9 draws after them.
    EXPECT_EQ(f.TxtColpi->value(), 9);
    EXPECT_EQ(f.TxtPasso->value(), 9);
    EXPECT_EQ(f.CmbEsito->currentText(), "Ambo");
    EXPECT_EQ(f.TxtA->value(), 111);
    EXPECT_EQ(f.TxtDa->value(), 6);
    EXPECT_TRUE(f.LabScelte->text().contains("Bari, Roma"));
    EXPECT_TRUE(f.LabScelte->text().contains("Ricerca esatta"));
    EXPECT_TRUE(f.LabNota->text().contains("il p-value vale"));

    // Colpi change: the step and the range follow, since they were at their defaults.
    f.TxtColpi->setValue(4);
    EXPECT_EQ(f.TxtPasso->value(), 4);
    EXPECT_EQ(f.TxtA->value(), 116);
    f.CmbEsito->setCurrentIndex(0); // Estratto: wins enough to draw a curve
    f.TxtPasso->setValue(2);
    EXPECT_TRUE(f.LabNota->text().contains("casi sovrapposti: il p-value non vale"));
    f.TxtPasso->setValue(4);

    QTest::mouseClick(f.CmdAvvia, Qt::LeftButton);
    ASSERT_TRUE(attendiFine(f));
    EXPECT_EQ(f.CmdAvvia->text(), "AVVIA");
    ASSERT_NE(f.risultato(), nullptr);
    const verifica::Risultato& r = *f.risultato();
    EXPECT_TRUE(r.completa());
    EXPECT_TRUE(f.LabStato->text().startsWith("Completata:"));
    EXPECT_EQ(f.Barra->value(), f.Barra->maximum());

    ASSERT_EQ(f.Tabella->rowCount(), 3);
    EXPECT_EQ(f.Tabella->item(0, 0)->text(), "Bari");
    EXPECT_EQ(f.Tabella->item(1, 0)->text(), "Roma");
    EXPECT_EQ(f.Tabella->item(2, 0)->text(), "Totale");
    EXPECT_EQ(f.Tabella->item(2, 1)->text(), QString::number(r.riepilogo.totale.casi));
    EXPECT_EQ(f.Tabella->item(2, 2)->text(), QString::number(r.riepilogo.totale.vinti));
    EXPECT_EQ(f.Tabella->item(2, 6)->text(), verifica::GiudizioTesto(r.riepilogo.totale, false));
    EXPECT_EQ(r.riepilogo.totale.casi, 2 * 28); // draws 6, 10, .. 114, two wheels

    ASSERT_NE(f.Grafico->Linee(), nullptr);
    ASSERT_EQ(f.Grafico->Linee()->size(), 2u);
    EXPECT_EQ(f.Grafico->Linee()->at(0)->sEtichetta(), "Metodo");
    EXPECT_EQ(f.Grafico->Linee()->at(1)->sEtichetta(), "Caso");
    const QImage img = f.Grafico->PicGrafBox().Image();
    EXPECT_TRUE(haColore(img, qRgb(0, 0, 200)));   // the method's line
    EXPECT_TRUE(haColore(img, qRgb(230, 120, 0))); // chance's line

    QTemporaryDir dir;
    ASSERT_TRUE(f.CmdEsporta->isEnabled());
    {
        const vb::ScopedSaveFileAnswer scelta([&](const QString& proposta) {
            EXPECT_TRUE(proposta.endsWith("verifica-tabella.csv"));
            return dir.filePath("mia-tabella.csv");
        });
        QTest::mouseClick(f.CmdEsporta, Qt::LeftButton);
    }
    QFile tabella(dir.filePath("mia-tabella.csv")), casi(dir.filePath("mia-casi.csv"));
    ASSERT_TRUE(tabella.open(QIODevice::ReadOnly));
    ASSERT_TRUE(casi.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(tabella.readAll()).count("\r\n"), 4);
    EXPECT_EQ(QString::fromUtf8(casi.readAll()).count("\r\n"), 1 + 2 * 28);
    EXPECT_TRUE(f.LabStato->text().contains("Esportati"));
}

TEST(FrmVerifica, StopKeepsWhatWasComputedAndSaysSo) {
    const orvalis::DrawArchive archivio = ArchivioProva::casuale(2000, {BA, RM}, 23).archivio();
    FrmVerifica f(archivio, {{BA, RM}, 10, true, false}); // random search, long cases
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    f.TxtPasso->setValue(1);
    QTest::mouseClick(f.CmdAvvia, Qt::LeftButton);
    EXPECT_EQ(f.CmdAvvia->text(), "STOP");
    EXPECT_FALSE(f.TxtDa->isEnabled());
    EXPECT_TRUE(f.inCorso());
    // Some cases done, far from all of them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Barra->value() > 0; }, 60000));
    QTest::mouseClick(f.CmdAvvia, Qt::LeftButton);
    ASSERT_TRUE(attendiFine(f, 10000));
    EXPECT_FALSE(f.inCorso());
    EXPECT_EQ(f.CmdAvvia->text(), "AVVIA");
    ASSERT_NE(f.risultato(), nullptr);
    EXPECT_TRUE(f.risultato()->interrotta);
    EXPECT_TRUE(f.LabStato->text().startsWith("Interrotta: calcolati"))
        << f.LabStato->text().toStdString();
    EXPECT_LT(f.risultato()->riepilogo.calcolati, f.risultato()->riepilogo.previsti);
    EXPECT_EQ(f.Tabella->rowCount(), 3);
}

TEST(FrmVerifica, ClosingDuringTheWorkStopsItFirst) {
    const orvalis::DrawArchive archivio = ArchivioProva::casuale(2000, {BA}, 29).archivio();
    auto* f = new FrmVerifica(archivio, {{BA}, 10, true, false});
    f->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<FrmVerifica> guardia(f);
    f->show();
    f->TxtPasso->setValue(1);
    QTest::mouseClick(f->CmdAvvia, Qt::LeftButton);
    ASSERT_TRUE(f->inCorso());
    ASSERT_TRUE(QTest::qWaitFor([&] { return f->Barra->value() > 0; }, 60000));
    EXPECT_TRUE(f->close());
    EXPECT_FALSE(guardia && guardia->inCorso());
    EXPECT_TRUE(QTest::qWaitFor([&] { return guardia.isNull(); }, 10000)); // the deferred delete
}

// The window of Vantero: its button opens the check on its own choices, and each case's
// forecast is the row a run writes for that draw.
struct VanteroEVerifica : ::testing::Test {
    QTemporaryDir dati;
    ArchivioProva prova = ArchivioProva::casuale(80, {BA, RM}, 31);
    std::unique_ptr<Form1> form;

    void SetUp() override {
        const QString percorso = QDir(vbtest::datiUtente()).filePath("orvalis/storico.txt");
        QDir().mkpath(QFileInfo(percorso).path());
        QFile f(percorso);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(prova.testo());
        f.close();
        form = std::make_unique<Form1>();
        form->Form_Load();
    }
    void TearDown() override {
        form->close();
        form.reset();
        ModOrvalisScript::CloseHost();
        QFile::remove(QDir(vbtest::datiUtente()).filePath("orvalis/storico.txt"));
    }
};

TEST_F(VanteroEVerifica, ButtonOpensTheCheckWithVanterosChoices) {
    EXPECT_EQ(form->PbVerifica->toolTip(), "Verifica storica…");
    EXPECT_EQ(form->PbVerifica->geometry(),
              QRect(vb::twipsToPixelsX(13300), vb::twipsToPixelsY(600), vb::twipsToPixelsX(950),
                    vb::twipsToPixelsY(270)));
    form->ChkRuota[8]->setValue(1);
    form->ChkRuota[1]->setValue(1);
    form->CmbQuantita->setCurrentText("5");
    form->ChkRicercaEsatta->setValue(1);
    form->show();
    QTest::mouseClick(form->PbVerifica, Qt::LeftButton);
    auto* f = form->findChild<FrmVerifica*>();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->windowTitle(), "Verifica storica");
    EXPECT_TRUE(f->LabScelte->text().contains("Ruote: Bari, Roma"));
    EXPECT_TRUE(f->LabScelte->text().contains("Quantita numeri: 5"));
    EXPECT_TRUE(f->LabScelte->text().contains("CicloTeoricoEstratto (18 estrazioni)"));
    EXPECT_TRUE(f->LabScelte->text().contains("Ricerca esatta"));
    f->close();
}

TEST_F(VanteroEVerifica, EachForecastIsTheRowARunWrites) {
    form->CmbAmpiezzaDerivata->setListIndex(1); // 6 draws for k = 3
    form->ChkRicercaEsatta->setValue(1);
    form->ChkRuota[1]->setValue(1);
    form->ChkRuota[8]->setValue(1);
    form->ChkClearList->setValue(1);

    verifica::Impostazioni imp;
    imp.ruote = {BA, RM};
    imp.k = 3;
    imp.cicloTeorico = false;
    imp.esatta = true;
    imp.colpi = 5;
    imp.esitoMinimo = 1;
    imp.da = 6;
    imp.a = 75;
    imp.passo = 23;
    const verifica::Risultato r =
        verifica::Verifica(ModOrvalisScript::Host().archive(), imp).esegui(2);
    int confronti = 0;
    for (const verifica::Caso& c : r.casi) {
        SCOPED_TRACE(testing::Message() << "draw " << c.estrazione << " wheel " << c.ruota);
        ASSERT_EQ(c.stato, verifica::Stato::Valutato);
        form->HScroll1->setValue(c.estrazione);
        form->Command1->click();
        bool trovata = false;
        for (int i = 1; i <= form->ListView1->count(); ++i) {
            const vb::ListItem* riga = form->ListView1->item(i);
            if (riga->text() != verifica::NomeRuota(c.ruota))
                continue;
            trovata = true;
            EXPECT_EQ(riga->subItem(1), c.numeriTesto());
            EXPECT_EQ(riga->subItem(2), QString::number(c.maxConsNeg));
            ++confronti;
        }
        EXPECT_TRUE(trovata);
    }
    EXPECT_EQ(confronti, 8);
}

TEST_F(VanteroEVerifica, ClosingVanteroStopsTheCheckFirst) {
    form->ChkRuota[1]->setValue(1);
    form->ChkRuota[8]->setValue(1);
    form->CmbQuantita->setCurrentText("10"); // random search: long cases
    form->show();
    QTest::mouseClick(form->PbVerifica, Qt::LeftButton);
    QPointer<FrmVerifica> f = form->findChild<FrmVerifica*>();
    ASSERT_TRUE(f);
    f->TxtDa->setValue(18);
    f->TxtPasso->setValue(1);
    QTest::mouseClick(f->CmdAvvia, Qt::LeftButton);
    ASSERT_TRUE(f->inCorso());
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(f && f->inCorso());
    EXPECT_FALSE(ModOrvalisScript::HostOpen());
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.isNull(); }, 10000));
}
