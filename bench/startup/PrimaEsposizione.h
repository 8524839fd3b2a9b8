#pragma once

// Ends the program at the first Expose of a window: the moment the user would first see it.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWindow>

class PrimaEsposizione : public QObject {
public:
    bool eventFilter(QObject* oggetto, QEvent* evento) override {
        if (evento->type() == QEvent::Expose && qobject_cast<QWindow*>(oggetto) != nullptr &&
            static_cast<QWindow*>(oggetto)->isExposed())
            QCoreApplication::exit(0);
        return false;
    }
};
