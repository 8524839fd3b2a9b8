/*
 * Brings new draws into the user's archive file, under a lock and with the previous file kept as a
 * backup. updateUserArchive parses the incoming text, takes the lock, reads the archive on disk
 * (or the included one when that is absent or unusable) and passes both to mergeAndWrite. That
 * step checks the dates and the wheels of the new draws before writeArchiveFile replaces the file.
 * applyUpdate enters at the same step with an archive chosen by its caller, and takes no lock.
 * Errors of both go through failedUpdate, which adds that the archive in use is unchanged, so it
 * belongs only where that holds.
 */
#include "archive/update/ArchiveUpdate.h"

#include "archive/update/ArchiveMerge.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStringList>

#include <chrono>
#include <filesystem>

namespace orvalis {

namespace {

// The lock is held for a few seconds at most; past this even a living holder is taken over
// (a process on another machine sharing the home folder cannot be asked whether it lives).
constexpr std::chrono::minutes kStaleLock{10};

// Reads the error text out of `f`, so it has to be called before anything else is done with the
// file.
vb::VbError cannotWrite(const QSaveFile& f) {
    return vb::VbError(kErrArchive, QStringLiteral("impossibile scrivere \"%1\": %2")
                                        .arg(f.fileName(), f.errorString())
                                        .toStdString());
}

// Only fills the temporary file: the real one is replaced when commit() is called on the same
// object. This split lets writeArchiveFile prepare the new archive, then deal with the backup,
// then switch. A short write counts as a failure.
vb::Result<void> saveAtomically(QSaveFile& f, const QByteArray& bytes) {
    if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size())
        return vb::success();
    // Taken before cancelWriting, while the file still holds the reason of the failure.
    const vb::VbError error = cannotWrite(f);
    f.cancelWriting();
    return error;
}

// The rename that puts the temporary file in place of the real one. Until it succeeds, readers of
// the path see the old content.
vb::Result<void> commit(QSaveFile& f) {
    if (f.commit())
        return vb::success();
    return cannotWrite(f);
}

} // namespace

// The reason comes first and the reassurance on its own line, so `reason` should be a complete
// sentence or message.
vb::VbError failedUpdate(const QString& reason) {
    return vb::VbError(
        kErrArchive,
        (reason + QStringLiteral("\nL'archivio in uso non è stato modificato.")).toStdString());
}

// The order is: new text to a temporary file, old file copied to .bak, backup renamed, new file
// renamed. A stop between the two renames leaves the old archive in place beside a backup made
// from it. Errors are returned bare, without failedUpdate's closing line, which the caller adds.
vb::Result<void> writeArchiveFile(const DrawArchive& archive, const QString& path) {
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return vb::VbError(kErrArchive, QStringLiteral("impossibile creare la cartella \"%1\"")
                                            .arg(info.absolutePath())
                                            .toStdString());
    // The new text goes to a temporary file first: a full disk shows here, before the backup
    // is touched. Each file then takes its place with one rename.
    QSaveFile target(path);
    if (auto saved = saveAtomically(target, archive.toText()); !saved)
        return saved;
    if (info.exists()) {
        QFile old(path);
        if (!old.open(QIODevice::ReadOnly)) {
            target.cancelWriting();
            return vb::VbError(kErrArchive, QStringLiteral("impossibile leggere \"%1\": %2")
                                                .arg(path, old.errorString())
                                                .toStdString());
        }
        QSaveFile backup(path + QStringLiteral(".bak"));
        auto kept = saveAtomically(backup, old.readAll());
        if (kept)
            kept = commit(backup);
        // Without a backup the old archive must not be replaced, so the text already prepared is
        // thrown away.
        if (!kept) {
            target.cancelWriting();
            return kept;
        }
    }
    return commit(target);
}

