#include "converter/ui/Form1.h"
#include "platform/Events.h"

int main(int argc, char** argv) {
    QCoreApplication::setOrganizationName(QStringLiteral("orvalis"));
    QCoreApplication::setApplicationName(QStringLiteral("Frelando"));
    vb::Application app(argc, argv);
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.orvalis.Frelando"));
    app.installItalianTranslations();
    frelando::Form1 form;
    form.show();
    return app.exec();
}
