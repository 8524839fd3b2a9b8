/*
 * Drives the window and the update dialog on archive files in the test user's data folder, and
 * checks captions, message boxes and the bytes left on disk. A test writes its archive before the
 * host opens, because that is when the file is read. The Archivio fixture then closes the window
 * and the host and deletes the files, so the next test starts without them. Scaricamento adds a
 * local HTTP server with one address for each kind of good or bad answer. Message boxes go to
 * recorders or handlers that answer for the user.
 */
#include "archive/tests/support/LocalHttpServer.h"
#include "archive/update/ArchiveSource.h"
#include "platform/Twips.h"
#include "platform/testing/GuiTestSupport.h"
#include "stats/ui/DialogoAggiornaArchivio.h"
#include "stats/ui/Form1.h"
#include "stats/ui/ModOrvalisScript.h"
#include "stats/ui/tests/Disegno.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using vantero::Form1;

using orvalistest::fixtureArchive;
using orvalistest::makeZip;

namespace {

// The path the program reads as the user's own archive and writes on an update; its backup has
// ".bak" added.
QString userArchive() {
    return QDir(vbtest::datiUtente()).filePath("orvalis/storico.txt");
}

using orvalistest::fileBytes;
using orvalistest::writeFile;

// Keeps the event loop running while it waits, which network replies and timers need. False means
// that `ms` milliseconds passed first.
bool waitUntil(const std::function<bool()>& done, int ms = 10000) {
    return QTest::qWaitFor(done, ms);
}

struct Archivio : ::testing::Test {
    std::unique_ptr<Form1> form;
    // Lives as long as the test and takes the message boxes, except while a test has a recorder or
    // handler of its own in scope.
    vbtest::MsgBoxRecorder boxes;
    QTemporaryDir dir;

    void load() {
        form = std::make_unique<Form1>();
        form->Form_Load();
        // Only now is there a host to seed, since Form_Load opens it. The fixed seed makes the
        // runs repeatable.
        ModOrvalisScript::Host().seed(20261216);
    }
    void TearDown() override {
        // Tests that use the dialog alone have no window. Where there is one, it goes before the
        // host it reads from.
        if (form)
            form->close();
        form.reset();
        ModOrvalisScript::CloseHost();
        QFile::remove(userArchive());
        QFile::remove(userArchive() + ".bak");
    }
    QString lastBox() const { return boxes.boxes.empty() ? QString() : boxes.boxes.back().text; }
};

} // namespace

TEST_F(Archivio, PanelShowsTheSelectedDrawAndTheArchiveInUse) {
    writeFile(userArchive(), fixtureArchive(30));
    load();
    // Loading selects the newest draw. The fixture's draws are two days apart from 02/01/2020, so
    // draw 30 falls 58 days later, on 29/02/2020.
    EXPECT_EQ(form->PanArchivio->LabDataEstr->caption(), "30: sab 29/02/2020");
    EXPECT_EQ(form->PanArchivio->LabArchivio->caption(),
              "Archivio personale: 30 estr. al 29/02/2020");
    EXPECT_TRUE(form->PanArchivio->LabArchivio->toolTip().contains("dal gio 02/01/2020"));
    // The scroll bar's value is the draw number itself; draw 3 is four days after the first.
    form->HScroll1->setValue(3);
    EXPECT_EQ(form->PanArchivio->LabDataEstr->caption(), "3: lun 06/01/2020");
}

