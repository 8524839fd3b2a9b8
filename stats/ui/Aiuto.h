#pragma once

#include <QString>

namespace vantero {
class Form1;
}
class QWidget;

// Help for Vantero: a tooltip on every control, the help window (F1 or the "?" button) and
// "Informazioni".
namespace Aiuto {

// One line of Italian on what each control does.
void impostaSuggerimenti(vantero::Form1& form);

// The "?" button in the free corner of the tool panel, with the help and "Informazioni", and F1.
void creaPulsante(vantero::Form1& form);

// The guide's text, with the path of the user's archive and the short window of each quantity.
QString testoGuida();

// The help window, one per parent, shown again if already open; at `ancora` (a section's
// <a name>) when one is given.
void mostraGuida(QWidget* parent, const QString& ancora = {});

// Version, archive in use with its last draw, licence.
QString testoInformazioni();
void mostraInformazioni(QWidget* parent);

} // namespace Aiuto
