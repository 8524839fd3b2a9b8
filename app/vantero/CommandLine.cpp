#include "app/vantero/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

namespace vantero {

namespace {

bool asksForWindowlessWork(int argc, char** argv)
{
    // Anything else (Qt's own -platform, -style, ...) belongs to the window.
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--help") || a == QLatin1String("-h") || a == QLatin1String("-?")
            || a == QLatin1String("--version") || a == QLatin1String("-v"))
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
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Vantero: per ogni ruota scelta, la combinazione con il ritardo massimo più breve."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(app); // --help and --version print and exit here
    return 0;
}

} // namespace vantero
