/*
 * Drives the main window through its own widgets and compares what it shows, draws, exports and
 * remembers with values worked out separately from the archive. The fixture holds the form: load()
 * builds it, loads the archive and seeds the random host; a test then sets wheels, quantity, width
 * and draw, starts a search with run() and reads the rows back once the click has returned. The
 * random host, the user archive file and the stored settings outlive a form, so an archive has to
 * be written before load(), and a second session is played by destroying the form, closing the
 * host and loading again. Tests that act in the middle of a run hook the change signal of
 * LabRuota, which carries the name of the wheel being searched. Expected rows come from the
 * fixture archive or from small archives built in code, with numbers chosen so that the outcome is
 * known beforehand.
 */
#include "stats/ui/Form1.h"
#include "archive/DrawArchive.h"
#include "archive/tests/support/XlsxLettura.h"
#include "platform/Controls.h"
#include "platform/FileDialog.h"
#include "platform/Twips.h"
#include "platform/testing/GuiTestSupport.h"
#include "stats/engine/CercaColonna.h"
#include "stats/ui/DialogoAggiornaArchivio.h"
#include "stats/ui/Form1.h"
#include "stats/ui/FrmVerifica.h"
#include "stats/ui/ModOrvalisScript.h"
#include "stats/ui/tests/Disegno.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

using vantero::Form1;

