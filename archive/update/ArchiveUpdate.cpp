#include "archive/update/ArchiveUpdate.h"

#include "archive/update/ArchiveMerge.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace orvalis {

namespace {

bool saveAtomically(QSaveFile& f, const QByteArray& bytes, QString* error) {
    if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size())
        return true;
    if (error)
        *error =
            QStringLiteral("impossibile scrivere \"%1\": %2").arg(f.fileName(), f.errorString());
    f.cancelWriting();
    return false;
}

bool commit(QSaveFile& f, QString* error) {
    if (f.commit())
        return true;
    if (error)
        *error =
            QStringLiteral("impossibile scrivere \"%1\": %2").arg(f.fileName(), f.errorString());
    return false;
}

} // namespace

UpdateResult failedUpdate(const QString& reason) {
    UpdateResult r;
    r.status = UpdateResult::Status::Failed;
    r.message = reason + QStringLiteral("\nL'archivio in uso non è stato modificato.");
    return r;
}

bool writeArchiveFile(const DrawArchive& archive, const QString& path, QString* error) {
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        if (error)
            *error =
                QStringLiteral("impossibile creare la cartella \"%1\"").arg(info.absolutePath());
        return false;
    }
    // The new text goes to a temporary file first: a full disk shows here, before the backup
    // is touched. Each file then takes its place with one rename.
    QSaveFile target(path);
    if (!saveAtomically(target, archive.toText(), error))
        return false;
    if (info.exists()) {
        QFile old(path);
        if (!old.open(QIODevice::ReadOnly)) {
            if (error)
                *error =
                    QStringLiteral("impossibile leggere \"%1\": %2").arg(path, old.errorString());
            target.cancelWriting();
            return false;
        }
        QSaveFile backup(path + QStringLiteral(".bak"));
        if (!saveAtomically(backup, old.readAll(), error) || !commit(backup, error)) {
            target.cancelWriting();
            return false;
        }
    }
    return commit(target, error);
}

UpdateResult applyUpdate(const ArchiveText& incoming, const DrawArchive& current,
                         const QString& userPath) {
    ArchiveError parseError;
    const auto parsed = DrawArchive::parse(incoming.text, incoming.source, &parseError);
    if (!parsed)
        return failedUpdate(parseError.message());

    MergeResult m = mergeArchives(current, *parsed);
    UpdateResult r;
    switch (m.outcome) {
    case MergeResult::Outcome::Conflict:
        return failedUpdate(m.conflict);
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

    QString writeError;
    if (!writeArchiveFile(*m.merged, userPath, &writeError))
        return failedUpdate(QStringLiteral("Archivio non salvato: %1.").arg(writeError));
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
