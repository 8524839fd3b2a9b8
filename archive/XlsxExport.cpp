#include "archive/XlsxExport.h"

#include "archive/CsvExport.h"
#include "archive/scambio/CaricaScambio.h"
#include "core/Sistema.h"

#include <QFile>
#include <QTemporaryDir>

namespace orvalis {

vb::Result<void> writeXlsx(const QString& path, const QStringList& headers,
                           const QList<QStringList>& rows, const QList<XlsxCell>& kinds) {
    // libxlsxwriter is the exchange module's, loaded at the first workbook.
    QString perche;
    const scambio::Modulo* modulo = scambio::modulo(&perche);
    if (!modulo)
        return exportError(perche);
    QTemporaryDir aside;
    if (!aside.isValid())
        return exportError(aside.errorString());
    const QString built = aside.filePath(QStringLiteral("risultati.xlsx"));
    // libxlsxwriter opens its files with the narrow fopen(): the folder goes in the form that
    // call reads whole, and the file's own name is plain ASCII.
    const QByteArray tmpdir = vb::nomePerFopen(aside.path());
    const QString failed =
        modulo->scriviXlsx(tmpdir + "/risultati.xlsx", tmpdir, headers, rows, kinds);
    if (!failed.isEmpty())
        return exportError(failed);

    QFile in(built);
    if (!in.open(QIODevice::ReadOnly))
        return exportError(in.errorString());
    return saveWhole(path, in.readAll());
}

} // namespace orvalis
