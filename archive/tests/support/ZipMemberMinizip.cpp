/*
 * Extracts one member of a zip archive with minizip, reading it in 4096-byte pieces, and returns
 * nothing when the file cannot be opened or the member is not found.
 */
#include "archive/tests/support/ZipMember.h"

#include <QFile>

#include <minizip/unzip.h>

namespace orvalistest {

QByteArray zipMember(const QString& zipFile, const QString& member) {
    QByteArray out;
    unzFile zip = unzOpen64(QFile::encodeName(zipFile).constData());
    if (!zip)
        return out;
    // The 1 makes the name match case-sensitive.
    if (unzLocateFile(zip, member.toUtf8().constData(), 1) == UNZ_OK &&
        unzOpenCurrentFile(zip) == UNZ_OK) {
        char buffer[4096];
        int n = 0;
        while ((n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0)
            out.append(buffer, n);
        unzCloseCurrentFile(zip);
    }
    unzClose(zip);
    return out;
}

} // namespace orvalistest
