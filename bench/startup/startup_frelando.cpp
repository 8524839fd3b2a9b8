// Frelando's start as its main() does it, ending at the first Expose of its window.
#include "bench/startup/PrimaEsposizione.h"
#include "converter/ui/Form1.h"
#include "core/Sistema.h"
#include "platform/Events.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication::setOrganizationName(QStringLiteral("orvalis"));
    QCoreApplication::setApplicationName(QStringLiteral("Frelando"));
    QCoreApplication::setApplicationVersion(frelando::Form1::versione());
    vb::preparaImpostazioni();
    vb::Application app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.orvalis.Frelando"));
    app.installItalianTranslations();
    PrimaEsposizione filtro;
    app.installEventFilter(&filtro);
    frelando::Form1 form;
    form.show();
    return app.exec();
}
