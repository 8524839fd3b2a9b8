/*
 * Updates the user's draw archive from the command line in two stages: get the text, then merge
 * it. The lambda picks the reader from the form of the source: a download for http and https, a
 * local file for a file address or a plain path. Its result is either the archive text or an
 * error, and an error ends the work before the merge is called. Faults leave through fallito with
 * status 1.
 */
#include "app/vantero/AggiornaArchivio.h"

#include "archive/ScriptHost.h"
#include "archive/update/ArchiveDownload.h"
#include "archive/update/ArchiveSource.h"
#include "archive/update/ArchiveUpdate.h"

#include <QSettings>
#include <QTextStream>
#include <QUrl>

#include <cstdio>

namespace vantero {

namespace {

// The one place where the command line reports a fault.
int fallito(const vb::VbError& errore) {
    QTextStream(stderr) << orvalis::errorText(errore) << Qt::endl;
    return 1;
}

vb::VbError motivo(const QString& perche) {
    return vb::VbError(orvalis::kErrArchive, perche.toStdString());
}

} // namespace

int aggiornaArchivioDaRigaDiComando(const QString& sorgente) {
    QString fonte = sorgente.trimmed();
    if (fonte.isEmpty())
        fonte = QSettings()
                    .value(QStringLiteral("archivio/indirizzo"),
                           QString::fromLatin1(orvalis::kDefaultArchiveAddress))
                    .toString();

    const auto testo = [&]() -> vb::Result<orvalis::ArchiveText> {
        const QUrl url(fonte);
        const QString schema = url.scheme().toLower();
        if (schema == QLatin1String("http") || schema == QLatin1String("https")) {
            const QUrl indirizzo = orvalis::ArchiveDownload::addressFromText(fonte);
            if (!indirizzo.isValid())
                return motivo(QStringLiteral("Indirizzo \"%1\" non valido.").arg(fonte));
            const auto dati = orvalis::ArchiveDownload::fetch(indirizzo);
            if (!dati)
                return dati.error();
            // toDisplayString leaves out a password written in the address.
            return orvalis::extractArchiveText(*dati, indirizzo.toDisplayString());
        }
        if (schema == QLatin1String("file"))
            return orvalis::readArchiveFile(url.toLocalFile());
        if (schema.size() > 1 && fonte.contains(QLatin1String("://")))
            return motivo(
                QStringLiteral("Indirizzo \"%1\" non supportato: usare http://, https:// o il "
                               "percorso di un file.")
                    .arg(fonte));
        return orvalis::readArchiveFile(fonte);
    }();
    if (!testo)
        return fallito(orvalis::failedUpdate(orvalis::errorText(testo.error())));

    // Merged under the lock with the archive on disk as it is then: two updates at once both
    // keep their draws.
    const auto r = orvalis::updateUserArchive(*testo, {orvalis::ScriptHost::userArchivePath(),
                                                       orvalis::ScriptHost::builtInArchivePath()});
    if (!r)
        return fallito(r.error());
    QTextStream(stdout) << r->message << Qt::endl;
    return 0;
}

} // namespace vantero
