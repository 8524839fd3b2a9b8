#include "Events.h"
#include "Form1.h"

int main(int argc, char** argv)
{
    vb::Application app(argc, argv);
    app.setApplicationName(QStringLiteral("Vantero"));
    app.installItalianTranslations();
    Form1 form;
    vb::guarded([&] { form.Form_Load(); }); // no window without a working host
    form.show();
    return app.exec();
}
