#include "converter/ui/Form1.h"
#include "converter/engine/Percorsi.h"
#include "converter/tests/FaultyIo.h"
#include "converter/tests/FrzFixture.h"
#include "platform/FileListBox.h"
#include "platform/KwBrwFld.h"
#include "platform/Twips.h"
#include "platform/testing/GuiTestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using frelando::Form1;

namespace fs = std::filesystem;

namespace {

QString dataHome() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QStringList listed(const Form1& f) {
    QStringList out;
    for (int i = 0; i < f.File1->ListCount(); ++i)
        out << f.File1->List(i);
    return out;
}

int frzCount() {
    return static_cast<int>(frzfix::fixtureFolder().size());
}

} // namespace

TEST(Form1, ControlsSitWhereTheDesignPutsThem) {
    Form1 f;
    // The version is the project's, as Frelando --version prints it.
    EXPECT_EQ(f.windowTitle(), "Frelando statistiche - Versione " PROJECT_VERSION);
    EXPECT_EQ(f.size(), QSize(vb::twipsToPixelsX(6975), vb::twipsToPixelsY(7395)));
    EXPECT_EQ(f.minimumSize(), f.maximumSize()) << "fixed border";
    EXPECT_FALSE(f.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(f.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(f.windowIcon().pixmap(16, 16).size(), QSize(16, 16));
    EXPECT_TRUE(f.windowIcon().availableSizes().contains(QSize(256, 256)))
        << "the installed program icon";

    const struct {
        QWidget* w;
        QWidget* container;
        int left, top, width, height;
        QString text;
    } controls[] = {
        {f.File1, &f, 60, 480, 6885, 3600, {}},
        {f.Text1, &f, 1590, 60, 4425, 345, {}},
        {f.Command1, &f, 6060, 60, 885, 375, "---"},
        {f.Label1[0], &f, 60, 90, 1485, 315, "Percorso formazioni"},
        {f.Command2, &f, 60, 6090, 2085, 585, "ESEGUI"},
        {f.Frame1, &f, 60, 4110, 6885, 1935, ""},
        {f.Label1[1], f.Frame1, 120, 1110, 1815, 315, "Formazioni aggiornate"},
        {f.LabFrzAgg, f.Frame1, 5490, 1050, 1305, 375, ""},
        {f.Label1[2], f.Frame1, 90, 240, 1815, 315, "Formazione processata"},
        {f.LabFrzProc, f.Frame1, 1830, 210, 4965, 375, ""},
        {f.LabFrzAggNo, f.Frame1, 5490, 1470, 1305, 375, ""},
        {f.Label1[3], f.Frame1, 120, 1530, 5055, 315,
         "Formazioni che non devono esssere aggiornate"},
        {f.LabFrzTot, f.Frame1, 5490, 630, 1305, 375, {}},
        {f.Label1[4], f.Frame1, 120, 690, 1815, 315, "Formazioni totali"},
        {f.Label2, &f, 60, 6720, 6885, 615, {}},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(c.w->metaObject()->className() + (" " + c.text).toStdString());
        EXPECT_EQ(c.w->parentWidget(), c.container);
        EXPECT_EQ(c.w->geometry(), vb::twipsRect(c.left, c.top, c.width, c.height));
        if (!c.text.isNull()) {
            if (auto* b = qobject_cast<QPushButton*>(c.w)) {
                EXPECT_EQ(b->text(), c.text);
            } else if (auto* l = qobject_cast<QLabel*>(c.w)) {
                EXPECT_EQ(l->text(), c.text);
            } else if (auto* g = qobject_cast<QGroupBox*>(c.w)) {
                EXPECT_EQ(g->title(), c.text);
            }
        }
    }
    for (QLabel* l : {f.LabFrzAgg, f.LabFrzAggNo, f.LabFrzTot})
        EXPECT_TRUE(l->alignment() & Qt::AlignRight);
    for (QLabel* l : {f.LabFrzAgg, f.LabFrzAggNo, f.LabFrzTot, f.LabFrzProc})
        EXPECT_NE(l->frameShape(), QFrame::NoFrame);

    EXPECT_EQ(f.Label2->text(),
              "Questa utility va lanciata se si stanno usando le formazioni statistiche usate "
              "dalle versioni inferiori o uguali alla 1.3.7 in una versione successiva di "
              "Orvalis dalla 1.3.8 in poi.Va lanciata solo una volta per aggiornare le vecchie "
              "formazioni statistiche alla nuova struttura del file.");
    EXPECT_TRUE(f.Label2->autoFillBackground());
    EXPECT_EQ(f.Label2->palette().color(QPalette::Window), QColor(255, 255, 128));

    // Tab order: list, folder text, "---", "ESEGUI".
    QList<QWidget*> chain;
    QWidget* w = f.File1;
    do {
        if (w->focusPolicy() & Qt::TabFocus)
            chain << w;
        w = w->nextInFocusChain();
    } while (w != f.File1);
    EXPECT_EQ(chain, (QList<QWidget*>{f.File1, f.Text1, f.Command1, f.Command2}));
}

TEST(Form1, LoadProposesTheFormationFolder) {
    const fs::path folder = fs::path(dataHome().toStdString()) / "orvalis" / "formazioni";
    frzfix::writeFixtureFolder(folder);
    Form1 f;
    EXPECT_EQ(f.Text1->text(), dataHome() + "/orvalis/formazioni/");
    EXPECT_EQ(f.File1->Path(), QString::fromStdString(folder.string()));
    EXPECT_EQ(f.File1->ListCount(), frzCount());
    EXPECT_EQ(f.LabFrzTot->text(), QString::number(frzCount()));
    EXPECT_FALSE(listed(f).contains("leggimi.txt"));
    fs::remove_all(folder);
}

TEST(Form1, MissingFormationFolderLeavesTheCurrentFolderListed) {
    Form1 f;
    EXPECT_EQ(f.File1->Path(), QDir::currentPath());
    EXPECT_EQ(f.LabFrzTot->text(), "");
}

TEST(Form1, FolderTextKeepsTheLastGoodList) {
    QTemporaryDir tmp;
    frzfix::writeFixtureFolder(tmp.filePath("ab").toStdString());
    Form1 f;
    f.Text1->setText(tmp.filePath("ab"));
    ASSERT_EQ(f.File1->ListCount(), frzCount());

    // Typing on: "abc" names no folder, so the list and the count stay.
    QTest::keyClicks(f.Text1, "c");
    EXPECT_EQ(f.Text1->text(), tmp.filePath("abc"));
    EXPECT_EQ(f.File1->ListCount(), frzCount());
    EXPECT_EQ(f.LabFrzTot->text(), QString::number(frzCount()));

    // An empty text names no folder either.
    const QString typed = f.Text1->text();
    f.Text1->clear();
    EXPECT_EQ(f.File1->ListCount(), frzCount());
    f.Text1->setText(typed);

    // Back to an existing, empty folder: the list follows.
    QTest::keyClick(f.Text1, Qt::Key_Backspace);
    QTest::keyClick(f.Text1, Qt::Key_Backspace);
    QTest::keyClick(f.Text1, Qt::Key_Backspace);
    EXPECT_EQ(f.File1->Path(), QDir::cleanPath(tmp.path()));
    EXPECT_EQ(f.File1->ListCount(), 0);
    EXPECT_EQ(f.LabFrzTot->text(), "0");
}

TEST(Form1, RunConvertsTheListAndEndsWithFine) {
    QTemporaryDir tmp;
    frzfix::writeFixtureFolder(tmp.path().toStdString());
    Form1 f;
    f.Text1->setText(tmp.path());
    f.LabFrzAgg->setText("99");
    vbtest::MsgBoxRecorder boxes;
    QTest::mouseClick(f.Command2, Qt::LeftButton);

    ASSERT_EQ(boxes.boxes.size(), 1u);
    // The files that are no formation of either layout are named at the end.
    EXPECT_EQ(boxes.boxes[0].text,
              "Fine\n\nNon aggiornati:\n"
              "- corta.frz: troppo corto per un file di formazioni (100 byte)\n"
              "- lunghezza.frz: lunghezza di 1344 byte, n\u00e9 del vecchio n\u00e9 del nuovo "
              "formato");
    EXPECT_EQ(boxes.boxes[0].title, QApplication::applicationName());
    EXPECT_EQ(boxes.boxes[0].icon, vb::MsgIcon::None);
    EXPECT_EQ(boxes.boxes[0].buttons, vb::MsgButtons::Ok);

    EXPECT_EQ(f.LabFrzAgg->text(), "3");
    EXPECT_EQ(f.LabFrzAggNo->text(), QString::number(frzCount() - 3));
    EXPECT_EQ(f.LabFrzTot->text(), QString::number(frzCount()));
    EXPECT_EQ(f.LabFrzProc->text(), f.File1->List(frzCount() - 1));
    EXPECT_EQ(f.File1->ListIndex(), frzCount() - 1);
    EXPECT_TRUE(f.Command2->isEnabled());
    for (const auto& file : frzfix::fixtureFolder()) {
        SCOPED_TRACE(file.name);
        EXPECT_EQ(frzfix::readBytes(tmp.filePath(QString::fromStdString(file.name)).toStdString()),
                  file.after);
    }
    EXPECT_EQ(QDir(tmp.path()).entryList({"*.bak"}, QDir::Files), QStringList());
}

TEST(Form1, FailedFileIsReportedAndTheRunGoesOn) {
    QTemporaryDir tmp;
    frzfix::writeFixtureFolder(tmp.path().toStdString());
    const frzfix::Bytes bak = {1, 2, 3};
    frzfix::writeBytes(tmp.filePath("Ambo.frz.bak").toStdString(), bak);
    Form1 f;
    f.Text1->setText(tmp.path());
    FaultyIo io;
    io.failOp = "write";
    io.failOccurrence = 2; // the second file: half of its records written
    io.failErrno = ENOSPC;
    f.setFileIo(&io);
    vbtest::MsgBoxRecorder boxes;
    f.Command2->click();

    ASSERT_EQ(boxes.boxes.size(), 3u);
    for (int k : {0, 1}) {
        EXPECT_EQ(boxes.boxes[k].title, "Form1.ConvertiFile");
        EXPECT_EQ(boxes.boxes[k].icon, vb::MsgIcon::Critical);
    }
    EXPECT_EQ(boxes.boxes[0].text,
              "58- File gi\u00e0 esistente: Ambo.frz.bak (copia di riserva di Ambo.frz)");
    EXPECT_EQ(boxes.boxes[1].text,
              "61- Disco pieno: cinquina.FRZ (scrittura di cinquina.FRZ.frelando.tmp)");
    // The backup is no formation: it stays, and so does the file it stops.
    EXPECT_EQ(
        boxes.boxes[2].text,
        "Fine\n\n"
        "Da controllare (lasciati com'erano):\n"
        "- Ambo.frz.bak: non \u00e8 una formazione del vecchio formato: lasciato com'\u00e8\n\n"
        "Non aggiornati:\n"
        "- 58- File gi\u00e0 esistente: Ambo.frz.bak (copia di riserva di Ambo.frz)\n"
        "- 61- Disco pieno: cinquina.FRZ (scrittura di cinquina.FRZ.frelando.tmp)\n"
        "- corta.frz: troppo corto per un file di formazioni (100 byte)\n"
        "- lunghezza.frz: lunghezza di 1344 byte, n\u00e9 del vecchio n\u00e9 del nuovo "
        "formato");
    EXPECT_EQ(f.LabFrzAgg->text(), "1");
    EXPECT_EQ(f.LabFrzAggNo->text(), QString::number(frzCount() - 3));
    for (const auto& file : frzfix::fixtureFolder()) {
        SCOPED_TRACE(file.name);
        const bool failed = file.name == "Ambo.frz" || file.name == "cinquina.FRZ";
        EXPECT_EQ(frzfix::readBytes(tmp.filePath(QString::fromStdString(file.name)).toStdString()),
                  failed ? file.content : file.after);
    }
    EXPECT_EQ(frzfix::readBytes(tmp.filePath("Ambo.frz.bak").toStdString()), bak);
    EXPECT_FALSE(QFile::exists(tmp.filePath("cinquina.FRZ.frelando.tmp")));
}

TEST(Form1, RunStartsByRecoveringWhatAStoppedRunLeft) {
    QTemporaryDir tmp;
    const fs::path dir = tmp.path().toStdString();
    // Left by the conversion as it once was, killed twice: one file only in its backup, one
    // cut short beside its backup; and one new content never renamed.
    const frzfix::Bytes a = frzfix::oldFile(3, 301);
    const frzfix::Bytes b = frzfix::oldFile(4, 302);
    const frzfix::Bytes c = frzfix::oldFile(2, 303);
    frzfix::writeBytes(dir / "a.frz.bak", a);
    frzfix::writeBytes(dir / "b.frz.bak", b);
    const frzfix::Bytes bCut = frzfix::expectedFile(b);
    frzfix::writeBytes(dir / "b.frz", frzfix::Bytes(bCut.begin(), bCut.begin() + 611 + 952));
    frzfix::writeBytes(dir / "c.frz", c);
    frzfix::writeBytes(dir / "c.frz.frelando.tmp", frzfix::Bytes(500, 7));
    frzfix::writeBytes(dir / "ab\xE9.frz", a);

    Form1 f;
    f.Text1->setText(tmp.path());
    ASSERT_EQ(listed(f), (QStringList{"b.frz", "c.frz"}));
    vbtest::MsgBoxRecorder boxes;
    f.Command2->click();

    EXPECT_EQ(listed(f), (QStringList{"a.frz", "b.frz", "c.frz"}));
    EXPECT_EQ(f.LabFrzTot->text(), "3");
    EXPECT_EQ(f.LabFrzAgg->text(), "3");
    for (int i : {0, 1, 2})
        EXPECT_TRUE(f.File1->item(i)->font().bold()) << i;
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(
        boxes.boxes[0].text,
        "Fine\n\n"
        "Recuperati da un'esecuzione interrotta:\n"
        "- a.frz: mancava: riportato da a.frz.bak (ancora da aggiornare)\n"
        "- b.frz: conversione interrotta (1563 byte su 4419): riportato il contenuto di "
        "b.frz.bak\n"
        "- c.frz: tolta la conversione interrotta c.frz.frelando.tmp; il file \u00e8 intatto\n\n"
        "Non aggiornati:\n"
        "- ab\\xE9.frz: nome non valido come testo (caratteri fuori codifica), non "
        "convertito");
    EXPECT_EQ(frzfix::readBytes(dir / "a.frz"), frzfix::expectedFile(a));
    EXPECT_EQ(frzfix::readBytes(dir / "b.frz"), frzfix::expectedFile(b));
    EXPECT_EQ(frzfix::readBytes(dir / "c.frz"), frzfix::expectedFile(c));
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.frz", "ab\xE9.frz", "b.frz", "c.frz"}));
}

TEST(Form1, EmptyListClearsTheLabelsAndShowsFine) {
    QTemporaryDir tmp;
    Form1 f;
    f.Text1->setText(tmp.path());
    f.LabFrzAgg->setText("1");
    f.LabFrzAggNo->setText("2");
    f.LabFrzProc->setText("x.frz");
    vbtest::MsgBoxRecorder boxes;
    f.Command2->click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Fine");
    EXPECT_EQ(f.LabFrzAgg->text(), "");
    EXPECT_EQ(f.LabFrzAggNo->text(), "");
    EXPECT_EQ(f.LabFrzProc->text(), "");
    EXPECT_EQ(f.LabFrzTot->text(), "0");
}

TEST(Form1, ClosingIsRefusedDuringARun) {
    QTemporaryDir tmp;
    frzfix::writeFixtureFolder(tmp.path().toStdString());
    Form1 f;
    f.Text1->setText(tmp.path());
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));

    bool closedDuringRun = true;
    bool runningWhenAsked = false;
    // Fires at the first pause of the run, as a click on the window's close button would.
    QTimer::singleShot(0, &f, [&] {
        runningWhenAsked = !f.Command2->isEnabled();
        closedDuringRun = f.close();
    });
    bool toldDuringRun = false;
    QTimer::singleShot(0, &f, [&] {
        QTimer::singleShot(0, &f, [&] {
            const auto* told = f.findChild<QMessageBox*>("AvvisoChiusura");
            toldDuringRun = told && told->isVisible() && !f.Command2->isEnabled() &&
                            told->text().contains("si chiuderà da sola");
        });
    });
    vbtest::MsgBoxRecorder boxes;
    f.Command2->click();
    EXPECT_TRUE(runningWhenAsked);
    EXPECT_FALSE(closedDuringRun);
    EXPECT_TRUE(toldDuringRun) << "the close request is answered, without stopping the run";
    EXPECT_TRUE(f.isVisible());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    // The fixture's two files that are no formation are named after "Fine".
    EXPECT_TRUE(boxes.boxes[0].text.startsWith("Fine\n\nNon aggiornati:\n"))
        << boxes.boxes[0].text.toStdString();
    for (const auto& file : frzfix::fixtureFolder())
        EXPECT_EQ(frzfix::readBytes(tmp.filePath(QString::fromStdString(file.name)).toStdString()),
                  file.after)
            << file.name;

    // Then it closes by itself.
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.findChild<QMessageBox*>("AvvisoChiusura"), nullptr);
}