namespace {

// The archive the window starts on when no user archive is there: in these tests the fixture
// of tests/data (60 draws; Cagliari and Genova from draw 6, Nazionale from draw 21).
const orvalis::DrawArchive& fixture() {
    // Parsed at the first call and kept for the rest of the process, so the returned reference
    // stays valid and the tests take their expected numbers from one and the same parse.
    static const auto a = orvalis::DrawArchive::load(TEST_DATA_DIR "/archivio-prova.txt");
    return *a;
}

// The window prefers a file at this path to the built-in archive. TearDown removes it, otherwise
// the archive of one test would be loaded by the next.
QString userArchive() {
    return QDir(vbtest::datiUtente()).filePath("orvalis/storico.txt");
}

// Call it before load(), since Form_Load is what reads the file. It returns void because
// ASSERT_TRUE leaves with a plain return; on a failed open the test is marked as failed but its
// caller still goes on. The QFile closes on leaving, so the text is on disk before the window
// looks for it.
void writeUserArchive(const QByteArray& text) {
    QDir().mkpath(QFileInfo(userArchive()).path());
    QFile f(userArchive());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// A window loaded on an archive: the built-in one (the fixture) unless a test wrote a user
// archive first.
struct Window : ::testing::Test {
    // Null until load(), and null again in tests that end a session by hand; the malformed archive
    // test fills it directly, without load().
    std::unique_ptr<Form1> form;
    // Collects the message boxes asked for during a test, so that their number, icon, title and
    // text can be checked afterwards.
    vbtest::MsgBoxRecorder boxes;

    // The seed is fixed, so a random search gives the same rows at each execution of a test. It is
    // set after Form_Load, once the archive is in. Tests that compare two runs seed again before
    // each of them, because the first run moves the generator on.
    void load() {
        form = std::make_unique<Form1>();
        form->Form_Load();
        ModOrvalisScript::Host().seed(20261216);
    }
    // The form is closed and destroyed while the host is still open, and the host is closed after
    // it. The null check serves tests that end with the form already reset, such as the one on
    // clicks during a run; CloseHost then finds a host that is closed already.
    void TearDown() override {
        if (form)
            form->close();
        form.reset();
        ModOrvalisScript::CloseHost();
        QFile::remove(userArchive());
    }
    void selectDraw(int draw) { form->HScroll1->setValue(draw); }
    // Only switches wheels on: those checked earlier stay checked, so a test that wants fewer has
    // to clear them itself. Boxes go from 1 to 11, and box 11 is Nazionale, which the archive
    // numbers 12. The parameter hides the message box recorder of the same name inside this
    // method.
    void check(std::initializer_list<int> boxes) {
        for (int i : boxes)
            form->ChkRuota[i]->setValue(1);
    }
    // The search is over when click() returns, so rows can be read on the next line. Meanwhile the
    // run lets events through, and a second click on the same button during that time is the stop.
    void run() { form->Command1->click(); }
    // Takes a row counted from 1 and returns six cells counted from 0: wheel, numbers, longest
    // empty run, series, draws waited, outcome. The item's own text is the first cell and the
    // sub-items 1 to 5 are the others. The row has to exist, since the item is used without a
    // check.
    QStringList row(int r) const {
        const vb::ListItem* it = form->ListView1->item(r);
        QStringList cells{it->text()};
        for (int c = 1; c <= 5; ++c)
            cells << it->subItem(c);
        return cells;
    }
};

// The longest run of '0' digits in a derived series text.
int longestZeroRun(const QString& s) {
    int run = 0, best = 0;
    for (QChar c : s) {
        // A digit other than 0 sets the count back: "1002000" gives 0, 1, 2, 0, 1, 2, 3, so the
        // best is 3. An empty text gives 0.
        run = c == '0' ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}

// What the archive says of a combination on a wheel after a draw: the first draw with a hit.
std::pair<QString, QString> expectedOutcome(const std::vector<int>& nums, int wheel, int selected) {
    // Indexed by the number of hits in one draw. Entry 0 only keeps the indexes aligned: the code
    // below reads the table when there is at least one hit.
    static const char* prizes[] = {"", "Estratto", "Ambo", "Terno", "Quaterna", "Cinquina"};
    const auto& a = fixture();
    for (int d = selected + 1; d <= a.drawCount(); ++d) {
        std::vector<int> hits;
        for (int pos = 1; pos <= 5; ++pos) {
            // 0 stands for a position with no number, as on a wheel not drawn that day, and must
            // not count as a hit.
            const int n = a.number(d, wheel, pos);
            if (n && std::find(nums.begin(), nums.end(), n) != nums.end())
                hits.push_back(n);
        }
        if (!hits.empty()) {
            // Hits are collected in the order of extraction, while the outcome cell lists them in
            // ascending order.
            std::sort(hits.begin(), hits.end());
            QStringList parts;
            for (int h : hits)
                parts << QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0'));
            // With draw 40 selected and the first hit at draw 43, where 52 and 7 come out, the
            // result is "3" and "Ambo 07-52". Later draws are not looked at, even if they would
            // give a higher prize.
            return {QString::number(d - selected),
                    QString::fromLatin1(prizes[hits.size()]) + ' ' + parts.join('-')};
        }
    }
    // No hit up to the last draw gives two empty texts, which is also what the list shows in that
    // case.
    return {};
}

} // namespace

// The numbers are joined without padding, and the title begins with a space, which the other
// checks on the title rely on too.
TEST(Form1Title, VersionAtTheEnd) {
    EXPECT_EQ(Form1::windowTitleFor(1, 0, 12), " Vantero - Versione 1.0.12");
}

TEST_F(Window, StartsOnTheLatestDrawWithNothingToRun) {
    load();
    EXPECT_TRUE(form->windowTitle().startsWith(" Vantero - Versione "));
    EXPECT_TRUE(form->windowIcon().availableSizes().contains(QSize(256, 256)))
        << "the installed program icon";
    // Draws are counted from 1, and the fixture has 60: the selector spans the whole archive and
    // starts at its end.
    EXPECT_EQ(form->HScroll1->minimum(), 1);
    EXPECT_EQ(form->HScroll1->maximum(), 60);
    EXPECT_EQ(form->HScroll1->value(), 60);
    EXPECT_EQ(form->LabIdEstr->caption(), "60");
    // Entry i offers i + 3 numbers, so the eight entries run from 3 to 10.
    ASSERT_EQ(form->CmbQuantita->count(), 8);
    EXPECT_EQ(form->CmbQuantita->itemText(0), "3");
    EXPECT_EQ(form->CmbQuantita->itemText(7), "10");
    EXPECT_EQ(form->CmbQuantita->currentText(), "3");
    EXPECT_EQ(form->Label1[1]->caption(), QStringLiteral("Quantità numeri"));
    EXPECT_EQ(form->CmbAmpiezzaDerivata->currentText(), "CicloTeoricoEstratto");
    EXPECT_EQ(form->CmbAmpiezzaDerivata->itemText(1), "CiclTeoEstr/QNum");
    EXPECT_FALSE(form->Command1->isEnabled());
    EXPECT_FALSE(form->PbExport->isEnabled());
    EXPECT_EQ(form->Command1->caption(), "ESEGUI");
    // The palette holds one colour for each number of a combination, up to ten. 65280 is 0x00FF00,
    // the pure green that the chart tests look for in the picture as the first line's colour.
    EXPECT_EQ(form->mColori[0], 65280);
    EXPECT_EQ(form->mColori[9], 64);
    for (int i = 1; i <= 11; ++i)
        EXPECT_EQ(form->ChkRuota[i]->value(), 0);
}

// What counts is that at least one wheel is on, not which was touched last: switching 4 off leaves
// the button enabled because 11 is still on.
TEST_F(Window, WheelBoxesEnableTheRunButton) {
    load();
    form->ChkRuota[4]->setValue(1);
    EXPECT_TRUE(form->Command1->isEnabled());
    form->ChkRuota[11]->setValue(1);
    form->ChkRuota[4]->setValue(0);
    EXPECT_TRUE(form->Command1->isEnabled());
    form->ChkRuota[11]->setValue(0);
    EXPECT_FALSE(form->Command1->isEnabled());
}

// The window length of the last run stays in mAmpiezzaCiclo. With draw 18 selected after a run of
// 18 draws, clearing the only wheel does not disable the button, whereas before the first run the
// same gesture does.
TEST_F(Window, AfterAnEighteenDrawRunAnEarlyDrawLeavesTheButtonAlone) {
    load();
    selectDraw(40);
    check({1});
    run();
    ASSERT_EQ(form->mAmpiezzaCiclo, 18);
    selectDraw(18);
    form->ChkRuota[1]->setValue(0); // no wheel left, yet the button stays as it was
    EXPECT_TRUE(form->Command1->isEnabled());
}

// The match is exact, with case and spaces counted, and 0 means no such wheel. Nazionale maps to
// 12, its number in the archive, although its check box is number 11; the other tests use this
// result to read the archive.
TEST_F(Window, WheelNamesMapBackToHostWheels) {
    load();
    struct Case {
        const char* name;
        int wheel;
    };
    const Case cases[] = {{"Bari", 1},      {"Venezia", 10}, {"Nazionale", 12},
                          {"nazionale", 0}, {"", 0},         {"Roma ", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(form->GetIdRuotaByName(QString::fromLatin1(c.name)), c.wheel);
    }
}

// Recomputes each cell of the rows from the archive. The search may choose any numbers, so the
// test takes the combination from the row and checks that the longest empty run, the series and
// the outcome follow from it.
TEST_F(Window, ThreeWheelsGiveThreeRowsThatAgreeWithTheArchive) {
    load();
    const int selected = 40;
    selectDraw(selected);
    form->CmbQuantita->setCurrentText("5");
    form->CmbAmpiezzaDerivata->setListIndex(1); // 5-draw window for k = 5
    check({1, 8, 11});
    run();
    EXPECT_EQ(form->mAmpiezzaCiclo, 5);
    EXPECT_EQ(form->Command1->caption(), "ESEGUI");
    EXPECT_TRUE(form->PbExport->isEnabled());
    ASSERT_EQ(form->ListView1->count(), 3);

    const auto& a = fixture();
    for (int r = 1; r <= 3; ++r) {
        const QStringList cells = row(r);
        SCOPED_TRACE(cells.join(" | ").toStdString());
        const int wheel = form->GetIdRuotaByName(cells[0]);
        // Boxes 1, 8 and 11 correspond to archive wheels 1, 8 and 12.
        ASSERT_TRUE(wheel == 1 || wheel == 8 || wheel == 12);
        const QStringList pieces = cells[1].split('-');
        ASSERT_EQ(pieces.size(), 5);
        std::vector<int> nums;
        for (const QString& p : pieces)
            nums.push_back(p.toInt());
        EXPECT_TRUE(std::is_sorted(nums.begin(), nums.end()));
        ASSERT_EQ(cells[3].size(), 5);
        QString series;
        // The window ends with the selected draw: with 40 selected and 5 draws, p = 1 reads draw
        // 36 and p = 5 reads draw 40. Each draw adds one digit, the count of chosen numbers that
        // came out in it, which cannot exceed 5 and so stays a single character.
        for (int p = 1; p <= 5; ++p) {
            int hits = 0;
            for (int pos = 1; pos <= 5; ++pos)
                hits +=
                    std::count(nums.begin(), nums.end(), a.number(selected - 5 + p, wheel, pos));
            series += QString::number(hits);
        }
        EXPECT_EQ(cells[3], series);
        EXPECT_EQ(cells[2], QString::number(longestZeroRun(series)));
        const auto outcome = expectedOutcome(nums, wheel, selected);
        EXPECT_EQ(cells[4], outcome.first);
        EXPECT_EQ(cells[5], outcome.second);
        // Without this check, the comparison above would also pass if both the row and the archive
        // had no outcome.
        EXPECT_FALSE(cells[5].isEmpty());
    }
}

// A stop does not throw away the wheel in progress: Milano, stopped while it was being searched,
// still gets its row with the best combination found, and the third wheel is not started.
TEST_F(Window, StopDuringTheSecondWheelLeavesTwoRows) {
    load();
    check({2, 5, 9});
    form->CmbQuantita->setCurrentText("6");
    QObject::connect(form->LabRuota, &vb::Label::Change, form.get(), [this] {
        if (form->LabRuota->caption() == "Milano")
            form->Command1->click(); // the "STOP" press arrives while the run yields
    });
    run();
    EXPECT_EQ(form->Command1->caption(), "ESEGUI");
    ASSERT_EQ(form->ListView1->count(), 2);
    // The list is ordered by its longest empty run, not by wheel, so the names are sorted before
    // they are compared.
    QStringList wheels{row(1)[0], row(2)[0]};
    wheels.sort();
    EXPECT_EQ(wheels, (QStringList{"Cagliari", "Milano"}));
    EXPECT_EQ(form->PanPerc->floodPercent(), 0);
    EXPECT_EQ(form->LabRuota->caption(), "");
}

// The default window takes 18 draws ending with the selected one. At draw 17 it would start before
// the archive does; at draw 18 it covers draws 1 to 18 exactly, and the run can produce rows.
TEST_F(Window, NoRoomForTheWindowGivesNoRow) {
    load();
    selectDraw(17);
    check({1, 2, 3});
    run();
    EXPECT_EQ(form->ListView1->count(), 0);
    EXPECT_FALSE(form->PbExport->isEnabled());
    selectDraw(18);
    run();
    // Cagliari was not drawn yet in the first draws of the archive: no row of zeros for it.
    ASSERT_EQ(form->ListView1->count(), 2);
    QStringList wheels{row(1)[0], row(2)[0]};
    wheels.sort();
    EXPECT_EQ(wheels, (QStringList{"Bari", "Firenze"}));
}

// The rows belong to the choices they were made with, so changing the quantity, the draw or the
// width empties the list. The export button does not follow the list here: it stays enabled after
// a run even when the rows are gone.
TEST_F(Window, ChangingAChoiceEmptiesTheListButKeepsExport) {
    load();
    check({3});
    form->CmbAmpiezzaDerivata->setListIndex(1);
    form->CmbQuantita->setCurrentText("10");
    run();
    ASSERT_EQ(form->ListView1->count(), 1);
    form->CmbQuantita->setCurrentText("9");
    EXPECT_EQ(form->ListView1->count(), 0);
    EXPECT_TRUE(form->PbExport->isEnabled());
    run();
    ASSERT_EQ(form->ListView1->count(), 1);
    selectDraw(40);
    EXPECT_EQ(form->ListView1->count(), 0);
    run();
    form->CmbAmpiezzaDerivata->setListIndex(0);
    EXPECT_EQ(form->ListView1->count(), 0);
}

// Two runs on one wheel leave two rows. With the clearing box on, the third run empties the list
// first and leaves only its own.
TEST_F(Window, RowsAccumulateUnlessTheListIsCleared) {
    load();
    check({1});
    form->CmbAmpiezzaDerivata->setListIndex(1);
    form->CmbQuantita->setCurrentText("10");
    run();
    run();
    EXPECT_EQ(form->ListView1->count(), 2);
    form->ChkClearList->setValue(1);
    run();
    EXPECT_EQ(form->ListView1->count(), 1);
}

TEST_F(Window, InputsAreLockedDuringARunAndCloseWaitsForIt) {
    load();
    check({1, 2});
    form->show();
    // Both flags start at the value that fails the test, so a run that never announces Bari cannot
    // pass by accident.
    bool closedDuringRun = true;
    bool inputsLocked = false;
    QObject::connect(form->LabRuota, &vb::Label::Change, form.get(), [&] {
        if (form->LabRuota->caption() == "Bari") {
            inputsLocked = !form->HScroll1->isEnabled() && !form->CmbQuantita->isEnabled() &&
                           !form->ChkRuota[5]->isEnabled() && !form->ChkClearList->isEnabled() &&
                           !form->ChkRicercaEsatta->isEnabled() && form->Command1->isEnabled();
            // A close request during a run is refused, so close() returns false, but it is not
            // lost: it stops the search after the current wheel and is carried out later from the
            // event loop.
            closedDuringRun = form->close();
        }
    });
    run();
    EXPECT_TRUE(inputsLocked);
    EXPECT_FALSE(closedDuringRun);
    EXPECT_EQ(form->ListView1->count(), 1); // the close request stopped the run
    // The run itself still needed the host, so it is open until the postponed close is handled by
    // processEvents below; after that both the window and the host are gone.
    EXPECT_TRUE(ModOrvalisScript::HostOpen());
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(ModOrvalisScript::HostOpen());
}

// The run takes a try's picks in one call; they must be the numbers the host gives one at a time,
// so a seed gives the same rows as before.
TEST_F(Window, RunPicksAreTheHostsNumbersOneByOne) {
    // Asks the host for one number at a time, as the reference against which the run's grouped
    // picks are measured.
    struct UnoAllaVolta : stats::RandomSource {
        std::int16_t RandomBetween(std::int16_t low, std::int16_t high) override {
            return ModOrvalisScript::Host().RandomBetween(low, high);
        }
    };
    // Answers false at each progress call, so that nothing cuts the reference search short and it
    // can be compared with a run that was left to finish.
    struct MaiFermo : stats::SearchProgress {
        bool Avanzamento(std::int16_t) override { return false; }
    };
    load();
    check({1});
    form->ChkRicercaEsatta->setValue(0); // the random search, unchanged
    for (const char* k : {"3", "10"}) {
        SCOPED_TRACE(k);
        form->ChkClearList->setValue(1);
        form->CmbQuantita->setCurrentText(k);
        ModOrvalisScript::Host().seed(77);
        run();
        ASSERT_EQ(form->ListView1->count(), 1);
        const std::int64_t tentativi = form->tentativi();
        // The number drawn right after the run is a fingerprint of the generator's position. If
        // the run had consumed one pick more or less than the reference, the same request at the
        // end would give a different number.
        const int poi = ModOrvalisScript::Host().RandomBetween(1, 30000);

        ModOrvalisScript::Host().seed(77);
        UnoAllaVolta uno;
        MaiFermo mai;
        const int n = QString(k).toInt();
        // Repeats the search outside the window on the data the run left in mPresCiclo, with the
        // same seed and the same budget of tries. The row and the count of tries have to match,
        // which shows that picking in groups changes neither the numbers nor their order.
        const auto r = stats::CercaCombinazione(
            form->mPresCiclo, n, stats::BudgetRicerca(ModOrvalisScript::CombinationCount(90, n)),
            uno, mai);
        EXPECT_EQ(row(1)[1], ModOrvalisScript::JoinNumbers(r.numeri, QStringLiteral("-"), false));
        EXPECT_EQ(tentativi, r.tentativi);
        // Both left the generator at the same point.
        EXPECT_EQ(ModOrvalisScript::Host().RandomBetween(1, 30000), poi);
    }
}

TEST_F(Window, FixedSeedRowOnAFixtureArchive) {
    // Number 1 comes out in every draw of Bari: any combination holding it has no empty draw.
    QByteArray text;
    // Months are taken as 28 days long, so the dates are valid and ascending: d = 28 is 28 January
    // and d = 29 becomes 1 February. The other numbers lie in separate ranges, 11 to 40, 50 to 56,
    // 60 to 64 and 80 to 82, so no draw repeats a number.
    for (int d = 1; d <= 30; ++d)
        text += QStringLiteral("2020/%1/%2\tBA\t1\t%3\t%4\t%5\t%6\n")
                    .arg(1 + (d - 1) / 28, 2, 10, QLatin1Char('0'))
                    .arg(1 + (d - 1) % 28, 2, 10, QLatin1Char('0'))
                    .arg(10 + d)
                    .arg(50 + d % 7)
                    .arg(60 + d % 5)
                    .arg(80 + d % 3)
                    .toLatin1();
    writeUserArchive(text);
    load();
    // 30 rather than the fixture's 60 shows that the user archive was the one loaded.
    EXPECT_EQ(form->HScroll1->maximum(), 30);
    // The window covers draws 3 to 20, and ten more draws follow, so there is a next draw in which
    // number 1 can come out.
    selectDraw(20);
    check({1});
    run();
    ASSERT_EQ(form->ListView1->count(), 1);
    const QStringList first = row(1);
    EXPECT_EQ(first[0], "Bari");
    EXPECT_EQ(first[2], "0");
    EXPECT_TRUE(first[1].startsWith("01-")) << first[1].toStdString();
    EXPECT_EQ(first[3].size(), 18);
    EXPECT_FALSE(first[3].contains('0'));
    EXPECT_EQ(first[4], "1"); // number 1 comes out again at the very next draw
    EXPECT_TRUE(first[5].contains("01")) << first[5].toStdString();

    // The same seed replays the same search.
    form->ChkClearList->setValue(1);
    // The same seed as in load(), set again because the first run has moved the generator. The
    // clearing box above makes the new row the first one.
    ModOrvalisScript::Host().seed(20261216);
    run();
    EXPECT_EQ(row(1), first);
}

// The second line has four numbers instead of five. Form_Load is called directly, because load()
// would go on to use the host, and the error must name both the file and the line while leaving
// the host closed.
TEST_F(Window, AMalformedUserArchiveStopsTheStartWithItsLine) {
    writeUserArchive("2020/01/01\tBA\t1\t2\t3\t4\t5\n2020/01/02\tBA\t1\t2\t3\t4\n");
    form = std::make_unique<Form1>();
    try {
        form->Form_Load();
        FAIL() << "the window must not load";
    } catch (const vb::VbError& e) {
        const QString d = QString::fromStdString(e.description());
        EXPECT_TRUE(d.contains("riga 2")) << d.toStdString();
        EXPECT_TRUE(d.contains("storico.txt"));
    }
    EXPECT_FALSE(ModOrvalisScript::HostOpen());
}

// Goes through the three ends of an export: a file written without any message, a critical box
// that names a path that cannot be written, and a cancelled choice that adds no box. Each answer
// to the save dialog holds only within its own block.
TEST_F(Window, ExportWritesTheListOrSaysWhyNot) {
    load();
    check({1, 2});
    form->CmbAmpiezzaDerivata->setListIndex(1);
    form->CmbQuantita->setCurrentText("10");
    run();
    QTemporaryDir dir;
    const QString path = dir.filePath("risultati.csv");
    {
        const vb::ScopedSaveFileAnswer save([&](const QString& proposed) {
            EXPECT_TRUE(proposed.endsWith("risultati.csv"));
            return path;
        });
        form->PbExport->click();
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Splitting on the line feed leaves a carriage return at the end of each line, so the checks
    // below look at how the lines begin. The first line starts with the UTF-8 byte order mark.
    const QList<QByteArray> lines = f.readAll().split('\n');
    // The six columns of the list first, as they always were; what produced the rows after.
    EXPECT_TRUE(lines[0].startsWith("\xEF\xBB\xBFRuota;Numeri;MaxConsNeg;Derivata;Colpi;Esito;"))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(row(1)[0].toUtf8() + ';' + row(1)[1].toUtf8() + ';'));
    EXPECT_TRUE(boxes.boxes.empty());

    const QString bad = dir.filePath("no/such/folder/x.csv");
    {
        const vb::ScopedSaveFileAnswer save([&](const QString&) { return bad; });
        form->PbExport->click();
    }
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].icon, vb::MsgIcon::Critical);
    EXPECT_TRUE(boxes.boxes[0].text.contains(bad));

    {
        const vb::ScopedSaveFileAnswer cancel([&](const QString&) { return QString(); });
        form->PbExport->click();
    }
    EXPECT_EQ(boxes.boxes.size(), 1u);
}

namespace {
// Takes a column counted from 1, while Qt counts header sections from 0. The click falls in the
// middle of the section, because near its edge Qt would take it as the start of a column resize.
void clickHeader(vb::ListView* list, int column1) {
    QHeaderView* h = list->view()->header();
    const int x = h->sectionViewportPosition(column1 - 1) + h->sectionSize(column1 - 1) / 2;
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(x, h->height() / 2));
}

// One text per row in the order on show, with its six cells joined, so that a single comparison
// covers both content and order.
QStringList allRows(vb::ListView* list) {
    QStringList rows;
    for (int r = 1; r <= list->count(); ++r) {
        QStringList cells{list->item(r)->text()};
        for (int c = 1; c <= 5; ++c)
            cells << list->item(r)->subItem(c);
        rows << cells.join('|');
    }
    return rows;
}

// One value per column: 0 for no arrow, 1 for ascending and 2 for descending, as the sorting test
// expects them.
std::vector<int> icons(vb::ListView* list) {
    std::vector<int> out;
    for (int c = 1; c <= list->columnCount(); ++c)
        out.push_back(list->column(c)->icon());
    return out;
}
} // namespace

