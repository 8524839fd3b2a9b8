/*
 * Drives the converter window as a user would and checks the labels, the list, the closing box and
 * the bytes left on disk. A test usually fills a temporary folder, names it in Text1, which
 * relists the folder, and clicks Command2, which runs the whole conversion before the click
 * returns. Message boxes are caught by a recorder or handler set up before that click, so none
 * waits for a user. Where a disk error, a flush count or a change at a precise moment is needed, a
 * FaultyIo is given to the form between naming the folder and the click. The last two tests check
 * the path helpers without a form.
 */
#include "converter/ui/Form1.h"
#include "converter/engine/Blocco.h"
#include "converter/engine/Percorsi.h"
#include "converter/tests/FaultyIo.h"
#include "converter/tests/FrzFixture.h"
#include "platform/FileListBox.h"
#include "platform/KwBrwFld.h"
#include "platform/Twips.h"
#include "platform/testing/GuiTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

using frelando::Form1;

namespace fs = std::filesystem;

namespace {

// The machine as a lock file names it: Windows gives its computer name in capitals.
QString lockHost() {
#ifdef _WIN32
    // The closing text is compared whole, so the host has to be spelled exactly as the lock spells
    // it: a difference in capitals alone would fail the comparison on Windows.
    return QSysInfo::machineHostName().toUpper();
#else
    return QSysInfo::machineHostName();
#endif
}

// The user data folder the tests work with. GetCartellaSpeciale(26) has to name the same folder,
// and the form proposes "orvalis/formazioni" below it.
QString dataHome() {
    return vbtest::datiUtente();
}

// Reads the names through List(), which gives the real file names. The text of the list's items
// can differ from them, as it does for names that hold control characters.
QStringList listed(const Form1& f) {
    QStringList out;
    for (int i = 0; i < f.File1->ListCount(); ++i)
        out << f.File1->List(i);
    return out;
}

// Cast to int because ListCount() and ListIndex() are compared with it, and a signed value keeps
// expressions such as frzCount() - 1 in plain int arithmetic.
int frzCount() {
    return static_cast<int>(frzfix::fixtureFolder().size());
}

} // namespace

// Positions and sizes are written in twips and turned into pixels by the same helpers the
// expectations use, so the test holds at whatever screen resolution it runs on.
TEST(Form1, ControlsSitWhereTheDesignPutsThem) {
    Form1 f;
    // The version is the project's, as Frelando --version prints it.
    EXPECT_EQ(f.windowTitle(), "Frelando statistiche - Versione " PROJECT_VERSION);
    EXPECT_EQ(f.size(), QSize(vb::twipsToPixelsX(6975), vb::twipsToPixelsY(7395)));
    EXPECT_EQ(f.minimumSize(), f.maximumSize()) << "fixed border";
    EXPECT_FALSE(f.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(f.windowFlags() & Qt::WindowMaximizeButtonHint);
    // The icon comes as soon as the window has first shown.
    f.show();
    // An ASSERT, since the icon is set only after the first showing: with a window that never
    // appears, the icon checks below would fail for a misleading reason.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.windowIcon().isNull(); }));
    EXPECT_EQ(f.windowIcon().pixmap(16, 16).size(), QSize(16, 16));
    EXPECT_TRUE(f.windowIcon().availableSizes().contains(QSize(256, 256)))
        << "the installed program icon";

    // Coordinates are relative to the container, so the labels inside Frame1 count from the
    // frame's corner. In the text column {} is a null string and means "not compared here", while
    // "" is empty but not null and means "must be empty". LabFrzTot has {} because its text
    // depends on the folder the form starts with.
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
         "Formazioni che non devono essere aggiornate"},
        {f.LabFrzTot, f.Frame1, 5490, 630, 1305, 375, {}},
        {f.Label1[4], f.Frame1, 120, 690, 1815, 315, "Formazioni totali"},
        {f.Label2, &f, 60, 6720, 6885, 615, {}},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(c.w->metaObject()->className() + (" " + c.text).toStdString());
        // The parent is checked before the geometry because geometry() is relative to it: the same
        // numbers under another parent would be another place on the window.
        EXPECT_EQ(c.w->parentWidget(), c.container);
        EXPECT_EQ(c.w->geometry(), vb::twipsRect(c.left, c.top, c.width, c.height));
        // isNull(), not isEmpty(): with isEmpty() the "" rows would be skipped too, and a stray
        // text in a label that starts empty would go unnoticed.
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
              "Questo programma va lanciato se si stanno usando le formazioni statistiche create "
              "dalle versioni di Orvalis fino alla 1.3.7 in una versione successiva, dalla 1.3.8 "
              "in poi. Va lanciato una sola volta, per aggiornare le vecchie formazioni "
              "statistiche alla nuova struttura del file.");
    EXPECT_TRUE(f.Label2->autoFillBackground());
    EXPECT_EQ(f.Label2->palette().color(QPalette::Window), QColor(255, 255, 128));

    // Tab order: list, folder text, "---", "ESEGUI".
    QList<QWidget*> chain;
    // The focus chain is a ring that also runs through widgets Tab never stops at, such as labels.
    // The walk keeps those whose policy accepts Tab and ends on coming back to File1, so the
    // do-while has to take its first step before testing.
    QWidget* w = f.File1;
    do {
        if (w->focusPolicy() & Qt::TabFocus)
            chain << w;
        w = w->nextInFocusChain();
    } while (w != f.File1);
    EXPECT_EQ(chain, (QList<QWidget*>{f.File1, f.Text1, f.Command1, f.Command2}));
}

TEST(Form1, LoadProposesTheFormationFolder) {
    // Made in the place a new form looks in, not in a temporary folder, so it must exist before
    // the form is built.
    const fs::path folder = fs::path(dataHome().toStdString()) / "orvalis" / "formazioni";
    frzfix::writeFixtureFolder(folder);
    Form1 f;
    // The text box shows the folder with a closing separator while the list's Path() has none.
    // Both forms are expected on purpose, and separators are normalised because Windows shows
    // backslashes.
    EXPECT_EQ(QDir::fromNativeSeparators(f.Text1->text()), dataHome() + "/orvalis/formazioni/");
    EXPECT_EQ(f.File1->Path(), dataHome() + "/orvalis/formazioni");
    EXPECT_EQ(f.File1->ListCount(), frzCount());
    EXPECT_EQ(f.LabFrzTot->text(), QString::number(frzCount()));
    EXPECT_FALSE(listed(f).contains("leggimi.txt"));
    // The next test needs this folder to be absent. The checks above are EXPECTs, which do not
    // leave the test, so the removal is reached even when one of them fails.
    fs::remove_all(folder);
}

