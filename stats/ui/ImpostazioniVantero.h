#pragma once

#include <QRect>
#include <QString>

namespace vantero {
class Form1;
}

// What Vantero remembers between sessions, per user: the choices of the last session, the
// window's place and size, and the folder of the last export. The draw is not remembered: the
// window always starts on the latest one.
namespace ImpostazioniVantero {

// Puts the remembered choices back on a loaded window; true when it also got its old geometry.
bool carica(vantero::Form1& form);
void salva(const vantero::Form1& form);

// Whether a window placed there can be seen and grabbed on one of the screens now attached.
bool suUnoSchermo(const QRect& finestra);

// Where the export dialog starts: the last export folder, else the documents folder, else home.
QString cartellaEsportazione();
void ricordaEsportazione(const QString& file);

} // namespace ImpostazioniVantero
