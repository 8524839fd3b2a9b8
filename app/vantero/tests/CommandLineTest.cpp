#include "archive/tests/support/LocalHttpServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using orvalistest::fixtureArchive;
using orvalistest::makeZip;

namespace {

using orvalistest::fileBytes;
using orvalistest::writeFile;

// Vantero run as a scheduled job would: its own home, no display at all.
struct CommandLine : ::testing::Test {
    QTemporaryDir home;
    orvalistest::LocalHttpServer server;
    int status = -1;
    QString out, err;

    QString user() const { return home.filePath(".local/share/orvalis/storico.txt"); }

    void SetUp() override {
        orvalistest::LocalHttpServer::Answer good;
        good.body = makeZip({{"storico.txt", fixtureArchive(33)}});
        server.serve("/good.zip", good);
    }

    void vantero(const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(name);
        env.insert("HOME", home.path());
        env.insert("XDG_DATA_HOME", home.filePath(".local/share"));
        env.insert("XDG_CONFIG_HOME", home.filePath(".config"));
        env.insert("LC_ALL", "C.UTF-8");
        p.setProcessEnvironment(env);
        // The server answers from this process's event loop while Vantero runs.
        QSignalSpy finished(&p, &QProcess::finished);
        p.start(VANTERO_EXE, args);
        ASSERT_TRUE(finished.wait(60000)) << "Vantero did not end";
        status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        err = QString::fromUtf8(p.readAllStandardError()).trimmed();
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
    writeFile(user(), fixtureArchive(30));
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
    const Case cases[] = {
        {server.url("/missing.zip"), {server.url("/missing.zip"), "404"}},
        {badFile, {"storico.txt\", riga 93:", "ruota sconosciuta"}},
        {home.filePath("nessuno.zip"), {"nessuno.zip"}},
        {"ftp://127.0.0.1/storico.zip", {"non supportato"}},
    };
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
            EXPECT_EQ(fileBytes(user()),
                      withUserArchive ? fixtureArchive(30) : QByteArray("<absent>"));
            EXPECT_FALSE(QFile::exists(user() + ".bak"));
        }
    }
}
