#include "archive/update/ArchiveUpdate.h"

#include "archive/update/ArchiveMerge.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace orvalis {

namespace {

vb::VbError cannotWrite(const QSaveFile& f) {
    return vb::VbError(kErrArchive, QStringLiteral("impossibile scrivere \"%1\": %2")
                                        .arg(f.fileName(), f.errorString())
                                        .toStdString());
}

vb::Result<void> saveAtomically(QSaveFile& f, const QByteArray& bytes) {
    if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size())
        return vb::success();
    const vb::VbError error = cannotWrite(f);
    f.cancelWriting();
    return error;
}

vb::Result<void> commit(QSaveFile& f) {
    if (f.commit())
        return vb::success();
    return cannotWrite(f);
}

} // namespace

vb::VbError failedUpdate(const QString& reason) {
    return vb::VbError(
        kErrArchive,
        (reason + QStringLiteral("\nL'archivio in uso non è stato modificato.")).toStdString());
}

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
        if (!kept) {
            target.cancelWriting();
            return kept;
        }
    }
    return commit(target);
}

vb::Result<UpdateResult> applyUpdate(const ArchiveText& incoming, const DrawArchive& current,
                                     const QString& userPath) {
    const auto parsed = DrawArchive::parse(incoming.text, incoming.source);
    if (!parsed)
        return failedUpdate(errorText(parsed.error()));

    auto merge = mergeArchives(current, *parsed);
    if (!merge)
        return failedUpdate(errorText(merge.error()));
    MergeResult& m = *merge;
    UpdateResult r;
    switch (m.outcome) {
    case MergeResult::Outcome::AlreadyCurrent:
        r.status = UpdateResult::Status::AlreadyCurrent;
        r.message = QStringLiteral("L'archivio è già aggiornato.");
        return r;
    case MergeResult::Outcome::NothingNew:
        r.status = UpdateResult::Status::NothingNew;
        r.message =
            QStringLiteral("Il file non contiene estrazioni nuove: ultima %1, l'archivio in "
                           "uso arriva a %2.")
                .arg(DrawArchive::dateText(m.incomingLast),
                     DrawArchive::dateText(current.date(current.drawCount())));
        return r;
    case MergeResult::Outcome::Added:
        break;
    }

    if (const auto written = writeArchiveFile(*m.merged, userPath); !written)
        return failedUpdate(
            QStringLiteral("Archivio non salvato: %1.").arg(errorText(written.error())));
    r.status = UpdateResult::Status::Updated;
    r.newDraws = m.newDraws;
    r.indexesChanged = m.indexesChanged;
    const QString last = DrawArchive::dateText(m.merged->date(m.merged->drawCount()));
    r.message =
        m.newDraws == 1
            ? QStringLiteral("Archivio aggiornato: 1 nuova estrazione, ultima %1.").arg(last)
            : QStringLiteral("Archivio aggiornato: %1 nuove estrazioni, ultima %2.")
                  .arg(m.newDraws)
                  .arg(last);
    r.archive = std::move(m.merged);
    return r;
}

} // namespace orvalis