TEST_F(Archivio, UpdateFromAFileThroughTheWindow) {
    writeFile(userArchive(), fixtureArchive(30));
    load();
    // A run before the update, so that there is a row for the update to clear.
    form->ChkRuota[1]->setValue(1);
    form->Command1->click();
    ASSERT_EQ(form->ListView1->count(), 1);

    const QString zip = dir.filePath("storico.zip");
    writeFile(zip, makeZip({{"storico.txt", fixtureArchive(33)}}));
    // Answers the file choice with `zip` as long as it is in scope.
    const DialogoAggiornaArchivio::ScopedSceltaFile scelta([&] { return zip; });
    bool sawDialog = false;
    // The click on the update button does not return while the modal dialog is open. The click
    // inside the dialog is therefore queued first, and the dialog's own event loop delivers it.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<DialogoAggiornaArchivio*>(QApplication::activeModalWidget());
        sawDialog = d != nullptr;
        if (d)
            d->PbDaFile->click();
    });
    form->PanArchivio->PbAggiornaArchivio->click();

    ASSERT_TRUE(sawDialog);
    EXPECT_EQ(lastBox(), "Archivio aggiornato: 3 nuove estrazioni, ultima ven 06/03/2020.");
    // The range grows from 30 to 33 and the selection moves to the newest draw, although the user
    // had not touched the bar.
    EXPECT_EQ(form->HScroll1->maximum(), 33);
    EXPECT_EQ(form->HScroll1->value(), 33);
    EXPECT_EQ(form->LabIdEstr->caption(), "33");
    EXPECT_EQ(form->PanArchivio->LabDataEstr->caption(), "33: ven 06/03/2020");
    EXPECT_EQ(form->PanArchivio->LabArchivio->caption(),
              "Archivio personale: 33 estr. al 06/03/2020");
    EXPECT_EQ(form->ListView1->count(), 0); // rows of the old selection are gone
    // The new archive takes the user's file, and the previous one is kept byte for byte as the
    // backup.
    EXPECT_EQ(fileBytes(userArchive()), fixtureArchive(33));
    EXPECT_EQ(fileBytes(userArchive() + ".bak"), fixtureArchive(30));

    // A run on the newest draw uses the new numbers; nothing follows it, so no outcome.
    form->Command1->click();
    ASSERT_EQ(form->ListView1->count(), 1);
    EXPECT_EQ(form->ListView1->item(1)->text(), "Bari");
    EXPECT_FALSE(form->ListView1->item(1)->subItem(1).isEmpty());
    EXPECT_TRUE(form->ListView1->item(1)->subItem(4).isEmpty());
    // The fixture has three lines a draw, so draw 33 starts at index 32 * 3 = 96 with Bari's line.
    // Its fields are the date, the wheel and the numbers, which puts the first number at index 2.
    EXPECT_EQ(ModOrvalisScript::DrawnNumber(33, 1, 1, 0),
              fixtureArchive(33).split('\n').at(32 * 3).split('\t').at(2).toInt());
}

TEST_F(Archivio, TheUpdateButtonIsLockedDuringARun) {
    writeFile(userArchive(), fixtureArchive(30));
    load();
    form->ChkRuota[1]->setValue(1);
    bool lockedDuringRun = false;
    // The click on Command1 returns when the run is over, so the button's state has to be read
    // from inside it. The label's change to "Bari" gives that moment; if it did not come, the flag
    // would stay false and the test would fail.
    QObject::connect(form->LabRuota, &vb::Label::Change, form.get(), [&] {
        if (form->LabRuota->caption() == "Bari")
            lockedDuringRun = !form->PanArchivio->PbAggiornaArchivio->isEnabled();
    });
    form->Command1->click();
    EXPECT_TRUE(lockedDuringRun);
    EXPECT_TRUE(form->PanArchivio->PbAggiornaArchivio->isEnabled());
}

