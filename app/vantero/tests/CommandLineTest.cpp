/*
 * Runs the real Vantero executable as a child process and checks its exit status, its two output
 * streams and the archive files it leaves in a temporary home. The tests write files there or
 * serve them from a local HTTP server, call vantero() and compare the results it stored in the
 * fixture, which the next call overwrites. The server lives in the test process, so it can answer
 * only while the wait for the child runs the event loop. On Windows one skipped test takes the
 * place of the rest.
 */
#include "app/vantero/tests/Figlio.h"
#include "archive/tests/support/LocalHttpServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifdef _WIN32
TEST(CommandLine, NotOnWindows) {
    GTEST_SKIP() << "the program is run as a child through fork() and pipes (Figlio), POSIX only";
}
#else

#include <sys/stat.h>

using orvalistest::fixtureArchive;
using orvalistest::makeZip;

namespace {

using orvalistest::fileBytes;
using orvalistest::writeFile;

// Vantero run as a scheduled job would: its own home, no display at all.
struct CommandLine : ::testing::Test {
    // GoogleTest builds a new fixture for each test, and the directory is removed with it, so no
    // archive or setting passes from one test to the next.
    QTemporaryDir home;
    orvalistest::LocalHttpServer server;
    // -1 before the first run and after a child ended by a signal; a real exit status lies between
    // 0 and 255, so the two cannot be confused.
    int status = -1;
    long peakKb = -1;
    QString out, err;

    // Must agree with environment(), which points XDG_DATA_HOME at .local/share under the same
    // home: the child finds its archive there.
    QString user() const { return home.filePath(".local/share/orvalis/storico.txt"); }

    void SetUp() override {
        // The served file has 33 draws, so an archive of 30 gains exactly 3 from it.
        orvalistest::LocalHttpServer::Answer good;
        good.body = makeZip({{"storico.txt", fixtureArchive(33)}});
        server.serve("/good.zip", good);
    }

    // Starts from the system environment and then overrides it. With the display variables gone,
    // an attempt to open a window fails instead of appearing on the desktop of whoever runs the
    // tests; with the home and XDG paths redirected, their own archive and settings stay out of
    // it.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(name);
        env.insert("HOME", home.path());
        env.insert("XDG_DATA_HOME", home.filePath(".local/share"));
        env.insert("XDG_CONFIG_HOME", home.filePath(".config"));
        // The output is decoded as UTF-8 and the messages hold letters such as "è", so the child
        // needs a UTF-8 locale.
        env.insert("LC_ALL", "C.UTF-8");
        return env;
    }

    // Runs the program once and waits up to 60 seconds for its end. It returns nothing because the
    // ASSERT macros need a void function; the results go to the fields instead.
    void vantero(const QStringList& args) {
        // The server answers from this process's event loop while Vantero runs.
        vanterotest::Figlio p;
        ASSERT_TRUE(p.avvia(VANTERO_EXE, args, environment()));
        ASSERT_TRUE(p.attendiFine(60000)) << "Vantero did not end";
        status = p.perSegnale ? -1 : p.stato;
        peakKb = p.piccoKb;
        // Trimmed so that a test can compare a whole message without its final newline.
        out = QString::fromUtf8(p.uscita).trimmed();
        err = QString::fromUtf8(p.errori).trimmed();
    }
};

} // namespace

TEST_F(CommandLine, HelpListsTheOptions) {
    vantero({"--help"});
    EXPECT_EQ(status, 0);
    for (const char* part : {"--aggiorna-archivio", "--version", "[INDIRIZZO|FILE]"})
        EXPECT_TRUE(out.contains(part)) << out.toStdString();
}

TEST_F(CommandLine, UpdatesFromTheRememberedAddress) {
    // 30 draws here and 33 on the server give the "3 nuove estrazioni" of the message; afterwards
    // the .bak must hold these 30 byte for byte.
    writeFile(user(), fixtureArchive(30));
    // The option is given without a source below, so the address can only come from this settings
    // file.
    writeFile(home.filePath(".config/orvalis/Vantero.conf"),
              "[archivio]\nindirizzo=" + server.url("/good.zip").toUtf8() + "\n");
    vantero({"--aggiorna-archivio"});
    EXPECT_EQ(status, 0) << err.toStdString();
    EXPECT_EQ(out, "Archivio aggiornato: 3 nuove estrazioni, ultima ven 06/03/2020.");
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    EXPECT_EQ(fileBytes(user()), fixtureArchive(33));
    EXPECT_EQ(fileBytes(user() + ".bak"), fixtureArchive(30));
}

