#include "app/vantero/CommandLine.h"
#include "app/vantero/VerificaCli.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QStringList>

namespace vantero {

namespace {

bool asksForWindowlessWork(int argc, char** argv)
{
    // Anything else (Qt's own -platform, -style, ...) belongs to the window.
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--help") || a == QLatin1String("-h") || a == QLatin1String("-?")
            || a == QLatin1String("--version") || a == QLatin1String("-v")
            || a == QLatin1String("--verifica"))
            return true;
    }
    return false;
}

} // namespace

std::optional<int> runCommandLine(int argc, char** argv)
{
    if (!asksForWindowlessWork(argc, argv))
        return std::nullopt;

    int coreArgc = argc;
    QCoreApplication app(coreArgc, argv);
    QTranslator qtItaliano; // Qt's own messages for a bad option, in Italian
    if (qtItaliano.load(QLocale(QLocale::Italian, QLocale::Italy), QStringLiteral("qtbase"),
                        QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtItaliano);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Vantero: per ogni ruota scelta, la combinazione con il ritardo massimo più breve."));
    parser.addHelpOption();
    parser.addVersionOption();
    aggiungiOpzioniVerifica(parser);
    parser.process(app); // --help and --version print and exit here
    if (parser.isSet(QStringLiteral("verifica")))
        return eseguiVerifica(parser);
    return 0;
}

} // namespace vantero