TEST_F(Archivio, ADamagedUserArchiveOffersTheIncludedOne) {
    // The second line has four numbers instead of five, hence "riga 2" in the message.
    const QByteArray damaged = "2020/01/01\tBA\t1\t2\t3\t4\t5\n2020/01/02\tBA\t1\t2\t3\t4\n";
    writeFile(userArchive(), damaged);
    {
        // Takes the question in place of the fixture's recorder and answers it with Yes.
        vbtest::MsgBoxRecorder answer(vb::MsgResult::Yes);
        load();
        ASSERT_EQ(answer.boxes.size(), 1u);
        const QString text = answer.boxes[0].text;
        EXPECT_TRUE(text.contains("storico.txt\", riga 2")) << text.toStdString();
        EXPECT_TRUE(text.contains("archivio incluso")) << text.toStdString();
        EXPECT_EQ(answer.boxes[0].buttons, vb::MsgButtons::YesNo);
    }
    EXPECT_TRUE(ModOrvalisScript::HostOpen());
    EXPECT_FALSE(ModOrvalisScript::Host().usesUserArchive());
    // The built-in archive: in these tests the fixture of tests/data.
    EXPECT_EQ(form->PanArchivio->LabArchivio->caption(),
              "Archivio incluso: 60 estr. al 21/05/2019");
    // Said once, not "Archivio incluso: … incluso nel programma".
    EXPECT_EQ(form->PanArchivio->LabArchivio->toolTip().count("incluso"), 1)
        << form->PanArchivio->LabArchivio->toolTip().toStdString();
    EXPECT_TRUE(form->PanArchivio->LabArchivio->toolTip().contains("60 estrazioni"));
    EXPECT_EQ(form->HScroll1->maximum(), 60);
    // Accepting the included archive leaves the damaged file as it was, for the user to repair or
    // replace.
    EXPECT_EQ(fileBytes(userArchive()), damaged);

    // The question comes when the archive is opened, so the other answer needs a new window and a
    // closed host.
    form.reset();
    ModOrvalisScript::CloseHost();
    vbtest::MsgBoxRecorder no(vb::MsgResult::No);
    form = std::make_unique<Form1>();
    // With No the start ends in an exception and no host stays open behind it.
    EXPECT_THROW(form->Form_Load(), ModOrvalisScript::AvvioRifiutato);
    EXPECT_FALSE(ModOrvalisScript::HostOpen());
    EXPECT_EQ(fileBytes(userArchive()), damaged);
}

TEST_F(Archivio, TheDialogMergesWithTheArchiveOnDiskNotItsCopy) {
    writeFile(userArchive(), fixtureArchive(30));
    load();
    // The dialog is built while the archive has 30 draws; the file changes under it further down.
    DialogoAggiornaArchivio d(ModOrvalisScript::Host().archive(), "archivio personale",
                              userArchive());
    d.onAggiornato = [&](orvalis::UpdateResult& r) { form->ArchivioAggiornato(r); };
    // Another Vantero, from the command line, brings three draws while the dialog is open.
    writeFile(userArchive(), fixtureArchive(33));

    const QString same = dir.filePath("stesso.txt");
    writeFile(same, fixtureArchive(33));
    // Against the 30 draws the dialog was given, this file would bring three new ones. Against the
    // file on disk it brings none, and that is the comparison the message must reflect.
    d.ImportaFile(same);
    EXPECT_EQ(lastBox(), "L'archivio è già aggiornato.");
    // The window now shows what is on disk.
    EXPECT_EQ(form->HScroll1->maximum(), 33);

    const QString more = dir.filePath("nuove.txt");
    writeFile(more, fixtureArchive(36, 33));
    d.ImportaFile(more);
    // Counted from the 33 draws on disk, 36 - 33 = 3. The result equals a complete archive of 36
    // draws, so the merge lost and doubled nothing.
    EXPECT_EQ(lastBox(), "Archivio aggiornato: 3 nuove estrazioni, ultima gio 12/03/2020.");
    EXPECT_EQ(fileBytes(userArchive()), fixtureArchive(36));
    EXPECT_EQ(form->HScroll1->maximum(), 36);
}