TEST(Form1, WithoutARunClosingAsksNothing) {
    Form1 f;
    f.show();
    EXPECT_TRUE(f.close());
    EXPECT_EQ(f.findChild<QMessageBox*>("AvvisoChiusura"), nullptr);
}

TEST(Form1, AFolderThatIsNotThereRunsNothing) {
    QTemporaryDir tmp;
    frzfix::writeFixtureFolder(tmp.path().toStdString());
    Form1 f;
    f.Text1->setText(tmp.path());
    ASSERT_EQ(f.File1->ListCount(), frzCount());
    // Typed letter by letter: the list keeps the last folder that existed.
    const QString missing = tmp.filePath("manca");
    f.Text1->setText(missing);
    f.LabFrzAgg->setText("7");
    vbtest::MsgBoxRecorder boxes;
    f.Command2->click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("La cartella \"%1\" non esiste.").arg(missing));
    EXPECT_EQ(boxes.boxes[0].icon, vb::MsgIcon::Exclamation);
    EXPECT_EQ(f.LabFrzAgg->text(), "7") << "nothing ran";
    EXPECT_TRUE(f.Command2->isEnabled());
    for (const auto& file : frzfix::fixtureFolder())
        EXPECT_EQ(frzfix::readBytes(tmp.filePath(QString::fromStdString(file.name)).toStdString()),
                  file.content)
            << file.name;
}

