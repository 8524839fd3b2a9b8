/*
 * Runs the historical check of the real executable on a small generated archive in a private home,
 * then compares the console table with the two CSV files. Each test calls avvia(), which leaves
 * the status and the two streams in the fixture for the next call to overwrite; the signal test
 * drives a Figlio directly because it must act while the child is running. Valid runs build on one
 * shared list of options or a random variant of it, and the error cases change one option at a
 * time.
 */
#include "app/vantero/tests/Figlio.h"
#include "stats/verifica/tests/ArchivioProva.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <csignal>
#endif

namespace {

// Figlio runs the event loop while it waits, and that needs an application object. Qt keeps
// references to argc and argv, so they are static and live as long as the object, which is built
// on the first call and shared by the tests.
QCoreApplication& app() {
    static int argc = 1;
    static char nome[] = "vantero_cli_tests";
    static char* argv[] = {nome, nullptr};
    static QCoreApplication a(argc, argv);
    return a;
}

// Vantero started with a private home holding a small archive, and no display at all.
struct RigaDiComando : ::testing::Test {
    QTemporaryDir casa;
    int stato = -1;
    QString uscita, errori;

    void SetUp() override {
        app();
        QDir(casa.path()).mkpath(".local/share/orvalis");
        QFile f(casa.filePath(".local/share/orvalis/storico.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 60 draws on wheels 1, 8 and 12, which the table names Bari, Roma and Nazionale. The
        // number matters below: --a 57 fits in the archive, --a 61 does not.
        f.write(ArchivioProva::casuale(60, {1, 8, 12}, 41, {{12, 30}}).testo());
    }

    // Besides hiding the display, this sends the data and settings paths into the temporary home,
    // so the archive of whoever runs the tests is not the one checked.
    QProcessEnvironment ambiente() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", casa.path());
        env.insert("XDG_DATA_HOME", casa.filePath(".local/share"));
        env.insert("XDG_CONFIG_HOME", casa.filePath(".config"));
        env.insert("APPDATA", casa.filePath(".local/share")); // the same folder on Windows
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        return env;
    }

    void avvia(const QStringList& argomenti) {
        vanterotest::Figlio p;
        ASSERT_TRUE(p.avvia(QStringLiteral(VANTERO_EXE), argomenti, ambiente()));
        ASSERT_TRUE(p.attendiFine(60000));
        // A child ended by a signal becomes -1, which no expected status matches. Unlike the
        // streams of the other fixture, these are not trimmed, since the tests split them into
        // lines.
        stato = p.perSegnale ? -1 : p.stato;
        uscita = QString::fromUtf8(p.uscita);
        errori = QString::fromUtf8(p.errori);
    }
};

// A complete valid command line. --esatta stands alone, while the other options after --verifica
// are followed by their value: the test of the bad options relies on that when it replaces or
// removes a pair.
const QStringList kBuone = {
    "--verifica", "--ruote", "BA,RM,NZ", "--quantita", "3",    "--ampiezza", "breve", "--esatta",
    "--colpi",    "3",       "--esito",  "1",          "--da", "6",          "--a",   "57"};

} // namespace

TEST_F(RigaDiComando, WritesTheTableAndBothFiles) {
    const QString prefisso = casa.filePath("prova");
    avvia(kBuone + QStringList{"--csv", prefisso});
    ASSERT_EQ(stato, 0) << errori.toStdString();
    EXPECT_TRUE(errori.isEmpty()) << errori.toStdString(); // no progress line off a terminal
    const QStringList righe = uscita.split('\n', Qt::SkipEmptyParts);
    // Title, column names, three wheels and total: the rows read by index below must exist first.
    ASSERT_GE(righe.size(), 6);
    // The options give no --passo, so the 3 in the title is the step the program chose by itself.
    EXPECT_TRUE(righe[0].startsWith("Verifica storica: estrazioni 6-57 passo 3"))
        << righe[0].toStdString();
    EXPECT_TRUE(righe[1].startsWith("Ruota"));
    EXPECT_TRUE(righe[2].startsWith("Bari"));
    EXPECT_TRUE(righe[3].startsWith("Roma"));
    EXPECT_TRUE(righe[4].startsWith("Nazionale"));
    EXPECT_TRUE(righe[5].startsWith("Totale"));
    EXPECT_TRUE(uscita.contains("Esclusi (ruota non estratta)"));

    QFile tabella(prefisso + "-tabella.csv"), casi(prefisso + "-casi.csv");
    ASSERT_TRUE(tabella.open(QIODevice::ReadOnly));
    ASSERT_TRUE(casi.open(QIODevice::ReadOnly));
    // mid(3) skips the three bytes ahead of the heading, the length of a UTF-8 byte order mark;
    // left in, they would spoil the comparison of the first column name. Rows end with CR LF even
    // on POSIX.
    const QStringList t =
        QString::fromUtf8(tabella.readAll().mid(3)).split("\r\n", Qt::SkipEmptyParts);
    // Heading, three wheels and total, so the total is row 4.
    ASSERT_EQ(t.size(), 5);
    const QStringList totale = t[4].split(';');
    EXPECT_EQ(totale[0], "Totale");
    const QStringList c =
        QString::fromUtf8(casi.readAll().mid(3)).split("\r\n", Qt::SkipEmptyParts);
    EXPECT_TRUE(c[0].startsWith("Estrazione;Data;Ruota;Numeri;MaxConsNeg;Colpo;Esito;"))
        << c[0].toStdString();
    // The file of the cases has one row for each case under its heading, so its length less one
    // must equal the count in the second field of the total. In the console check that follows,
    // the blanks around the number keep 15 from passing for 5.
    EXPECT_EQ(c.size() - 1, totale[1].toInt());
    // The console shows the same total as the file.
    EXPECT_TRUE(righe[5].contains(" " + totale[1] + " "));
}

// A random run without --seme draws one and prints it: given back, it writes the same files,
// byte for byte (no time or date of the run in them).
TEST_F(RigaDiComando, TheSeedPrintedByARunRepeatsItExactly) {
    // Close to kBuone, but with four numbers and without --esatta: the search is then random and
    // depends on a seed.
    const QStringList casuale = {"--verifica", "--ruote", "BA,RM,NZ", "--quantita", "4",
                                 "--ampiezza", "breve",   "--colpi",  "3",          "--esito",
                                 "1",          "--da",    "6",        "--a",        "57"};
    avvia(casuale + QStringList{"--csv", casa.filePath("uno")});
    ASSERT_EQ(stato, 0) << errori.toStdString();
    const QString prima = uscita.section('\n', 0, 0);
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("ricerca casuale \\(seme (\\d+)\\)")).match(prima);
    ASSERT_TRUE(m.hasMatch()) << prima.toStdString();
    const QString seme = m.captured(1);
    // Copied because the next avvia() overwrites uscita.
    const QString tabellaUno = uscita;

