/*
 * Starts the Frelando converter, either as a window or as a short answer in the terminal. The
 * argument scan comes before vb::Application is built, so --help and --version return status 0
 * without that object. Both answers go through one writer, which attaches the console before the
 * first byte. Otherwise the application object, the translations and the form are made in that
 * order, and the event loop gives the exit status.
 */
#include "app/Console.h"
#include "converter/ui/Form1.h"
#include "core/Sistema.h"
#include "platform/Events.h"

#include <QString>

#include <cstdio>

namespace {

void scrivi(const QString& testo) {
    orvalis::usaConsoleDiPartenza();
    const QByteArray b = testo.toUtf8();
    std::fwrite(b.constData(), 1, static_cast<std::size_t>(b.size()), stdout);
    std::fflush(stdout);
}

// --help and --version answer without a window (and without a display); anything else is
// left to the window, Qt's own options included.
bool rispondeSenzaFinestra(int argc, char** argv) {
    // The first argument that matches decides: "--version --help" prints the version.
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--help") || a == QLatin1String("-help") ||
            a == QLatin1String("-h") || a == QLatin1String("-?")) {
            scrivi(QStringLiteral(
                "Uso: Frelando [opzioni di Qt per la finestra]\n"
                "     Frelando --help | --version\n\n"
                "Frelando: riscrive i file delle formazioni (*.frz) dal formato 1.3.7 al "
                "formato 1.3.8.\n"
                "Senza opzioni apre la finestra.\n\n"
                "Opzioni:\n"
                "  -h, -?, --help     Mostra questo aiuto ed esce.\n"
                "  -v, --version      Mostra la versione del programma ed esce.\n"));
            return true;
        }
        if (a == QLatin1String("--version") || a == QLatin1String("-version") ||
            a == QLatin1String("-v")) {
            scrivi(frelando::Form1::testoVersione() + '\n');
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    // These setters are static and work before an application object exists; a default QSettings()
    // takes its place on disk from the first two names.
    QCoreApplication::setOrganizationName(QStringLiteral("orvalis"));
    QCoreApplication::setApplicationName(QStringLiteral("Frelando"));
    QCoreApplication::setApplicationVersion(frelando::Form1::versione());
    vb::preparaImpostazioni();
    if (rispondeSenzaFinestra(argc, argv))
        return 0;
    vb::Application app(argc, argv);
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.orvalis.Frelando"));
    app.installItalianTranslations();
    // Declared after app, so it is destroyed first: a widget must not outlive the application
    // object.
    frelando::Form1 form;
    form.show();
    return app.exec();
}