namespace {

// Lists at most ten dates and counts the rest. Ten dates get no ending, eleven end in "e un'altra"
// and thirteen in "e altre 3": the singular needs its own wording.
QString datesText(const std::vector<int>& dates) {
    // A gap of years would make a long list: the first ones say enough.
    constexpr std::size_t kShown = 10;
    QStringList shown;
    for (std::size_t i = 0; i < dates.size() && i < kShown; ++i)
        shown << DrawArchive::dateText(dates[i]);
    QString text = shown.join(QStringLiteral(", "));
    if (dates.size() == kShown + 1)
        text += QStringLiteral(" e un'altra");
    else if (dates.size() > kShown)
        text += QStringLiteral(" e altre %1").arg(dates.size() - kShown);
    return text;
}

// What a merge brings, in words.
QString addedText(const MergeResult& m) {
    // Draws are numbered from 1, so drawCount() is itself the number of the last one. `merged`
    // must be set, which holds for the outcome Added.
    const QString last = DrawArchive::dateText(m.merged->date(m.merged->drawCount()));
    QString text =
        m.newDraws == 1
            ? QStringLiteral("Archivio aggiornato: 1 nuova estrazione, ultima %1.").arg(last)
            : QStringLiteral("Archivio aggiornato: %1 nuove estrazioni, ultima %2.")
                  .arg(m.newDraws)
                  .arg(last);
    if (!m.inserted.empty())
        text += QStringLiteral("\nInserite prima dell'ultima estrazione già presente: %1.")
                    .arg(datesText(m.inserted));
    return text;
}

// A new draw must have every wheel drawn on the draws around it: a file cut in the middle of
// its last draw, or a line lost, shows here, before anything is written.
vb::Result<void> checkNewDraws(const MergeResult& m, const QString& source) {
    const DrawArchive& a = *m.merged;
    // `k` points at the next new date to find. One pass is enough because both the merged draws
    // and newDates are in date order: with draws A, B, C, D and new dates B, D, it advances at the
    // second and fourth draw, then the loop ends.
    std::size_t k = 0;
    for (int d = 1; d <= a.drawCount() && k < m.newDates.size(); ++d) {
        if (a.date(d) != m.newDates[k])
            continue;
        ++k;
        // Wheels are bits: if 0111 is expected and 0101 is present, 0111 & ~0101 leaves 0010, the
        // one missing. The expectation comes from the merged archive, so the draws already in use
        // count as neighbours too.
        if (const std::uint16_t missing = a.expectedWheels(d) & ~a.wheelsOf(d))
            return vb::VbError(kErrArchive, QStringLiteral("Archivio delle estrazioni \"%1\": "
                                                           "l'estrazione del %2 è incompleta: "
                                                           "%3.")
                                                .arg(source, DrawArchive::dateText(a.date(d)),
                                                     DrawArchive::missingWheels(missing))
                                                .toStdString());
    }
    return vb::success();
}

// applyUpdate, with `damaged` saying why the user's archive had to be replaced (empty when it
// did not): then the result is written even when the file brings nothing new.
vb::Result<UpdateResult> mergeAndWrite(const DrawArchive& parsed, const QString& source,
                                       const DrawArchive& current, const QString& userPath,
                                       int today, const QString& damaged) {
    // 0 stands for the system date. updateUserArchive passes a date it has already settled.
    if (today == 0)
        today = DrawArchive::today();
    // Only the file's own dates: the archive in use was checked when it was read.
    const int incomingLast = parsed.date(parsed.drawCount());
    // One day past today is still accepted: with today at 20240229, a last draw of 20240301 passes
    // and one of 20240302 is refused.
    if (incomingLast > DrawArchive::addDays(today, 1))
        return failedUpdate(
            QStringLiteral("Archivio delle estrazioni \"%1\": l'estrazione del %2 "
                           "ha una data futura (oggi è %3).")
                .arg(source, DrawArchive::dateText(incomingLast), DrawArchive::dateText(today)));

    auto merge = mergeArchives(current, parsed);
    if (!merge)
        return failedUpdate(errorText(merge.error()));
    MergeResult& m = *merge;
    if (m.outcome == MergeResult::Outcome::Added)
        if (auto complete = checkNewDraws(m, source); !complete)
            return failedUpdate(errorText(complete.error()));

    UpdateResult r;
    // Leaves without writing when there is nothing new, unless a damaged file has to be replaced.
    // In that case the included archive must reach the disk even if the incoming file adds no draw
    // to it.
    if (m.outcome != MergeResult::Outcome::Added && damaged.isEmpty()) {
        if (m.outcome == MergeResult::Outcome::AlreadyCurrent) {
            r.status = UpdateResult::Status::AlreadyCurrent;
            r.message = QStringLiteral("L'archivio è già aggiornato.");
        } else {
            r.status = UpdateResult::Status::NothingNew;
            r.message =
                QStringLiteral("Il file non contiene estrazioni nuove: ultima %1, l'archivio in "
                               "uso arriva a %2.")
                    .arg(DrawArchive::dateText(m.incomingLast),
                         DrawArchive::dateText(current.date(current.drawCount())));
        }
        return r;
    }

    // `merged` is empty when nothing was new; the archive to write is then the one the merge
    // started from.
    const DrawArchive& result = m.merged ? *m.merged : current;
    if (const auto written = writeArchiveFile(result, userPath); !written)
        return failedUpdate(
            QStringLiteral("Archivio non salvato: %1.").arg(errorText(written.error())));
    r.status = UpdateResult::Status::Updated;
    r.newDraws = m.newDraws;
    // Also set after a damaged file was replaced: the result then grew from another archive, so
    // draw numbers held from before cannot be counted on.
    r.indexesChanged = m.indexesChanged || !damaged.isEmpty();
    r.inserted = m.inserted;
    if (m.merged)
        r.message = addedText(m);
    else
        r.message = QStringLiteral("Archivio aggiornato: nessuna nuova estrazione, ultima %1.")
                        .arg(DrawArchive::dateText(result.date(result.drawCount())));
    if (!damaged.isEmpty()) {
        r.replacedDamaged = true;
        r.message += QStringLiteral("\nL'archivio personale era danneggiato (%1) ed è stato "
                                    "sostituito; il file danneggiato resta in \"%2\".")
                         .arg(damaged, QFileInfo(userPath).fileName() + QStringLiteral(".bak"));
    }
    // Must stay after the last use of `result` and of addedText, since both read the archive
    // inside m.merged that is moved away here.
    r.archive = m.merged ? std::move(m.merged) : std::optional<DrawArchive>(current);
    return r;
}

// The leftovers of QSaveFile: the name it replaces, a dot and six letters or digits.
bool isLeftover(const QString& name, const QString& archiveName) {
    // For "storico.txt" (11 characters) a leftover has 18, as in "storico.txt.a1B2c3"; for the
    // backup it has 22. "storico.txt.lock" and "storico.txt.bak" have 16 and 15, so the length
    // alone already spares them.
    for (const QString& base : {archiveName, archiveName + QStringLiteral(".bak")}) {
        if (name.size() != base.size() + 7 || !name.startsWith(base + QLatin1Char('.')))
            continue;
        bool letters = true;
        for (qsizetype i = base.size() + 1; i < name.size(); ++i)
            letters = letters && name.at(i).isLetterOrNumber() && name.at(i).unicode() < 128;
        if (letters)
            return true;
    }
    return false;
}

// The caller must hold the lock: without it, the temporary file of an update still running
// elsewhere could be deleted under it.
int removeLeftoversLocked(const QString& userPath) {
    const QFileInfo info(userPath);
    const QDir dir = info.absoluteDir();
    int removed = 0;
    // The wildcard is only a first sieve, which also lets the lock and the backup through;
    // isLeftover makes the decision. Files that cannot be removed are not counted.
    for (const QFileInfo& f :
         dir.entryInfoList({info.fileName() + QStringLiteral(".*")}, QDir::Files | QDir::Hidden))
        if (isLeftover(f.fileName(), info.fileName()) && QFile::remove(f.absoluteFilePath()))
            ++removed;
    return removed;
}

// Links are followed, so a link to a regular file is not special, while a folder is. A missing
// path, or one whose status cannot be read, gives false and is left to the code that loads it.
bool isSpecialFile(const QString& path) {
    std::error_code ec;
    const auto st = std::filesystem::status(QFileInfo(path).filesystemFilePath(), ec);
    return !ec && std::filesystem::exists(st) && !std::filesystem::is_regular_file(st);
}

} // namespace

