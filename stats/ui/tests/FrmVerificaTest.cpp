/*
 * Drives the check window, and the Vantero form that opens it, through real clicks and key
 * presses, then reads back widgets, exported files and the chart's pixels. The archives come from
 * ArchivioProva with a fixed seed, so the expected draws and counts can be worked out by hand. The
 * work runs on other threads: a test clicks the start button, lets events run until the window
 * emits concluso, and then reads the result. The fixture further down also writes such an archive
 * where the program looks for the user's own, so that form and check read the same draws.
 */
#include "stats/ui/FrmVerifica.h"
#include "chart/KwGraficoXY.h"
#include "platform/FileDialog.h"
#include "platform/Twips.h"
#include "platform/testing/GuiTestSupport.h"
#include "stats/ui/Form1.h"
#include "stats/ui/ModOrvalisScript.h"
#include "stats/ui/tests/Disegno.h"
#include "stats/verifica/Tabelle.h"
#include "stats/verifica/tests/ArchivioProva.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>

#include <gtest/gtest.h>

using vantero::Form1;

namespace {

// Host wheel numbers, the same ones that index Form1's ChkRuota boxes: 1 shows as Bari and 8 as
// Roma.
constexpr int BA = 1, RM = 8;

// Waits for the check to end, letting the window's events run.
bool attendiFine(FrmVerifica& f, int ms = 60000) {
    // The spy counts signals from here on, so call this right after the click, before events run
    // again: a concluso emitted earlier would be missed and the wait would run to its timeout.
    // False means the time ran out.
    QSignalSpy fine(&f, &FrmVerifica::concluso);
    // QSignalSpy::wait returns true for a new emission alone, so one already counted has to be
    // looked at first.
    return fine.count() > 0 || fine.wait(ms);
}

// Looks for one pixel of exactly this colour. The mask drops the alpha byte, so an opaque and a
// transparent form of the same red, green and blue compare equal; a blended edge pixel does not
// match. An empty image gives false.
bool haColore(const QImage& img, QRgb colore) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) == (colore & 0xFFFFFF))
                return true;
    return false;
}

} // namespace

TEST(FrmVerifica, RunFillsTheTableAndTheChartAndExports) {
    // With k = 3 and the theoretical cycle off, the window is 6 draws long, so draw 6 is the first
    // with a full one, made of draws 1 to 6. At the other end 120 - 9 = 111 still has nine draws
    // after it.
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
    // A step equal to the colpi (9 and 9) keeps cases apart: the draws one case is judged on end
    // where those of the next begin.
    EXPECT_TRUE(f.LabNota->text().contains("il p-value vale"));
    QStringList etichette;
    // These two captions have no member in the window, so they are looked up among all its labels
    // by their text.
    for (const QLabel* l : f.findChildren<QLabel*>())
        etichette << l->text();
    EXPECT_TRUE(etichette.contains(QStringLiteral("Dall'estrazione")))
        << etichette.join('|').toStdString();
    EXPECT_TRUE(etichette.contains(QStringLiteral("All'estrazione")));

    // Colpi change: the step and the range follow, since they were at their defaults.
    f.TxtColpi->setValue(4);
    EXPECT_EQ(f.TxtPasso->value(), 4);
    // 120 draws less the 4 that must follow the last case.
    EXPECT_EQ(f.TxtA->value(), 116);
    f.CmbEsito->setCurrentIndex(0); // Estratto: wins enough to draw a curve
    // A step of 2 with 4 colpi makes neighbouring cases share two draws: the case at draw 6 is
    // judged on 7 to 10, the one at 8 on 9 to 12. Cases that share draws are not independent, and
    // the note must say so. The step then goes back to 4, which the counts below rely on.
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

    // One row for each wheel, in wheel order, and the total last: with two wheels the total is row
    // 2.
    ASSERT_EQ(f.Tabella->rowCount(), 3);
    EXPECT_EQ(f.Tabella->item(0, 0)->text(), "Bari");
    EXPECT_EQ(f.Tabella->item(1, 0)->text(), "Roma");
    EXPECT_EQ(f.Tabella->item(2, 0)->text(), "Totale");
    EXPECT_EQ(f.Tabella->item(2, 1)->text(), QString::number(r.riepilogo.totale.casi));
    EXPECT_EQ(f.Tabella->item(2, 2)->text(), QString::number(r.riepilogo.totale.vinti));
    EXPECT_EQ(f.Tabella->item(2, 7)->text(), verifica::GiudizioTesto(r.riepilogo.totale, false));
    EXPECT_EQ(r.riepilogo.totale.casi, 2 * 28); // draws 6, 10, .. 114, two wheels

    // The chart holds two lines, the method first and chance second. The pixel search that follows
    // shows that both were really painted, not just stored.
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
        // Answers the save dialog for as long as this object lives, so the click must stay inside
        // these braces. The lambda gets the proposed path and returns the one the user would have
        // picked.
        const vb::ScopedSaveFileAnswer scelta([&](const QString& proposta) {
            EXPECT_TRUE(proposta.endsWith("verifica-tabella.csv"));
            return dir.filePath("mia-tabella.csv");
        });
        QTest::mouseClick(f.CmdEsporta, Qt::LeftButton);
    }
    // One name is asked for and two files are written: picking mia-tabella.csv puts the single
    // cases beside it in mia-casi.csv.
    QFile tabella(dir.filePath("mia-tabella.csv")), casi(dir.filePath("mia-casi.csv"));
    ASSERT_TRUE(tabella.open(QIODevice::ReadOnly));
    ASSERT_TRUE(casi.open(QIODevice::ReadOnly));
    // A header and three rows, each ended by CRLF. The cases file has a header and 56 rows, 28
    // draws for each of two wheels.
    EXPECT_EQ(QString::fromUtf8(tabella.readAll()).count("\r\n"), 4);
    EXPECT_EQ(QString::fromUtf8(casi.readAll()).count("\r\n"), 1 + 2 * 28);
    EXPECT_TRUE(f.LabStato->text().contains("Esportati"));
}

