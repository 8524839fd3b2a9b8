#pragma once

#include <QIcon>
#include <QList>
#include <QString>

namespace vb {

// The sizes the programs' icons are drawn at, as installed in the hicolor theme.
inline const QList<int> kProgramIconSizes{16, 32, 48, 64, 128, 256};

// A program's icon at every drawn size, from the same pictures that the package installs,
// e.g. programIcon(u"io.github.orvalis.Vantero"). Null when the program has no icon.
QIcon programIcon(const QString& desktopId);

} // namespace vb