TEST(Form1, MissingFormationFolderListsNothing) {
    // The list starts on the current folder: its files would pass for the formations.
    QTemporaryDir tmp;
    // These files are bait: they sit in the current folder while the form is built, so a list that
    // fell back on it would show frzCount() entries instead of 0.
    frzfix::writeFixtureFolder(tmp.path().toStdString());
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(tmp.path()));
    Form1 f;
    // Put back before the temporary folder is deleted: Windows refuses to remove a process's
    // current folder, and later relative paths would start from a folder that is gone.
    QDir::setCurrent(before);
    EXPECT_EQ(f.Text1->text(), QDir::toNativeSeparators(dataHome() + "/orvalis/formazioni/"));
    EXPECT_EQ(f.File1->ListCount(), 0);
    EXPECT_EQ(f.LabFrzTot->text(), "");
}

TEST(Form1, FolderTextListsOnlyTheFolderItNames) {
    QTemporaryDir tmp;
    frzfix::writeFixtureFolder(tmp.filePath("ab").toStdString());
    Form1 f;
    // setText leaves the cursor at the end, which is why the "c" typed below gives "abc" and a
    // backspace takes it away again.
    f.Text1->setText(tmp.filePath("ab"));
    ASSERT_EQ(f.File1->ListCount(), frzCount());

    // Typing on: "abc" names no folder, so nothing is listed or counted.
    QTest::keyClicks(f.Text1, "c");
    EXPECT_EQ(f.Text1->text(), tmp.filePath("abc"));
    EXPECT_EQ(f.File1->ListCount(), 0);
    // No total at all, not "0": an empty label means that the text names no folder, while "0"
    // further down means a folder that exists and holds no formation.
    EXPECT_EQ(f.LabFrzTot->text(), "");

    // Back on "ab", its list comes back.
    QTest::keyClick(f.Text1, Qt::Key_Backspace);
    EXPECT_EQ(f.File1->ListCount(), frzCount());
    EXPECT_EQ(f.LabFrzTot->text(), QString::number(frzCount()));

    // An empty text names no folder either.
    f.Text1->clear();
    EXPECT_EQ(f.File1->ListCount(), 0);
    EXPECT_EQ(f.LabFrzTot->text(), "");
    f.Text1->setText(tmp.filePath("abc"));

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
    // Set after the folder is named, since a change of folder clears the counts. The run has to
    // start again from zero: counting on from 99 would end at 102 instead of 3.
    f.LabFrzAgg->setText("99");
    vbtest::MsgBoxRecorder boxes;
    QTest::mouseClick(f.Command2, Qt::LeftButton);

    // The two refused files show both length rules. With 100 bytes the 611-byte header does not
    // fit. With 1344 bytes, 1344 - 611 = 733 bytes of records are left, one more than an old
    // record of 732 and fewer than a new one of 952, so neither size divides it.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    // The counts of the run, then the files that are no formation of either layout.
    EXPECT_EQ(boxes.boxes[0].text,
              "Fine\n\n3 file convertiti\n3 file gi\u00e0 nel nuovo formato\n"
              "2 file non convertiti\n\nNon convertiti:\n"
              "- corta.frz: troppo corto per un file di formazioni (100 byte)\n"
              "- lunghezza.frz: lunghezza di 1344 byte, n\u00e9 del vecchio n\u00e9 del nuovo "
              "formato");
    EXPECT_EQ(boxes.boxes[0].title, QApplication::applicationName());
    // No warning icon although two files were left alone: files that are no formation are
    // reported, but they do not count as something gone wrong.
    EXPECT_EQ(boxes.boxes[0].icon, vb::MsgIcon::None);
    EXPECT_EQ(boxes.boxes[0].buttons, vb::MsgButtons::Ok);

    EXPECT_EQ(f.LabFrzAgg->text(), "3");
    // Files not needing an update are the 3 already in the new layout plus the 2 that are no
    // formation, so this label is larger than the "già nel nuovo formato" count of the box.
    EXPECT_EQ(f.LabFrzAggNo->text(), QString::number(frzCount() - 3));
    EXPECT_EQ(f.LabFrzTot->text(), QString::number(frzCount()));
    EXPECT_EQ(f.LabFrzProc->text(), f.File1->List(frzCount() - 1));
    EXPECT_EQ(f.File1->ListIndex(), frzCount() - 1);
    EXPECT_TRUE(f.Command2->isEnabled());
    // The labels and the box could agree with each other and still be wrong, so each file's bytes
    // are compared with the fixture's expected result, including the files that must not change.
    for (const auto& file : frzfix::fixtureFolder()) {
        SCOPED_TRACE(file.name);
        EXPECT_EQ(frzfix::readBytes(tmp.filePath(QString::fromStdString(file.name)).toStdString()),
                  file.after);
    }
    EXPECT_EQ(QDir(tmp.path()).entryList({"*.bak"}, QDir::Files), QStringList());
}

// A flush costs far more than a small file's conversion: a run flushes its folder once per
// batch of files, not once per file, and still reports as a run of single files did.
TEST(Form1, ARunFlushesItsFolderOncePerBatchOfFiles) {
    // The files have 1, 2 or 3 records in turn (k % 3 + 1) and a different seed each, so a batch
    // that mixed up the contents of two files would not pass for a good one.
    QTemporaryDir tmp;
    const int files = 12;
    for (int k = 0; k < files; ++k)
        frzfix::writeBytes(
            tmp.filePath(QStringLiteral("f%1.frz").arg(k, 2, 10, QChar(u'0'))).toStdString(),
            frzfix::oldFile(1 + static_cast<std::size_t>(k % 3), 450 + static_cast<unsigned>(k)));
    Form1 f;
    f.Text1->setText(tmp.path());
    // With failOp left empty nothing fails: the real file system does the work and the object
    // serves only for its log of changes.
    FaultyIo io;
    f.setFileIo(&io);
    vbtest::MsgBoxRecorder boxes;
    f.Command2->click();

    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Fine\n\n12 file convertiti\n0 file gi\u00e0 nel nuovo formato\n"
                                   "0 file non convertiti");
    EXPECT_EQ(f.LabFrzAgg->text(), "12");
    // rfind with position 0 can match only at the start of the line, so this counts the log lines
    // that begin with "syncFolder ". One flush per file would give 12.
    EXPECT_EQ(std::count_if(io.log.begin(), io.log.end(),
                            [](const std::string& l) { return l.rfind("syncFolder ", 0) == 0; }),
              1);
    // Hidden files are listed too, so a backup, a temporary file or a lock left behind would raise
    // the number above 12.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden).size(), files);
}

