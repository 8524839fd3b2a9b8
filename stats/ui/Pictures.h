#pragma once

#include <QIcon>
#include <QPixmap>

// The window's pictures: the icon is the installed program's own, the others are drawn here.
QPixmap ImmagineSpunta32();   // the check mark over "ESEGUI"
QPixmap ImmagineEsporta16();  // the export button: a sheet with an arrow
QIcon ImmagineIconaVantero(); // the window icon: the installed program icon, every size
QPixmap ImmagineVerifica16(); // "Verifica storica": two curves rising on a grid
