// What keeps an update honest: one writer at a time, files checked against reality before
// anything is written, limits on what is read and downloaded, and messages that say what
// happened.
#include "archive/tests/support/LocalHttpServer.h"
#include "archive/update/ArchiveDownload.h"
#include "archive/update/ArchiveSource.h"
#include "archive/update/ArchiveUpdate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QSysInfo>
#include <QTemporaryDir>

#include "platform/testing/Wine.h"

#include <gtest/gtest.h>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace orvalis;
using orvalistest::fileBytes;
using orvalistest::fixtureArchive;
using orvalistest::writeFile;

namespace {

// The network and the local server need an application object and its event loop.
struct Application : ::testing::Environment {
    // QCoreApplication keeps a reference to argc and the argv pointer, so all three are members
    // that live as long as the application. The name takes 19 characters and its closing zero,
    // which fills the 20 bytes.
    int argc = 1;
    char name[20] = "archive_update_test";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
    void SetUp() override { app = std::make_unique<QCoreApplication>(argc, argv); }
    // The application goes while the test program is still running, not during the destruction of
    // static objects.
    void TearDown() override { app.reset(); }
};
// Registered during static initialisation, before the tests run. GoogleTest takes ownership of the
// object and deletes it; the variable is there only so that the call is made.
[[maybe_unused]] auto* const kApplication = ::testing::AddGlobalTestEnvironment(new Application);

// The text the user would read, so the tests check the Italian wording itself and not only that
// some error came.
QString messageOf(const vb::VbError& e) {
    return errorText(e);
}

// `text` without the lines of `date` on the given wheels.
QByteArray without(QByteArray text, const QByteArray& date, const QList<QByteArray>& codes) {
    // The tabs around the code make the match a whole field. Each line is cut from its date up to
    // and including its newline, so the lines around it stay intact and the line must end in one.
    // A code not found on that date changes nothing.
    for (const QByteArray& code : codes) {
        const qsizetype at = text.indexOf(date + '\t' + code + '\t');
        if (at >= 0)
            text.remove(at, text.indexOf('\n', at) + 1 - at);
    }
    return text;
}

// The dates of the fixture from draw `from` to draw `to` (1-based).
QByteArray draws(int from, int to) {
    // The second argument is how many leading draws to leave out: draws(34, 36) asks for 36 draws
    // without the first 33.
    return fixtureArchive(to, from - 1);
}

// Each test starts with two new temporary folders: an included archive of 20 draws, and no user
// archive until the test writes one. Today is fixed at kToday, so the checks on future dates give
// the same result whatever day the tests run.
struct UserFolder : ::testing::Test {
    QTemporaryDir dir;
    QTemporaryDir includedDir;
    QString user() const { return dir.filePath("orvalis/storico.txt"); }
    QString included() const { return includedDir.filePath("incluso.txt"); }
    // 2020/03/15: after every draw of fixtureArchive(35).
    static constexpr int kToday = 20200315;

    void SetUp() override { writeFile(included(), fixtureArchive(20)); }
    UserArchive target(int lockWaitMs = 5000) const {
        return UserArchive{user(), included(), kToday, lockWaitMs};
    }
    // Runs one whole update as if `text` had come from a file named nuovo.txt. A test that expects
    // the lock to be held passes a short wait so that it does not sit through the default five
    // seconds.
    vb::Result<UpdateResult> update(const QByteArray& text, int lockWaitMs = 5000) {
        return updateUserArchive(ArchiveText{text, "nuovo.txt"}, target(lockWaitMs));
    }
};

} // namespace

TEST_F(UserFolder, EveryMergeReadsTheArchiveOnDiskAgain) {
    // The window read 30 draws; another Vantero then wrote 33. The window's update must keep
    // those three as well as its own.
    writeFile(user(), fixtureArchive(30));
    writeFile(user(), fixtureArchive(33));
    // The text brings draws 34 to 36 only. The 36 expected below can come out only if the merge
    // starts from the 33 now on disk; from the earlier 30, draws 31 to 33 would be missing.
    const auto r = update(draws(34, 36));
    ASSERT_TRUE(r) << r.error().description();
    EXPECT_EQ(r->status, UpdateResult::Status::Updated);
    EXPECT_EQ(fileBytes(user()), fixtureArchive(36));
    ASSERT_TRUE(r->archive);
    EXPECT_EQ(r->archive->drawCount(), 36);

    // Nothing new for the disk, yet newer than the window's copy: the archive found is given.
    const auto again = update(fixtureArchive(36));
    ASSERT_TRUE(again);
    // With nothing written, the archive comes back in `found` and not in `archive`; a caller
    // holding an older copy takes it from there.
    EXPECT_EQ(again->status, UpdateResult::Status::AlreadyCurrent);
    ASSERT_TRUE(again->found);
    EXPECT_EQ(again->found->drawCount(), 36);
}