    avvia(casuale + QStringList{"--seme", seme, "--csv", casa.filePath("due")});
    ASSERT_EQ(stato, 0) << errori.toStdString();
    // The two runs write under different prefixes, "uno" and "due", so the texts can be equal only
    // if the console does not mention the file names.
    EXPECT_EQ(uscita, tabellaUno);
    for (const char* file : {"-tabella.csv", "-casi.csv"}) {
        SCOPED_TRACE(file);
        QFile uno(casa.filePath("uno") + file), due(casa.filePath("due") + file);
        ASSERT_TRUE(uno.open(QIODevice::ReadOnly));
        ASSERT_TRUE(due.open(QIODevice::ReadOnly));
        const QByteArray a = uno.readAll();
        EXPECT_EQ(a, due.readAll());
        // The seed is in the file, in its own column, on every row.
        const QStringList righe = QString::fromUtf8(a.mid(3)).split("\r\n", Qt::SkipEmptyParts);
        // The column is found by its name, so the test holds wherever it stands and for both
        // files; -1 would mean that it is missing.
        const int colonna = righe[0].split(';').indexOf("Seme");
        ASSERT_GE(colonna, 0);
        // A heading and at least one row: with the heading alone the loop below would check
        // nothing and still pass.
        ASSERT_GE(righe.size(), 2);
        for (int i = 1; i < righe.size(); ++i)
            EXPECT_EQ(righe[i].split(';').value(colonna), seme) << i;
    }
}