TEST_F(CommandLine, AlreadyCurrentFromAFile) {
    writeFile(user(), fixtureArchive(30));
    const QString zip = home.filePath("scaricati/storico.zip");
    // The same 30 draws as the archive: there is nothing to add, so the run must succeed without
    // rewriting the archive or leaving a .bak.
    writeFile(zip, makeZip({{"storico.txt", fixtureArchive(30)}}));
    vantero({"--aggiorna-archivio", zip});
    EXPECT_EQ(status, 0) << err.toStdString();
    EXPECT_EQ(out, "L'archivio è già aggiornato.");
    EXPECT_EQ(fileBytes(user()), fixtureArchive(30));
    EXPECT_FALSE(QFile::exists(user() + ".bak"));
}

TEST_F(CommandLine, FailuresExitNonZeroAndChangeNothing) {
    QByteArray bad = fixtureArchive(31);
    bad.replace("2020/03/02\tRN", "2020/03/02\tXX");
    const QString badFile = home.filePath("storico.txt");
    writeFile(badFile, bad);
    struct Case {
        QString source;
        QStringList parts;
    };
    // One source for each way to fail: an HTTP error, a file that does not parse, a file that does
    // not exist and an address of an unsupported kind.
    const Case cases[] = {
        {server.url("/missing.zip"), {server.url("/missing.zip"), "404"}},
        {badFile, {"storico.txt\", riga 93:", "ruota sconosciuta"}},
        {home.filePath("nessuno.zip"), {"nessuno.zip"}},
        {"ftp://127.0.0.1/storico.zip", {"non supportato"}},
    };
    // The failures are tried both over an existing archive, which must stay as it was, and without
    // one, where none may appear.
    for (bool withUserArchive : {true, false}) {
        if (withUserArchive)
            writeFile(user(), fixtureArchive(30));
        else
            QFile::remove(user());
        for (const Case& c : cases) {
            SCOPED_TRACE(c.source.toStdString());
            vantero({"--aggiorna-archivio", c.source});
            EXPECT_NE(status, 0);
            EXPECT_TRUE(out.isEmpty()) << out.toStdString();
            for (const QString& part : c.parts)
                EXPECT_TRUE(err.contains(part)) << err.toStdString();
            // fileBytes() gives "<absent>" for a missing file, so the second pass fails if the
            // program created an archive on its way to the error.
            EXPECT_EQ(fileBytes(user()),
                      withUserArchive ? fixtureArchive(30) : QByteArray("<absent>"));
            EXPECT_FALSE(QFile::exists(user() + ".bak"));
        }
    }
}

TEST_F(CommandLine, TheOptionEqualsValueFormUpdatesLikeTheSpacedOne) {
    const QString zip = home.filePath("scaricati/storico.zip");
    writeFile(zip, makeZip({{"storico.txt", fixtureArchive(33)}}));
    // The value may follow as a separate word or after an equals sign, and in the last form the
    // long name has a single dash.
    const QStringList forms[] = {
        {"--aggiorna-archivio", zip},
        {"--aggiorna-archivio=" + zip},
        {"-aggiorna-archivio=" + zip},
    };
    for (const QStringList& args : forms) {
        SCOPED_TRACE(args.join(' ').toStdString());
        // The form tried before has already brought the archive to 33 draws and left a .bak;
        // without this reset the next would find nothing new, and its .bak could be the old one.
        writeFile(user(), fixtureArchive(30));
        QFile::remove(user() + ".bak");
        vantero(args);
        EXPECT_EQ(status, 0) << err.toStdString();
        EXPECT_EQ(out, "Archivio aggiornato: 3 nuove estrazioni, ultima ven 06/03/2020.");
        EXPECT_TRUE(err.isEmpty()) << err.toStdString();
        EXPECT_EQ(fileBytes(user()), fixtureArchive(33));
        EXPECT_EQ(fileBytes(user() + ".bak"), fixtureArchive(30));
    }
}