// The same button starts and stops the work. The archive is made large so that the second click
// lands while most cases are still to do; a small one could finish first, and the result would
// then be complete instead of stopped.
TEST(FrmVerifica, StopKeepsWhatWasComputedAndSaysSo) {
    const orvalis::DrawArchive archivio = ArchivioProva::casuale(20000, {BA, RM}, 23).archivio();
    FrmVerifica f(archivio, {{BA, RM}, 10, true, false}); // random search, long cases
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    // Every draw: far more cases than any machine ends before the progress first shows.
    f.TxtDa->setValue(f.TxtDa->minimum());
    f.TxtPasso->setValue(1);
    QTest::mouseClick(f.CmdAvvia, Qt::LeftButton);
    // Read before any event runs: the click itself has to switch the caption, lock the fields and
    // mark the work as running.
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
    EXPECT_TRUE(f.LabStato->text().startsWith("Interrotta: calcolat")) // 1 caso, or more
        << f.LabStato->text().toStdString();
    // A stopped run still leaves a result and a filled table, with fewer cases computed than
    // planned.
    EXPECT_LT(f.risultato()->riepilogo.calcolati, f.risultato()->riepilogo.previsti);
    EXPECT_EQ(f.Tabella->rowCount(), 3);
}

// Closing must end the work before close() returns, while the window itself is deleted later by
// the event loop.
TEST(FrmVerifica, ClosingDuringTheWorkStopsItFirst) {
    const orvalis::DrawArchive archivio = ArchivioProva::casuale(20000, {BA}, 29).archivio();
    // On the heap because WA_DeleteOnClose deletes it; a window on the stack would be destroyed
    // twice. After close() the test goes through the QPointer, which turns null when the object is
    // gone.
    auto* f = new FrmVerifica(archivio, {{BA}, 10, true, false});
    f->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<FrmVerifica> guardia(f);
    f->show();
    f->TxtDa->setValue(f->TxtDa->minimum());
    f->TxtPasso->setValue(1);
    QTest::mouseClick(f->CmdAvvia, Qt::LeftButton);
    ASSERT_TRUE(f->inCorso());
    ASSERT_TRUE(QTest::qWaitFor([&] { return f->Barra->value() > 0; }, 60000));
    EXPECT_TRUE(f->close());
    // Holds in both cases: window already deleted, or still there with its work ended.
    EXPECT_FALSE(guardia && guardia->inCorso());
    EXPECT_TRUE(QTest::qWaitFor([&] { return guardia.isNull(); }, 10000)); // the deferred delete
}