TEST(Form1, FailedFileIsReportedAndTheRunGoesOn) {
    QTemporaryDir tmp;
    frzfix::writeFixtureFolder(tmp.path().toStdString());
    const frzfix::Bytes bak = {1, 2, 3};
    // Three bytes cannot hold the 611-byte header, so recovery has no ground for restoring or
    // deleting this backup. It stays, and its name is then taken when Ambo.frz needs it for its
    // own backup.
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

    // No box in the middle of the run: the failures are told once, at the end.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].icon, vb::MsgIcon::Exclamation);
    // The backup is no formation: it stays, and so does the file it stops.
    EXPECT_EQ(
        boxes.boxes[0].text,
        "Fine\n\n"
        "1 file convertito\n3 file gi\u00e0 nel nuovo formato\n4 file non convertiti\n\n"
        "Da controllare (lasciati com'erano):\n"
        "- Ambo.frz.bak: non \u00e8 una formazione del vecchio formato: lasciato com'\u00e8\n\n"
        "Non convertiti:\n"
        "- 58- File gi\u00e0 esistente: Ambo.frz.bak (copia di riserva di Ambo.frz)\n"
        "- 61- Disco pieno: cinquina.FRZ (scrittura di cinquina.FRZ.frelando.tmp)\n"
        "- corta.frz: troppo corto per un file di formazioni (100 byte)\n"
        "- lunghezza.frz: lunghezza di 1344 byte, n\u00e9 del vecchio n\u00e9 del nuovo "
        "formato");
    EXPECT_EQ(f.LabFrzAgg->text(), "1");
    // The same value as after a run without errors: of the files in the report 1 is converted, 2
    // failed and 5 needed nothing. The two failures raise neither counter, so the labels no longer
    // add up to the total.
    EXPECT_EQ(f.LabFrzAggNo->text(), QString::number(frzCount() - 3));
    for (const auto& file : frzfix::fixtureFolder()) {
        SCOPED_TRACE(file.name);
        // Both failed files must still hold their old content byte for byte. For cinquina.FRZ this
        // shows that the half-written data went to the temporary file and never to the file
        // itself.
        const bool failed = file.name == "Ambo.frz" || file.name == "cinquina.FRZ";
        EXPECT_EQ(frzfix::readBytes(tmp.filePath(QString::fromStdString(file.name)).toStdString()),
                  failed ? file.content : file.after);
    }
    EXPECT_EQ(frzfix::readBytes(tmp.filePath("Ambo.frz.bak").toStdString()), bak);
    // The failed write leaves half of its data on disk, as a full disk would, so the run has to
    // remove the temporary file itself.
    EXPECT_FALSE(QFile::exists(tmp.filePath("cinquina.FRZ.frelando.tmp")));
}

TEST(Form1, ManyFailuresMakeOneShortClosingMessage) {
    QTemporaryDir tmp;
    const int files = 40;
    for (int k = 0; k < files; ++k)
        frzfix::writeBytes(
            tmp.filePath(QStringLiteral("f%1.frz").arg(k, 2, 10, QChar(u'0'))).toStdString(),
            frzfix::oldFile(1, 400 + static_cast<unsigned>(k)));
    Form1 f;
    f.Text1->setText(tmp.path());
    FaultyIo io;
    io.failOp = "link";
    // Without this only the first call would fail and 39 files would convert, too few failures to
    // make the report shorten its list.
    io.failEvery = true;
    io.failErrno = EIO;
    f.setFileIo(&io);
    vbtest::MsgBoxRecorder boxes;
    f.Command2->click();

    ASSERT_EQ(boxes.boxes.size(), 1u) << "no box per file";
    const QString text = boxes.boxes[0].text;
    EXPECT_EQ(boxes.boxes[0].icon, vb::MsgIcon::Exclamation);
    EXPECT_TRUE(text.startsWith("Fine\n\n0 file convertiti\n0 file gi\u00e0 nel nuovo formato\n"
                                "40 file non convertiti\n\nNon convertiti:\n"
                                "- 57- Errore di I/O della periferica: f00.frz\n"
                                "- 57- Errore di I/O della periferica: f01.frz\n"))
        << text.toStdString();
    // The counts and headings take 7 line breaks up to the first listed file, and each further
    // file and the closing line add one. With n files listed that makes 7 + n, so at most 23 of
    // the 40 can be shown.
    EXPECT_LE(text.count(u'\n'), 30) << "a box that fits the screen";
    const qsizetype listedLines = text.count(QStringLiteral("\n- 57- "));
    EXPECT_GT(listedLines, 0);
    // The lines shown and the number in the last line must add up to 40, whatever the limit is:
    // with 23 lines listed the text would end in "e altri 17".
    EXPECT_TRUE(text.endsWith(QStringLiteral("\n\u2026 e altri %1").arg(files - listedLines)))
        << text.toStdString();
    EXPECT_EQ(f.LabFrzAgg->text(), "0");
    EXPECT_EQ(f.LabFrzAggNo->text(), "0");
}