// A run ends sorted by the third column, ascending. A click on the column already in use reverses
// the order, while a click on another starts again from ascending, and the arrow moves with it.
TEST_F(Window, RunsEndSortedAndHeadersSortTheList) {
    load();
    form->show();
    selectDraw(35);
    check({1, 3, 5, 7, 9});
    form->CmbQuantita->setCurrentText("4");
    run();
    auto* list = form->ListView1;
    ASSERT_EQ(list->count(), 5);
    auto column = [&](int c) {
        QStringList v;
        for (int r = 1; r <= list->count(); ++r)
            v << (c == 1 ? list->item(r)->text() : list->item(r)->subItem(c - 1));
        // Column 1 is the item's own text, so column c is sub-item c - 1.
        return v;
    };
    auto numbers = [&](int c) {
        std::vector<int> v;
        for (const QString& s : column(c))
            v.push_back(s.toInt());
        return v;
    };
    // Sorted copies taken before and after the clicks make the order irrelevant: they are equal
    // only if no cell was lost or moved to another row.
    QStringList before = allRows(list);
    before.sort();
    const auto asc = numbers(3);
    EXPECT_TRUE(std::is_sorted(asc.begin(), asc.end()));
    EXPECT_EQ(icons(list), (std::vector<int>{0, 0, 1, 0, 0, 0}));

    clickHeader(list, 3); // the same column again: descending
    auto desc = numbers(3);
    // Reading the values backwards turns a descending list into an ascending one; equal neighbours
    // are accepted, as several wheels can share a value.
    EXPECT_TRUE(std::is_sorted(desc.rbegin(), desc.rend()));
    EXPECT_EQ(icons(list), (std::vector<int>{0, 0, 2, 0, 0, 0}));

    clickHeader(list, 1); // another column: ascending by name
    EXPECT_EQ(column(1), (QStringList{"Bari", "Firenze", "Milano", "Palermo", "Torino"}));
    EXPECT_EQ(icons(list), (std::vector<int>{1, 0, 0, 0, 0, 0}));

    ASSERT_EQ(list->columnCount(), 6);
    QStringList after = allRows(list);
    after.sort();
    EXPECT_EQ(after, before); // the same cells, only reordered
}

namespace {
// The rectangle is in the coordinates of the view's viewport, so the mouse events have to be sent
// to the viewport and not to the view.
QPoint rowPoint(vb::ListView* list, int row1) {
    const QRect r = list->view()->visualRect(list->view()->model()->index(row1 - 1, 0));
    return r.center();
}

void pressOnRow(vb::ListView* list, int row1, Qt::MouseButton button) {
    QTest::mousePress(list->view()->viewport(), button, {}, rowPoint(list, row1));
    QTest::mouseRelease(list->view()->viewport(), button, {}, rowPoint(list, row1));
}
} // namespace

// Pins the geometry in pixels at 15 twips each: 991 by 508 pixels are 14865 by 7620 twips. The
// figures hold only at that scale and only when the texts of the archive corner fit the design,
// hence the two skips.
TEST_F(Window, LayoutFollowsTheWindowSize) {
    if (vb::TPPX() != 15 || vb::TPPY() != 15)
        GTEST_SKIP() << "the design figures are for 15 twips per pixel";
    load();
    form->show();
    if (!testiNelDisegno(*form))
        GTEST_SKIP() << "the archive corner's texts are wider here than the design's 3200 twips";
    EXPECT_EQ(form->size(), QSize(991, 508));
    // 14865 x 7620 twips
    EXPECT_EQ(form->ListView1->geometry(), QRect(2, 64, 987, 261));     // 14805 x 3915 at 30, 960
    EXPECT_EQ(form->KwGraficoXY1->geometry(), QRect(4, 326, 987, 159)); // at 60, 4890
    EXPECT_EQ(form->PanPerc->geometry(), QRect(0, 487, 991, 21));
    // The chart's bottom lies two pixels above the status panel.
    EXPECT_EQ(form->PanPerc->y() - (form->KwGraficoXY1->geometry().bottom() + 1), 2);

    // Integer division gives 1486 by 762 pixels. The list keeps 4 pixels less than the window,
    // hence 1482, and takes all the extra height, 762 - 508 = 254; the chart keeps its 159 pixels
    // and only moves down.
    form->resize(991 * 3 / 2, 508 * 3 / 2);
    EXPECT_EQ(form->ListView1->geometry(), QRect(2, 64, 1482, 261 + 254));
    EXPECT_EQ(form->KwGraficoXY1->geometry(), QRect(4, 326 + 254, 1482, 159));
    EXPECT_EQ(form->KwGraficoXY1->x() - form->ListView1->x(), 2);

    // Too low for the list: everything keeps the last good layout, and grows back later.
    const QRect list = form->ListView1->geometry(), chart = form->KwGraficoXY1->geometry();
    form->resize(800, 240); // 3600 twips, below 3705
    EXPECT_EQ(form->ListView1->geometry(), list);
    EXPECT_EQ(form->KwGraficoXY1->geometry(), chart);
    form->resize(991, 508);
    EXPECT_EQ(form->ListView1->geometry(), QRect(2, 64, 987, 261));
    EXPECT_EQ(form->KwGraficoXY1->geometry(), QRect(4, 326, 987, 159));
}

TEST_F(Window, TheChartShowsTheSelectedRowAndFollowsClicks) {
    load();
    form->show();
    const int selected = 50; // Nazionale is drawn in the whole window
    selectDraw(selected);
    form->CmbQuantita->setCurrentText("4");
    check({1, 8, 11});
    run();
    auto* chart = form->KwGraficoXY1;
    auto* list = form->ListView1;
    ASSERT_EQ(list->count(), 3);
    ASSERT_NE(list->selectedItem(), nullptr);
    // The horizontal scale has one step for each of the 18 draws in the window. The plotted values
    // are 0 or 1, so a top of 2 leaves free space above the lines.
    EXPECT_EQ(chart->ValoreMinX(), 1);
    EXPECT_EQ(chart->ValoreMaxX(), 18);
    EXPECT_EQ(chart->ValoreMinY(), 0);
    EXPECT_EQ(chart->ValoreMaxY(), 2);
    EXPECT_EQ(chart->stepX(), 1);
    EXPECT_EQ(chart->stepY(), 1);

    // The rows are pressed out of order, so that the chart has to follow the selection and cannot
    // pass by showing the rows in sequence.
    for (int r : {3, 1, 2}) {
        SCOPED_TRACE(r);
        pressOnRow(list, r, Qt::LeftButton);
        ASSERT_EQ(list->selectedItem(), list->item(r));
        const QStringList nums = list->item(r)->subItem(1).split('-');
        const int wheel = form->GetIdRuotaByName(list->item(r)->text());
        ASSERT_NE(chart->Linee(), nullptr);
        ASSERT_EQ(chart->Linee()->size(), 4u);
        for (int i = 0; i < 4; ++i) {
            const auto& line = *(*chart->Linee())[i];
            const int n = nums[i].toInt();
            // The label carries the plain number while the list pads it to two digits: "07" in the
            // row becomes "Numero 7" on the chart.
            EXPECT_EQ(line.sEtichetta(), QStringLiteral("Numero %1").arg(n));
            EXPECT_EQ(line.Colore(), form->mColori[i]);
            vb::Variant pts;
            line.GetValori(pts);
            const vb::VbArray& a = pts.array();
            // Point p stands for draw selected - 18 + p, so with 50 selected the points go from
            // draw 33 to draw 50. The height is 1 if the number came out on that wheel and 0 if
            // not.
            for (int p = 1; p <= 18; ++p) {
                EXPECT_EQ(a(p, 1), p);
                int drawn = 0;
                for (int pos = 1; pos <= 5; ++pos)
                    drawn |= fixture().number(selected - 18 + p, wheel, pos) == n;
                EXPECT_EQ(a(p, 2), drawn) << "n=" << n << " p=" << p;
            }
        }
    }
    // The swatch of the first line sits in its colour right of the plot area.
    const QImage img = chart->Picture()->image;
    bool green = false;
    // Searches only the last 120 columns and the top 40 lines, where the legend is, so that the
    // plotted line of the same colour elsewhere in the picture does not satisfy the check.
    for (int x = img.width() - 120; x < img.width() && !green; ++x)
        for (int y = 0; y < 40 && !green; ++y)
            green = img.pixelColor(x, y) == QColor(0, 255, 0);
    EXPECT_TRUE(green);
}