TEST_F(Archivio, AnArchiveThatCannotBeRealCountsAsDamagedAtStart) {
    QByteArray cut = fixtureArchive(30);
    // Cuts from Roma's line of the last draw to the end, which leaves 29/02/2020 with Bari alone.
    cut.truncate(cut.indexOf("2020/02/29\tRM"));
    // Dates are reckoned from today, so the cases stay in the future whenever the test runs.
    const QByteArray tomorrow = QDate::currentDate().addDays(1).toString("yyyy/MM/dd").toLatin1();
    const QByteArray later = QDate::currentDate().addDays(3).toString("yyyy/MM/dd").toLatin1();
    // A complete draw with its three wheels, so that the date is the one thing that can be wrong
    // with it.
    const auto drawOn = [](const QByteArray& date) {
        QByteArray lines;
        for (const char* code : {"BA", "RM", "RN"})
            lines += date + '\t' + code + "\t1\t2\t3\t4\t5\n";
        return lines;
    };
    struct Case {
        const char* what;
        QByteArray text;
        QString fault; // empty: the archive is used
    };
    // A draw dated tomorrow is still accepted and one three days ahead is refused; the day between
    // is not tried here.
    const Case cases[] = {
        {"a cut last draw", cut, "sab 29/02/2020, è incompleta: mancano le ruote di Roma"},
        {"a draw in three days", fixtureArchive(30) + drawOn(later), "data futura"},
        {"a draw tomorrow", fixtureArchive(30) + drawOn(tomorrow), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(userArchive(), c.text);
        // New for each case, so the count of boxes below belongs to this case alone.
        vbtest::MsgBoxRecorder answer(vb::MsgResult::Yes);
        load();
        if (c.fault.isEmpty()) {
            EXPECT_TRUE(answer.boxes.empty());
            EXPECT_TRUE(ModOrvalisScript::Host().usesUserArchive());
        } else {
            ASSERT_EQ(answer.boxes.size(), 1u);
            EXPECT_TRUE(answer.boxes[0].text.contains(c.fault))
                << answer.boxes[0].text.toStdString();
            EXPECT_TRUE(answer.boxes[0].text.contains("archivio incluso"));
            EXPECT_FALSE(ModOrvalisScript::Host().usesUserArchive());
        }
        // Used or refused, the user's file keeps its bytes.
        EXPECT_EQ(fileBytes(userArchive()), c.text);
        // Done by hand because TearDown runs once, after the last case, while each case has to
        // read its own file.
        form.reset();
        ModOrvalisScript::CloseHost();
    }
}

TEST_F(Archivio, AnUpdateReplacesADamagedArchiveEvenWithNothingNew) {
    const QByteArray damaged = "2020/01/01\tBA\t1\t2\t3\t4\t5\n2020/01/02\tBA\t1\t2\t3\t4\n";
    writeFile(userArchive(), damaged);
    {
        // Yes puts the included archive in use while the damaged file stays on disk.
        vbtest::MsgBoxRecorder answer(vb::MsgResult::Yes);
        load();
    }
    // The file brings exactly the included archive (in these tests the fixture of tests/data).
    const DialogoAggiornaArchivio::ScopedSceltaFile scelta(
        [] { return QStringLiteral(TEST_DATA_DIR "/archivio-prova.txt"); });
    // Queued before the click that opens the modal dialog, as in UpdateFromAFileThroughTheWindow.
    QTimer::singleShot(0, [&] {
        if (auto* d = qobject_cast<DialogoAggiornaArchivio*>(QApplication::activeModalWidget()))
            d->PbDaFile->click();
    });
    form->PanArchivio->PbAggiornaArchivio->click();
    // The chosen file has the same draws as the archive in use, so a comparison of draws alone
    // would find nothing to write. The damaged file must be replaced all the same, and the message
    // says so.
    EXPECT_TRUE(lastBox().contains("danneggiato")) << lastBox().toStdString();
    EXPECT_EQ(fileBytes(userArchive() + ".bak"), damaged);
    // Read again from disk, to show that what was written loads as an archive of 60 draws.
    const auto written = orvalis::DrawArchive::load(userArchive());
    ASSERT_TRUE(written) << written.error().description();
    EXPECT_EQ(written->drawCount(), 60);
    EXPECT_TRUE(ModOrvalisScript::Host().usesUserArchive());
}

TEST_F(Archivio, LeftoversOfAKilledUpdateGoAtStart) {
    writeFile(userArchive(), fixtureArchive(30));
    // The archive's name with a dot and six characters, the form QSaveFile gives its temporary
    // file. The archive beside it must survive the clearing.
    const QString leftover = userArchive() + ".k3Yz9Q";
    writeFile(leftover, "metà archivio");
    load();
    EXPECT_FALSE(QFile::exists(leftover));
    EXPECT_EQ(fileBytes(userArchive()), fixtureArchive(30));
}

TEST_F(Archivio, PanelKeepsClearOfTheOtherControls) {
    // At another screen scale the twips round to other pixels, and the exact rectangles below
    // would not match.
    if (vb::TPPX() != 15 || vb::TPPY() != 15)
        GTEST_SKIP() << "the design figures are for 15 twips per pixel";
    writeFile(userArchive(), fixtureArchive(30));
    load();
    form->show();
    QWidget* band = form->SSPanel1;
    if (!testiNelDisegno(*form))
        GTEST_SKIP() << "the archive corner's texts are wider here than the design's 3200 twips";
    // geometry() is relative to a widget's own parent; mapping to the band makes widgets at
    // different depths comparable.
    const auto inBand = [&](QWidget* w) { return QRect(w->mapTo(band, QPoint(0, 0)), w->size()); };
    const QRect labels = inBand(form->PanArchivio);
    const QRect button = inBand(form->PanArchivio->PbAggiornaArchivio);
    // The labels end at 60 + 510 = 570 twips, 30 above the button's top at 600.
    EXPECT_EQ(labels, vb::twipsRect(11600, 60, 3200, 510));
    EXPECT_EQ(button, vb::twipsRect(11600, 600, 1650, 270));
    // Room kept for the two small buttons beside it.
    for (const QRect& reserved :
         {vb::twipsRect(13300, 600, 950, 270), vb::twipsRect(14300, 600, 480, 270)}) {
        EXPECT_FALSE(labels.intersects(reserved));
        EXPECT_FALSE(button.intersects(reserved));
    }

    // 991 pixels is the design's width, 14865 twips at 15 to the pixel. Going on to 700 and then
    // 1500 also tests the way back from narrow to wide.
    for (int width : {991, 700, 1500}) {
        SCOPED_TRACE(width);
        form->resize(width, form->height());
        const QRect l = inBand(form->PanArchivio),
                    b = inBand(form->PanArchivio->PbAggiornaArchivio);
        // Direct children only: their geometry() is already in the band's coordinates, like `l`
        // and `b`.
        for (QWidget* seed : band->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (seed == form->PanArchivio || seed == form->PanArchivio->PbAggiornaArchivio)
                continue;
            EXPECT_FALSE(l.intersects(seed->geometry())) << seed->metaObject()->className();
            EXPECT_FALSE(b.intersects(seed->geometry())) << seed->metaObject()->className();
        }
        if (form->PanArchivio->isVisible()) {
            EXPECT_LE(l.right(), band->width());
        }
        if (form->PanArchivio->PbAggiornaArchivio->isVisible()) {
            EXPECT_LE(b.right(), band->width());
        }
    }
}

// Downloads from a server on this machine, through the dialog as the user drives it.
struct Scaricamento : Archivio {
    orvalistest::LocalHttpServer server;
    const QByteArray before = fixtureArchive(30);

    void SetUp() override {
        // Forgets an address remembered by an earlier test, so the dialog starts from its default
        // one.
        QSettings().remove("archivio");
        writeFile(userArchive(), before);
        QByteArray badLine = fixtureArchive(33);
        badLine.insert(badLine.indexOf("2020/03/02"), "2020/03/01\tRM\t1\t2\t3\t4\t91\n");
        const QByteArray good = makeZip({{"storico.txt", fixtureArchive(33)}});
        using Answer = orvalistest::LocalHttpServer::Answer;
        const auto body = [](QByteArray bytes, QByteArray type = "application/zip") {
            Answer a;
            a.body = std::move(bytes);
            a.contentType = std::move(type);
            return a;
        };
        server.serve("/good.zip", body(good));
        Answer moved;
        moved.status = 302;
        moved.location = "/good.zip";
        server.serve("/moved", moved);
        server.serve("/bad-line.zip", body(makeZip({{"storico.txt", badLine}})));
        // A zip keeps its directory at the end, so the first half cannot be opened as one.
        server.serve("/truncated.zip", body(good.left(good.size() / 2)));
        server.serve("/page", body("<!DOCTYPE html><html><head><title>Avviso</title></head></html>",
                                   "text/html"));
        // Sends 10 bytes, announces the full length and then goes silent, so that the wait for
        // data has to run out.
        Answer stall = body(good.left(10));
        stall.stall = true;
        stall.declaredLength = good.size();
        server.serve("/stall.zip", stall);
        // Announces one byte more than the limit and sends no body. The refusal has to come from
        // the announced length; waiting for data would end in the message for silence instead.
        Answer declaredTooBig;
        declaredTooBig.stall = true;
        declaredTooBig.declaredLength = orvalis::kMaxArchiveBytes + 1;
        server.serve("/declared-too-big.zip", declaredTooBig);
        // Here no length is announced, so the limit can be noticed only by counting the bytes as
        // they arrive.
        Answer endless =
            body(QByteArray(orvalis::kMaxArchiveBytes + 1, 'x'), "application/octet-stream");
        endless.withoutLength = true;
        server.serve("/endless", endless);
    }

    // Downloads `path` and waits for the dialog to finish; the text of its message box.
    QString download(DialogoAggiornaArchivio& d, const QString& address) {
        // The boxes shown so far: without this count, the message of an earlier download would
        // pass for the answer to this one.
        const std::size_t seen = boxes.boxes.size();
        d.TxtIndirizzo->setText(address);
        d.Scarica();
        EXPECT_TRUE(waitUntil([&] { return !d.scaricando() && boxes.boxes.size() > seen; }, 20000));
        return lastBox();
    }

    std::unique_ptr<DialogoAggiornaArchivio> dialog() {
        // No window here: the dialog needs just an open host for its archive.
        ModOrvalisScript::OpenHost();
        auto d = std::make_unique<DialogoAggiornaArchivio>(ModOrvalisScript::Host().archive(),
                                                           "archivio personale", userArchive());
        // 300 ms without data, so the silent answer fails quickly.
        d->setAttesaMassima(300);
        return d;
    }
};

TEST_F(Scaricamento, EveryFailureNamesTheCauseAndChangesNothing) {
    auto d = dialog();
    QTcpServer closed;
    // Port 0 lets the system pick a free port. Once the socket is closed nobody listens there, and
    // a connection to it is refused.
    closed.listen(QHostAddress::LocalHost, 0);
    const QString refused =
        QStringLiteral("http://127.0.0.1:%1/storico.zip").arg(closed.serverPort());
    closed.close();

    struct Case {
        const char* path;
        QStringList parts;
    };
    // "/missing.zip" is not among the addresses set in SetUp, hence the 404.
    const Case cases[] = {
        {"/bad-line.zip", {"(storico.txt)\", riga 91:", "fuori dall'intervallo"}},
        {"/truncated.zip", {"danneggiato o incompleto"}},
        {"/page", {"pagina web"}},
        {"/missing.zip", {"404", "Not Found"}},
        {"/stall.zip", {"nessun dato ricevuto"}},
        {"/declared-too-big.zip", {"supera il limite di 64 MB"}},
        {"/endless", {"supera il limite di 64 MB"}},
    };
    // The same dialog takes every case in turn, so each one also shows that the failure before it
    // left the dialog usable.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const QString address = server.url(c.path);
        const QString message = download(*d, address);
        EXPECT_TRUE(message.contains(address)) << message.toStdString();
        for (const QString& part : c.parts)
            EXPECT_TRUE(message.contains(part)) << message.toStdString();
        EXPECT_TRUE(message.contains("L'archivio in uso non è stato modificato."))
            << message.toStdString();
        EXPECT_EQ(boxes.boxes.back().icon, vb::MsgIcon::Critical);
        EXPECT_EQ(fileBytes(userArchive()), before);
        // Without a backup on disk, the failed download did not get as far as replacing the
        // archive.
        EXPECT_FALSE(QFile::exists(userArchive() + ".bak"));
        EXPECT_TRUE(d->PbScarica->isEnabled());
    }
    SCOPED_TRACE("refused");
    const QString message = download(*d, refused);
    EXPECT_TRUE(message.contains(refused) && message.contains("connessione rifiutata"))
        << message.toStdString();
    EXPECT_EQ(fileBytes(userArchive()), before);
}