TEST(Form1, RecoveryThatCannotListTheFolderIsReported) {
    QTemporaryDir tmp;
    frzfix::writeFixtureFolder(tmp.path().toStdString());
    Form1 f;
    f.Text1->setText(tmp.path());
    FaultyIo io;
    // failEvery stays false, so only the first listing made through this object fails, which is
    // the one recovery starts with. The conversion that follows has to go on as usual.
    io.failOp = "list";
    io.failErrno = EACCES;
    f.setFileIo(&io);
    vbtest::MsgBoxRecorder boxes;
    f.Command2->click();

    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].icon, vb::MsgIcon::Exclamation) << "no plain success";
    EXPECT_TRUE(boxes.boxes[0].text.startsWith(
        QStringLiteral("Fine\n\n3 file convertiti\n3 file gi\u00e0 nel nuovo formato\n"
                       "2 file non convertiti\n\n"
                       "Errori:\n- cartella \"%1\" non leggibile, quanto lasciato da "
                       "un'esecuzione interrotta non \u00e8 stato controllato (70- "
                       "Autorizzazione negata)\n\nNon convertiti:\n")
            .arg(QDir::cleanPath(tmp.path()))))
        << boxes.boxes[0].text.toStdString();
    // Converting is safe without the recovery: a leftover in the way stops its file.
    for (const auto& file : frzfix::fixtureFolder())
        EXPECT_EQ(frzfix::readBytes(tmp.filePath(QString::fromStdString(file.name)).toStdString()),
                  file.after)
            << file.name;
}

TEST(Form1, ListThatCannotBeReadAfterTheRecoveryIsReported) {
    QTemporaryDir tmp;
    const QString folder = tmp.filePath("cartella");
    const QString moved = tmp.filePath("spostata");
    ASSERT_TRUE(QDir().mkpath(folder));
    // a.frz exists only as its backup, so the list below shows b.frz alone and a.frz can join the
    // run only if the folder is read again after recovery.
    const frzfix::Bytes a = frzfix::oldFile(3, 501);
    frzfix::writeBytes((folder + "/a.frz.bak").toStdString(), a);
    frzfix::writeBytes((folder + "/b.frz").toStdString(), frzfix::oldFile(2, 502));
    Form1 f;
    f.Text1->setText(folder);
    ASSERT_EQ(listed(f), QStringList{"b.frz"});
    FaultyIo io;
    // The folder goes away once the recovery has put a.frz back.
    io.before = [&](const std::string& op) {
        // The exists() test makes the rename happen once: after it the folder is gone, and later
        // folder flushes leave the moved one alone.
        if (op == "syncFolder" && QDir(folder).exists())
            QDir().rename(folder, moved);
    };
    f.setFileIo(&io);
    vbtest::MsgBoxRecorder boxes;
    f.Command2->click();

    ASSERT_EQ(boxes.boxes.size(), 1u);
    const QString text = boxes.boxes[0].text;
    EXPECT_EQ(boxes.boxes[0].icon, vb::MsgIcon::Exclamation);
    EXPECT_TRUE(text.startsWith(
        QStringLiteral("Fine\n\n0 file convertiti\n0 file gi\u00e0 nel nuovo formato\n"
                       "1 file non convertito\n1 file recuperato da un'esecuzione interrotta\n\n"
                       "Errori:\n- elenco di \"%1\" non riletto dopo il recupero, i "
                       "file recuperati non sono stati convertiti (76- Impossibile trovare il "
                       "percorso)\n\n")
            .arg(QDir::cleanPath(folder))))
        << text.toStdString();
    // A file whose folder went away: Windows says the path is missing.
#ifdef _WIN32
    EXPECT_TRUE(text.contains("- 76- Impossibile trovare il percorso: b.frz"))
        << text.toStdString();
#else
    EXPECT_TRUE(text.contains("- 53- Impossibile trovare il file: b.frz")) << text.toStdString();
#endif
    // Looked for under the folder's new name. The file is back from its backup but still in the
    // old layout, which is what the message says about recovered files.
    EXPECT_EQ(frzfix::readBytes((moved + "/a.frz").toStdString()), a);
}

TEST(Form1, FolderTextNamingNoReadableFolderSaysWhy) {
    QTemporaryDir tmp;
    frzfix::writeFixtureFolder(tmp.path().toStdString());
    Form1 f;
    f.Text1->setText(tmp.path());
    ASSERT_EQ(f.File1->ListCount(), frzCount());

    // Half a name typed is no news.
    f.Text1->setText(tmp.filePath("Am"));
    // A path that does not exist is taken as typing in progress and gets no note. A path that
    // exists but is a file cannot be a half-typed folder, so that one is explained.
    EXPECT_EQ(f.LabFrzProc->text(), "");
    // A file where a folder should be is.
    const QString file = tmp.filePath("Ambo.frz");
    f.Text1->setText(file);
    EXPECT_EQ(f.LabFrzProc->text(), QStringLiteral("\"%1\" non \u00e8 una cartella").arg(file));
    EXPECT_EQ(f.File1->ListCount(), 0) << "no list of another folder";
    EXPECT_EQ(f.LabFrzTot->text(), "");
    // Back on a folder, the note goes.
    f.Text1->setText(tmp.path());
    EXPECT_EQ(f.LabFrzProc->text(), "");
}

TEST(Form1, AFolderBeingConvertedElsewhereIsLeftAlone) {
    QTemporaryDir tmp;
    const fs::path dir = tmp.path().toStdString();
    frzfix::writeFixtureFolder(dir);
    // What a run in progress has beside its files: recovery would take them for leftovers.
    const frzfix::Bytes ambo = frzfix::readBytes(dir / "Ambo.frz");
    // A hard link makes the backup the same file under a second name, which recovery removes, and
    // it also removes a temporary file whose formation is there. A run that ignored the lock would
    // therefore change the folder in ways the comparison below can see.
    fs::create_hard_link(dir / "Ambo.frz", dir / "Ambo.frz.bak");
    frzfix::writeBytes(dir / "Ambo.frz.frelando.tmp", frzfix::Bytes(900, 1));
    std::map<std::string, frzfix::Bytes> before;
    for (const auto& e : fs::directory_iterator(dir))
        before[e.path().filename().string()] = frzfix::readBytes(e.path());

    Form1 f;
    f.Text1->setText(tmp.path());
    vbtest::MsgBoxRecorder boxes;
    {
        // Held until the end of this block, so the first click meets a locked folder and the
        // second one, after the block, a free one. The lock belongs to the test's own process,
        // which is why the message is expected to carry this process's number.
        const auto other = FrzBloccoCartella::prendi(dir.string()).value();
        f.Command2->click();
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].icon, vb::MsgIcon::Exclamation);
        EXPECT_EQ(boxes.boxes[0].text,
                  QStringLiteral("La cartella \"%1\" non si pu\u00f2 convertire ora: in "
                                 "conversione da un altro Frelando (processo %2 su %3).\n\n"
                                 "Nessun file \u00e8 stato toccato.")
                      .arg(f.File1->Path())
                      .arg(QCoreApplication::applicationPid())
                      .arg(lockHost()));
        // The lock file is left out because the first snapshot was taken before the lock existed.
        // The names are compared along with the bytes, so a file added or removed shows up as
        // well.
        std::map<std::string, frzfix::Bytes> after;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename() != kFrzLockName)
                after[e.path().filename().string()] = frzfix::readBytes(e.path());
        EXPECT_TRUE(after == before) << "nothing touched";
        EXPECT_EQ(f.LabFrzAgg->text(), "");
        EXPECT_TRUE(f.Command2->isEnabled());
    }

    // Once that run is over the folder converts, and no lock stays behind.
    fs::remove(dir / "Ambo.frz.bak");
    fs::remove(dir / "Ambo.frz.frelando.tmp");
    f.Command2->click();
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_TRUE(boxes.boxes[1].text.startsWith("Fine")) << boxes.boxes[1].text.toStdString();
    EXPECT_NE(frzfix::readBytes(dir / "Ambo.frz"), ambo);
    EXPECT_FALSE(fs::exists(dir / kFrzLockName));
}

