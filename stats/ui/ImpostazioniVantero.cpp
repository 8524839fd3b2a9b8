#include "stats/ui/ImpostazioniVantero.h"

#include "stats/ui/Form1.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>

namespace ImpostazioniVantero {

namespace {
const QString kRuote = QStringLiteral("vantero/ruote");
const QString kQuantita = QStringLiteral("vantero/quantita");
const QString kAmpiezza = QStringLiteral("vantero/ampiezza");
const QString kRicercaEsatta = QStringLiteral("vantero/ricercaEsatta");
const QString kPulisciLista = QStringLiteral("vantero/pulisciLista");
const QString kGeometria = QStringLiteral("vantero/geometria");
const QString kCartellaEsportazione = QStringLiteral("vantero/cartellaEsportazione");
} // namespace

bool carica(vantero::Form1& form) {
    const QSettings s;
    // A value this version cannot use (edited by hand, from another version) is passed over.
    for (const QString& box : s.value(kRuote).toString().split(',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int i = box.toInt(&ok);
        if (ok && i >= 1 && i <= 11)
            form.ChkRuota[i]->setValue(1);
    }
    const int quantita = form.CmbQuantita->findText(s.value(kQuantita).toString());
    if (quantita >= 0)
        form.CmbQuantita->setListIndex(quantita);
    bool ok = false;
    const int ampiezza = s.value(kAmpiezza).toInt(&ok);
    if (ok && ampiezza >= 0 && ampiezza < form.CmbAmpiezzaDerivata->count())
        form.CmbAmpiezzaDerivata->setListIndex(ampiezza);
    // The exact search gives the best answer, and always the same: the choice of a first start.
    form.ChkRicercaEsatta->setValue(s.value(kRicercaEsatta, true).toBool() ? 1 : 0);
    form.ChkClearList->setValue(s.value(kPulisciLista, false).toBool() ? 1 : 0);
    const QByteArray geometria = s.value(kGeometria).toByteArray();
    if (geometria.isEmpty() || !form.restoreGeometry(geometria))
        return false;
    // A place on a screen that is gone (a second monitor unplugged, another resolution) would
    // open an invisible window: then it opens centred, as the first time.
    if (!suUnoSchermo(form.geometry())) {
        form.resize(
            form.size().boundedTo(QGuiApplication::primaryScreen()->availableGeometry().size()));
        return false;
    }
    return true;
}

bool suUnoSchermo(const QRect& finestra) {
    // Enough of the top of the window to grab it with the mouse.
    const QRect presa(finestra.topLeft(), QSize(std::min(finestra.width(), 100), 30));
    for (const QScreen* schermo : QGuiApplication::screens()) {
        const QRect comune = schermo->availableGeometry().intersected(presa);
        if (comune.width() >= std::min(presa.width(), 50) && comune.height() >= 20)
            return true;
    }
    return false;
}

void salvaScelte(const vantero::Form1& form) {
    QSettings s;
    QStringList ruote;
    for (int i = 1; i <= 11; ++i)
        if (form.ChkRuota[i]->value() == 1)
            ruote << QString::number(i);
    s.setValue(kRuote, ruote.join(','));
    s.setValue(kQuantita, form.CmbQuantita->currentText());
    s.setValue(kAmpiezza, form.CmbAmpiezzaDerivata->listIndex());
    s.setValue(kRicercaEsatta, form.ChkRicercaEsatta->value() == 1);
    s.setValue(kPulisciLista, form.ChkClearList->value() == 1);
    // On disk now, not when the program ends.
    s.sync();
}

void salva(const vantero::Form1& form) {
    salvaScelte(form);
    QSettings s;
    s.setValue(kGeometria, form.saveGeometry());
}

QString cartellaEsportazione() {
    const QString ultima = QSettings().value(kCartellaEsportazione).toString();
    if (!ultima.isEmpty() && QFileInfo(ultima).isDir())
        return ultima;
    const QString documenti = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documenti.isEmpty() && QFileInfo(documenti).isDir())
        return documenti;
    return QDir::homePath();
}

void ricordaEsportazione(const QString& file) {
    QSettings s;
    s.setValue(kCartellaEsportazione, QFileInfo(file).absolutePath());
    s.sync();
}

} // namespace ImpostazioniVantero
