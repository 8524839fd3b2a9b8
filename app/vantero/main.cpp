/*
 * Gives Qt the application's identity, prepares the settings and lets the command line answer
 * first; the window opens only when that yields no exit status.
 */
#include "app/vantero/CommandLine.h"
#include "core/Sistema.h"
#include "platform/Events.h"
#include "stats/ui/Form1.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication::setOrganizationName(QStringLiteral("orvalis"));
    QCoreApplication::setApplicationName(QStringLiteral("Vantero"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VANTERO_VERSION));
    vb::preparaImpostazioni();
    if (const auto status = vantero::runCommandLine(argc, argv))
        return *status;

    // Comes after the command-line branch, so a run answered there does not need a display.
    vb::Application app(argc, argv);
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.orvalis.Vantero"));
    app.installItalianTranslations();
    return vantero::apriFinestra();
}
