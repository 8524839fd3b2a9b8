/*
 * Runs the two built programs as child processes and checks what their command line prints. avvia
 * gives each run a throwaway home and no display, then hands back exit status, output and errors
 * together. One test compares the version lines with the texts the windows use, the other looks
 * through the help for the Italian layout and for leftover English.
 */
#include "converter/ui/Form1.h"
#include "stats/ui/Aiuto.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Uscita {
    // Stays -1 when the program did not start, ran out of time or crashed, so a check for 0 fails
    // in those cases.
    int stato = -1;
    QString out, err;
};

// Started with no display at all: a window would make Qt give up with an abort.
Uscita avvia(const char* programma, const QStringList& argomenti) {
    // Declared before the process, so it is removed after it: the destructor of QProcess kills a
    // child still running.
    QTemporaryDir casa;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes too: a value such as offscreen would let a window open without a
    // display, and the test would miss it.
    for (const char* nome : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(nome);
    env.insert("HOME", casa.path());
    // Set besides HOME, because values inherited from the surrounding session would take
    // precedence over it.
    env.insert("XDG_DATA_HOME", casa.filePath(".local/share"));
    env.insert("XDG_CONFIG_HOME", casa.filePath(".config"));
    p.setProcessEnvironment(env);
    p.start(QString::fromUtf8(programma), argomenti);
    Uscita u;
    if (!p.waitForFinished(60000))
        return u;
    u.stato = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    u.out = QString::fromUtf8(p.readAllStandardOutput());
    u.err = QString::fromUtf8(p.readAllStandardError());
    return u;
}

} // namespace

TEST(Programmi, VersionAgreesWithWhatTheWindowsShow) {
    const QString vantero = Aiuto::testoInformazioni().section('\n', 0, 0);
    const QString frelando = frelando::Form1().windowTitle();
    ASSERT_EQ(vantero, "Vantero versione " PROJECT_VERSION);
    ASSERT_TRUE(frelando.endsWith("Versione " PROJECT_VERSION)) << frelando.toStdString();
    struct Caso {
        const char* programma;
        QStringList argomenti;
        QString attesa;
    };
    const Caso casi[] = {
        {VANTERO_EXE, {"--version"}, vantero},
        {VANTERO_EXE, {"-v"}, vantero},
        {FRELANDO_EXE, {"--version"}, "Frelando versione " PROJECT_VERSION},
        {FRELANDO_EXE, {"-v"}, "Frelando versione " PROJECT_VERSION},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(std::string(c.programma) + " " + c.argomenti.join(' ').toStdString());
        const Uscita u = avvia(c.programma, c.argomenti);
        EXPECT_EQ(u.stato, 0) << u.err.toStdString();
        EXPECT_EQ(u.out.trimmed(), c.attesa);
        EXPECT_TRUE(u.err.isEmpty()) << u.err.toStdString();
    }
}

TEST(Programmi, HelpIsItalianThroughout) {
    for (const char* programma : {VANTERO_EXE, FRELANDO_EXE})
        for (const char* opzione : {"--help", "-h", "-?"}) {
            SCOPED_TRACE(std::string(programma) + " " + opzione);
            const Uscita u = avvia(programma, {opzione});
            EXPECT_EQ(u.stato, 0) << u.err.toStdString();
            EXPECT_TRUE(u.out.startsWith("Uso: ")) << u.out.toStdString();
            EXPECT_TRUE(u.out.contains("-h, -?, --help")) << u.out.toStdString();
            EXPECT_TRUE(u.out.contains("-v, --version")) << u.out.toStdString();
            // Words from the help text that QCommandLineParser builds by itself; one of them here
            // means that text got through.
            for (const char* inglese : {"Usage", "Displays", "Options:", "Arguments:"})
                EXPECT_FALSE(u.out.contains(inglese)) << inglese;
        }
}