// The selected row is drawn on the chart once per run: a scale already right is not set again
// (each set draws the empty chart anew), and the picture is the one a new scale gives.
TEST_F(Window, TheChartIsDrawnOncePerRunOnTheSameScale) {
    load();
    form->show();
    selectDraw(50);
    form->CmbQuantita->setCurrentText("4");
    form->ChkClearList->setValue(1);
    check({1, 8, 11});
    auto* chart = form->KwGraficoXY1;
    QStringList set;
    // Records the name of each property the chart reports as changed, which is how a scale set
    // again to its present value would show up.
    chart->Ambient().PropertyChanged = [&](const QString& key) { set << key; };
    ModOrvalisScript::Host().seed(4242);
    run();
    ASSERT_FALSE(set.isEmpty()) << "the first run puts the design's scale right";
    const QImage first = chart->Picture()->image;
    ASSERT_EQ(chart->Linee()->size(), 4u);

    set.clear();
    // The same seed gives the same rows, so the two pictures can be compared pixel by pixel; a
    // difference could only come from the drawing.
    ModOrvalisScript::Host().seed(4242);
    run();
    EXPECT_EQ(set.join(", "), QString()) << "the same scale, set again";
    EXPECT_EQ(chart->Linee()->size(), 4u);
    EXPECT_EQ(chart->Picture()->image, first);
    // The callback refers to a local list that ends with this test, while the chart lives on until
    // TearDown; removing it prevents a late call from writing to a list that is gone.
    chart->Ambient().PropertyChanged = nullptr;
}

// While a run searches, the rows area is repainted for its new rows, not each time the run lets
// events through (the progress bar moves then): once for each number of rows the list goes
// through at most, and before the first row no more than twice (the focus leaving the locked
// inputs, the emptied list).
TEST_F(Window, TheListIsRepaintedPerNewRowNotPerProgressStep) {
    load();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    selectDraw(50);
    form->ChkRicercaEsatta->setValue(0);
    form->ChkClearList->setValue(1);
    form->CmbQuantita->setCurrentText("10");
    check({1, 2, 3, 4, 5, 8});
    // Delivers the paints still pending from the setup, so that they are not counted as paints of
    // the run.
    QCoreApplication::processEvents();

    // Paints of the rows area, by the number of rows on show.
    struct Paints : QObject {
        vb::ListView* list = nullptr;
        std::map<int, int> byRows;
        bool eventFilter(QObject*, QEvent* e) override {
            // Counts under the number of rows the list holds at that moment, and returns false so
            // that the paint still takes place.
            if (e->type() == QEvent::Paint)
                ++byRows[list->count()];
            return false;
        }
    } paints;
    paints.list = form->ListView1;
    // A Qt item view paints its rows on the viewport, so a filter on the view itself would not see
    // these events.
    form->ListView1->view()->viewport()->installEventFilter(&paints);
    // A timer of 0 ms fires on every pass of the event loop: how often the run let events in.
    int passes = 0;
    QTimer pass;
    QObject::connect(&pass, &QTimer::timeout, [&] { ++passes; });
    pass.start(0);
    run();
    pass.stop();
    QCoreApplication::processEvents(); // the last row shows
    form->ListView1->view()->viewport()->removeEventFilter(&paints);

    const int rows = form->ListView1->count();
    ASSERT_EQ(rows, 6);
    // Shows that the run really gave the event loop chances to repaint; without it, the small
    // paint counts below would prove nothing.
    EXPECT_GT(passes, 2 * rows) << "every wheel lets events in, more than once";
    EXPECT_LE(paints.byRows[0], 2);
    EXPECT_EQ(paints.byRows[rows], 1) << "the last row shows";
    for (int r = 1; r <= rows; ++r)
        EXPECT_LE(paints.byRows[r], 1) << r << " rows";
}

// Without a selected row the drawing returns early: the collection of lines exists but is empty,
// and the scale keeps its design values instead of the 1 to 18 that a run sets.
TEST_F(Window, NoSelectionDrawsNothingAndWritesNoScale) {
    load();
    form->DisegnaGrafico();
    EXPECT_EQ(form->KwGraficoXY1->ValoreMaxX(), 100); // the design's value, untouched
    EXPECT_EQ(form->KwGraficoXY1->stepX(), 10);
    ASSERT_NE(form->KwGraficoXY1->Linee(), nullptr);
    EXPECT_TRUE(form->KwGraficoXY1->Linee()->empty());
}

TEST_F(Window, PopupMenuOnlyForARightPressOnASelectedRow) {
    load();
    form->show();
    check({1, 2});
    form->CmbAmpiezzaDerivata->setListIndex(1);
    run();
    auto* list = form->ListView1;
    ASSERT_EQ(list->count(), 2);
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::MiddleButton}) {
        // Any button selects the row under the pointer, but only the right one opens the menu.
        pressOnRow(list, 2, b);
        EXPECT_FALSE(form->mnu->isVisible());
    }
    pressOnRow(list, 2, Qt::RightButton);
    EXPECT_TRUE(form->mnu->isVisible());
    form->mnu->hide();

    QGuiApplication::clipboard()->setText("old");
    // The old clipboard content is replaced by the numbers alone, as plain text and with no other
    // format beside it. The default quantity is three, hence the two dashes checked below.
    form->mnuCopia->trigger();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    EXPECT_EQ(data->formats(), QStringList{"text/plain"});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), list->selectedItem()->subItem(1));
    EXPECT_EQ(QGuiApplication::clipboard()->text().count('-'), 2); // three numbers

    // An empty list has no selection: no menu.
    form->CmbQuantita->setCurrentText("7");
    ASSERT_EQ(list->count(), 0);
    // The point lies where the first row was. Changing the quantity emptied the list, so the press
    // finds no row to select.
    QTest::mousePress(list->view()->viewport(), Qt::RightButton, {}, QPoint(20, 5));
    EXPECT_FALSE(form->mnu->isVisible());
}

// Checks the exact search against a brute force over all triples. Several triples may tie, so the
// test does not ask for a given combination, only that the one in the row reaches the best value.
TEST_F(Window, ExactSearchFindsTheTrueOptimumForEveryWheel) {
    load();
    const int selected = 45; // every wheel drawn in the window
    selectDraw(selected);
    form->CmbAmpiezzaDerivata->setListIndex(1); // 6 draws for k = 3
    EXPECT_EQ(form->ChkRicercaEsatta->value(), 1) << "the choice of a first start";
    form->ChkRicercaEsatta->setValue(1);
    for (int i = 1; i <= 11; ++i)
        form->ChkRuota[i]->setValue(1);
    run();
    ASSERT_EQ(form->ListView1->count(), 11);
    for (int r = 1; r <= 11; ++r) {
        const QStringList cells = row(r);
        SCOPED_TRACE(cells.join(" | ").toStdString());
        const int wheel = form->GetIdRuotaByName(cells[0]);
        // Brute force over every triple of the wheel's window.
        std::uint32_t mask[91] = {};
        // Each number gets one bit for each of the 6 draws in the window, bit 0 for draw 40 and
        // bit 5 for draw 45. Index 0 stays unused, since 0 means no number.
        for (int p = 1; p <= 6; ++p)
            for (int pos = 1; pos <= 5; ++pos)
                if (int n = fixture().number(selected - 6 + p, wheel, pos))
                    mask[n] |= 1u << (p - 1);
        // Longest run of clear bits among six, that is, of draws without a hit: with bits 0 and 3
        // set the count goes 0, 1, 2, 0, 1, 2 and the result is 2. Within this loop the name hides
        // the fixture's run().
        auto run = [](std::uint32_t m) {
            int best = 0, cur = 0;
            for (int p = 0; p < 6; ++p) {
                cur = (m >> p) & 1 ? 0 : cur + 1;
                best = std::max(best, cur);
            }
            return best;
        };
        // 6 is the worst case, a triple with no hit in the whole window, so any other triple can
        // only lower it.
        int optimum = 6;
        // The ascending bounds visit each set of three different numbers once. Joining the three
        // masks marks the draws in which at least one of them came out.
        for (int a = 1; a <= 88; ++a)
            for (int b = a + 1; b <= 89; ++b)
                for (int c = b + 1; c <= 90; ++c)
                    optimum = std::min(optimum, run(mask[a] | mask[b] | mask[c]));
        EXPECT_EQ(cells[2], QString::number(optimum));
        std::uint32_t reached = 0;
        const QStringList nums = cells[1].split('-');
        ASSERT_EQ(nums.size(), 3);
        for (const QString& n : nums)
            reached |= mask[n.toInt()];
        // The row's own numbers are measured on the archive as well, so a correct figure beside
        // the wrong combination would fail.
        EXPECT_EQ(run(reached), optimum);
        EXPECT_EQ(cells[2].toInt(), longestZeroRun(cells[3]));
    }
    EXPECT_EQ(form->PanPerc->floodPercent(), 0);

    // Changing the choice clears the list like the other choices.
    form->ChkRicercaEsatta->setValue(0);
    EXPECT_EQ(form->ListView1->count(), 0);
}

namespace {
// 40 draws from 2001/01/01: Bari every time; Cagliari not drawn at draw 35 (a gap); Nazionale
// only from draw 38 on. Number d comes out on Bari at draw d (kept within 1..90) with 4 others.
QByteArray everydayArchive() {
    QByteArray text;
    const QDate start(2001, 1, 1);
    for (int d = 1; d <= 40; ++d) {
        const QByteArray date = start.addDays(d - 1).toString("yyyy/MM/dd").toLatin1();
        auto line = [&](const char* code, int base) {
            text += date + '\t' + code;
            // The numbers step by 17 and wrap after 90: for Bari at draw 40 they are 40, 57, 74, 1
            // and 18. The offsets go from 0 to 68, less than 90, so the five numbers of a draw
            // always differ.
            for (int i = 0; i < 5; ++i)
                text += '\t' + QByteArray::number((base + d + 17 * i - 1) % 90 + 1);
            text += '\n';
        };
        line("BA", 0);
        if (d != 35)
            line("CA", 3);
        if (d >= 38)
            line("RN", 7);
    }
    return text;
}

// Looks for an exact match of the colour and stops at the first one, so blended pixels along the
// edges of lines or text do not count.
bool hasColour(const QImage& img, const QColor& c) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) == c)
                return true;
    return false;
}
} // namespace

TEST_F(Window, AWheelNotDrawnInTheWindowGetsNoRowAndThePanelSaysWhy) {
    writeUserArchive(everydayArchive());
    load();
    struct Case {
        int draw;
        bool shortWindow; // "CiclTeoEstr/QNum", 6 draws for k = 3
        QStringList rows;
        QString message;
    };
    // The figures follow from the gaps in the archive. Draw 36 with 18 draws covers 19 to 36:
    // Cagliari misses draw 35 and Nazionale has not begun. Draw 40 with 6 draws covers 35 to 40:
    // Cagliari misses 35 and Nazionale 35, 36 and 37. Draw 34 with 6 draws stops before the gap.
    // Draws 17 and 5 are one short of their windows.
    const Case cases[] = {
        {36,
         false,
         {"Bari"},
         "Nessuna riga per Cagliari: ruota non estratta in 1 estrazione della finestra di 18; "
         "Nessuna riga per Nazionale: ruota non estratta in tutta la finestra"},
        {40,
         true,
         {"Bari"},
         "Nessuna riga per Cagliari: ruota non estratta in 1 estrazione della finestra di 6; "
         "Nessuna riga per Nazionale: ruota non estratta in 3 estrazioni della finestra di 6"},
        {34,
         true,
         {"Bari", "Cagliari"},
         "Nessuna riga per Nazionale: ruota non estratta in tutta la finestra"},
        {17,
         false,
         {},
         "Estrazione troppo vicina all'inizio dell'archivio per una finestra di 18 estrazioni"},
        {5,
         true,
         {},
         "Estrazione troppo vicina all'inizio dell'archivio per una finestra di 6 estrazioni"},
    };
    check({1, 2, 11});
    // Whether a wheel is left out depends on the archive and not on the way of searching, so both
    // searches must give the same rows and the same message.
    for (const bool exact : {false, true}) {
        form->ChkRicercaEsatta->setValue(exact ? 1 : 0);
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "draw " << c.draw << " exact " << exact);
            form->CmbAmpiezzaDerivata->setListIndex(c.shortWindow ? 1 : 0);
            selectDraw(c.draw);
            run();
            QStringList wheels;
            for (int r = 1; r <= form->ListView1->count(); ++r)
                wheels << row(r)[0];
            wheels.sort();
            EXPECT_EQ(wheels, c.rows);
            EXPECT_EQ(form->PanPerc->caption(), c.message);
            for (int r = 1; r <= form->ListView1->count(); ++r)
                EXPECT_NE(row(r)[3].size(), 0);
        }
    }
    // Every wheel drawn in the whole window: nothing to say but the end of the run.
    selectDraw(40);
    // Bari alone remains checked, and the long window then covers draws 23 to 40, in which it is
    // always present.
    form->ChkRuota[2]->setValue(0);
    form->ChkRuota[11]->setValue(0);
    form->CmbAmpiezzaDerivata->setListIndex(0);
    run();
    EXPECT_EQ(form->ListView1->count(), 1);
    EXPECT_TRUE(form->PanPerc->caption().startsWith("Completata: 1 ruota in "))
        << form->PanPerc->caption().toStdString();

    // A stop leaves the wheels after it without a row, and says so.
    check({2, 11});
    selectDraw(33); // Nazionale not drawn yet: it would get no row anyway
    form->ChkRuota[11]->setValue(0);
    check({5});
    // Bari is still checked from before, so the wheels are Bari, Cagliari and Milano. The stop
    // comes during Bari, which keeps its row; the message names the two wheels not reached,
    // without looking at whether they were drawn.
    QObject::connect(form->LabRuota, &vb::Label::Change, form.get(), [this] {
        if (form->LabRuota->caption() == "Bari")
            form->Command1->click();
    });
    run();
    EXPECT_EQ(form->PanPerc->caption(), "Ricerca interrotta: nessuna riga per Cagliari, Milano");
    // A new choice replaces the old word: the row of Bari goes, and the panel says why.
    form->CmbQuantita->setCurrentText("4");
    EXPECT_TRUE(form->PanPerc->caption().startsWith("Lista svuotata: "))
        << form->PanPerc->caption().toStdString();
}

