/*
 * Builds a whole CSV table in memory as UTF-8 bytes, then hands it over in one piece to be saved
 * through QSaveFile. Failures to open, write or commit all come back as the same kind of error
 * value.
 */
#include "archive/CsvExport.h"

#include <QSaveFile>

namespace orvalis {

QString csvField(const QString& field) {
    if (!field.contains(';') && !field.contains('"') && !field.contains('\n') &&
        !field.contains('\r'))
        return field;
    // Inner quotes are doubled before the outer pair is added: a"b becomes "a""b".
    QString q = field;
    q.replace('"', QStringLiteral("\"\""));
    return '"' + q + '"';
}

vb::VbError exportError(const QString& reason) {
    return vb::VbError(vb::ErrPathAccess, reason.toStdString());
}

vb::Result<void> writeCsv(const QString& path, const QStringList& headers,
                          const QList<QStringList>& rows) {
    QByteArray out("\xEF\xBB\xBF");
    auto appendRow = [&out](const QStringList& fields) {
        QStringList quoted;
        quoted.reserve(fields.size());
        for (const QString& f : fields)
            quoted << csvField(f);
        out += quoted.join(';').toUtf8();
        out += "\r\n";
    };
    appendRow(headers);
    // Row lengths are not compared with the header; a short row simply gives a shorter line.
    for (const QStringList& r : rows)
        appendRow(r);

    return saveWhole(path, out);
}

vb::Result<void> saveWhole(const QString& path, const QByteArray& bytes) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return exportError(f.errorString());
    if (f.write(bytes) != bytes.size()) {
        // Copied before cancelWriting, so the message describes the failed write.
        const QString why = f.errorString();
        f.cancelWriting();
        return exportError(why);
    }
    if (!f.commit())
        return exportError(f.errorString());
    return vb::success();
}

} // namespace orvalis
