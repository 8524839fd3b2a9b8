#include "app/vantero/AggiornaArchivio.h"

#include "archive/DrawArchive.h"
#include "archive/ScriptHost.h"
#include "archive/update/ArchiveDownload.h"
#include "archive/update/ArchiveSource.h"
#include "archive/update/ArchiveUpdate.h"

#include <QFileInfo>
#include <QSettings>
#include <QTextStream>
#include <QUrl>

#include <cstdio>

namespace vantero {

namespace {

int fallito(const QString& messaggio) {
    QTextStream(stderr) << messaggio << Qt::endl;
    return 1;
}

} // namespace

int aggiornaArchivioDaRigaDiComando(const QString& sorgente) {
    QString fonte = sorgente.trimmed();
    if (fonte.isEmpty())
        fonte = QSettings()
                    .value(QStringLiteral("archivio/indirizzo"),
                           QString::fromLatin1(orvalis::kDefaultArchiveAddress))
                    .toString();

    // The archive in use: the user's own when there is one, else the included one.
    const QString percorsoUtente = orvalis::ScriptHost::userArchivePath();
    const QString inUso = QFileInfo::exists(percorsoUtente)
                              ? percorsoUtente
                              : orvalis::ScriptHost::builtInArchivePath();
    orvalis::ArchiveError erroreArchivio;
    const auto attuale = orvalis::DrawArchive::load(inUso, &erroreArchivio);
    if (!attuale)
        return fallito(orvalis::failedUpdate(erroreArchivio.message()).message);

    QString motivo;
    std::optional<orvalis::ArchiveText> testo;
    const QUrl url(fonte);
    const QString schema = url.scheme().toLower();
    if (schema == QLatin1String("http") || schema == QLatin1String("https")) {
        const QUrl indirizzo = orvalis::ArchiveDownload::addressFromText(fonte);
        if (!indirizzo.isValid())
            return fallito(
                orvalis::failedUpdate(QStringLiteral("Indirizzo \"%1\" non valido.").arg(fonte))
                    .message);
        const auto dati = orvalis::ArchiveDownload::fetch(indirizzo, &motivo);
        if (dati)
            testo = orvalis::extractArchiveText(*dati, indirizzo.toDisplayString(), &motivo);
    } else if (schema == QLatin1String("file")) {
        testo = orvalis::readArchiveFile(url.toLocalFile(), &motivo);
    } else if (schema.size() > 1 && fonte.contains(QLatin1String("://"))) {
        motivo = QStringLiteral("Indirizzo \"%1\" non supportato: usare http://, https:// o il "
                                "percorso di un file.")
                     .arg(fonte);
    } else {
        testo = orvalis::readArchiveFile(fonte, &motivo);
    }
    if (!testo)
        return fallito(orvalis::failedUpdate(motivo).message);

    const orvalis::UpdateResult r = orvalis::applyUpdate(*testo, *attuale, percorsoUtente);
    if (!r.ok())
        return fallito(r.message);
    QTextStream(stdout) << r.message << Qt::endl;
    return 0;
}

} // namespace vantero