TEST_F(Window, TheChartKeepsTheSelectedRowThroughResizesAndRightClicks) {
    writeUserArchive(everydayArchive());
    load();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    selectDraw(36);
    check({1, 2});
    form->CmbAmpiezzaDerivata->setListIndex(1);
    // The window becomes draws 29 to 34, before Cagliari's gap, so both wheels get a row and there
    // are two to choose between.
    selectDraw(34);
    run();
    auto* list = form->ListView1;
    auto* chart = form->KwGraficoXY1;
    ASSERT_EQ(list->count(), 2);
    // The expected labels are rebuilt from the row's numbers, without padding, so that the chart
    // can be matched to one row.
    auto plotted = [&] {
        QStringList labels;
        for (const auto& line : *chart->Linee())
            labels << line->sEtichetta();
        return labels;
    };
    auto expected = [&](int r) {
        QStringList labels;
        for (const QString& n : list->item(r)->subItem(1).split('-'))
            labels << QStringLiteral("Numero %1").arg(n.toInt());
        return labels;
    };
    pressOnRow(list, 1, Qt::LeftButton);
    ASSERT_EQ(plotted(), expected(1));

    // A resize changes the size of the picture, which has to be drawn anew; the lines of the
    // selected row must come back with it, not an empty chart.
    form->resize(form->width() + 120, form->height() + 60);
    QCoreApplication::processEvents();
    EXPECT_EQ(plotted(), expected(1)) << "the resize redrew the row";
    EXPECT_TRUE(hasColour(chart->Picture()->image, QColor(0, 255, 0)));

    pressOnRow(list, 2, Qt::RightButton);
    EXPECT_TRUE(form->mnu->isVisible());
    form->mnu->hide();
    EXPECT_EQ(list->selectedItem(), list->item(2));
    EXPECT_EQ(plotted(), expected(2)) << "the right-click redrew the chart";
}

TEST_F(Window, TheDrawSelectorWorksFromTheKeyboardInItsTabPlace) {
    writeUserArchive(everydayArchive());
    load();
    form->show();
    QApplication::setActiveWindow(form.get());
    // Keyboard focus exists only in the active window, so the keys are sent once the window system
    // has made this one active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    auto* bar = form->HScroll1;

    // First in the order, as the eye reads the band: the wheels follow it.
    form->ChkRuota[1]->setFocus();
    QTest::keyClick(form->ChkRuota[1], Qt::Key_Backtab);
    ASSERT_TRUE(bar->hasFocus());
    QTest::keyClick(bar, Qt::Key_Tab);
    EXPECT_TRUE(form->ChkRuota[1]->hasFocus());
    QTest::keyClick(form->ChkRuota[1], Qt::Key_Backtab);
    ASSERT_TRUE(bar->hasFocus());

    struct Step {
        Qt::Key key;
        int draw;
    };
    // Each key starts from the draw left by the one before. Arrows move by 1 and pages by 10, and
    // the ends hold: Right at 40 and Left at 1 change nothing, and Page Down from 1 goes to 11.
    selectDraw(20);
    // As on a Windows scroll bar, Page Down moves right, to later draws.
    const Step steps[] = {{Qt::Key_Left, 19},   {Qt::Key_Right, 20}, {Qt::Key_PageDown, 30},
                          {Qt::Key_PageUp, 20}, {Qt::Key_End, 40},   {Qt::Key_Right, 40},
                          {Qt::Key_Home, 1},    {Qt::Key_Left, 1},   {Qt::Key_PageDown, 11}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.key);
        QTest::keyClick(bar, s.key);
        EXPECT_EQ(bar->value(), s.draw);
        // The label has to follow the keyboard as it follows the mouse.
        EXPECT_EQ(form->LabIdEstr->caption(), QString::number(s.draw));
    }

    // The focused control is marked: the scroll bar and a wheel toggle show the focus colour
    // only while they hold the focus.
    EXPECT_TRUE(hasColour(bar->grab().toImage(), vb::focusColor()));
    form->ChkRuota[3]->setFocus();
    EXPECT_FALSE(hasColour(bar->grab().toImage(), vb::focusColor()));
    EXPECT_TRUE(hasColour(form->ChkRuota[3]->grab().toImage(), vb::focusColor()));
    EXPECT_FALSE(hasColour(form->ChkRuota[4]->grab().toImage(), vb::focusColor()));
}

TEST_F(Window, AllTheWheelsFromTheTogglesMenuOrCtrlA) {
    writeUserArchive(everydayArchive());
    load();
    form->show();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // A checked box has value 1 and a cleared one 0, so the sum is the number of wheels chosen.
    auto checked = [&] {
        int n = 0;
        for (int i = 1; i <= 11; ++i)
            n += form->ChkRuota[i]->value();
        return n;
    };
    auto* toggle = form->ChkRuota[6];
    // The signal is raised directly, in place of a right click on the toggle, to check that the
    // window answers it with the menu for all the wheels.
    emit toggle->customContextMenuRequested(QPoint(3, 3));
    EXPECT_TRUE(form->mnuRuote->isVisible());
    form->mnuRuote->hide();
    form->mnuSelezionaTutte->trigger();
    EXPECT_EQ(checked(), 11);
    EXPECT_TRUE(form->Command1->isEnabled());
    form->mnuDeselezionaTutte->trigger();
    EXPECT_EQ(checked(), 0);
    EXPECT_FALSE(form->Command1->isEnabled());

    // The shortcut is sent to the toggle that has the focus, where a user going through the wheels
    // from the keyboard would press it.
    toggle->setFocus();
    QTest::keyClick(toggle, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(checked(), 11);
    EXPECT_TRUE(form->Command1->isEnabled());
}

TEST_F(Window, ChoicesAndPlaceComeBackInTheNextSession) {
    writeUserArchive(everydayArchive());
    load();
    form->show();
    check({2, 11});
    form->CmbQuantita->setCurrentText("7");
    form->CmbAmpiezzaDerivata->setListIndex(1);
    form->ChkRicercaEsatta->setValue(1);
    form->ChkClearList->setValue(1);
    selectDraw(20);
    form->setGeometry(40, 30, 1100, 600);
    const QRect place = form->geometry();
    ASSERT_TRUE(form->close());
    // Destroying the form and closing the host before the next load() is what makes this a new
    // session; only the stored settings and the archive file carry over.
    form.reset();
    ModOrvalisScript::CloseHost();

    load();
    for (int i = 1; i <= 11; ++i)
        EXPECT_EQ(form->ChkRuota[i]->value(), i == 2 || i == 11 ? 1 : 0) << i;
    EXPECT_EQ(form->CmbQuantita->currentText(), "7");
    EXPECT_EQ(form->CmbAmpiezzaDerivata->listIndex(), 1);
    EXPECT_EQ(form->ChkRicercaEsatta->value(), 1);
    EXPECT_EQ(form->ChkClearList->value(), 1);
    // The selected draw is not among the things remembered: 20 was selected, and the window comes
    // back on 40.
    EXPECT_EQ(form->HScroll1->value(), 40) << "always the latest draw";
    EXPECT_TRUE(form->Command1->isEnabled());
    form->show();
    // Only the size is compared, because the window system may place the window elsewhere.
    EXPECT_EQ(form->geometry().size(), place.size());

    // A place on a screen no longer attached: the window opens where it can be seen.
    form->move(25000, 18000);
    ASSERT_TRUE(form->close());
    form.reset();
    ModOrvalisScript::CloseHost();
    load();
    form->show();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect seen = screen.intersected(form->frameGeometry());
    // The whole window has to be visible, or as much as fits if it is larger than the screen; one
    // pixel of difference is allowed.
    EXPECT_GE(seen.width(), std::min(screen.width(), form->frameGeometry().width()) - 1);
    EXPECT_GE(seen.height(), std::min(screen.height(), form->frameGeometry().height()) - 1);
    EXPECT_TRUE(screen.contains(form->frameGeometry().topLeft())) << "the title bar can be grabbed";

    // Values that make no sense here are passed over.
    form->close();
    form.reset();
    ModOrvalisScript::CloseHost();
    {
        QSettings s;
        // Written once the old form is gone, so that nothing it saves can replace them. Of the
        // wheels only 5 falls within 1 to 11; 42 is not an offered quantity and 9 is not an entry
        // of the width list, so both go back to the first entry.
        s.setValue("vantero/ruote", "0,5,x,12");
        s.setValue("vantero/quantita", "42");
        s.setValue("vantero/ampiezza", 9);
        s.setValue("vantero/geometria", QByteArray("rotta"));
    }
    load();
    for (int i = 1; i <= 11; ++i)
        EXPECT_EQ(form->ChkRuota[i]->value(), i == 5 ? 1 : 0) << i;
    EXPECT_EQ(form->CmbQuantita->currentText(), "3");
    EXPECT_EQ(form->CmbAmpiezzaDerivata->listIndex(), 0);
}

TEST_F(Window, ExportOffersAWorkbookAndStartsInTheLastFolder) {
    writeUserArchive(everydayArchive());
    load();
    check({1, 2});
    selectDraw(34);
    run();
    ASSERT_EQ(form->ListView1->count(), 2);

    QTemporaryDir dir;
    QString proposed;
    {
        const vb::ScopedSaveFileAnswer save([&](const QString& p) {
            proposed = p;
            return dir.filePath("scelta.xlsx");
        });
        form->PbExport->click();
    }
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The first export proposes the documents folder, or the home folder where that one does not
    // exist.
    const QString start = QFileInfo(docs).isDir() ? docs : QDir::homePath();
    EXPECT_EQ(QFileInfo(proposed).absolutePath(), QFileInfo(start).absoluteFilePath());
    QFile f(dir.filePath("scelta.xlsx"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(2) == "PK") << "a workbook is a zip";
    EXPECT_TRUE(boxes.boxes.empty());

    // A bare name is given the format's extension; the next export starts where this one went.
    {
        const vb::ScopedSaveFileAnswer save([&](const QString& p) {
            proposed = p;
            return dir.filePath("senza");
        });
        // The name has no extension, so the file is written as CSV and gets ".csv". The proposal
        // now lies in the folder of the previous export, which is what the next check compares.
        form->PbExport->click();
    }
    EXPECT_EQ(QFileInfo(proposed).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    EXPECT_TRUE(QFile::exists(dir.filePath("senza.csv")));
}

TEST_F(Window, EveryControlExplainsItselfAndHelpIsAtHand) {
    writeUserArchive(everydayArchive());
    load();
    form->show();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));

    // Controls that a user may point at, including plain labels and the status panel; the eleven
    // wheels are added by the loop below.
    QList<QWidget*> controls{form->Label1[0],           form->Label1[1], form->Label1[2],
                             form->LabIdEstr,           form->HScroll1,  form->CmbQuantita,
                             form->CmbAmpiezzaDerivata, form->Command1,  form->ChkClearList,
                             form->ChkRicercaEsatta,    form->PbExport,  form->ListView1,
                             form->KwGraficoXY1,        form->PanPerc,   form->PbAiuto};
    for (int i = 1; i <= 11; ++i)
        controls << form->ChkRuota[i];
    for (QWidget* w : controls) {
        SCOPED_TRACE(w->metaObject()->className());
        EXPECT_FALSE(w->toolTip().isEmpty());
        EXPECT_FALSE(w->toolTip().contains('\n')) << "one line";
    }
    EXPECT_TRUE(form->PbExport->toolTip().startsWith(QStringLiteral("Esporta la lista\u2026")));
    EXPECT_TRUE(form->ChkRuota[11]->toolTip().contains("Nazionale"));

    // The "?" button sits in the free corner of the tool panel.
    EXPECT_EQ(form->PbAiuto->parentWidget(), form->SSPanel1);
    // Else the corner, this button with it, lies below the band.
    if (testiNelDisegno(*form)) {
        EXPECT_EQ(form->PbAiuto->geometry(),
                  QRect(vb::twipsToPixelsX(14300), vb::twipsToPixelsY(600), vb::twipsToPixelsX(480),
                        vb::twipsToPixelsY(270)));
    }

    QTest::keyClick(form.get(), Qt::Key_F1);
    auto* help = form->findChild<QDialog*>("FinestraAiuto");
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    const QString text = help->findChild<QTextBrowser*>()->toPlainText();
    for (const char* word :
         {"Numeri", "MaxConsNeg", "Derivata", "Colpi", "Esito", "CicloTeoricoEstratto",
          "CiclTeoEstr/QNum", "Ricerca esatta", "storico.txt"})
        EXPECT_TRUE(text.contains(QLatin1String(word))) << word;
    // The archive's real place, not a Linux-only path written by hand.
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(userArchive()))) << text.toStdString();
    // The short window's table, one width per quantity as the search uses them.
    QStringList widths;
    // The widths are taken from the engine and then compared with fixed figures as well, so a
    // change in the engine is noticed here and not only in the help table.
    for (int k = 3; k <= 10; ++k)
        widths << QString::number(stats::AmpiezzaCiclo(false, k));
    EXPECT_EQ(widths.join(' '), "6 6 5 3 4 3 2 3");
    EXPECT_TRUE(text.contains("Estrazioni\n6\n6\n5\n3\n4\n3\n2\n3\n")) << text.toStdString();
    help->hide();
    // A second F1 must show the existing help window again instead of creating another.
    QTest::keyClick(form.get(), Qt::Key_F1);
    EXPECT_EQ(form->findChildren<QDialog*>("FinestraAiuto").size(), 1) << "one help window";

    const QList<QAction*> entries = form->PbAiuto->menu()->actions();
    ASSERT_EQ(entries.size(), 2);
    entries[1]->trigger(); // "Informazioni"
    ASSERT_EQ(boxes.boxes.size(), 1u);
    const QString about = boxes.boxes[0].text;
    EXPECT_TRUE(about.contains("Vantero versione ")) << about.toStdString();
    EXPECT_TRUE(about.contains(userArchive())) << about.toStdString();
    // Draw 40 falls 39 days after 1 January 2001, which is 9 February.
    EXPECT_TRUE(about.contains("Ultima estrazione: n. 40 del 09/02/2001")) << about.toStdString();
    EXPECT_TRUE(about.contains("garanzia"));
}