// Whatever the screen, the note and the buttons stay in sight; what does not fit scrolls.
TEST(FrmVerifica, FitsTheScreenAndKeepsTheButtonsInSight) {
    const orvalis::DrawArchive archivio = ArchivioProva::casuale(120, {BA, RM}, 17).archivio();
    FrmVerifica f(archivio, {{BA, RM}, 3, false, true});
    const QRect schermo = f.screen()->availableGeometry();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_TRUE(schermo.contains(f.geometry()))
        << f.width() << "x" << f.height() << " on " << schermo.width() << "x" << schermo.height();

    auto inVista = [&](QWidget* w) {
        // The position is mapped to the window's own coordinates, since isVisible stays true for a
        // widget that lies partly or wholly outside the window's edge.
        const QRect r(w->mapTo(&f, QPoint(0, 0)), w->size());
        return w->isVisible() && f.rect().contains(r);
    };
    // As opened, then as small as a phone-sized screen at twice the scale.
    for (const QSize dimensione : {f.size(), QSize(480, 320)}) {
        SCOPED_TRACE(testing::Message() << dimensione.width() << "x" << dimensione.height());
        f.resize(dimensione);
        // Fails if the layout's minimum size is larger than the size asked for, because Qt would
        // then refuse to shrink the window that far.
        EXPECT_EQ(f.size(), dimensione);
        for (QWidget* w :
             std::initializer_list<QWidget*>{f.CmdChiudi, f.CmdEsporta, f.LabSpiegazione}) {
            EXPECT_TRUE(inVista(w)) << w->metaObject()->className();
            EXPECT_FALSE(f.Scorrimento->isAncestorOf(w));
        }
    }
    // The fields, the table and the chart scroll instead.
    EXPECT_TRUE(f.Scorrimento->isAncestorOf(f.Tabella));
    EXPECT_TRUE(f.Scorrimento->isAncestorOf(f.Grafico));
    // Relies on the loop having left the window at 480 x 320, where the scrolling part cannot fit
    // whole.
    EXPECT_GT(f.Scorrimento->verticalScrollBar()->maximum(), 0);

    // On a big screen the window keeps its own size; on a small one, the screen's.
    EXPECT_EQ(FrmVerifica::dimensioneIniziale(QRect(0, 0, 1920, 1080)), QSize(920, 780));
    // Width and height are limited separately: 1024 leaves room for the full 920, while 768 is
    // less than 780 and brings the height down to 728 or less.
    const QSize piccola = FrmVerifica::dimensioneIniziale(QRect(0, 0, 1024, 768));
    EXPECT_EQ(piccola.width(), 920);
    EXPECT_LE(piccola.height(), 768 - 40);
    EXPECT_LE(FrmVerifica::dimensioneIniziale(QRect(0, 0, 512, 384)).width(), 512 - 10);
}