TEST_F(UserFolder, ASecondWriterWaitsThenNamesTheHolder) {
    writeFile(user(), fixtureArchive(30));
    // Held by this same process through a second lock object. QLockFile refuses it all the same,
    // and the holder it names is therefore our own process number and host, which the message is
    // checked for.
    QLockFile other(lockFilePath(user()));
    ASSERT_TRUE(other.tryLock(0));
    const auto r = update(fixtureArchive(33), 50);
    ASSERT_FALSE(r);
    const QString message = messageOf(r.error());
    EXPECT_TRUE(message.contains(QString::number(QCoreApplication::applicationPid())))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QSysInfo::machineHostName(), Qt::CaseInsensitive))
        << message.toStdString();
    EXPECT_TRUE(message.contains("in aggiornamento")) << message.toStdString();
    // An update that never got the lock must leave the file as it was.
    EXPECT_EQ(fileBytes(user()), fixtureArchive(30));

    // The same update goes through once the lock is free, so the refusal came from the lock and
    // not from the text.
    other.unlock();
    const auto after = update(fixtureArchive(33), 50);
    ASSERT_TRUE(after) << after.error().description();
    EXPECT_EQ(fileBytes(user()), fixtureArchive(33));
}

TEST_F(UserFolder, TheLockOfADeadProcessIsTakenOver) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "needs fork() for the number of a process that has ended";
#else
    writeFile(user(), fixtureArchive(30));
    // A lock file as Qt writes it, naming a process that has ended.
    QByteArray lockText;
    {
        // The file is copied while the lock is held, because the lock object deletes it when the
        // block ends. What is written back later is then a file that no living lock object stands
        // behind.
        QLockFile mine(lockFilePath(user()));
        ASSERT_TRUE(mine.tryLock(0));
        lockText = fileBytes(lockFilePath(user()));
    }
    // A child that has ended and been reaped: its number names no process now.
    const pid_t gone = ::fork();
    // The child leaves with _exit, not exit: it shares copies of the parent's buffers and test
    // state, and must neither flush nor tear them down.
    if (gone == 0)
        ::_exit(0);
    ASSERT_GT(gone, 0);
    // Until it is waited for, an ended child remains as a zombie whose number still counts as a
    // running process, and the lock would look held.
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const qint64 deadPid = gone;
    // The process number is the first line of the lock file. The other lines stay as Qt wrote
    // them, the host name among them: a process number can be checked only on the machine it
    // belongs to.
    lockText.replace(0, lockText.indexOf('\n'), QByteArray::number(deadPid));
    writeFile(lockFilePath(user()), lockText);

    const auto r = update(fixtureArchive(33), 50);
    ASSERT_TRUE(r) << r.error().description();
    EXPECT_EQ(fileBytes(user()), fixtureArchive(33));
#endif
}

