#include "app/vantero/CommandLine.h"
#include "app/vantero/VerificaCli.h"

#include "app/vantero/AggiornaArchivio.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>
#include <QTranslator>

#include <cstdio>

namespace vantero {

namespace {

bool asksForWindowlessWork(int argc, char** argv) {
    // Anything else (Qt's own -platform, -style, ...) belongs to the window.
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--help") || a == QLatin1String("-h") || a == QLatin1String("-?") ||
            a == QLatin1String("--version") || a == QLatin1String("-v") ||
            a == QLatin1String("--aggiorna-archivio") || a == QLatin1String("--verifica"))
            return true;
    }
    return false;
}

} // namespace

std::optional<int> runCommandLine(int argc, char** argv) {
    if (!asksForWindowlessWork(argc, argv))
        return std::nullopt;

    int coreArgc = argc;
    QCoreApplication app(coreArgc, argv);
    QTranslator qtItaliano; // Qt's own messages for a bad option, in Italian
    if (qtItaliano.load(QLocale(QLocale::Italian, QLocale::Italy), QStringLiteral("qtbase"),
                        QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtItaliano);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Vantero: per ogni ruota scelta, la combinazione con il ritardo massimo più breve."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption aggiorna(
        QStringLiteral("aggiorna-archivio"),
        QStringLiteral("Aggiorna l'archivio delle estrazioni senza aprire la finestra, "
                       "dall'indirizzo o dal file (zip o txt) indicato; senza argomento, "
                       "dall'indirizzo memorizzato."));
    parser.addOption(aggiorna);
    parser.addPositionalArgument(QStringLiteral("sorgente"),
                                 QStringLiteral("Con --aggiorna-archivio: indirizzo o file."),
                                 QStringLiteral("[INDIRIZZO|FILE]"));
    aggiungiOpzioniVerifica(parser);
    parser.process(app); // --help and --version print and exit here
    if (parser.isSet(QStringLiteral("verifica")))
        return eseguiVerifica(parser);
    if (parser.isSet(aggiorna)) {
        if (parser.positionalArguments().size() > 1) {
            std::fputs("--aggiorna-archivio accetta una sola sorgente.\n", stderr);
            return 1;
        }
        return aggiornaArchivioDaRigaDiComando(parser.positionalArguments().value(0));
    }
    return 0;
}

} // namespace vantero
