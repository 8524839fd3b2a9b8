#include "Events.h"
#include "Form1.h"

int main(int argc, char** argv) {
    vb::Application app(argc, argv);
    vb::Application::setApplicationName(QStringLiteral("Frelando"));
    app.installItalianTranslations();
    Form1 form;
    form.show();
    return app.exec();
}
