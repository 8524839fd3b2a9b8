// Vantero's start as app/vantero/main.cpp does it, ending at the first Expose of its window.
#include "bench/startup/PrimaEsposizione.h"
#include "platform/Events.h"
#include "stats/ui/Form1.h"
#include "stats/ui/ModOrvalisScript.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication::setOrganizationName(QStringLiteral("orvalis"));
    QCoreApplication::setApplicationName(QStringLiteral("Vantero"));
    vb::Application app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.orvalis.Vantero"));
    app.installItalianTranslations();
    PrimaEsposizione filtro;
    app.installEventFilter(&filtro);
    vantero::Form1 form;
    bool rinuncia = false;
    vb::guarded([&] {
        try {
            form.Form_Load();
        } catch (const ModOrvalisScript::AvvioRifiutato&) {
            rinuncia = true;
        }
    });
    if (rinuncia)
        return 1;
    form.show();
    return app.exec();
}