// Every column and field says what it is; F1 opens the guide at the check's own section.
TEST(FrmVerifica, EveryFieldExplainsItselfAndF1OpensTheGuideThere) {
    const orvalis::DrawArchive archivio = ArchivioProva::casuale(120, {BA, RM}, 17).archivio();
    FrmVerifica f(archivio, {{BA, RM}, 3, false, true});
    f.show();
    QApplication::setActiveWindow(&f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));

    ASSERT_EQ(f.Tabella->columnCount(), 8);
    for (int c = 0; c < f.Tabella->columnCount(); ++c) {
        SCOPED_TRACE(f.Tabella->horizontalHeaderItem(c)->text().toStdString());
        EXPECT_FALSE(f.Tabella->horizontalHeaderItem(c)->toolTip().isEmpty());
    }
    int campi = 0;
    for (QWidget* w : f.findChildren<QWidget*>()) {
        // Hidden widgets are passed over, and so are types outside this list, such as the line
        // edit inside a spin box. A new kind of field has to be added here to be checked.
        if (!w->isVisibleTo(&f) ||
            !(qobject_cast<QLabel*>(w) || qobject_cast<QSpinBox*>(w) ||
              qobject_cast<QComboBox*>(w) || qobject_cast<QPushButton*>(w) ||
              qobject_cast<QProgressBar*>(w) || qobject_cast<QTableWidget*>(w) ||
              dynamic_cast<KwGraficoXY*>(w)))
            continue;
        const auto* l = qobject_cast<QLabel*>(w);
        SCOPED_TRACE(testing::Message() << w->metaObject()->className() << " "
                                        << (l ? l->text().toStdString() : std::string()));
        EXPECT_FALSE(w->toolTip().isEmpty());
        EXPECT_FALSE(w->toolTip().contains('\n')) << "one line";
        ++campi;
    }
    // Keeps the loop from passing without having looked at anything, should the filter stop
    // matching.
    EXPECT_GE(campi, 20);

    QTest::keyClick(&f, Qt::Key_F1);
    auto* guida = f.findChild<QDialog*>("FinestraAiuto");
    ASSERT_NE(guida, nullptr);
    EXPECT_TRUE(guida->isVisible());
    auto* testo = guida->findChild<QTextBrowser*>("TestoAiuto");
    const QString parole = testo->toPlainText();
    for (const char* parola : {"% metodo", "% caso", "p-value corretto", "Holm", "Passo",
                               "non promette nulla sulla prossima estrazione"})
        EXPECT_TRUE(parole.contains(QString::fromUtf8(parola))) << parola;
    // Scrolled so that the section's title is the first line in sight.
    ASSERT_TRUE(QTest::qWaitFor([&] { return testo->verticalScrollBar()->value() > 0; }));
    // cursorForPosition takes viewport coordinates, so a point near the top left corner gives the
    // first paragraph in sight at the current scroll position.
    EXPECT_EQ(testo->cursorForPosition(QPoint(10, 10)).block().text(), "Verifica storica");
}

// A random run names its seed; the table judges each wheel on its adjusted p-value and the
// chart's y heading stands beside the scale, not on it.
TEST(FrmVerifica, ARandomRunNamesItsSeedAndTheWheelsAreJudgedTogether) {
    constexpr int NA = 6;
    const orvalis::DrawArchive archivio = ArchivioProva::casuale(150, {BA, NA, RM}, 19).archivio();
    FrmVerifica f(archivio, {{BA, NA, RM}, 3, false, false});
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_TRUE(f.LabSpiegazione->text().contains(
        "Con 3 ruote, qualche ruota fuori linea è normale per puro caso"))
        << f.LabSpiegazione->text().toStdString();
    f.TxtColpi->setValue(3);
    f.CmbEsito->setCurrentIndex(0);
    QTest::mouseClick(f.CmdAvvia, Qt::LeftButton);
    ASSERT_TRUE(attendiFine(f));
    ASSERT_NE(f.risultato(), nullptr);
    const verifica::Risultato& r = *f.risultato();
    ASSERT_TRUE(r.completa());
    // The run keeps the seed it used in its own settings, and the status line must show that same
    // number, so that the random search can be repeated.
    EXPECT_NE(r.imp.seme, 0u);
    EXPECT_TRUE(f.LabStato->text().contains(
        QStringLiteral("Seme della ricerca casuale: %1").arg(r.imp.seme)))
        << f.LabStato->text().toStdString();
    // Three wheels take rows 0 to 2, so the total is row 3 here.
    EXPECT_TRUE(f.LabStato->text().startsWith(
        QStringLiteral("Completata: %1 casi giudicati.").arg(f.Tabella->item(3, 1)->text())));

    EXPECT_EQ(f.Tabella->horizontalHeaderItem(6)->text(), "p-value corretto");
    for (int i = 0; i < 3; ++i) {
        const verifica::Cifre& c = r.riepilogo.perRuota[static_cast<std::size_t>(i)];
        EXPECT_EQ(f.Tabella->item(i, 5)->text(), verifica::TestoPValue(c.pValue));
        EXPECT_EQ(f.Tabella->item(i, 6)->text(), verifica::TestoPValue(c.pCorretto));
        // Correcting for several wheels can raise a p-value but not lower it. Holm's method, which
        // the guide names, would turn 0.01, 0.03 and 0.04 into 0.03, 0.06 and 0.06.
        EXPECT_GE(c.pCorretto, c.pValue);
    }
    // The total is a single test with nothing to correct for, so both columns show the same text.
    EXPECT_EQ(f.Tabella->item(3, 6)->text(), f.Tabella->item(3, 5)->text());

    // The chart draws no heading of its own into the scale's margin.
    EXPECT_TRUE(f.Grafico->IntestazioneY().isEmpty());
    ASSERT_TRUE(f.TitoloY->isVisible());
    // geometry() is relative to the parent, so the comparison of edges below means something only
    // if both widgets share one.
    EXPECT_EQ(f.TitoloY->parentWidget(), f.Grafico->parentWidget());
    EXPECT_LE(f.TitoloY->geometry().right(), f.Grafico->geometry().left());
    EXPECT_GT(f.TitoloY->width(), 0);
}