TEST(Form1, FileWrittenDuringTheRunIsNamedAtTheEnd) {
    QTemporaryDir tmp;
    const fs::path dir = tmp.path().toStdString();
    const frzfix::Bytes a = frzfix::oldFile(2, 601);
    const frzfix::Bytes b = frzfix::oldFile(3, 602);
    frzfix::writeBytes(dir / "a.frz", a);
    frzfix::writeBytes(dir / "b.frz", b);
    Form1 f;
    f.Text1->setText(tmp.path());
    FaultyIo io;
    int syncs = 0;
    frzfix::Bytes bNow = b;
    // Another program adds a record to b.frz while its new content is being written.
    io.before = [&](const std::string& op) {
        // The first flush is a.frz's new content and the second is b.frz's, so the change lands
        // after b.frz was read for converting and before its new content could take the name. The
        // ++ comes after the name test, so other operations are not counted.
        if (op != "sync" || ++syncs != 2)
            return;
        const frzfix::Bytes record = frzfix::oldFile(1, 603);
        // Skips the 611-byte header of a one-record file and appends its 732 bytes of data. b.frz
        // grows from 3 to 4 records and keeps a valid old-layout length, 611 + 4 * 732 = 3539.
        bNow.insert(bNow.end(), record.begin() + 611, record.end());
        frzfix::writeBytes(dir / "b.frz", bNow);
    };
    f.setFileIo(&io);
    vbtest::MsgBoxRecorder boxes;
    f.Command2->click();

    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].icon, vb::MsgIcon::Exclamation);
    EXPECT_EQ(boxes.boxes[0].text,
              "Fine\n\n1 file convertito\n0 file gi\u00e0 nel nuovo formato\n"
              "1 file non convertito\n\n"
              "Modificati durante la conversione (lasciati come sono, da convertire di "
              "nuovo):\n- b.frz");
    EXPECT_EQ(f.LabFrzAgg->text(), "1");
    EXPECT_EQ(frzfix::readBytes(dir / "a.frz"), frzfix::expectedFile(a));
    // The converted copy holds three records, so putting it in place would lose the fourth. The
    // run must notice the change and keep the file the other program wrote.
    EXPECT_EQ(frzfix::readBytes(dir / "b.frz"), bNow) << "every record kept, in the old layout";
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"a.frz", "b.frz"}));
}

TEST(Form1, NamesWithControlCharactersShowOnOneLine) {
#ifdef _WIN32
    GTEST_SKIP() << "a Windows name holds no control characters";
#endif
    QTemporaryDir tmp;
    const fs::path dir = tmp.path().toStdString();
    const frzfix::Bytes a = frzfix::oldFile(2, 611);
    const frzfix::Bytes b = frzfix::oldFile(2, 612);
    frzfix::writeBytes(dir / "due\nrighe.frz", a);
    frzfix::writeBytes(dir / "tab\tqui.frz", b);
    // In the way of the second: its failure names it.
    frzfix::writeBytes(dir / "tab\tqui.frz.bak", {1, 2});
    Form1 f;
    f.Text1->setText(tmp.path());
    ASSERT_EQ(f.File1->ListCount(), 2);
    // A control character is shown as its picture, found at U+2400 plus its code: the line feed,
    // 0x0A, becomes U+240A and the tab, 0x09, becomes U+2409.
    EXPECT_EQ(f.File1->item(0)->text(), QStringLiteral("due\u240Arighe.frz"));
    EXPECT_EQ(f.File1->item(1)->text(), QStringLiteral("tab\u2409qui.frz"));
    // The run opens files by these names. Were the pictures stored here in place of the real
    // characters, neither file would be found on disk.
    EXPECT_EQ(listed(f), (QStringList{"due\nrighe.frz", "tab\tqui.frz"})) << "the real names";
    vbtest::MsgBoxRecorder boxes;
    f.Command2->click();

    EXPECT_EQ(f.LabFrzProc->text(), QStringLiteral("tab\u2409qui.frz"));
    EXPECT_EQ(frzfix::readBytes(dir / "due\nrighe.frz"), frzfix::expectedFile(a));
    EXPECT_EQ(frzfix::readBytes(dir / "tab\tqui.frz"), b);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text,
              QStringLiteral("Fine\n\n"
                             "1 file convertito\n0 file gi\u00e0 nel nuovo formato\n"
                             "1 file non convertito\n\n"
                             "Da controllare (lasciati com'erano):\n"
                             "- tab\u2409qui.frz.bak: non \u00e8 una formazione del vecchio "
                             "formato: lasciato com'\u00e8\n\n"
                             "Non convertiti:\n"
                             "- 58- File gi\u00e0 esistente: tab\u2409qui.frz.bak (copia di "
                             "riserva di tab\u2409qui.frz)"));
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
    // Keeps the header and the first of four records: 611 + 952 = 1563 bytes of the full 611 + 4 *
    // 952 = 4419, the two numbers the report gives. Being a beginning of the backup's conversion
    // is what lets recovery put the backup back.
    frzfix::writeBytes(dir / "b.frz", frzfix::Bytes(bCut.begin(), bCut.begin() + 611 + 952));
    frzfix::writeBytes(dir / "c.frz", c);
    frzfix::writeBytes(dir / "c.frz.frelando.tmp", frzfix::Bytes(500, 7));