TEST_F(UserFolder, FilesThatCannotBeRealAreRefusedBeforeAnythingIsWritten) {
    writeFile(user(), fixtureArchive(30));
    // Draw 31 cut after its first wheel, as a download broken in the middle of the last draw.
    const QByteArray cut = without(fixtureArchive(31), "2020/03/02", {"RM", "RN"});
    // Two days after kToday (15 March), with all three wheels present, so the date is the only
    // thing wrong with it.
    const QByteArray future = fixtureArchive(30) + "2020/03/17\tBA\t1\t2\t3\t4\t5\n"
                                                   "2020/03/17\tRM\t1\t2\t3\t4\t5\n"
                                                   "2020/03/17\tRN\t1\t2\t3\t4\t5\n";
    // A draw in the middle that lacks a wheel drawn before and after it.
    const QByteArray hole = without(fixtureArchive(34), "2020/03/04", {"RN"});
    // `parts` lists pieces of the message that must all appear: the date with its weekday, the
    // kind of fault and, where one is lacking, the wheels by name and not by code.
    struct Case {
        const char* what;
        QByteArray text;
        QStringList parts;
    };
    const Case cases[] = {
        {"a cut last draw", cut, {"lun 02/03/2020", "incompleta", "Roma, Nazionale"}},
        {"a draw after tomorrow", future, {"mar 17/03/2020", "data futura"}},
        {"a middle draw without a wheel", hole, {"mer 04/03/2020", "manca la ruota di Nazionale"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The archive on disk is the same 30 draws in every round, because each refusal has to
        // leave it untouched; that is why it is written once, before the loop.
        const auto r = update(c.text);
        ASSERT_FALSE(r);
        const QString message = messageOf(r.error());
        for (const QString& part : c.parts)
            EXPECT_TRUE(message.contains(part)) << message.toStdString();
        EXPECT_TRUE(message.contains("non è stato modificato")) << message.toStdString();
        // The unchanged bytes and the absent .bak go together: the refusal has to come before the
        // backup is made as well as before the archive is replaced.
        EXPECT_EQ(fileBytes(user()), fixtureArchive(30));
        EXPECT_FALSE(QFile::exists(user() + ".bak"));
    }

    // Tomorrow is still today somewhere: a draw dated one day ahead is accepted.
    const QByteArray tomorrow = fixtureArchive(30) + "2020/03/16\tBA\t1\t2\t3\t4\t5\n"
                                                     "2020/03/16\tRM\t1\t2\t3\t4\t5\n"
                                                     "2020/03/16\tRN\t1\t2\t3\t4\t5\n";
    // The user's archive still holds its 30 draws after the refusals above, so this draw of 16
    // March is new and the result is Updated.
    const auto r = update(tomorrow);
    ASSERT_TRUE(r) << r.error().description();
    EXPECT_EQ(r->status, UpdateResult::Status::Updated);
}

TEST_F(UserFolder, DrawsFilledInBeforeTheLastAreNamed) {
    // The archive lacks draws 11 and 12; a file ending before its last draw brings them.
    writeFile(user(), draws(1, 10) + draws(13, 30));
    // Eleven draws come in. Draws 5 to 10 and 13 to 15 are already there, which leaves 11 and 12
    // as the two new ones.
    const auto r = update(draws(5, 15));
    ASSERT_TRUE(r) << r.error().description();
    EXPECT_EQ(r->status, UpdateResult::Status::Updated);
    EXPECT_EQ(r->newDraws, 2);
    // Two draws put in after the tenth push the later ones along: what was draw 11 of the old
    // archive is now draw 13. Draw numbers remembered from before no longer point at the same
    // dates, and this flag says so.
    EXPECT_TRUE(r->indexesChanged);
    EXPECT_TRUE(r->message.contains("Inserite prima dell'ultima estrazione già presente: "
                                    "mer 22/01/2020, ven 24/01/2020."))
        << r->message.toStdString();
    // The filled archive must equal the unbroken fixture byte for byte, so the two draws went in
    // at their place by date and not at the end.
    EXPECT_EQ(fileBytes(user()), fixtureArchive(30));
}

TEST_F(UserFolder, ADamagedOrPoisonedUserArchiveIsReplacedAndKept) {
    // Draw 31 is left with its Bari line alone.
    const QByteArray cutLast = without(fixtureArchive(31), "2020/03/02", {"RM", "RN"});
    const QByteArray future = fixtureArchive(20) + "2099/01/01\tBA\t1\t2\t3\t4\t5\n";
    // Three numbers where a draw has five, on the first line: the message is expected to say "riga
    // 1".
    const QByteArray unreadable = "2020/01/02\tBA\t1\t2\t3\n";
    struct Case {
        // `damaged` is what the user's file holds, `incoming` the text of the update, `after` the
        // file expected in the end, and `reason` the part of the message that tells why the old
        // file was dropped.
        const char* what;
        QByteArray damaged;
        QByteArray incoming;
        QByteArray after; // the included archive holds 20 draws
        QString reason;
    };
    const Case cases[] = {
        // The official file now completes the draw that was cut: refused for ever before.
        {"a cut last draw", cutLast, fixtureArchive(31), fixtureArchive(31), "incompleta"},
        {"a future date", future, fixtureArchive(25), fixtureArchive(25), "data futura"},
        // Even with nothing new past the included archive, the damaged file goes.
        {"a bad line", unreadable, fixtureArchive(20), fixtureArchive(20), "riga 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round needs its own damaged file and no backup from the round before; a leftover
        // .bak would make the last check compare against the wrong bytes.
        writeFile(user(), c.damaged);
        QFile::remove(user() + ".bak");
        const auto r = update(c.incoming);
        ASSERT_TRUE(r) << r.error().description();
        EXPECT_EQ(r->status, UpdateResult::Status::Updated);
        EXPECT_TRUE(r->replacedDamaged);
        EXPECT_TRUE(r->message.contains("danneggiato")) << r->message.toStdString();
        EXPECT_TRUE(r->message.contains(c.reason)) << r->message.toStdString();
        // The new file is built from the included archive and the incoming text, with nothing
        // taken from the damaged one. In the second case 20 included draws and 25 incoming ones
        // give 25, and the draw of 2099 is gone.
        EXPECT_EQ(fileBytes(user()), c.after);
        // The damaged file is kept whole as the backup, so whatever the user had in it can still
        // be recovered by hand.
        EXPECT_EQ(fileBytes(user() + ".bak"), c.damaged);
    }
}

TEST_F(UserFolder, LeftoversOfAKilledUpdateGoOnlyWhenNoOneHoldsTheLock) {
    writeFile(user(), fixtureArchive(30));
    // The form of a temporary name: the archive's own name or its backup's, a dot, then exactly
    // six letters or digits.
    const QStringList leftovers = {"storico.txt.aB3dE9", "storico.txt.bak.Zz0912"};
    // Near misses, one for each part of the rule: the backup itself, a suffix of four characters,
    // one of seven, and a right suffix on another file's name.
    const QStringList kept = {"storico.txt.bak", "storico.txt.nota", "storico.txt.aB3dE9x",
                              "altro.txt.aB3dE9"};
    for (const QString& name : leftovers + kept)
        writeFile(dir.filePath("orvalis/" + name), "x");
    {
        // While someone holds the lock, such a file may be the one an update is writing at this
        // moment, so nothing is removed and the count is 0.
        QLockFile other(lockFilePath(user()));
        ASSERT_TRUE(other.tryLock(0));
        EXPECT_EQ(removeLeftoverFiles(user()), 0);
        for (const QString& name : leftovers)
            EXPECT_TRUE(QFile::exists(dir.filePath("orvalis/" + name))) << name.toStdString();
    }
    // The lock was released at the end of the block above, so both leftovers go now. The count
    // covers the files removed, not the ones looked at.
    EXPECT_EQ(removeLeftoverFiles(user()), 2);
    for (const QString& name : leftovers)
        EXPECT_FALSE(QFile::exists(dir.filePath("orvalis/" + name))) << name.toStdString();
    for (const QString& name : kept)
        EXPECT_TRUE(QFile::exists(dir.filePath("orvalis/" + name))) << name.toStdString();
    // The archive itself sits in the same folder and must come through the cleaning unchanged.
    EXPECT_EQ(fileBytes(user()), fixtureArchive(30));
}

TEST_F(UserFolder, OnlyRegularFilesAreRead) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "Windows has no FIFOs (mkfifo) nor /dev/zero";
#else
    // Opening a FIFO to read waits until someone opens it to write, and nobody does here;
    // /dev/zero gives bytes without end. Both must be refused by the kind of file, before a read
    // that would hang or never finish.
    const QString fifo = dir.filePath("coda");
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    for (const QString& source : {QStringLiteral("/dev/zero"), fifo}) {
        SCOPED_TRACE(source.toStdString());
        const auto r = readArchiveFile(source);
        ASSERT_FALSE(r);
        EXPECT_TRUE(messageOf(r.error()).contains("non è un file normale"))
            << r.error().description();
        // The same refusal is asked of DrawArchive::load, because it takes a path by itself and
        // not through the update.
        const auto loaded = DrawArchive::load(source);
        ASSERT_FALSE(loaded);
        EXPECT_TRUE(messageOf(loaded.error()).contains("non è un file normale"))
            << loaded.error().description();
    }
    // A FIFO in place of the user's archive is refused, not waited on nor replaced.
    QDir().mkpath(dir.filePath("orvalis"));
    // mkfifo does not make folders, so the archive's folder is created first.
    ASSERT_EQ(::mkfifo(user().toLocal8Bit().constData(), 0600), 0);
    const auto r = update(fixtureArchive(33));
    ASSERT_FALSE(r);
    EXPECT_TRUE(messageOf(r.error()).contains("non è un file normale")) << r.error().description();
    // A damaged archive would be moved to .bak and replaced; this path must not be treated as one,
    // so no backup may appear.
    EXPECT_FALSE(QFile::exists(user() + ".bak"));
#endif
}

TEST(ArchivePlausibility, WhatCannotBeTheRealArchive) {
    struct Case {
        const char* what;
        QByteArray text;
        QString fault; // empty: plausible
    };
    // One day after the 20200315 given to checkPlausible below, the latest date that is still
    // accepted.
    const QByteArray tomorrow = "2020/03/16\tBA\t1\t2\t3\t4\t5\n"
                                "2020/03/16\tRM\t1\t2\t3\t4\t5\n"
                                "2020/03/16\tRN\t1\t2\t3\t4\t5\n";
    const Case cases[] = {
        {"the fixture", fixtureArchive(30), ""},
        {"a draw tomorrow", fixtureArchive(30) + tomorrow, ""},
        {"a draw in two days", fixtureArchive(30) + "2020/03/17\tBA\t1\t2\t3\t4\t5\n",
         "data futura"},
        {"a last draw cut short", without(fixtureArchive(30), "2020/02/29", {"BA"}),
         "manca la ruota di Bari"},
        // Wheels that start late, or a gap inside, are the real archive's own.
        {"a wheel that starts late", without(fixtureArchive(30), "2020/01/02", {"RN"}), ""},
        {"a gap inside", without(fixtureArchive(30), "2020/01/10", {"RM"}), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every text here must parse, the faulty ones too: what is tested is the judgement on
        // dates and wheels, not on the form of the lines.
        const auto a = DrawArchive::parse(c.text, "storico.txt");
        ASSERT_TRUE(a);
        // Only the end of the archive is held to be complete. A wheel lacking in the middle passes
        // here, while the same kind of gap in the text of an update is refused in
        // FilesThatCannotBeRealAreRefusedBeforeAnythingIsWritten.
        const auto r = a->checkPlausible(20200315, "storico.txt");
        EXPECT_EQ(r.ok(), c.fault.isEmpty());
        if (!r) {
            EXPECT_TRUE(messageOf(r.error()).contains(c.fault)) << r.error().description();
        }
    }
}

// Downloads from a server on this machine.
struct Download : ::testing::Test {
    // A new server for each test, so its paths and its count of requests start afresh.
    orvalistest::LocalHttpServer server;
    using Answer = orvalistest::LocalHttpServer::Answer;

    // Runs one download to its end and gives the text of its error; a success or a wait that ran
    // out gives an empty string, which expectOurMessage then rejects.
    QString fetchError(const QString& address, ArchiveDownload& d) {
        std::optional<vb::Result<QByteArray>> result;
        // Connected before start(), so a result signalled from inside start() is not lost.
        QObject::connect(&d, &ArchiveDownload::finished,
                         [&](const vb::Result<QByteArray>& body) { result = body; });
        d.start(QUrl(address));
        QSignalSpy done(&d, &ArchiveDownload::finished);
        // The spy exists only from after start(). If the result is already in, no second signal
        // will come and waiting would last the full 30 seconds.
        if (!result) {
            EXPECT_TRUE(done.wait(30000));
        }
        if (!result || *result)
            return QString();
        return messageOf(result->error());
    }

    // Our sentence naming the address, with the given parts, never a bare "errore di rete".
    static void expectOurMessage(const QString& message, const QString& address,
                                 const QStringList& parts) {
        // ASSERT leaves only this function, not the test that called it, and needs a function that
        // returns void.
        ASSERT_FALSE(message.isEmpty());
        EXPECT_TRUE(message.startsWith(
            QStringLiteral("Scaricamento da \"%1\" non riuscito: ").arg(address)))
            << message.toStdString();
        for (const QString& part : parts)
            EXPECT_TRUE(message.contains(part)) << message.toStdString();
        // All that follows the first "non riuscito: ", that is, the reason without the address in
        // front of it.
        const QString cause = message.section(QStringLiteral("non riuscito: "), 1);
        EXPECT_FALSE(cause.startsWith(QLatin1String("errore di rete"))) << message.toStdString();
    }
};

TEST_F(Download, EveryFailureIsToldForWhatItIs) {
    // Redirects to itself, so only a limit on the number of redirects can end the download. The
    // two answers after it are copies that keep the 302 and change only where it points.
    Answer loop;
    loop.status = 302;
    loop.location = "/loop";
    server.serve("/loop", loop);
    Answer toFtp = loop;
    toFtp.location = "ftp://127.0.0.1/storico.zip";
    server.serve("/to-ftp", toFtp);
    Answer toFile = loop;
    toFile.location = "file:///etc/passwd";
    server.serve("/to-file", toFile);
    // Announces 5000 bytes and sends 1000; both numbers must be in the message, so the user sees
    // how much arrived.
    Answer cut;
    cut.body = QByteArray(1000, 'x');
    cut.declaredLength = 5000;
    server.serve("/cut", cut);
    // The header promises gzip and the body is plain text, so the failure comes from unpacking and
    // not from the transfer.
    Answer badGzip;
    badGzip.body = "questo non è gzip";
    badGzip.extraHeaders = "Content-Encoding: gzip\r\n";
    server.serve("/bad-gzip", badGzip);

    struct Case {
        const char* path;
        QStringList parts;
    };
    // "/missing" is never given to the server, which therefore answers it with a 404.
    const Case cases[] = {
        {"/loop", {"troppi rinvii"}},
        {"/to-ftp", {"non supportato", "ftp://127.0.0.1/storico.zip"}},
        {"/to-file", {"file:///etc/passwd"}},
        {"/missing", {"il server ha risposto con il codice HTTP 404 (Not Found)"}},
        {"/cut", {"prima della fine", "1000", "5000"}},
        {"/bad-gzip", {"dati compressi"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A new object for each case, so neither state nor connected signals carry over to the
        // next one.
        ArchiveDownload d;
        const QString message = fetchError(server.url(c.path), d);
        expectOurMessage(message, server.url(c.path), c.parts);
        // A redirect that went wrong is no HTTP status; Qt's own words only in brackets.
        if (QByteArray(c.path) != "/missing") {
            EXPECT_FALSE(message.contains("codice HTTP")) << message.toStdString();
        }
    }
}

namespace {

// While it lives, every download of this process trusts `certificate` as an authority.
class TrustedForTheTest {
public:
    // Adds the certificate to a copy of the default configuration and makes that the default; the
    // one found at the start is kept for the destructor. Objects of this class must therefore end
    // in the reverse order of their creation.
    explicit TrustedForTheTest(const QSslCertificate& certificate)
        : m_before(QSslConfiguration::defaultConfiguration()) {
        QSslConfiguration trusting = m_before;
        trusting.addCaCertificate(certificate);
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    ~TrustedForTheTest() { QSslConfiguration::setDefaultConfiguration(m_before); }
    // A copy would put the earlier configuration back when it ended, while the first object still
    // counted on the trust being there.
    TrustedForTheTest(const TrustedForTheTest&) = delete;
    TrustedForTheTest& operator=(const TrustedForTheTest&) = delete;

private:
    QSslConfiguration m_before;
};

} // namespace

TEST_F(Download, TlsFailuresAndLessSafeRedirectsAreToldForWhatTheyAre) {
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend at run time (Qt's "
                     << QSslSocket::activeBackend().toStdString() << " backend, library "
                     << QSslSocket::sslLibraryVersionString().toStdString() << ")";
    // Our own self-signed certificate for 127.0.0.1: trusted by nothing but this test.
    const QList<QSslCertificate> chain =
        QSslCertificate::fromPath(QStringLiteral(TEST_DATA_DIR "/tls/127.0.0.1.pem"));
    ASSERT_EQ(chain.size(), 1);
    QFile keyFile(QStringLiteral(TEST_DATA_DIR "/tls/127.0.0.1.key"));
    ASSERT_TRUE(keyFile.open(QIODevice::ReadOnly));
    const QSslKey key(keyFile.readAll(), QSsl::Rsa, QSsl::Pem);
    ASSERT_FALSE(key.isNull());
    // The certificate and key go into the server's own configuration only. The default one is not
    // changed, so the downloads still do not trust it.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(chain.first());
    tls.setPrivateKey(key);
    orvalistest::LocalHttpServer secure(tls);

    Answer good;
    good.body = "l'archivio";
    server.serve("/good.zip", good);
    secure.serve("/good.zip", good);
    // The two servers point at each other: the plain one sends to https, and the https one back to
    // plain http, both towards the same file.
    Answer toHttps;
    toHttps.status = 302;
    toHttps.location = secure.url("/good.zip").toUtf8();
    server.serve("/to-https", toHttps);
    Answer toHttp = toHttps;
    toHttp.location = server.url("/good.zip").toUtf8();
    secure.serve("/to-http", toHttp);

    // Trusted, the server works: the failures below are the certificate's and the redirect's.
    {
        // The trust ends with this block, so the cases further down start without it.
        TrustedForTheTest trust(chain.first());
        const auto body = ArchiveDownload::fetch(QUrl(secure.url("/good.zip")));
        if (!body && vbtest::sottoWine())
            GTEST_SKIP() << "Wine's Schannel does not serve TLS: " << body.error().description();
        ASSERT_TRUE(body) << body.error().description();
        EXPECT_EQ(*body, good.body);
        // The limit holds over TLS as well, against one endless chunk.
        Answer giant;
        // Both switches are needed: a body that never ends, sent as one chunk, so that the limit
        // cannot be checked merely between one chunk and the next.
        giant.endlessChunks = true;
        giant.oneGiantChunk = true;
        secure.serve("/giant.zip", giant);
        // The last argument is the limit in bytes: 1 << 20 is 1048576, the "1 MB" of the message.
        const auto cut = ArchiveDownload::fetch(QUrl(secure.url("/giant.zip")), 30000, 1 << 20);
        ASSERT_FALSE(cut);
        EXPECT_TRUE(messageOf(cut.error()).contains("supera il limite di 1 MB"))
            << cut.error().description();
    }

    // Our own words are escaped because their brackets would otherwise be a group in the pattern.
    // Qt's text differs between TLS libraries, so it only has to be there and not be empty.
    const QString tlsFailed = QRegularExpression::escape("connessione sicura (TLS) non riuscita") +
                              " \\(.+\\)"; // Qt's words, in brackets after ours
    struct Case {
        const char* what;
        QString address;
        bool trusted;
        QString cause; // the whole cause, as a pattern
        orvalistest::LocalHttpServer* neverAsked;
    };
    const Case cases[] = {
        {"an untrusted certificate", secure.url("/good.zip"), false, tlsFailed, nullptr},
        {"http to an untrusted https", server.url("/to-https"), false, tlsFailed, nullptr},
        {"trusted https to http", secure.url("/to-http"), true,
         QRegularExpression::escape(
             QStringLiteral("il server rimanda a un indirizzo meno sicuro (%1), rifiutato")
                 .arg(server.url("/good.zip"))),
         &server},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Empty for the untrusted cases. When filled, it ends with the round, so the trust does
        // not reach the next case.
        std::optional<TrustedForTheTest> trust;
        if (c.trusted)
            trust.emplace(chain.first());
        // The server has answered other requests by now, so what counts is the difference: the
        // number must be the same before and after the download.
        const int asked = c.neverAsked ? c.neverAsked->requests() : 0;
        ArchiveDownload d;
        const QString message = fetchError(c.address, d);
        expectOurMessage(message, c.address, {});
        const QString cause = message.section(QStringLiteral("non riuscito: "), 1);
        // Anchored at both ends, with the full stop added here: the reason must be exactly this
        // sentence, with nothing after it.
        EXPECT_TRUE(QRegularExpression(QRegularExpression::anchoredPattern(c.cause + "\\."))
                        .match(cause)
                        .hasMatch())
            << message.toStdString();
        EXPECT_FALSE(message.contains("codice HTTP")) << message.toStdString();
        // The less safe address is never even asked.
        if (c.neverAsked) {
            EXPECT_EQ(c.neverAsked->requests(), asked);
        }
    }
}

TEST_F(Download, AnEndlessBodyStopsAtTheLimitAsItArrives) {
    Answer endless;
    endless.endlessChunks = true;
    endless.contentType = "application/octet-stream";
    server.serve("/endless", endless);
    // The same endless body as above, sent in one chunk; a limit checked only at the end of a
    // chunk would never be reached.
    Answer giant = endless;
    giant.oneGiantChunk = true; // a chunk announced as 16 GB
    server.serve("/giant", giant);
    for (const char* path : {"/endless", "/giant"}) {
        SCOPED_TRACE(path);
        ArchiveDownload d;
        constexpr qint64 kLimit = 1024 * 1024;
        d.setMaxBytes(kLimit);
        // The highest count reported at any time, not the last one, so a moment above the allowed
        // amount would be seen even if the count fell afterwards.
        qint64 most = 0;
        QObject::connect(&d, &ArchiveDownload::progress,
                         [&](qint64 received, qint64) { most = std::max(most, received); });
        const QString message = fetchError(server.url(path), d);
        EXPECT_TRUE(message.contains("supera il limite di 1 MB")) << message.toStdString();
        // Never more than the limit and what the network layer may hold.
        EXPECT_LE(most, kLimit + ArchiveDownload::kReadBuffer);
        // The object's own count is held to the same bound as the reported ones, since bytes may
        // have been counted without a progress signal.
        EXPECT_LE(d.received(), kLimit + ArchiveDownload::kReadBuffer);
    }
}

TEST_F(Download, BodiesAreTakenAsTheyAreSent) {
    const QByteArray archive = fixtureArchive(30);
    // `headers` must end each of its lines with \r\n; the \r\n added here is then the empty line
    // that closes them.
    const auto answer = [](const QByteArray& headers, const QByteArray& body) {
        return "HTTP/1.1 200 OK\r\n" + headers + "\r\n" + body;
    };
    const auto chunked = [&](const QByteArray& body) {
        return answer("Transfer-Encoding: chunked\r\n", body);
    };
    // A deflate stream as HTTP sends it: qCompress's, without its four bytes of length.
    const auto deflated = [&](const QByteArray& data) {
        const QByteArray z = qCompress(data).mid(4);
        return answer(
            "Content-Encoding: deflate\r\nContent-Length: " + QByteArray::number(z.size()) + "\r\n",
            z);
    };
    // The first chunk is 100 bytes, announced as "64" because chunk sizes are in hexadecimal; the
    // rest of the archive makes the second.
    const QByteArray half = archive.left(100), rest = archive.mid(100);
    struct Case {
        const char* what;
        QByteArray raw;
        QByteArray body; // expected, or
        QString fault;   // part of the message
    };
    // The refused chunks break one rule each. "zz" is no hexadecimal number; after "2" the third
    // letter stands where the end of line belongs; and a body without the closing chunk of size 0
    // is incomplete even though its one chunk is whole. The 8 MB of "x" are few bytes on the wire,
    // so the limit of 1 MB has to count what comes out of the unpacking.
    const Case cases[] = {
        {"chunks with extensions and a trailer",
         chunked(QByteArray::number(half.size(), 16) + ";nome=valore\r\n" + half + "\r\n" +
                 QByteArray::number(rest.size(), 16) + "\r\n" + rest +
                 "\r\n0\r\nX-Fine: 1\r\n\r\n"),
         archive,
         {}},
        {"a compressed body", deflated(archive), archive, {}},
        {"a small body that unpacks past the limit",
         deflated(QByteArray(8 << 20, 'x')),
         {},
         "supera il limite di 1 MB"},
        {"an unreadable chunk size",
         chunked("zz\r\nabc\r\n0\r\n\r\n"),
         {},
         "risposta del server non valida"},
        {"a chunk longer than announced",
         chunked("2\r\nabc\r\n0\r\n\r\n"),
         {},
         "risposta del server non valida"},
        {"chunks cut before the last", chunked("3\r\nabc\r\n"), {}, "prima della fine"},
        {"a length too big to be true",
         answer("Content-Length: 99999999999999999999\r\n", "abc"),
         {},
         "risposta del server non valida"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Answer a;
        // The raw bytes are the whole answer, status line included, so the test can send lengths
        // and chunks that do not fit the body.
        a.raw = c.raw;
        // The path is the same in each round and gets the answer of the current case just before
        // the download starts.
        server.serve("/case", a);
        ArchiveDownload d;
        d.setMaxBytes(1024 * 1024);
        std::optional<vb::Result<QByteArray>> result;
        QObject::connect(&d, &ArchiveDownload::finished,
                         [&](const vb::Result<QByteArray>& body) { result = body; });
        // Made before start(), so that wait() cannot miss the signal and run to its 30 seconds.
        QSignalSpy done(&d, &ArchiveDownload::finished);
        d.start(QUrl(server.url("/case")));
        ASSERT_TRUE(done.wait(30000));
        ASSERT_TRUE(result);
        if (c.fault.isEmpty()) {
            ASSERT_TRUE(*result) << result->error().description();
            // The first star opens the optional, the second the result inside it.
            EXPECT_EQ(**result, c.body);
        } else {
            ASSERT_FALSE(*result);
            EXPECT_TRUE(messageOf(result->error()).contains(c.fault))
                << messageOf(result->error()).toStdString();
        }
    }
}

TEST_F(Download, ASlowTrickleEndsAtTheDeadlineNotAsSilence) {
    // One piece every 20 ms, towards a length of a million bytes that is never reached in time.
    Answer trickle;
    trickle.trickleMs = 20;
    trickle.declaredLength = 1000000;
    trickle.body = "x";
    server.serve("/trickle", trickle);
    ArchiveDownload d;
    // The idle limit of 5000 ms cannot be what ends this, with data every 20 ms and a deadline at
    // 400 ms. The message must name the deadline, written the Italian way as 0,4 seconds.
    d.setIdleTimeout(5000);
    d.setDeadline(400);
    const QString message = fetchError(server.url("/trickle"), d);
    EXPECT_TRUE(message.contains("non è finito entro 0,4 secondi")) << message.toStdString();
    EXPECT_FALSE(message.contains("nessun dato ricevuto")) << message.toStdString();
    // Shows that data was really flowing; without it, a server that sent nothing would pass the
    // test as well.
    EXPECT_GT(server.streamed(), 0);
}