// The window of Vantero: its button opens the check on its own choices, and each case's
// forecast is the row a run writes for that draw.
struct VanteroEVerifica : ::testing::Test {
    QTemporaryDir dati;
    ArchivioProva prova = ArchivioProva::casuale(80, {BA, RM}, 31);
    std::unique_ptr<Form1> form;

    // The archive must be written and closed before Form_Load, which reads it from the user's data
    // folder. There are 80 draws on two wheels.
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
    // The form goes before the host it works with, and the file is removed so that a later test
    // does not start on this archive.
    void TearDown() override {
        form->close();
        form.reset();
        ModOrvalisScript::CloseHost();
        QFile::remove(QDir(vbtest::datiUtente()).filePath("orvalis/storico.txt"));
    }
};

TEST_F(VanteroEVerifica, ButtonOpensTheCheckWithVanterosChoices) {
    EXPECT_EQ(form->PbVerifica->toolTip(), "Verifica storica…");
    // Else the corner, this button with it, lies below the band.
    if (testiNelDisegno(*form)) {
        EXPECT_EQ(form->PbVerifica->geometry(),
                  QRect(vb::twipsToPixelsX(13300), vb::twipsToPixelsY(600), vb::twipsToPixelsX(950),
                        vb::twipsToPixelsY(270)));
    }
    // Ticked with Roma first on purpose: the check lists the wheels by number, not in the order
    // they were chosen.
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
    EXPECT_TRUE(f->LabScelte->text().contains("Quantità numeri: 5"));
    EXPECT_TRUE(f->LabScelte->text().contains("CicloTeoricoEstratto (18 estrazioni)"));
    EXPECT_TRUE(f->LabScelte->text().contains("Ricerca esatta"));
    f->close();
}

TEST_F(VanteroEVerifica, EachForecastIsTheRowARunWrites) {
    form->CmbAmpiezzaDerivata->setListIndex(1); // 6 draws for k = 3
    form->ChkRicercaEsatta->setValue(1);
    form->ChkRuota[1]->setValue(1);
    form->ChkRuota[8]->setValue(1);
    // Each run then starts from an empty list. Otherwise rows of earlier draws for the same wheel
    // would stay and be compared with the wrong case.
    form->ChkClearList->setValue(1);

    verifica::Impostazioni imp;
    imp.ruote = {BA, RM};
    imp.k = 3;
    imp.cicloTeorico = false;
    // Both sides use the exact search, which gives the same answer each time; two random searches
    // could differ without either being wrong.
    imp.esatta = true;
    imp.colpi = 5;
    imp.esitoMinimo = 1;
    imp.da = 6;
    imp.a = 75;
    // From 6 to 75 in steps of 23 gives draws 6, 29, 52 and 75, and the last still has its 5
    // colpi, since 75 + 5 = 80. Four draws on two wheels make the 8 comparisons expected at the
    // end.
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
        // List rows count from 1. A run writes rows for both ticked wheels, so the one for this
        // case's wheel has to be picked out.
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
    form->ChkRicercaEsatta->setValue(0);
    form->show();
    QTest::mouseClick(form->PbVerifica, Qt::LeftButton);
    QPointer<FrmVerifica> f = form->findChild<FrmVerifica*>();
    ASSERT_TRUE(f);
    // The width is left at the theoretical cycle of 18 draws, so draw 18 is the first with a full
    // window.
    f->TxtDa->setValue(18);
    f->TxtPasso->setValue(1);
    QTest::mouseClick(f->CmdAvvia, Qt::LeftButton);
    ASSERT_TRUE(f->inCorso());
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(f && f->inCorso());
    EXPECT_FALSE(ModOrvalisScript::HostOpen());
    // The form is still alive here, so a null pointer shows that the check window was deleted on
    // its own, not along with its parent.
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.isNull(); }, 10000));
}