// The empty last argument says that `current` is sound, so a file with nothing new leaves the disk
// untouched.
vb::Result<UpdateResult> applyUpdate(const ArchiveText& incoming, const DrawArchive& current,
                                     const QString& userPath, int today) {
    const auto parsed = DrawArchive::parse(incoming.text, incoming.source);
    if (!parsed)
        return failedUpdate(errorText(parsed.error()));
    return mergeAndWrite(*parsed, incoming.source, current, userPath, today, QString());
}

// Every user of the lock takes its name from here; two spellings would mean two locks that do not
// exclude each other.
QString lockFilePath(const QString& userPath) {
    return userPath + QStringLiteral(".lock");
}

// With no folder there can be no leftovers, and no place to create the lock file either. A return
// of 0 can therefore also mean that the cleaning was skipped.
int removeLeftoverFiles(const QString& userPath) {
    if (!QFileInfo(userPath).absoluteDir().exists())
        return 0;
    QLockFile lock(lockFilePath(userPath));
    lock.setStaleLockTime(kStaleLock);
    // An update running elsewhere owns its temporary file: leave it alone.
    if (!lock.tryLock(0))
        return 0;
    // The lock is released by its destructor, after the removal has finished.
    return removeLeftoversLocked(userPath);
}

vb::Result<UpdateResult> updateUserArchive(const ArchiveText& incoming, const UserArchive& target) {
    // Settled once, so that the plausibility check and the future-date check use the same day even
    // if midnight passes in between.
    const int today = target.today ? target.today : DrawArchive::today();
    // Read before the lock is taken: the lock is held only for the short work on the disk.
    const auto parsed = DrawArchive::parse(incoming.text, incoming.source);
    if (!parsed)
        return failedUpdate(errorText(parsed.error()));

    const QFileInfo info(target.path);
    if (!QDir().mkpath(info.absolutePath()))
        return failedUpdate(
            QStringLiteral("Impossibile creare la cartella \"%1\".").arg(info.absolutePath()));
    QLockFile lock(lockFilePath(target.path));
    lock.setStaleLockTime(kStaleLock);
    if (!lock.tryLock(target.lockWaitMs)) {
        // Only LockFailedError means that somebody else holds the lock. Other errors, such as a
        // folder without write permission, would not go away by waiting and get their own message.
        if (lock.error() != QLockFile::LockFailedError)
            return failedUpdate(QStringLiteral("Impossibile creare il file di blocco \"%1\".")
                                    .arg(lockFilePath(target.path)));
        // Given start values because getLockInfo can fail, for example if the holder lets go just
        // now; the message then names an unknown program.
        qint64 pid = 0;
        QString host, app;
        lock.getLockInfo(&pid, &host, &app);
        return failedUpdate(
            QStringLiteral("L'archivio è in aggiornamento da parte di un altro programma "
                           "(%1, processo %2 sul computer \"%3\"): riprovare fra poco.")
                .arg(app.isEmpty() ? QStringLiteral("programma sconosciuto") : app)
                .arg(pid)
                .arg(host));
    }
    // From here to the return the lock is held, so reading, merging and writing form one step for
    // the processes that use it.
    removeLeftoversLocked(target.path);

    // The archive on disk as it is now: another process may have written it since the caller
    // read it.
    QString damaged;
    std::optional<DrawArchive> current;
    // exists() follows links, so a link whose target is missing would pass for no archive at all
    // without the second test.
    const bool userExists = info.exists() || info.isSymLink();
    if (userExists) {
        if (isSpecialFile(target.path))
            return failedUpdate(
                QStringLiteral("L'archivio personale \"%1\" non è un file normale (è un "
                               "dispositivo, una FIFO o un socket): aggiornamento rifiutato.")
                    .arg(target.path));
        // An archive that loads but is not plausible has its result overwritten with that error,
        // so both kinds of fault end up in `damaged` by the same branch.
        auto mine = DrawArchive::load(target.path);
        if (mine)
            if (auto real = mine->checkPlausible(today, target.path); !real)
                mine = real.error();
        if (mine)
            current = std::move(*mine);
        else
            damaged = errorText(mine.error());
    }
    // Reached with no user archive or with a damaged one. If the included archive cannot be read
    // either, the update stops before anything is written.
    if (!current) {
        auto included = DrawArchive::load(target.includedPath);
        if (!included)
            return failedUpdate(errorText(included.error()));
        current = std::move(*included);
    }
    auto r = mergeAndWrite(*parsed, incoming.source, *current, target.path, today, damaged);
    // A caller whose copy may be out of date gets the archive read under the lock. It is not
    // filled in when the included archive was the starting point, because that is not what was on
    // disk. The move comes after mergeAndWrite, which needs `current` until it returns.
    if (r && r->status != UpdateResult::Status::Updated && userExists)
        r->found = std::move(current);
    return r;
}

} // namespace orvalis
