#pragma once

#include "archive/DrawArchive.h"
#include "archive/update/ArchiveSource.h"
#include "core/Result.h"

#include <QString>

#include <optional>

namespace orvalis {

// The end of an update that went through, with the message the user reads.
struct UpdateResult {
    enum class Status { Updated, AlreadyCurrent, NothingNew };
    Status status = Status::AlreadyCurrent;
    QString message;
    int newDraws = 0;
    bool indexesChanged = false;
    std::optional<DrawArchive> archive; // the archive now on disk, when Updated
};

// Checks `incoming` with the archive reader, merges it with `current` and, when it brings new
// draws, writes the result to `userPath` in one step: the previous file there is kept as
// "<userPath>.bak". On any fault nothing on disk changes, and the error is failedUpdate's.
vb::Result<UpdateResult> applyUpdate(const ArchiveText& incoming, const DrawArchive& current,
                                     const QString& userPath);

// Writes an archive in the official format so that a power cut leaves either the old file or
// the new one; the old one, if any, is copied to "<path>.bak" first.
vb::Result<void> writeArchiveFile(const DrawArchive& archive, const QString& path);

// A failed update as the user reads it: the reason, and that the archive in use is as it was.
vb::VbError failedUpdate(const QString& reason);

// The text of an error, as a message box shows it.
inline QString errorText(const vb::VbError& e) {
    return QString::fromStdString(e.description());
}

} // namespace orvalis