TEST_F(RigaDiComando, BadOptionsAreToldInItalian) {
    struct Riga {
        QStringList cambia; // option, value; an empty value drops the option
        const char* messaggio;
    };
    // With the other options as in kBuone the first draw allowed is 6 and the archive ends at 60,
    // so --da 3 and --a 61 both fall outside. The value "quaterna" is a word where a number from 1
    // to 3 is wanted.
    const Riga righe[] = {
        {{"--quantita", "12"}, "--quantita vuole un numero intero da 3 a 10"},
        {{"--ruote", "BA,XX"}, "ruota sconosciuta \"XX\""},
        {{"--ruote", ""}, "manca --ruote"},
        {{"--ampiezza", "20"}, "--ampiezza vale 18 oppure breve"},
        {{"--esito", "quaterna"}, "--esito vuole un numero intero da 1 a 3"},
        {{"--da", "3"}, "almeno la 6"},
        {{"--a", "61"}, "L'ultima estrazione dell'archivio è la 60"},
        {{"--boh", "1"}, "sconosciuta"},
    };
    for (const Riga& r : righe) {
        SCOPED_TRACE(r.messaggio);
        QStringList argomenti = kBuone;
        // An option absent from the valid list is added with its value, as --boh 1. One with an
        // empty value is taken out whole: for --ruote both the name and "BA,RM,NZ" go. Otherwise
        // only the word after the name is replaced.
        const int i = argomenti.indexOf(r.cambia[0]);
        if (i < 0)
            argomenti << r.cambia;
        else if (r.cambia[1].isEmpty())
            argomenti.remove(i, 2);
        else
            argomenti[i + 1] = r.cambia[1];
        avvia(argomenti);
        EXPECT_NE(stato, 0);
        EXPECT_TRUE(errori.contains(QString::fromUtf8(r.messaggio))) << errori.toStdString();
        // The options are refused before the check begins, so not even the title of the table may
        // appear.
        EXPECT_TRUE(uscita.isEmpty());
    }
}

TEST_F(RigaDiComando, HelpListsTheOptions) {
    avvia({"--help"});
    EXPECT_EQ(stato, 0);
    // The blank after each name keeps a longer option from matching: "-a " is found in "--a <N>"
    // but not in "--ampiezza".
    for (const char* opzione : {"--verifica", "--ruote", "--quantita", "--ampiezza", "--esatta",
                                "--colpi", "--esito", "--da", "-a", "--passo", "--csv"})
        EXPECT_TRUE(uscita.contains(QString::fromLatin1(opzione) + ' ') ||
                    uscita.contains(QString::fromLatin1(opzione) + " <"))
            << opzione;
}

// A folder named with letters outside the ANSI code page reaches the program whole, and the
// files land in it (on Windows the arguments are read as wide characters).
TEST_F(RigaDiComando, WritesIntoAFolderWithAccentedLetters) {
    // The name also contains a blank, so the prefix has to survive as one argument as well as keep
    // its letters.
    const QString cartella = casa.filePath(QStringLiteral("Niccol\u00f2 \u65e5\u672c"));
    ASSERT_TRUE(QDir().mkpath(cartella));
    const QString prefisso = cartella + QStringLiteral("/perch\u00e9");
    avvia(kBuone + QStringList{"--csv", prefisso});
    ASSERT_EQ(stato, 0) << errori.toStdString();
    EXPECT_TRUE(QFile::exists(prefisso + "-tabella.csv"));
    EXPECT_TRUE(QFile::exists(prefisso + "-casi.csv"));
}

