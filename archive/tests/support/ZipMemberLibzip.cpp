/*
 * Extracts one member of a zip archive with libzip. The archive is opened read-only as a buffer
 * source over the bytes already in memory, and the member is unpacked in 4096-byte pieces.
 */
#include "archive/tests/support/ZipMember.h"

#include <QFile>

#include <zip.h>

namespace orvalistest {

QByteArray zipMember(const QString& zipFile, const QString& member) {
    // Read into memory first: libzip then needs no file name at all.
    QFile f(zipFile);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = f.readAll();
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(
        data.constData(), static_cast<zip_uint64_t>(data.size()), 0, &error);
    zip_t* zip = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    if (!zip) {
        // An opened archive owns its source; only when opening fails is it still ours to free.
        if (source)
            zip_source_free(source);
        return {};
    }
    QByteArray out;
    if (zip_file_t* file = zip_fopen(zip, member.toUtf8().constData(), 0)) {
        char buffer[4096];
        zip_int64_t n = 0;
        while ((n = zip_fread(file, buffer, sizeof buffer)) > 0)
            out.append(buffer, static_cast<qsizetype>(n));
        zip_fclose(file);
    }
    // Closes without writing anything back; data must outlive this call, since the source reads
    // from it.
    zip_discard(zip);
    return out;
}

} // namespace orvalistest