// Without a display a window cannot open: Qt would abort (134). Every argument meant for the
// command line must be answered there, in Italian, and change nothing.
TEST_F(CommandLine, WrongCommandLinesAreToldInItalianWithoutAWindow) {
    writeFile(user(), fixtureArchive(30));
    struct Case {
        QStringList args;
        QStringList parts;
    };
    // An option followed by another option counts as lacking its value: in "--quantita --ruote BA"
    // the word --ruote is not taken as the quantity. In the row with -platform, an option that Qt
    // itself understands, the message has to name --pippo.
    const Case cases[] = {
        {{"--ruote", "BA", "--quantita", "3"}, {"--ruote", "manca --verifica"}},
        {{"--quantita=3", "--ampiezza", "18"}, {"--quantita", "manca --verifica"}},
        {{"--csv", "x", "--aggiorna-archivio"}, {"--csv", "manca --verifica"}},
        {{"--pippo"}, {"opzione sconosciuta \"--pippo\""}},
        {{"-pippo=3"}, {"opzione sconosciuta \"-pippo\""}},
        {{"-platform", "offscreen", "--pippo"}, {"\"--pippo\""}},
        {{"--verifica", "--ruote", "BA", "--quantita"}, {"manca il valore di --quantita"}},
        {{"--verifica", "--quantita", "--ruote", "BA"}, {"manca il valore di --quantita"}},
        {{"--verifica", "--aggiorna-archivio", "x"}, {"una dopo l'altra"}},
        {{"--aggiorna-archivio=a", "b"}, {"una sola sorgente"}},
        {{"--verifica", "--esatta=1"}, {"--esatta non vuole un valore"}},
        {{"--verifica", "avanzo"}, {"argomento inatteso \"avanzo\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        vantero(c.args);
        // Exactly 2, the status for bad options. An abort by Qt would end the child with a signal,
        // which vantero() turns into -1, so a check for non-zero would not tell the two apart.
        EXPECT_EQ(status, 2) << err.toStdString();
        for (const QString& part : c.parts)
            EXPECT_TRUE(err.contains(part)) << err.toStdString();
        EXPECT_TRUE(err.contains("Vedi Vantero --help.")) << err.toStdString();
        EXPECT_TRUE(out.isEmpty()) << out.toStdString();
        EXPECT_EQ(fileBytes(user()), fixtureArchive(30));
    }
}

TEST_F(CommandLine, HelpShowsTheLongFormsInItalian) {
    vantero({"--help"});
    EXPECT_EQ(status, 0);
    // The forms the examples of the README use, with their values.
    for (const char* part : {"Uso: Vantero", "--verifica", "--ruote <elenco>", "--quantita <K>",
                             "--ampiezza <18|breve>", "--da <N>", "--a <N>", "--passo <P>",
                             "--csv <PREFISSO>", "-h, -?, --help", "-v, --version"})
        EXPECT_TRUE(out.contains(part)) << part << "\n" << out.toStdString();
    // Words of the English help that QCommandLineParser writes by itself; finding one means that
    // its text slipped into the Italian help.
    for (const char* english : {"Usage", "Displays", "Options:", "Arguments:"})
        EXPECT_FALSE(out.contains(english)) << english;
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
}

TEST_F(CommandLine, TwoUpdatesAtOnceKeepEveryDraw) {
    // Each adds five draws of its own to the same archive, both started together.
    const QString first = home.filePath("primo.txt");
    const QString second = home.filePath("secondo.txt");
    // The second argument is the number of draws left out at the start: (35, 30) gives draws 31 to
    // 35 and (40, 35) gives 36 to 40, so the two files share none.
    writeFile(first, fixtureArchive(35, 30));
    writeFile(second, fixtureArchive(40, 35));
    // Whether the two updates really overlap depends on timing, so a single trial could pass by
    // luck.
    for (int trial = 0; trial < 10; ++trial) {
        SCOPED_TRACE(trial);
        writeFile(user(), fixtureArchive(30));
        // Should an assertion leave the test early, the destructors kill and reap whichever child
        // is still running.
        vanterotest::Figlio a, b;
        ASSERT_TRUE(a.avvia(VANTERO_EXE, {"--aggiorna-archivio", first}, environment()));
        ASSERT_TRUE(b.avvia(VANTERO_EXE, {"--aggiorna-archivio", second}, environment()));
        // While the first child is waited for, nobody reads the pipes of the second; its short
        // message stays in the pipe until its turn.
        for (vanterotest::Figlio* p : {&a, &b}) {
            ASSERT_TRUE(p->attendiFine(60000));
            EXPECT_FALSE(p->perSegnale);
            EXPECT_EQ(p->stato, 0) << p->errori.toStdString();
            // Five for both, in whatever order they finish: neither may count the draws of the
            // other as its own.
            EXPECT_TRUE(p->uscita.startsWith("Archivio aggiornato: 5 nuove"))
                << p->uscita.toStdString();
        }
        // Had one update written over the result of the other, five of the 40 draws would be
        // missing here.
        EXPECT_EQ(fileBytes(user()), fixtureArchive(40));
    }
}

TEST_F(CommandLine, FilesAreCheckedAgainstRealityBeforeAnythingIsWritten) {
    const QString fifo = home.filePath("coda");
    // Nobody writes to this queue. A plain open for reading would block on it until the 60 seconds
    // of vantero() ran out, so the program has to look at the kind of file first.
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    // The last draw cut after its first wheel; a draw a thousand years ahead.
    QByteArray cut = fixtureArchive(31);
    // Of draw 31 only the BA line remains, so the message must give its date and list the other
    // two wheels, Roma and Nazionale.
    cut.truncate(cut.indexOf("2020/03/02\tRM"));
    const QString cutFile = home.filePath("tagliato.txt");
    writeFile(cutFile, cut);
    const QString futureFile = home.filePath("futuro.txt");
    writeFile(futureFile, fixtureArchive(30) + "3020/01/02\tBA\t1\t2\t3\t4\t5\n");
    struct Case {
        QString source;
        QStringList parts;
    };
    // The two last sources are not regular files: /dev/zero can be read without ever reaching an
    // end, and the queue has no writer.
    const Case cases[] = {
        {cutFile, {"lun 02/03/2020", "incompleta", "mancano le ruote di Roma, Nazionale"}},
        {futureFile, {"02/01/3020", "data futura"}},
        {"/dev/zero", {"/dev/zero", "non è un file normale"}},
        {fifo, {"coda", "non è un file normale"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        writeFile(user(), fixtureArchive(30));
        vantero({"--aggiorna-archivio", c.source});
        EXPECT_NE(status, 0);
        EXPECT_TRUE(out.isEmpty()) << out.toStdString();
        for (const QString& part : c.parts)
            EXPECT_TRUE(err.contains(part)) << err.toStdString();
        EXPECT_EQ(fileBytes(user()), fixtureArchive(30));
        EXPECT_FALSE(QFile::exists(user() + ".bak"));
    }
}

// Under a sanitizer the program also holds shadow memory (and AddressSanitizer keeps freed blocks
// in quarantine), so its peak is larger; the fault guarded against, the whole body kept, still
// shows in gigabytes.
#if defined(__has_feature)
#define ORVALIS_HA(x) __has_feature(x)
#else
// Where the compiler has no __has_feature the condition below must still expand to something
// valid, so the answer is 0; GCC announces its sanitizers through the __SANITIZE_ macros tested
// beside it.
#define ORVALIS_HA(x) 0
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) ||                               \
    ORVALIS_HA(address_sanitizer) || ORVALIS_HA(thread_sanitizer)
constexpr long kPiccoAmmessoMb = 600;
#else
// Leaves room for the program itself and for a body held up to the 64 MB limit, but not for one
// that goes on growing past it.
constexpr long kPiccoAmmessoMb = 200;
#endif
#undef ORVALIS_HA

TEST_F(CommandLine, AnEndlessBodyStopsAtTheLimitInLittleMemory) {
    struct Case {
        QByteArray path;
        bool oneGiantChunk;
    };
    // One chunk announced as 16 GB was once read whole by the network layer, past the limit
    // and without a sign of life: gigabytes, and "nessun dato ricevuto" while data came.
    const Case cases[] = {{"/senza-fine.zip", false}, {"/un-blocco-da-16-GB.zip", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.constData());
        orvalistest::LocalHttpServer::Answer endless;
        // The answer has no end, so the child can finish in time only by giving up on its own. The
        // second case sends it as one huge chunk, where a limit checked between chunks would come
        // too late.
        endless.endlessChunks = true;
        endless.oneGiantChunk = c.oneGiantChunk;
        endless.contentType = "application/octet-stream";
        server.serve(c.path, endless);
        writeFile(user(), fixtureArchive(30));
        // Both cases use the same server, whose counter may already hold the bytes of the first;
        // only the difference belongs to this run.
        const qint64 before = server.streamed();
        // The program's own limit of 64 MB, not a smaller one for the test.
        vantero({"--aggiorna-archivio", server.url(c.path)});
        EXPECT_NE(status, 0);
        EXPECT_TRUE(out.isEmpty()) << out.toStdString();
        EXPECT_TRUE(err.contains(server.url(c.path))) << err.toStdString();
        EXPECT_TRUE(err.contains("il file supera il limite di 64 MB")) << err.toStdString();
        // At least 67108864 bytes must have gone out: the program stopped on reaching its limit,
        // not on some earlier failure.
        EXPECT_GE(server.streamed() - before, 64ll * 1024 * 1024);
        EXPECT_EQ(fileBytes(user()), fixtureArchive(30));
        EXPECT_FALSE(QFile::exists(user() + ".bak"));
        // Once the whole endless body was kept: gigabytes.
        EXPECT_GT(peakKb, 0);
        // The peak is in KiB, so 200 MB become 204800. The check just above is needed because -1,
        // the value of a run that was not measured, would pass this one.
        EXPECT_LT(peakKb, kPiccoAmmessoMb * 1024)
            << "peak resident memory " << peakKb / 1024 << " MB";
    }
}

TEST_F(CommandLine, DrawsFilledInBeforeTheLastAreNamed) {
    // The archive lacks draws 11 and 12; a file ending before its last draw brings them.
    writeFile(user(), fixtureArchive(10) + fixtureArchive(30, 12));
    const QString file = home.filePath("lacune.txt");
    // Holds draws 5 to 15. The archive has 5 to 10 and 13 to 15 already, so just 11 and 12 are
    // new, and they must go into the gap rather than after draw 30.
    writeFile(file, fixtureArchive(15, 4));
    vantero({"--aggiorna-archivio", file});
    EXPECT_EQ(status, 0) << err.toStdString();
    EXPECT_TRUE(out.startsWith("Archivio aggiornato: 2 nuove estrazioni")) << out.toStdString();
    EXPECT_TRUE(out.contains("mer 22/01/2020, ven 24/01/2020")) << out.toStdString();
    EXPECT_EQ(fileBytes(user()), fixtureArchive(30));
}

TEST_F(CommandLine, ADamagedUserArchiveIsReplacedAndKept) {
    // Draws dated long before any Lotto archive: whatever the included archive holds, they
    // are new to it.
    QByteArray old = fixtureArchive(5);
    old.replace("2020/", "1901/");
    // Three numbers on the first line where the fixtures have five: the archive cannot be read,
    // and the message must point to "riga 1".
    const QByteArray damaged = "2020/01/02\tBA\t1\t2\t3\n";
    writeFile(user(), damaged);
    const QString file = home.filePath("vecchie.txt");
    writeFile(file, old);
    vantero({"--aggiorna-archivio", file});
    EXPECT_EQ(status, 0) << err.toStdString();
    EXPECT_TRUE(out.contains("danneggiato")) << out.toStdString();
    EXPECT_TRUE(out.contains("riga 1")) << out.toStdString();
    // The unreadable file is kept byte for byte, so whatever can still be recovered from it is not
    // lost.
    EXPECT_EQ(fileBytes(user() + ".bak"), damaged);
    // Only the beginning is compared, because the draws that follow come from the included
    // archive, whose contents the test does not fix.
    EXPECT_TRUE(fileBytes(user()).startsWith(old)) << "the file's draws come first";
}

#endif // _WIN32