TEST_F(Scaricamento, ARedirectIsFollowedAndTheAddressRemembered) {
    auto d = dialog();
    // The default address, since SetUp removed the remembered one.
    EXPECT_EQ(d->TxtIndirizzo->text(),
              "https://www.brightstarlottery.it/STORICO_ESTRAZIONI_LOTTO/storico.zip");
    bool updated = false;
    d->onAggiornato = [&](orvalis::UpdateResult& r) { updated = r.newDraws == 3; };
    EXPECT_EQ(download(*d, server.url("/moved")),
              "Archivio aggiornato: 3 nuove estrazioni, ultima ven 06/03/2020.");
    EXPECT_TRUE(updated);
    EXPECT_EQ(fileBytes(userArchive()), fixtureArchive(33));
    EXPECT_EQ(d->result(), QDialog::Accepted);
    // What is remembered is the address the user typed, not "/good.zip" where the redirect led.
    EXPECT_EQ(DialogoAggiornaArchivio::indirizzoMemorizzato(), server.url("/moved"));
    ModOrvalisScript::CloseHost();
    EXPECT_EQ(dialog()->TxtIndirizzo->text(), server.url("/moved"));
}

TEST_F(Scaricamento, AnnullaStopsAtOnce) {
    auto d = dialog();
    // A minute, longer than the test waits, so that the download ends through the button and not
    // for lack of data.
    d->setAttesaMassima(60000);
    d->TxtIndirizzo->setText(server.url("/stall.zip"));
    d->Scarica();
    // Waits until the request has reached the server; a click before that might stop a download
    // not yet under way.
    ASSERT_TRUE(waitUntil([&] { return server.requests() > 0; }));
    EXPECT_TRUE(d->scaricando());
    EXPECT_EQ(d->PbAnnulla->text(), "Annulla");
    d->PbAnnulla->click();
    // Read straight after the click, with no wait between: stopping must not depend on a later
    // event.
    EXPECT_FALSE(d->scaricando());
    EXPECT_TRUE(d->PbScarica->isEnabled());
    EXPECT_EQ(d->PbAnnulla->text(), "Chiudi");
    // The user asked for the stop, so no message reports it as a failure.
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(fileBytes(userArchive()), before);
}

