#pragma once

#include "archive/DrawArchive.h"
#include "archive/update/ArchiveSource.h"
#include "core/Result.h"

#include <QString>

#include <optional>
#include <vector>

namespace orvalis {

// The end of an update that went through, with the message the user reads.
struct UpdateResult {
    enum class Status { Updated, AlreadyCurrent, NothingNew };
    Status status = Status::AlreadyCurrent;
    QString message;
    int newDraws = 0;
    bool indexesChanged = false;
    std::vector<int> inserted;          // new draws before the last one in use (yyyymmdd)
    bool replacedDamaged = false;       // a damaged user archive was replaced (kept as .bak)
    std::optional<DrawArchive> archive; // the archive now on disk, when Updated
    // updateUserArchive, when it wrote nothing: the user's archive as it found it on disk (it
    // may hold what another Vantero wrote since the window read it).
    std::optional<DrawArchive> found;
};

// Where an update writes, and what it checks against.
struct UserArchive {
    QString path;         // the user's archive, e.g. ScriptHost::userArchivePath()
    QString includedPath; // read when the user has none, or a damaged one
    int today = 0;        // yyyymmdd; 0 takes the system date
    int lockWaitMs = 5000;
};

// The one way to change the user's archive, for the window and the command line alike. Under a
// lock shared by every process ("<path>.lock", left behind by a dead process it is taken over),
// it reads the archive on disk as it is now, merges `incoming` with it, checks the result and
// writes it (applyUpdate). A user archive that cannot be read, or cannot be the real one (a
// future date, a cut last draw), is replaced by `incoming` merged with the included archive,
// and kept as "<path>.bak". When another process keeps the lock past `lockWaitMs`, the error
// says which one; nothing changes.
vb::Result<UpdateResult> updateUserArchive(const ArchiveText& incoming, const UserArchive& target);

// The lock file beside a user archive.
QString lockFilePath(const QString& userPath);

// Removes the temporary files a killed update left beside the user archive ("storico.txt.XXXXXX",
// "storico.txt.bak.XXXXXX"), only when no other process holds the lock. Returns how many.
int removeLeftoverFiles(const QString& userPath);

// Checks `incoming` with the archive reader and against reality (no draw after `today`, every
// new draw with all the wheels of the draws around it), merges it with `current` and, when it
// brings new draws, writes the result to `userPath` in one step: the previous file there is
// kept as "<userPath>.bak". On any fault nothing on disk changes, and the error is
// failedUpdate's. No lock: the step updateUserArchive takes under its lock.
vb::Result<UpdateResult> applyUpdate(const ArchiveText& incoming, const DrawArchive& current,
                                     const QString& userPath, int today = 0);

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