TEST(Form1, TheLastFolderIsRememberedWhileItExists) {
    QTemporaryDir tmp;
    const QString proposed = Form1().Text1->text();
    {
        Form1 f;
        f.Text1->setText(tmp.path());
        f.show();
        ASSERT_TRUE(f.close());
    }
    EXPECT_EQ(Form1().Text1->text(), tmp.path());
    {
        Form1 f;
        f.Text1->setText(tmp.filePath("gone"));
        f.show();
        ASSERT_TRUE(f.close());
    }
    EXPECT_EQ(Form1().Text1->text(), proposed) << "a folder no longer there gives the default";
}

TEST(Form1, FolderButtonTakesTheChosenFolder) {
    QTemporaryDir tmp;
    frzfix::writeFixtureFolder(tmp.filePath("scelta").toStdString());
    Form1 f;
    const QString before = f.Text1->text();
    QString askedFrom;

    {
        const vb::KwBrwFld::ScopedAnswer cancel([&](const QString& start) {
            askedFrom = start;
            return QString();
        });
        f.Command1->click();
    }
    EXPECT_EQ(askedFrom, before.trimmed());
    EXPECT_EQ(f.Text1->text(), before) << "cancel changes nothing";

    {
        const vb::KwBrwFld::ScopedAnswer pick(
            [&](const QString&) { return tmp.filePath("scelta"); });
        f.Command1->click();
    }
    EXPECT_EQ(f.Text1->text(), tmp.filePath("scelta"));
    EXPECT_EQ(f.File1->ListCount(), frzCount());
    EXPECT_EQ(f.LabFrzTot->text(), QString::number(frzCount()));
}

TEST(Percorsi, AggiungiSlash) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},           {"    ", ""},        {"  /a/b  ", "/a/b/"},
        {"/a/b/", "/a/b/"}, {"/a/b/ ", "/a/b/"}, {"rel", "rel/"},
        {"/", "/"},         {"\t/a", "\t/a/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(AggiungiSlash(c.in), c.out);
    }
}

TEST(Percorsi, GetCartellaSpeciale) {
    EXPECT_EQ(GetCartellaSpeciale(26), QDir::cleanPath(dataHome()));
    EXPECT_EQ(GetCartellaSpeciale(9999), "");
}