// A window narrower than the band's design: the archive corner moves below the band's controls
// instead of shortening its texts to "7…"; nothing lands on "ESEGUI" or on another control.
TEST_F(Archivio, ANarrowWindowMovesTheCornerBelowRatherThanShorteningIt) {
    writeFile(userArchive(), fixtureArchive(30));
    load();
    form->show();
    // Visibility and sizes are checked below, so the window has to be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QWidget* band = form->SSPanel1;
    if (!testiNelDisegno(*form))
        GTEST_SKIP() << "the archive corner's texts are wider here than the design's 3200 twips";
    const auto inBand = [&](QWidget* w) { return QRect(w->mapTo(band, QPoint(0, 0)), w->size()); };
    const QList<QWidget*> corner{form->PanArchivio, form->PanArchivio->PbAggiornaArchivio,
                                 form->PbVerifica, form->PbAiuto};
    // At 15 twips per pixel the widths are 991, 971, 792, 660 and 495: the design's own, one just
    // too narrow, then ever tighter ones.
    const int design = vb::twipsToPixelsX(14865);
    for (int width : {design, design - 20, design * 4 / 5, design * 2 / 3, design / 2}) {
        SCOPED_TRACE(width);
        form->resize(width, 600);
        const struct {
            vb::Label* label;
            const char* text;
        } labels[] = {
            {form->PanArchivio->LabDataEstr, "30: sab 29/02/2020"},
            {form->PanArchivio->LabArchivio, "Archivio personale: 30 estr. al 29/02/2020"}};
        for (const auto& l : labels) {
            // The caption holds what elide() left, so equality with the whole text means nothing
            // was cut. The measure after it checks that the text also fits inside the frame.
            EXPECT_EQ(l.label->caption(), QString::fromUtf8(l.text));
            EXPECT_LE(QFontMetrics(l.label->font()).horizontalAdvance(l.label->caption()),
                      l.label->contentsRect().width());
            EXPECT_TRUE(l.label->isVisible());
        }
        for (QWidget* piece : corner) {
            SCOPED_TRACE(piece->objectName().toStdString());
            const QRect r = inBand(piece);
            EXPECT_TRUE(piece->isVisible());
            EXPECT_TRUE(band->rect().contains(r)) << "whole, inside the band";
            EXPECT_FALSE(r.intersects(form->Command1->geometry())) << "clear of ESEGUI";
            // Hidden controls are passed over, as they keep a geometry but cover nothing.
            for (QWidget* other : band->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (other != piece && other->isVisible()) {
                    EXPECT_FALSE(r.intersects(other->geometry()))
                        << other->metaObject()->className();
                }
            }
        }
        // The list starts below the band, however tall it grew.
        EXPECT_GT(form->ListView1->y(), band->geometry().bottom());
        EXPECT_GT(form->ListView1->height(), 0);
    }
    // Wide again: the design's place.
    form->resize(design, 600);
    // The same rectangle as in PanelKeepsClearOfTheOtherControls, and the band is back to its 945
    // twips: the narrow layouts leave no trace.
    EXPECT_EQ(inBand(form->PanArchivio->PbAggiornaArchivio), vb::twipsRect(11600, 600, 1650, 270));
    EXPECT_EQ(band->height(), vb::twipsToPixelsY(945));
}