// Whatever the user does while a run yields (a click on a row, which draws the chart; a sort; a
// resize; the pop-up menu; the export), every row is the one an undisturbed run gives, in the same
// order.
TEST_F(Window, ClicksSortsAndResizesDuringARunChangeNoRow) {
    for (const bool esatta : {true, false}) {
        SCOPED_TRACE(esatta ? "exact search" : "random search");
        load();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        selectDraw(50);
        form->ChkRicercaEsatta->setValue(esatta ? 1 : 0);
        form->ChkClearList->setValue(1);
        check({1, 2, 3, 4, 5, 8});
        ModOrvalisScript::Host().seed(777);
        run();
        // The undisturbed rows, in their final order, are the reference for the second run, which
        // starts from the same seed.
        const QStringList alone = allRows(form->ListView1);
        ASSERT_EQ(alone.size(), 6);

        auto* list = form->ListView1;
        int disturbances = 0;
        bool exportStayedShut = true;
        int exportsAsked = 0;
        const vb::ScopedSaveFileAnswer cancel([&](const QString&) {
            ++exportsAsked;
            return QString();
        });
        const auto conn = QObject::connect(form->LabRuota, &vb::Label::Change, form.get(), [&] {
            // The caption is emptied at the end of a run, and the list may still have no rows at
            // the start of one: in both cases there is nothing to press on.
            if (form->LabRuota->caption().isEmpty() || list->count() == 0)
                return;
            // Arrives as the user's input does: while the run lets events through.
            QTimer::singleShot(0, form.get(), [&] {
                pressOnRow(list, 1, Qt::LeftButton);
                // Goes round the first three columns. During the run these clicks must not alter
                // the order, since the final rows are compared position by position.
                clickHeader(list, 1 + disturbances % 3);
                form->resize(form->width() + 40, form->height() + 20);
                pressOnRow(list, list->count(), Qt::RightButton);
                form->mnu->hide();
                exportStayedShut = exportStayedShut && !form->PbExport->isEnabled();
                // The button is disabled while the run goes on, so this click must not open the
                // save dialog; the counter shows whether it did.
                QTest::mouseClick(form->PbExport, Qt::LeftButton);
                ++disturbances;
            });
        });
        ModOrvalisScript::Host().seed(777);
        run();
        // The connected function refers to variables of this pass of the loop and the form is
        // still to be used, so the connection ends with the run it was made for.
        QObject::disconnect(conn);
        EXPECT_GE(disturbances, 4);
        EXPECT_TRUE(exportStayedShut);
        EXPECT_EQ(exportsAsked, 0);
        EXPECT_EQ(allRows(list), alone);
        EXPECT_TRUE(form->PbExport->isEnabled());
        // After the run the headers sort again.
        clickHeader(list, 1);
        EXPECT_EQ(list->item(1)->text(), "Bari");
        form->close();
        form.reset();
        ModOrvalisScript::CloseHost();
    }
}

namespace {
// Splits a date written as one number: 20010209 gives year 2001, month 200102 % 100 = 2 and day 9,
// so "09/02/2001".
QString dataDi(int yyyymmdd) {
    return QDate(yyyymmdd / 10000, yyyymmdd / 100 % 100, yyyymmdd % 100).toString("dd/MM/yyyy");
}

// Days since 30/12/1899: how a workbook stores a date.
double giornoExcel(const QString& ddMMyyyy) {
    return double(QDate(1899, 12, 30).daysTo(QDate::fromString(ddMMyyyy, "dd/MM/yyyy")));
}

// Returns the lines without the byte order mark and without the empty piece that follows the last
// line end. A file that cannot be opened gives no lines, so the callers' check on their number
// fails.
QStringList righeCsv(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(f.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Exports to the given path without a dialog; the extension of the path selects the format.
void esporta(Form1& form, const QString& path) {
    const vb::ScopedSaveFileAnswer save([&](const QString&) { return path; });
    form.PbExport->click();
}

// Row and column are counted from 0 here, as in the Qt model, unlike the list's own methods, which
// count rows from 1.
QString suggerimento(vb::ListView* list, int row0, int col0) {
    return list->view()->model()->index(row0, col0).data(Qt::ToolTipRole).toString();
}
} // namespace

TEST_F(Window, TheExactSearchOnAFirstStartAndTheRememberedChoiceAfter) {
    load();
    EXPECT_EQ(form->ChkRicercaEsatta->value(), 1) << "nothing remembered yet";
    // Goes from off to on and back, so that each value is seen to survive a session in place of
    // the other. The last one leaves the random search on for the part below.
    for (const int scelta : {0, 1, 0}) {
        SCOPED_TRACE(scelta);
        form->ChkRicercaEsatta->setValue(scelta);
        ASSERT_TRUE(form->close());
        form.reset();
        ModOrvalisScript::CloseHost();
        load();
        EXPECT_EQ(form->ChkRicercaEsatta->value(), scelta);
    }
    // The random search is one click away and searches at random as before.
    check({1});
    run();
    ASSERT_EQ(form->ListView1->count(), 1);
    EXPECT_GT(form->tentativi(), 0);
    form->ChkRicercaEsatta->setValue(1);
    run();
    // The count belongs to the last run, so the tries of the random search before it must not
    // remain.
    EXPECT_EQ(form->tentativi(), 0) << "the exact search tries no random combination";
}

// Every row of an export says what produced it, after the six columns the list shows.
TEST_F(Window, ExportsCarryTheSettingsOfTheRunThatMadeEachRow) {
    load();
    struct Case {
        bool esatta;
        bool breve;
        const char* k;
        int draw;
        const char* ampiezza;
        const char* ricerca;
    };
    // The expected widths come from the choice of window: the long one is always 18 draws, the
    // short one depends on the quantity, 5 draws for 5 numbers and 4 for 7.
    const Case cases[] = {{false, true, "5", 40, "5", "casuale"},
                          {true, false, "3", 50, "18", "esatta"},
                          {true, true, "7", 33, "4", "esatta"}};
    const QStringList intestazioni{"Ruota",    "Numeri",   "MaxConsNeg", "Derivata",
                                   "Colpi",    "Esito",    "Estrazione", "Data",
                                   "Quantità", "Ampiezza", "Ricerca",    "Archivio fino al"};
    QTemporaryDir dir;
    check({1, 8});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.draw);
        form->ChkRicercaEsatta->setValue(c.esatta ? 1 : 0);
        form->CmbAmpiezzaDerivata->setListIndex(c.breve ? 1 : 0);
        form->CmbQuantita->setCurrentText(c.k);
        selectDraw(c.draw);
        run();
        run(); // the rows of two runs, one below the other
        // Two wheels in two runs make four rows. Rows of the previous case are not among them,
        // because changing the choices emptied the list.
        ASSERT_EQ(form->ListView1->count(), 4);
        // The values expected in columns 7 to 12, in the order of the headings. The last one is
        // the date of the archive's final draw, not of the selected one.
        const QStringList impostazioni{QString::number(c.draw),
                                       dataDi(fixture().date(c.draw)),
                                       c.k,
                                       c.ampiezza,
                                       c.ricerca,
                                       dataDi(fixture().date(fixture().drawCount()))};

        const QString csv = dir.filePath(QStringLiteral("r%1.csv").arg(c.draw));
        esporta(*form, csv);
        const QStringList lines = righeCsv(csv);
        ASSERT_EQ(lines.size(), 5);
        EXPECT_EQ(lines[0], intestazioni.join(';'));
        for (int r = 1; r <= 4; ++r) {
            const QStringList fields = lines[r].split(';');
            ASSERT_EQ(fields.size(), 12) << lines[r].toStdString();
            EXPECT_EQ(fields.mid(0, 6), row(r));
            EXPECT_EQ(fields.mid(6), impostazioni);
        }

        const QString xlsx = dir.filePath(QStringLiteral("r%1.xlsx").arg(c.draw));
        esporta(*form, xlsx);
        const auto cells = orvalistest::xlsxCells(xlsx);
        const QSet<int> date = orvalistest::xlsxDateStyles(xlsx);
        const QString colonne = "ABCDEFGHIJKL";
        for (int col = 0; col < 12; ++col)
            EXPECT_EQ(cells.value(colonne[col] + QStringLiteral("1")).value, intestazioni[col]);
        for (int r = 1; r <= 4; ++r) {
            // Row r of the list is row r + 1 of the sheet, as the headings take the first; column
            // 0 is A and column 11 is L.
            const auto cell = [&](int col) {
                return cells.value(colonne[col] + QString::number(r + 1));
            };
            // The six columns as before: counts as numbers, the rest as text.
            for (int col = 0; col < 6; ++col) {
                if (col == 2 || col == 4)
                    EXPECT_EQ(cell(col).value.toDouble(), row(r)[col].toDouble());
                else
                    EXPECT_EQ(cell(col).value, row(r)[col]);
            }
            // Draw, quantity and width have to be stored as numbers: in a workbook a cell with no
            // type, or with type "n", is numeric.
            for (int col : {6, 8, 9}) {
                EXPECT_TRUE(cell(col).type.isEmpty() || cell(col).type == "n");
                EXPECT_EQ(cell(col).value, impostazioni[col - 6]);
            }
            // A date is a number of days with a date style, so both the number and the style are
            // checked. The draw number further down must not have such a style, or it would be
            // shown as a date.
            for (int col : {7, 11}) {
                SCOPED_TRACE(intestazioni[col].toStdString());
                EXPECT_TRUE(cell(col).type.isEmpty() || cell(col).type == "n") << "a real date";
                EXPECT_EQ(cell(col).value.toDouble(), giornoExcel(impostazioni[col - 6]));
                EXPECT_TRUE(date.contains(cell(col).style)) << "shown as a date";
            }
            EXPECT_EQ(cell(10).value, impostazioni[4]);
            // The counterpart of the check above: a plain number is not dressed as a date.
            EXPECT_FALSE(date.contains(cell(6).style));
        }
    }
}