#ifndef _WIN32
    // Bytes that are no text: a name only POSIX systems have.
    frzfix::writeBytes(dir / "ab\xE9.frz", a);
    const bool nonText = true;
#else
    const bool nonText = false;
#endif

    Form1 f;
    f.Text1->setText(tmp.path());
    // Before the run a.frz exists only as a backup and the name that is not text cannot be listed,
    // so two files show. The three expected after the run prove that the list was read again once
    // recovery was done.
    ASSERT_EQ(listed(f), (QStringList{"b.frz", "c.frz"}));
    vbtest::MsgBoxRecorder boxes;
    f.Command2->click();

    EXPECT_EQ(listed(f), (QStringList{"a.frz", "b.frz", "c.frz"}));
    EXPECT_EQ(f.LabFrzTot->text(), "3");
    EXPECT_EQ(f.LabFrzAgg->text(), "3");
    for (int i : {0, 1, 2})
        EXPECT_TRUE(f.File1->item(i)->font().bold()) << i;
    ASSERT_EQ(boxes.boxes.size(), 1u);
    const QString recovered =
        "3 file recuperati da un'esecuzione interrotta\n\n"
        "Recuperati da un'esecuzione interrotta:\n"
        "- a.frz: mancava: riportato da a.frz.bak (ancora da aggiornare)\n"
        "- b.frz: conversione interrotta (1563 byte su 4419): riportato il contenuto di "
        "b.frz.bak\n"
        "- c.frz: tolta la conversione interrotta c.frz.frelando.tmp; il file \u00e8 intatto";
    // The two texts differ only in the count and the closing section about the name that is not
    // text, a file that can exist only off Windows. The recovery part is the same for both and is
    // built once above.
    EXPECT_EQ(boxes.boxes[0].text,
              nonText ? "Fine\n\n3 file convertiti\n0 file gi\u00e0 nel nuovo formato\n"
                        "1 file non convertito\n" +
                            recovered +
                            "\n\nNon convertiti:\n"
                            "- ab\\xE9.frz: nome non valido come testo (caratteri fuori "
                            "codifica), non convertito"
                      : "Fine\n\n3 file convertiti\n0 file gi\u00e0 nel nuovo formato\n"
                        "0 file non convertiti\n" +
                            recovered);
    EXPECT_EQ(frzfix::readBytes(dir / "a.frz"), frzfix::expectedFile(a));
    EXPECT_EQ(frzfix::readBytes(dir / "b.frz"), frzfix::expectedFile(b));
    EXPECT_EQ(frzfix::readBytes(dir / "c.frz"), frzfix::expectedFile(c));
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    // A directory is iterated in no defined order, hence the sort. The whole list is compared, so
    // a backup, temporary file or lock left behind would fail the test.
    std::sort(names.begin(), names.end());
    const std::vector<std::string> expected =
        nonText ? std::vector<std::string>{"a.frz", "ab\xE9.frz", "b.frz", "c.frz"}
                : std::vector<std::string>{"a.frz", "b.frz", "c.frz"};
    EXPECT_EQ(names, expected);
}

TEST(Form1, EmptyListClearsTheLabelsAndShowsFine) {
    QTemporaryDir tmp;
    Form1 f;
    f.Text1->setText(tmp.path());
    // The labels are filled after the folder is named, because naming another folder clears them:
    // set earlier, they would be empty already and the run would have nothing to clear.
    f.LabFrzAgg->setText("1");
    f.LabFrzAggNo->setText("2");
    f.LabFrzProc->setText("x.frz");
    vbtest::MsgBoxRecorder boxes;
    f.Command2->click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Fine\n\nNessun file di formazioni nella cartella.");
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

    // Both flags start at the value that fails the test, so a timer that never fires during the
    // run cannot pass for a close that was refused.
    bool closedDuringRun = true;
    bool runningWhenAsked = false;
    // Fires at the first pause of the run, as a click on the window's close button would.
    QTimer::singleShot(0, &f, [&] {
        runningWhenAsked = !f.Command2->isEnabled();
        closedDuringRun = f.close();
    });
    bool toldDuringRun = false;
    // The inner timer is created only when the outer one fires, so it looks for the note in a
    // later pass of the event loop than the close request. It also asks that Command2 is still
    // disabled: a note seen after the run would prove nothing.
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
    // Still visible when the click returns, and closed only once the event loop runs again below:
    // the promised close is left to the loop and does not happen inside the click.
    EXPECT_TRUE(f.isVisible());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    // The fixture's two files that are no formation are left as they were: the box says so.
    EXPECT_TRUE(boxes.boxes[0].text.startsWith("Fine\n\n3 file convertiti\n"))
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
    // Set after the text has changed, since the change itself clears the counts. The 7 that
    // survives the click shows that the run never got as far as resetting its labels.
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
    const QString kept = tmp.filePath("tenuta");
    ASSERT_TRUE(QDir().mkpath(kept));
    // What a start proposes before this test names a folder. The last check expects the same text
    // again after the remembered folder has been deleted.
    const QString proposed = Form1().Text1->text();
    {
        Form1 f;
        f.Text1->setText(kept);
        f.show();
        ASSERT_TRUE(f.close());
    }
    EXPECT_EQ(Form1().Text1->text(), QDir::toNativeSeparators(kept));
    {
        Form1 f;
        // The form is closed with a text that names no folder. If closing simply saved the text,
        // the next start would have lost "tenuta".
        f.Text1->setText(tmp.filePath("gone"));
        f.show();
        ASSERT_TRUE(f.close());
    }
    EXPECT_EQ(Form1().Text1->text(), QDir::toNativeSeparators(kept))
        << "a name of no folder does not hide the last one";
    ASSERT_TRUE(QDir(kept).removeRecursively());
    EXPECT_EQ(Form1().Text1->text(), proposed) << "a folder no longer there gives the default";
}

