#pragma once

#include <QString>

namespace vantero {

// Brings the user's archive up to date from an address (http or https) or a file (zip or
// text), with no window; empty `sorgente` means the remembered address. The outcome goes to
// standard output, a fault to standard error. Returns 0 when the archive is up to date
// afterwards, non-zero on any fault (the archive on disk is then as it was). A damaged user
// archive is replaced (kept as .bak) by the file merged with the included archive.
int aggiornaArchivioDaRigaDiComando(const QString& sorgente);

} // namespace vantero
