#pragma once

#include "archive/DrawArchive.h"
#include "core/Result.h"

#include <QByteArray>
#include <QString>

namespace orvalis {

// The archive text found in what the user picked or downloaded.
struct ArchiveText {
    QByteArray text;
    QString source; // names it in messages: "storico.zip (storico.txt)" or "storico.txt"
};

// `data` is either a zip holding exactly one ".txt" member (read in memory, never written out)
// or the text itself; `name` is the file name or address it came from. A fault is an archive
// error (kErrArchive) with the Italian reason.
vb::Result<ArchiveText> extractArchiveText(const QByteArray& data, const QString& name,
                                           qint64 maxBytes = kMaxArchiveBytes);

// Reads a picked file (zip or text) within the size limit.
vb::Result<ArchiveText> readArchiveFile(const QString& path, qint64 maxBytes = kMaxArchiveBytes);

} // namespace orvalis
