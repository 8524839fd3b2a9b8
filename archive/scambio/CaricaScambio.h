#pragma once

#include "archive/scambio/Scambio.h"

#include <QString>

namespace orvalis::scambio {

// Where the program looks for its exchange module: a fixed place beside its own file, never a
// search path or the current folder, so that no other file of that name is ever run.
QString percorsoModulo();

// The exchange module, loaded at the first call (from any thread) and kept for the rest of the
// run; nullptr when it cannot be, with the reason in `perche`, and then tried again at the next
// call (the user may have mended the installation in between).
const Modulo* modulo(QString* perche);

// Loads the module at `percorso` and checks that it is one of this build; nullptr and the
// reason when not. The module stays loaded.
const Modulo* caricaModulo(const QString& percorso, QString* perche);

} // namespace orvalis::scambio