#ifndef _WIN32
// Ctrl-C (or SIGTERM) during a long check: it stops as STOP does in the window, and what was
// computed is printed and written, consistently, with a non-zero status.
TEST_F(RigaDiComando, ASignalStopsTheCheckAndKeepsWhatWasComputed) {
    {
        // Long random searches on many draws: far more work than the moments before the signal.
        QFile f(casa.filePath(".local/share/orvalis/storico.txt"));
        // Replaces the archive of SetUp. The enclosing block closes the file, so its contents are
        // on disk before the child starts.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ArchivioProva::casuale(600, {1, 2, 3, 4, 5, 8}, 5).testo());
    }
    // The statuses follow the shell custom of 128 plus the signal number: 128 + 2 for SIGINT, 128
    // + 15 for SIGTERM. The name is the one the program's message has to show.
    const struct {
        int segnale;
        int stato;
        const char* nome;
    } righe[] = {{SIGINT, 130, "Ctrl-C"}, {SIGTERM, 143, "SIGTERM"}};
    for (const auto& r : righe) {
        SCOPED_TRACE(r.nome);
        // A prefix of its own for each signal, so the files of the first run cannot pass for those
        // of the second.
        const QString prefisso = casa.filePath(QStringLiteral("interrotta-%1").arg(r.segnale));
        vanterotest::Figlio p;
        // --avanzamento is needed because the errors go to a pipe: off a terminal no progress line
        // is printed, and the wait below depends on one.
        ASSERT_TRUE(p.avvia(QStringLiteral(VANTERO_EXE),
                            {"--verifica", "--ruote", "BA,CA,FI,GE,MI,RM",
                             "--quantita", "10",      "--ampiezza",
                             "18",         "--colpi", "9",
                             "--passo",    "1",       "--da",
                             "18",         "--a",     "590",
                             "--seme",     "7",       "--avanzamento",
                             "--csv",      prefisso},
                            ambiente()));
        // The signal goes once some cases are done, never after a fixed time.
        const QRegularExpression avanzamento(QStringLiteral("Verifica: ([1-9][0-9]*) casi su"));
        // The pattern refuses a count of 0, so at least one case is complete when the signal goes;
        // the check on calcolati relies on it. If the child ends before that, the wait gives false
        // and the test stops here with its errors.
        ASSERT_TRUE(p.attendi(
            [&] { return avanzamento.match(QString::fromUtf8(p.errori)).hasMatch(); }, 120000))
            << p.errori.toStdString();
        ASSERT_EQ(::kill(p.pid(), r.segnale), 0);
        ASSERT_TRUE(p.attendiFine(120000));
        // The signal must be caught and followed by an ordinary exit. Its default action would end
        // the child at once, without a table or files, and stato would be -1.
        ASSERT_FALSE(p.perSegnale) << "ended by the signal itself";
        EXPECT_EQ(p.stato, r.stato);
        const QString letto = QString::fromUtf8(p.errori);
        const QString uscita = QString::fromUtf8(p.uscita);

        // The endings are left open because one case reads "calcolato 1 caso" and several
        // "calcolati 12 casi". The two captured numbers are the cases computed and those planned.
        const QRegularExpressionMatch detto =
            QRegularExpression(QStringLiteral("verifica interrotta \\(%1\\): calcolat[oi] (\\d+) "
                                              "cas[oi] su (\\d+); la tabella e i file CSV valgono "
                                              "solo")
                                   .arg(QRegularExpression::escape(r.nome)))
                .match(letto);
        ASSERT_TRUE(detto.hasMatch()) << letto.toStdString();
        const int calcolati = detto.captured(1).toInt(), previsti = detto.captured(2).toInt();
        EXPECT_GE(calcolati, 1);
        // Strictly fewer: a check that had run to its end would not show that the signal stopped
        // anything.
        EXPECT_LT(calcolati, previsti);
        // Six wheels for each draw from 18 to 590, with step 1: 6 * 573 = 3438. The planned number
        // stays whole although the check was cut short.
        EXPECT_EQ(previsti, 6 * (590 - 18 + 1));
        // The console says the same as after a STOP, and the files hold exactly those cases.
        EXPECT_TRUE(uscita.contains(
            QStringLiteral("Interrotta: %1 su %2.")
                .arg(calcolati == 1 ? QStringLiteral("calcolato 1 caso")
                                    : QStringLiteral("calcolati %1 casi").arg(calcolati))
                .arg(previsti)))
            << uscita.toStdString();
        QFile tabella(prefisso + "-tabella.csv"), casi(prefisso + "-casi.csv");
        ASSERT_TRUE(tabella.open(QIODevice::ReadOnly));
        ASSERT_TRUE(casi.open(QIODevice::ReadOnly));
        const QStringList t =
            QString::fromUtf8(tabella.readAll().mid(3)).split("\r\n", Qt::SkipEmptyParts);
        ASSERT_EQ(t.size(), 9); // heading, six wheels, total, the note of the stop
        EXPECT_EQ(t[7].split(';').value(0), "Totale");
        // The total counts the cases computed, not the 3438 planned, and agrees with the number
        // given on the errors stream.
        EXPECT_EQ(t[7].split(';').value(1).toInt(), calcolati);
        EXPECT_TRUE(t[8].startsWith(QStringLiteral("Interrotta: calcolat")) &&
                    t[8].contains(QStringLiteral(" %1 cas").arg(calcolati)))
            << t[8].toStdString();
        const QStringList c =
            QString::fromUtf8(casi.readAll().mid(3)).split("\r\n", Qt::SkipEmptyParts);
        // One row for each computed case under the heading: a row lost or half written at the stop
        // would change the count.
        EXPECT_EQ(c.size() - 1, calcolati);
    }
}

#endif // _WIN32