// After an update the dialog names the archive now in use, before its final message shows.
TEST_F(Archivio, TheDialogShowsTheArchiveInUseAfterAnUpdate) {
    writeFile(userArchive(), fixtureArchive(30));
    load();
    const auto& inUso = ModOrvalisScript::Host().archive();
    DialogoAggiornaArchivio d(inUso, DialogoAggiornaArchivio::descrizione(inUso, true),
                              userArchive());
    d.onAggiornato = [&](orvalis::UpdateResult& r) { form->ArchivioAggiornato(r); };
    EXPECT_EQ(d.LabInUso->text(),
              "In uso: archivio personale, 30 estrazioni, ultima sab 29/02/2020.");

    QStringList headerAtMessage;
    // Notes the dialog's header at the moment each box opens. Read after ImportaFile had returned,
    // it would not tell whether the header changed before the message or after it.
    const vb::ScopedMsgBoxHandler seen([&](const vb::MsgBoxRequest& box) {
        headerAtMessage << box.text + " | " + d.LabInUso->text();
        return vb::MsgResult::Ok;
    });
    const QString more = dir.filePath("nuove.txt");
    writeFile(more, fixtureArchive(33));
    d.ImportaFile(more);
    // The same file again: compared with the archive now in use, nothing is new.
    d.ImportaFile(more);
    // One entry for each import, in order, so a missing or an extra message fails here too.
    EXPECT_EQ(headerAtMessage,
              (QStringList{"Archivio aggiornato: 3 nuove estrazioni, ultima ven 06/03/2020. | "
                           "In uso: archivio personale, 33 estrazioni, ultima ven 06/03/2020.",
                           "L'archivio è già aggiornato. | "
                           "In uso: archivio personale, 33 estrazioni, ultima ven 06/03/2020."}));
    EXPECT_EQ(form->HScroll1->maximum(), 33);
}
