#pragma once

#include "core/Result.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace orvalis {

// Writes a table as CSV for Italian spreadsheets: ';' between fields, a field quoted when it
// holds ';', '"' or a line break, UTF-8 with a byte-order mark. The file is written under a
// temporary name and renamed at the end, so a failure never leaves a partial file.
vb::Result<void> writeCsv(const QString& path, const QStringList& headers,
                          const QList<QStringList>& rows);

QString csvField(const QString& field);

// Puts `bytes` in place of `path` only once they are all on disk: an export that fails never
// leaves a partial file.
vb::Result<void> saveWhole(const QString& path, const QByteArray& bytes);

// A failed export: error 75, described by the reason alone (the window names the file).
vb::VbError exportError(const QString& reason);

} // namespace orvalis