TEST_F(Window, AnEmptiedListIsToldOnceAndTheCheckBoxSaysWhenItHappens) {
    load();
    const QString tip = form->ChkClearList->toolTip();
    for (const char* word : {"estrazione", "quantità", "ampiezza", "ricerca", "svuota sempre"})
        EXPECT_TRUE(tip.contains(QString::fromUtf8(word))) << word;

    check({1});
    form->CmbAmpiezzaDerivata->setListIndex(1);
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* says;
    };
    const Case cases[] = {
        {"draw", [&] { selectDraw(form->HScroll1->value() - 1); }, "è cambiata l'estrazione"},
        {"quantity", [&] { form->CmbQuantita->setListIndex(1 - form->CmbQuantita->listIndex()); },
         "è cambiata la quantità"},
        {"width",
         [&] {
             form->CmbAmpiezzaDerivata->setListIndex(1 - form->CmbAmpiezzaDerivata->listIndex());
         },
         "è cambiata l'ampiezza"},
        {"search", [&] { form->ChkRicercaEsatta->setValue(1 - form->ChkRicercaEsatta->value()); },
         "è cambiato il tipo di ricerca"},
    };
    // Each change can be applied twice and be a real change both times: the lists and the box swap
    // between 0 and 1, and the draw goes back by one. The first application finds rows to empty,
    // the second does not.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run();
        ASSERT_GT(form->ListView1->count(), 0);
        c.change();
        EXPECT_EQ(form->ListView1->count(), 0);
        const QString said = form->PanPerc->caption();
        EXPECT_TRUE(said.startsWith("Lista svuotata: ")) << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.says))) << said.toStdString();
        // Once: with nothing left to empty, a further change says nothing of it.
        c.change();
        EXPECT_EQ(form->PanPerc->caption(), "");
    }
}

TEST_F(Window, TheStatusPanelSaysWhatIsMissingAndHowARunEnded) {
    load();
    const QString scegli = "Scegli almeno una ruota per avviare la ricerca";
    EXPECT_FALSE(form->Command1->isEnabled());
    EXPECT_EQ(form->PanPerc->caption(), scegli);
    check({5});
    EXPECT_TRUE(form->Command1->isEnabled());
    EXPECT_EQ(form->PanPerc->caption(), "");
    form->ChkRuota[5]->setValue(0);
    EXPECT_EQ(form->PanPerc->caption(), scegli);
    form->CmbQuantita->setCurrentText("4"); // a change of choice keeps the hint
    EXPECT_EQ(form->PanPerc->caption(), scegli);

    selectDraw(50); // every wheel drawn in the window: nothing else to say
    struct Case {
        std::vector<int> wheels;
        const char* pattern;
    };
    // The time is written with a decimal comma, or as less than a tenth of a second, since a run
    // may be too short to measure; the noun is singular for one wheel and plural for three.
    const Case cases[] = {{{1}, "^Completata: 1 ruota in (meno di 0,1|\\d+,\\d) s$"},
                          {{1, 3, 11}, "^Completata: 3 ruote in (meno di 0,1|\\d+,\\d) s$"}};
    for (const bool esatta : {true, false})
        for (const Case& c : cases) {
            SCOPED_TRACE(c.pattern);
            form->ChkRicercaEsatta->setValue(esatta ? 1 : 0);
            // check() only adds wheels, so those of the previous case are cleared first.
            for (int i = 1; i <= 11; ++i)
                form->ChkRuota[i]->setValue(0);
            for (int w : c.wheels)
                form->ChkRuota[w]->setValue(1);
            run();
            EXPECT_TRUE(QRegularExpression(c.pattern).match(form->PanPerc->caption()).hasMatch())
                << form->PanPerc->caption().toStdString();
        }

    // "STOP" during the last wheel: every wheel has its row, but the run did not complete.
    form->ChkRuota[11]->setValue(0);
    form->CmbQuantita->setCurrentText("10");
    // Bari and Firenze remain, so the stop falls in the last wheel. No wheel is left without a
    // row, and the panel says that the search was stopped instead of listing missing wheels.
    QObject::connect(form->LabRuota, &vb::Label::Change, form.get(), [this] {
        if (form->LabRuota->caption() == "Firenze")
            form->Command1->click();
    });
    run();
    EXPECT_EQ(form->ListView1->count(), 2);
    EXPECT_TRUE(form->PanPerc->caption().startsWith("Ricerca fermata: 2 ruote in "))
        << form->PanPerc->caption().toStdString();
}

TEST_F(Window, EveryHeaderAndEveryWidthExplainsItself) {
    load();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QHeaderView* header = form->ListView1->view()->header();
    QStringList tips;
    for (int c = 0; c < form->ListView1->columnCount(); ++c) {
        SCOPED_TRACE(c);
        // As the pointer resting on the header asks for it.
        const QPoint at(header->sectionViewportPosition(c) + header->sectionSize(c) / 2,
                        header->height() / 2);
        QHelpEvent ask(QEvent::ToolTip, at, header->viewport()->mapToGlobal(at));
        // sendEvent delivers the request at once, so the text can be read on the next line.
        QApplication::sendEvent(header->viewport(), &ask);
        const QString tip = QToolTip::text();
        EXPECT_FALSE(tip.isEmpty());
        // A column without its own explanation would fall back on the list's general one, which
        // this comparison excludes.
        EXPECT_NE(tip, form->ListView1->toolTip());
        tips << tip;
        // Hidden before the next column, so that a tip left on screen cannot be read as the answer
        // of the column after it.
        QToolTip::hideText();
    }
    // removeDuplicates returns how many entries it took out, so 0 means that all the texts differ.
    EXPECT_EQ(tips.removeDuplicates(), 0) << "one explanation per column";
    EXPECT_TRUE(tips.value(2).contains("consecutive")) << "MaxConsNeg";
    EXPECT_TRUE(tips.value(3).contains("una cifra per estrazione", Qt::CaseInsensitive));

    // The short width in draws for each quantity, on its entry of the list.
    const int breve[] = {6, 6, 5, 3, 4, 3, 2, 3};
    for (int k = 3; k <= 10; ++k) {
        SCOPED_TRACE(k);
        form->CmbQuantita->setCurrentText(QString::number(k));
        const auto tipOf = [&](int i) {
            return form->CmbAmpiezzaDerivata->itemData(i, Qt::ToolTipRole).toString();
        };
        EXPECT_TRUE(tipOf(0).startsWith("18 estrazioni")) << tipOf(0).toStdString();
        EXPECT_TRUE(tipOf(1).startsWith(
            QStringLiteral("%1 estrazioni con %2 numeri").arg(breve[k - 3]).arg(k)))
            << tipOf(1).toStdString();
    }
}

TEST_F(Window, EmptyOutcomeCellsSayTheDrawsAreStillToCome) {
    // Bari: 1 to 5 in the first 20 draws, 80 to 84 in the 21st, 70 to 74 in the 22nd. The
    // exact search takes two of 1..5 and one number of each later draw in its window, and none
    // of them comes out after it.
    QByteArray text;
    for (int d = 1; d <= 22; ++d) {
        // The three groups do not overlap: draws 1 to 20 give 1 to 5, draw 21 gives 80 to 84 and
        // draw 22 gives 70 to 74.
        const int base = d <= 20 ? 1 : d == 21 ? 80 : 70;
        text += QStringLiteral("2020/01/%1\tBA\t%2\t%3\t%4\t%5\t%6\n")
                    .arg(d, 2, 10, QLatin1Char('0'))
                    .arg(base)
                    .arg(base + 1)
                    .arg(base + 2)
                    .arg(base + 3)
                    .arg(base + 4)
                    .toLatin1();
    }
    writeUserArchive(text);
    load();
    form->ChkRicercaEsatta->setValue(1);
    form->ChkClearList->setValue(1);
    check({1});
    struct Case {
        int draw;
        const char* says; // empty: the outcome is there
    };
    // After draw 19 comes draw 20 with 1 to 5 again, so the outcome is known. From draw 20 on,
    // what was chosen does not return, and the tip counts the draws left in the archive: two, one,
    // none.
    const Case cases[] = {{19, ""},
                          {20, "nelle 2 estrazioni successive"},
                          {21, "nell'unica estrazione successiva"},
                          {22, "ultima dell'archivio"}};
    auto* list = form->ListView1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.draw);
        selectDraw(c.draw);
        run();
        ASSERT_EQ(list->count(), 1);
        EXPECT_EQ(suggerimento(list, 0, 1), "") << "only the outcome cells";
        // Columns 4 and 5, counted from 0, are the draws waited and the outcome; they are filled
        // or left empty together.
        for (int col : {4, 5}) {
            if (QString(c.says).isEmpty()) {
                EXPECT_FALSE(row(1)[col].isEmpty());
                EXPECT_EQ(suggerimento(list, 0, col), "");
                continue;
            }
            EXPECT_TRUE(row(1)[col].isEmpty());
            const QString tip = suggerimento(list, 0, col);
            EXPECT_TRUE(tip.contains(QString::fromUtf8(c.says))) << tip.toStdString();
            EXPECT_TRUE(tip.contains("non sono ancora avvenute")) << tip.toStdString();
        }
    }
}

