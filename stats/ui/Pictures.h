#pragma once

#include <QPixmap>

// The window's pictures, drawn here rather than shipped as files.
QPixmap ImmagineSpunta32();   // the check mark over "ESEGUI"
QPixmap ImmagineEsporta16();  // the export button: a sheet with an arrow
QPixmap ImmagineIconaVantero(); // the window icon
QPixmap ImmagineVerifica16();   // "Verifica storica": two curves rising on a grid
