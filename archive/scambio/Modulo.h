#pragma once

// Inside the exchange module: the functions its table holds.
#include "archive/scambio/Scambio.h"

namespace orvalis::scambio {

TestoZip leggiZip(const QByteArray& data, const QString& name, qint64 maxBytes);

QString scriviXlsx(const QByteArray& file, const QByteArray& tmpdir, const QStringList& headers,
                   const QList<QStringList>& rows, const QList<XlsxCell>& kinds);

} // namespace orvalis::scambio
