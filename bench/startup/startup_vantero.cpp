// Vantero's start as its main() does it (the same apriFinestra), ending at the first
// Expose of its window.
#include "bench/startup/PrimaEsposizione.h"
#include "core/Sistema.h"
#include "platform/Events.h"
#include "stats/ui/Form1.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication::setOrganizationName(QStringLiteral("orvalis"));
    QCoreApplication::setApplicationName(QStringLiteral("Vantero"));
    vb::preparaImpostazioni();
    vb::Application app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.orvalis.Vantero"));
    app.installItalianTranslations();
    PrimaEsposizione filtro;
    app.installEventFilter(&filtro);
    return vantero::apriFinestra();
}
