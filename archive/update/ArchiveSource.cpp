#include "archive/update/ArchiveSource.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>

namespace orvalis {

namespace {

QString megabytes(qint64 bytes) {
    return QString::number(bytes / (1024 * 1024));
}

bool looksLikeZip(const QByteArray& data) {
    return data.startsWith("PK\x03\x04") || data.startsWith("PK\x05\x06");
}

bool looksLikeHtml(const QByteArray& data) {
    const QByteArray head = data.left(512).trimmed().toLower();
    return head.startsWith('<') &&
           (head.contains("<html") || head.contains("<!doctype") || head.contains("<head"));
}

std::optional<ArchiveText> fail(QString* error, const QString& why) {
    if (error)
        *error = why;
    return std::nullopt;
}

std::optional<ArchiveText> unzip(const QByteArray& data, const QString& name, QString* error,
                                 qint64 maxBytes) {
    const QString broken =
        QStringLiteral("\"%1\" non è un file zip valido: è danneggiato o incompleto.").arg(name);
    QBuffer buffer;
    buffer.setData(data);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdUnzip))
        return fail(error, broken);

    // Exactly one text member; macOS adds "__MACOSX/" copies of resource forks, never the data.
    QString member;
    qint64 declared = 0;
    bool encrypted = false;
    int texts = 0;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info))
            return fail(error, broken);
        if (info.name.endsWith('/') || info.name.startsWith(QLatin1String("__MACOSX/")))
            continue;
        if (!info.name.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
            continue;
        ++texts;
        member = info.name;
        declared = static_cast<qint64>(info.uncompressedSize);
        encrypted = info.isEncrypted();
    }
    if (zip.getZipError() != UNZ_OK)
        return fail(error, broken);
    if (texts == 0)
        return fail(error, QStringLiteral("Il file zip \"%1\" non contiene un file di testo (.txt) "
                                          "con le estrazioni.")
                               .arg(name));
    if (texts > 1)
        return fail(error, QStringLiteral("Il file zip \"%1\" contiene %2 file di testo (.txt): "
                                          "ne è atteso uno solo, con le estrazioni.")
                               .arg(name)
                               .arg(texts));
    const QString tooBig = QStringLiteral("\"%1\" in \"%2\" supera il limite di %3 MB.")
                               .arg(member, name, megabytes(maxBytes));
    if (declared > maxBytes)
        return fail(error, tooBig);
    if (encrypted)
        return fail(
            error,
            QStringLiteral("\"%1\" in \"%2\" è protetto da una password.").arg(member, name));

    if (!zip.setCurrentFile(member))
        return fail(error, broken);
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::ReadOnly))
        return fail(error, broken);
    // The declared size may lie: read in pieces and stop past the limit.
    QByteArray text;
    text.reserve(static_cast<qsizetype>(std::min(declared, maxBytes)));
    char chunk[64 * 1024];
    for (;;) {
        const qint64 n = file.read(chunk, sizeof chunk);
        if (n < 0)
            return fail(error, broken);
        if (n == 0)
            break;
        if (text.size() + n > maxBytes)
            return fail(error, tooBig);
        text.append(chunk, n);
    }
    file.close();
    // A wrong checksum shows only once the member has been read to its end.
    if (file.getZipError() != UNZ_OK)
        return fail(error, broken);
    return ArchiveText{std::move(text), QStringLiteral("%1 (%2)").arg(name, member)};
}

} // namespace

std::optional<ArchiveText> extractArchiveText(const QByteArray& data, const QString& name,
                                              QString* error, qint64 maxBytes) {
    if (looksLikeZip(data))
        return unzip(data, name, error, maxBytes);
    if (name.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
        return fail(error, QStringLiteral("\"%1\" non è un file zip valido: è danneggiato o "
                                          "incompleto.")
                               .arg(name));
    if (looksLikeHtml(data))
        return fail(error, QStringLiteral("Da \"%1\" è arrivata una pagina web (HTML), non "
                                          "l'archivio delle estrazioni.")
                               .arg(name));
    if (data.size() > maxBytes)
        return fail(
            error,
            QStringLiteral("\"%1\" supera il limite di %2 MB.").arg(name, megabytes(maxBytes)));
    QByteArray text = data;
    if (text.startsWith("\xEF\xBB\xBF")) // a byte-order mark from an editor
        text.remove(0, 3);
    return ArchiveText{std::move(text), name};
}

std::optional<ArchiveText> readArchiveFile(const QString& path, QString* error, qint64 maxBytes) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(error,
                    QStringLiteral("Impossibile leggere \"%1\": %2.").arg(path, f.errorString()));
    if (f.size() > maxBytes)
        return fail(
            error,
            QStringLiteral("\"%1\" supera il limite di %2 MB.").arg(path, megabytes(maxBytes)));
    const QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return fail(error,
                    QStringLiteral("Impossibile leggere \"%1\": %2.").arg(path, f.errorString()));
    return extractArchiveText(data, QFileInfo(path).fileName(), error, maxBytes);
}

} // namespace orvalis