// A program killed keeps what was on disk: the folder is written there once it is named,
// long before any close.
TEST(Form1, TheFolderIsOnDiskAsSoonAsItIsNamed) {
    QTemporaryDir tmp;
    const QString first = tmp.filePath("prima");
    const QString second = tmp.filePath("seconda");
    ASSERT_TRUE(QDir().mkpath(first));
    ASSERT_TRUE(QDir().mkpath(second));
    const QString settingsFile = QSettings().fileName();
    // Reads the file itself, because QSettings objects share changes still in memory and would
    // report a value not yet written. It needs settings kept in a file: for the Windows registry
    // fileName() is no path that can be opened, and the result would be empty.
    const auto onDisk = [&] {
        QFile file(settingsFile);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    // The line end is part of the search: "cartella=.../prima" without it would also be found in
    // "cartella=.../primax", and saving the mistyped name would go unnoticed.
    const auto remembers = [&](const QString& folder) {
        // Windows ends the lines of the file with \r\n.
        return onDisk()
            .remove(QLatin1Char('\r'))
            .contains(QStringLiteral("cartella=%1\n").arg(folder));
    };

    Form1 f;
    f.Text1->setText(first);
    EXPECT_TRUE(remembers(first)) << onDisk().toStdString();
    QTest::keyClicks(f.Text1, "x"); // ".../primax" names no folder
    EXPECT_TRUE(remembers(first)) << onDisk().toStdString();
    {
        const vb::KwBrwFld::ScopedAnswer pick([&](const QString&) { return second; });
        f.Command1->click();
    }
    EXPECT_TRUE(remembers(second)) << onDisk().toStdString();
    // Never closed, never shown: what a new start proposes.
    EXPECT_EQ(Form1().Text1->text(), QDir::toNativeSeparators(second));
}

TEST(Form1, FolderButtonTakesTheChosenFolder) {
    QTemporaryDir tmp;
    frzfix::writeFixtureFolder(tmp.filePath("scelta").toStdString());
    Form1 f;
    const QString before = f.Text1->text();
    QString askedFrom;

    {
        // An empty answer is how the folder dialog reports a cancel. The answer holds only inside
        // this block, so the next block can give a different one.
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

// The counts on screen are those of a run on the folder listed: another folder, or none,
// clears them; the same folder written another way keeps them.
TEST(Form1, TheCountsOfARunGoWhenTheFolderChanges) {
    QTemporaryDir tmp;
    const QString ran = tmp.filePath("convertita");
    const QString other = tmp.filePath("altra");
    ASSERT_TRUE(QDir().mkpath(other));
    frzfix::writeBytes((other + "/b.frz").toStdString(), frzfix::oldFile(1, 711));
    frzfix::writeBytes((other + "/c.frz").toStdString(), frzfix::newFile(1, 712));
    const QString file = tmp.filePath("file.frz");
    frzfix::writeBytes(file.toStdString(), frzfix::oldFile(1, 713));
    // In the last row the list stays empty because that case is compared with the list taken after
    // the run. The trailing "/" makes its text different while it names the same folder, so the
    // form has to compare folders and not texts.
    const struct {
        const char* what;
        QString text;
        QStringList list;
        bool countsKept;
        QString note;
    } cases[] = {
        {"missing folder", tmp.filePath("manca"), {}, false, ""},
        {"a file", file, {}, false, QStringLiteral("\"%1\" non \u00e8 una cartella").arg(file)},
        {"empty text", "", {}, false, ""},
        {"another folder", other, {"b.frz", "c.frz"}, false, ""},
        {"the same folder", ran + "/", {}, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Written afresh on each pass because the previous one converted the files: on converted
        // files the run would count 0 updates and the check for "3" would stop the test.
        frzfix::writeFixtureFolder(ran.toStdString());
        Form1 f;
        f.Text1->setText(ran);
        {
            vbtest::MsgBoxRecorder boxes;
            f.Command2->click();
        }
        ASSERT_EQ(f.LabFrzAgg->text(), "3");
        const QStringList ranList = listed(f);
        f.Text1->setText(c.text);
        if (c.countsKept) {
            EXPECT_EQ(listed(f), ranList);
            EXPECT_EQ(f.LabFrzTot->text(), QString::number(frzCount()));
            EXPECT_EQ(f.LabFrzAgg->text(), "3");
            EXPECT_EQ(f.LabFrzAggNo->text(), QString::number(frzCount() - 3));
            EXPECT_EQ(f.LabFrzProc->text(), ranList.last());
            continue;
        }
        EXPECT_EQ(listed(f), c.list);
        // The total follows the new text although the counts of the run are gone: "2" for the
        // other folder, and an empty label where no folder is named.
        EXPECT_EQ(f.LabFrzTot->text(), c.list.isEmpty() ? "" : QString::number(c.list.size()));
        EXPECT_EQ(f.LabFrzAgg->text(), "");
        EXPECT_EQ(f.LabFrzAggNo->text(), "");
        EXPECT_EQ(f.LabFrzProc->text(), c.note);
    }
}

// A folder that comes into being after its name was typed is the one "ESEGUI" converts, not
// the last folder that was listed.
TEST(Form1, AFolderMadeAfterItWasTypedIsTheOneConverted) {
    QTemporaryDir tmp;
    const QString shown = tmp.filePath("mostrata");
    frzfix::writeFixtureFolder(shown.toStdString());
    Form1 f;
    f.Text1->setText(shown);
    ASSERT_EQ(f.File1->ListCount(), frzCount());
    const QString later = tmp.filePath("dopo");
    f.Text1->setText(later);
    EXPECT_EQ(f.File1->ListCount(), 0);
    // The text is not touched after this, so no change signal makes the form relist: the click
    // itself has to look at the folder again.
    ASSERT_TRUE(QDir().mkpath(later));
    const frzfix::Bytes x = frzfix::oldFile(2, 721);
    frzfix::writeBytes((later + "/x.frz").toStdString(), x);

    vbtest::MsgBoxRecorder boxes;
    f.Command2->click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].text.startsWith("Fine\n\n1 file convertito\n"))
        << boxes.boxes[0].text.toStdString();
    EXPECT_EQ(f.File1->Path(), QDir::cleanPath(later));
    EXPECT_EQ(listed(f), QStringList{"x.frz"});
    EXPECT_EQ(frzfix::readBytes((later + "/x.frz").toStdString()), frzfix::expectedFile(x));
    for (const auto& file : frzfix::fixtureFolder())
        EXPECT_EQ(
            frzfix::readBytes((shown + "/" + QString::fromStdString(file.name)).toStdString()),
            file.content)
            << file.name;
}

// A close asked during a run was told the window closes by itself: it does, with no box,
// unless the run left a file as it was or met a fault, which one box tells before it goes.
TEST(Form1, ACloseDuringARunEndsWithoutABoxUnlessSomethingIsLeft) {
    const frzfix::Bytes a = frzfix::oldFile(2, 731);
    // Each case adds one thing to a folder that already holds a convertible a.frz. A recovered
    // file that then converts needs no box, a file that is no formation gets one without a
    // warning, and a real failure gets the exclamation mark.
    const struct {
        const char* what;
        std::function<void(const fs::path&)> extra;
        bool box;
        vb::MsgIcon icon;
        const char* text;
    } cases[] = {
        {"all converted",
         [](const fs::path& dir) { frzfix::writeBytes(dir / "n.frz", frzfix::newFile(1, 732)); },
         false, vb::MsgIcon::None, ""},
        {"recovered and converted",
         [&](const fs::path& dir) { frzfix::writeBytes(dir / "r.frz.bak", a); }, false,
         vb::MsgIcon::None, ""},
        {"no formation",
         [](const fs::path& dir) { frzfix::writeBytes(dir / "corta.frz", frzfix::Bytes(100, 7)); },
         true, vb::MsgIcon::None,
         "Fine\n\n1 file convertito\n0 file gi\u00e0 nel nuovo formato\n1 file non convertito\n\n"
         "Non convertiti:\n- corta.frz: troppo corto per un file di formazioni (100 byte)"},
        {"a failure",
         [](const fs::path& dir) {
             frzfix::writeBytes(dir / "b.frz", frzfix::oldFile(1, 733));
             // Two bytes are no formation, so recovery leaves them undecided, and they also block
             // the backup of b.frz. One leftover thus gives a line in both sections of the box.
             frzfix::writeBytes(dir / "b.frz.bak", {1, 2});
         },
         true, vb::MsgIcon::Exclamation,
         "Fine\n\n1 file convertito\n0 file gi\u00e0 nel nuovo formato\n1 file non convertito\n\n"
         "Da controllare (lasciati com'erano):\n"
         "- b.frz.bak: non \u00e8 una formazione del vecchio formato: lasciato com'\u00e8\n\n"
         "Non convertiti:\n"
         "- 58- File gi\u00e0 esistente: b.frz.bak (copia di riserva di b.frz)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir tmp;
        const fs::path dir = tmp.path().toStdString();
        frzfix::writeBytes(dir / "a.frz", a);
        c.extra(dir);
        Form1 f;
        f.Text1->setText(tmp.path());
        f.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        // Queued before the click, it fires when the run first lets events through, so the close
        // request arrives while the conversion is under way.
        QTimer::singleShot(0, &f, [&] { f.close(); });
        std::vector<vb::MsgBoxRequest> boxes;
        bool shownOnTheWindow = true;
        // Its own handler in place of the recorder, because the state of the window has to be read
        // at the very moment the box is asked for: once the click has returned it is too late to
        // tell which came first.
        const vb::ScopedMsgBoxHandler answer([&](const vb::MsgBoxRequest& r) {
            boxes.push_back(r);
            shownOnTheWindow = shownOnTheWindow && f.isVisible();
            return vb::MsgResult::Ok;
        });
        f.Command2->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !f.isVisible(); })) << "it closes by itself";
        EXPECT_EQ(f.findChild<QMessageBox*>("AvvisoChiusura"), nullptr);
        EXPECT_EQ(frzfix::readBytes(dir / "a.frz"), frzfix::expectedFile(a));
        if (!c.box) {
            // The message after << is evaluated only when the check fails, that is when there is a
            // box, so front() is not called on an empty vector.
            EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_EQ(boxes[0].icon, c.icon);
        EXPECT_TRUE(shownOnTheWindow) << "told before the window goes";
    }
}

// What the window shows reads as Italian: no tripled letter, a space after each stop and none
// before it, every accent, no English word.
TEST(Form1, VisibleTextsHaveNoSlips) {
    QTemporaryDir tmp;
    Form1 f;
    f.Text1->setText(tmp.path());
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    // Texts are gathered from the living widgets and not from a written list, so a label or button
    // added later is checked without a change here.
    QStringList texts{f.windowTitle()};
    for (const QLabel* l : f.findChildren<QLabel*>())
        texts << l->text() << l->toolTip();
    for (const QAbstractButton* b : f.findChildren<QAbstractButton*>())
        texts << b->text() << b->toolTip();
    // The note a close during a run shows.
    QTimer::singleShot(0, &f, [&] {
        f.close();
        if (const auto* note = f.findChild<QMessageBox*>("AvvisoChiusura"))
            texts << note->text();
    });
    vbtest::MsgBoxRecorder boxes;
    f.Command2->click();
    for (const auto& box : boxes.boxes)
        texts << box.text;
    // Without a floor, a search that found no widgets would leave the loop below with next to
    // nothing to check and the test would still pass. Labels and buttons add two entries each,
    // empty tool tips included.
    ASSERT_GE(texts.size(), 20);
    for (const QString& t : texts)
        EXPECT_EQ(vbtest::svisteItaliane(t), QStringList()) << t.toStdString();
}

TEST(Percorsi, AggiungiSlash) {
    // For "  /a/b  ", 8 characters, the trimming stops at first = 2 and last = 6, which leaves
    // "/a/b" and then gets its separator. Four blanks leave nothing and must stay empty, since a
    // separator alone would name the root. The tab is no blank here and stays.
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
        // The separator added is the system's own ('\\' on Windows).
        EXPECT_EQ(QDir::fromNativeSeparators(AggiungiSlash(c.in)), c.out);
    }
}

TEST(Percorsi, GetCartellaSpeciale) {
    // This folder is returned without QDir::cleanPath, unlike Desktop and Documents, so the check
    // also requires that the platform's path arrives with no trailing separator.
    EXPECT_EQ(GetCartellaSpeciale(26), QDir::toNativeSeparators(QDir::cleanPath(dataHome())));
    // An unknown number takes the default branch and gives a null QString, which compares equal to
    // "".
    EXPECT_EQ(GetCartellaSpeciale(9999), "");
}
