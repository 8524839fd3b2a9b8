#pragma once

#include "core/Result.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace orvalis {

// How a column's cells go into a workbook: as text (kept exactly, leading zeros and dashes
// included), as numbers, or as dates written "dd/MM/yyyy" (a real date, shown in that format).
// An empty cell stays blank; a text that is no number or no date stays text.
enum class XlsxCell { Text, Number, Date };

// Writes a table as an Excel workbook (.xlsx) with one sheet "Risultati": the header in bold,
// each column sized to its longest text. The workbook is built aside and put in place at the
// end, so a failure never leaves a partial file.
vb::Result<void> writeXlsx(const QString& path, const QStringList& headers,
                           const QList<QStringList>& rows, const QList<XlsxCell>& kinds);

} // namespace orvalis