TEST_F(Window, TabFollowsTheEyeThenTheRest) {
    writeUserArchive(everydayArchive());
    load();
    form->show();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    check({1});
    run(); // the export button takes part only with rows to export
    ASSERT_TRUE(form->PbExport->isEnabled());

    QList<QWidget*> expected{form->HScroll1};
    for (int i = 1; i <= 11; ++i)
        expected << form->ChkRuota[i];
    expected << form->CmbQuantita << form->CmbAmpiezzaDerivata << form->ChkClearList
             << form->ChkRicercaEsatta << form->Command1 << form->PbExport
             << form->ListView1->view();
    // The chart is expected in the tour only if it accepts the focus by Tab.
    if (form->KwGraficoXY1->focusPolicy() & Qt::TabFocus)
        expected << form->KwGraficoXY1;
    expected << form->PanArchivio->PbAggiornaArchivio << form->PbVerifica << form->PbAiuto;

    form->HScroll1->setFocus();
    QList<QWidget*> walked{QApplication::focusWidget()};
    // One Tab fewer than the controls, as the first already has the focus. Each key goes to
    // whichever control holds the focus, so a wrong step shows up in all those that follow.
    for (qsizetype i = 1; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked << QApplication::focusWidget();
    }
    // Used only in the failure message, where names and button texts say more than addresses; a
    // null entry means that the focus was lost.
    const auto names = [](const QList<QWidget*>& ws) {
        QStringList n;
        for (QWidget* w : ws)
            n << (w ? (w->objectName().isEmpty() ? QString(w->metaObject()->className())
                                                 : w->objectName()) +
                          (qobject_cast<QAbstractButton*>(w)
                               ? ':' + qobject_cast<QAbstractButton*>(w)->text()
                               : QString())
                    : QStringLiteral("null"));
        return n.join(", ").toStdString();
    };
    EXPECT_EQ(walked, expected) << names(walked) << "\n" << names(expected);
}

TEST_F(Window, ChoicesSurviveAnAbruptEnd) {
    load();
    check({4, 9});
    form->CmbQuantita->setCurrentText("8");
    form->CmbAmpiezzaDerivata->setListIndex(1);
    form->ChkRicercaEsatta->setValue(0);
    form->ChkClearList->setValue(1);
    // On disk already, not only in this process.
    QFile ini(QSettings().fileName());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly)) << QSettings().fileName().toStdString();
    // The file is read as raw text, to check what another process would find. The wheels are in
    // quotes because in Qt's INI format a bare comma would separate the entries of a list.
    const QByteArray saved = ini.readAll();
    for (const char* entry :
         {"ruote=\"4,9\"", "quantita=8", "ampiezza=1", "ricercaEsatta=false", "pulisciLista=true"})
        EXPECT_TRUE(saved.contains(entry)) << entry << " in\n" << saved.toStdString();

    // No close, no closeEvent: as when the program is killed.
    form.reset();
    ModOrvalisScript::CloseHost();
    load();
    for (int i = 1; i <= 11; ++i)
        EXPECT_EQ(form->ChkRuota[i]->value(), i == 4 || i == 9 ? 1 : 0) << i;
    EXPECT_EQ(form->CmbQuantita->currentText(), "8");
    EXPECT_EQ(form->CmbAmpiezzaDerivata->listIndex(), 1);
    EXPECT_EQ(form->ChkRicercaEsatta->value(), 0);
    EXPECT_EQ(form->ChkClearList->value(), 1);
}

// The sentence of the emergency save agrees with the number of rows.
TEST_F(Window, TheRescueOfOneRowSaysOneRow) {
    load();
    check({1});
    run();
    ASSERT_EQ(form->ListView1->count(), 1);
    QTemporaryDir dir;
    // The rescue takes the list and a folder and returns the sentence for the user, whether the
    // file was written or not, so the test reads the outcome from the text.
    const QString said = ModOrvalisScript::RescueList(*form->ListView1, dir.path());
    EXPECT_TRUE(said.startsWith(QStringLiteral("L'unica riga dei risultati è stata salvata nel "
                                               "file \"")))
        << said.toStdString();
    // A folder that cannot be made: a file is in the way.
    QFile inMezzo(dir.filePath("file"));
    // A plain file stands where a folder would be needed, so the path below it cannot be created
    // on any system.
    ASSERT_TRUE(inMezzo.open(QIODevice::WriteOnly));
    inMezzo.close();
    const QString failed =
        ModOrvalisScript::RescueList(*form->ListView1, dir.filePath("file/sotto"));
    EXPECT_TRUE(failed.startsWith(QStringLiteral("L'unica riga dei risultati non si è potuta "
                                                 "salvare (")))
        << failed.toStdString();
    EXPECT_TRUE(failed.endsWith("e va persa.")) << failed.toStdString();
}

// The checker of the test below: each kind of slip that once reached a window is caught, and
// correct Italian, figures and file names pass.
TEST(SvisteItaliane, CatchesEachKindOfSlipAndPassesCorrectItalian) {
    const struct {
        const char* text;
        bool slip;
    } cases[] = {
        {"Formazioni che non devono esssere aggiornate", true},
        {"dalla 1.3.8 in poi.Va lanciato una sola volta", true},
        {"Quantita numeri", true},
        {"Lo dice il perche", true},
        {"Non si puo usare", true},
        {"E' cambiata l'estrazione", true},
        {"Valore x fuori dall'intervallo ammesso : 101", true},
        {"Valore x fuori dal range ammesso", true},
        {"una utility per le formazioni", true},
        {"Close", true},
        {"Quantità numeri", false},
        {"Estr. pronostico", false},
        {"Sotto 0,05 lo scarto è raro; n. 40 del 09/02/2001.", false},
        {"L'archivio aggiornato è salvato in /home/a.b/.local/share/orvalis/storico.txt.", false},
        {"Un po' di più: già, può, perché, così, è", false},
        {"Seleziona tutte\tCtrl+A", false},
        {"Verifica storica…", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The checker returns the slips it finds, so a non-empty result has to coincide with the
        // mark of the case.
        EXPECT_EQ(!vbtest::svisteItaliane(QString::fromUtf8(c.text)).isEmpty(), c.slip);
    }
}

// Every text the main window can show, with its guide, its boxes, the historical check and the
// update dialog it opens, reads as Italian. The texts are swept from the widgets, never listed
// here: a new text is checked the day it is added.
TEST_F(Window, EveryVisibleTextReadsAsItalian) {
    load();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QStringList texts{form->windowTitle()};
    const auto sweep = [&](QWidget* root) {
        // findChildren leaves out the widget it is called on, so the root is put in front to have
        // its own title and tips read too.
        QList<QWidget*> widgets = root->findChildren<QWidget*>();
        widgets.prepend(root);
        for (QWidget* w : widgets) {
            texts << w->windowTitle() << w->toolTip() << w->accessibleName();
            if (const auto* l = qobject_cast<QLabel*>(w))
                texts << l->text();
            if (const auto* b = qobject_cast<QAbstractButton*>(w))
                texts << b->text();
            if (const auto* g = qobject_cast<QGroupBox*>(w))
                texts << g->title();
            if (const auto* c = qobject_cast<QComboBox*>(w))
                for (int i = 0; i < c->count(); ++i)
                    texts << c->itemText(i) << c->itemData(i, Qt::ToolTipRole).toString();
            if (const auto* t = qobject_cast<QTableWidget*>(w))
                for (int c = 0; c < t->columnCount(); ++c) {
                    // A table has no item for a heading or a cell that was never set, hence the
                    // null checks here and below.
                    if (const QTableWidgetItem* h = t->horizontalHeaderItem(c))
                        texts << h->text() << h->toolTip();
                    for (int r = 0; r < t->rowCount(); ++r)
                        if (const QTableWidgetItem* i = t->item(r, c))
                            texts << i->text() << i->toolTip();
                }
            for (const QAction* a : w->actions())
                texts << a->text() << a->toolTip();
        }
    };
    // Headings and cell tips belong to the list's own items and not to child widgets, so the sweep
    // does not reach them.
    const auto list = [&] {
        for (int c = 1; c <= form->ListView1->columnCount(); ++c)
            texts << form->ListView1->column(c)->text() << form->ListView1->column(c)->toolTip();
        for (int r = 1; r <= form->ListView1->count(); ++r)
            for (int c = 0; c < form->ListView1->columnCount(); ++c)
                texts << form->ListView1->item(r)->cellToolTip(c);
    };
    // The status panel shows one message at a time, so it is read after each step that changes it.
    const auto panel = [&] { texts << form->PanPerc->caption(); };

    // At the start, with no wheel; every quantity's widths.
    sweep(form.get());
    list();
    panel();
    // The tip of the short width names the quantity and its draws, so it is a different text for
    // each of the eight quantities.
    for (int k = 3; k <= 10; ++k) {
        form->CmbQuantita->setCurrentText(QString::number(k));
        texts << form->CmbAmpiezzaDerivata->itemData(1, Qt::ToolTipRole).toString();
    }
    form->CmbQuantita->setCurrentText("3");
    // A draw too early for the window; the latest, whose outcomes are still to come; a run
    // stopped; a list emptied by a change.
    check({1, 2, 11});
    selectDraw(5);
    run();
    panel();
    selectDraw(fixture().drawCount());
    form->ChkRicercaEsatta->setValue(1);
    run();
    panel();
    list();
    form->CmbQuantita->setCurrentText("4");
    panel();
    form->ChkRicercaEsatta->setValue(0);
    form->CmbQuantita->setCurrentText("10");
    // Stopping at the second wheel leaves others without a row, which brings out the message for
    // an interrupted search.
    QObject::connect(form->LabRuota, &vb::Label::Change, form.get(), [this] {
        if (form->LabRuota->caption() == "Cagliari")
            form->Command1->click();
    });
    run();
    panel();

    // The guide and the "Informazioni" box.
    QTest::keyClick(form.get(), Qt::Key_F1);
    auto* help = form->findChild<QDialog*>("FinestraAiuto");
    ASSERT_NE(help, nullptr);
    sweep(help);
    texts << help->findChild<QTextBrowser*>()->toPlainText();
    help->hide();
    form->PbAiuto->menu()->actions().at(1)->trigger();

    // The historical check, before and after a run.
    form->CmbQuantita->setCurrentText("3");
    form->PbVerifica->click();
    auto* verifica = form->findChild<FrmVerifica*>();
    ASSERT_NE(verifica, nullptr);
    sweep(verifica);
    // The spy is in place before the click, so a check that ends within the click itself is still
    // counted.
    QSignalSpy concluso(verifica, &FrmVerifica::concluso);
    verifica->CmdAvvia->click();
    // wait() only sees signals that arrive after it is called, so the count is tested first;
    // otherwise a check already over would make it wait a minute and fail.
    ASSERT_TRUE(concluso.count() > 0 || concluso.wait(60000));
    sweep(verifica);
    verifica->close();

    // The update dialog.
    const orvalis::DrawArchive& a = ModOrvalisScript::Host().archive();
    DialogoAggiornaArchivio aggiorna(a, DialogoAggiornaArchivio::descrizione(a, false),
                                     userArchive(), form.get());
    // The dialog is swept without being shown, since its texts are set when it is built.
    sweep(&aggiorna);

    for (const auto& box : boxes.boxes)
        texts << box.title << box.text;
    texts.removeAll(QString());
    texts.removeDuplicates();
    // Guards against a sweep that gathers little or nothing, in which case the loop below would
    // pass without having checked the window.
    ASSERT_GE(texts.size(), 100);
    for (const QString& t : texts)
        EXPECT_EQ(vbtest::svisteItaliane(t), QStringList()) << t.toStdString();
}
