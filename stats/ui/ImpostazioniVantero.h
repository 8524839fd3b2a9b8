#pragma once

#include <QRect>
#include <QString>

namespace vantero {
class Form1;
}

// What Vantero remembers between sessions, per user: the choices of the last session, the
// window's place and size, and the folder of the last export (saved at each export). The draw is
// not remembered: the window always starts on the latest one.
namespace ImpostazioniVantero {

// Puts the remembered choices back on a loaded window; true when it also got its old geometry.
// With nothing remembered, "Ricerca esatta" is checked.
bool carica(vantero::Form1& form);
// The choices (wheels, quantity, width, the two check boxes), written at once: the window
// calls it on every change, so an abrupt end keeps them.
void salvaScelte(const vantero::Form1& form);
// The choices and the window's place and size, at close.
void salva(const vantero::Form1& form);

// Whether a window placed there can be seen and grabbed on one of the screens now attached.
bool suUnoSchermo(const QRect& finestra);

// Where the export dialog starts: the last export folder, else the documents folder, else home.
QString cartellaEsportazione();
void ricordaEsportazione(const QString& file);

} // namespace ImpostazioniVantero
