// A bare Qt Widgets window: the floor for any start of a window program.
#include "bench/startup/PrimaEsposizione.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    PrimaEsposizione filtro;
    app.installEventFilter(&filtro);
    QWidget finestra;
    finestra.resize(640, 480);
    finestra.show();
    return app.exec();
}
