#include "archive/update/ArchiveSource.h"

#include "archive/scambio/CaricaScambio.h"

#include <QFile>
#include <QFileInfo>

#include <filesystem>

namespace orvalis {

namespace {

// Whole megabytes, rounded down: a limit of 2621440 bytes (2.5 MB) reads as "2".
QString megabytes(qint64 bytes) {
    return QString::number(bytes / (1024 * 1024));
}

// The second signature is that of a zip with no entries. It is recognised too, so that unzip can
// answer that no .txt is inside instead of the bytes being taken for text.
bool looksLikeZip(const QByteArray& data) {
    return data.startsWith("PK\x03\x04") || data.startsWith("PK\x05\x06");
}

// A look at the first 512 bytes is enough, so a large archive is not copied and lowercased whole.
// Requiring '<' as the first non-blank character keeps text that merely mentions a tag from being
// refused.
bool looksLikeHtml(const QByteArray& data) {
    const QByteArray head = data.left(512).trimmed().toLower();
    return head.startsWith('<') &&
           (head.contains("<html") || head.contains("<!doctype") || head.contains("<head"));
}

vb::VbError fail(const QString& why) {
    return vb::VbError(kErrArchive, why.toStdString());
}

// The zip's one text member, read by the exchange module (libzip) in memory: no member is ever
// written to disk under its own name.
vb::Result<ArchiveText> unzip(const QByteArray& data, const QString& name, qint64 maxBytes) {
    QString perche;
    const scambio::Modulo* modulo = scambio::modulo(&perche);
    if (!modulo)
        return fail(QStringLiteral("Impossibile leggere \"%1\": %2.").arg(name, perche));
    scambio::TestoZip letto = modulo->leggiZip(data, name, maxBytes);
    if (!letto.error.isEmpty())
        return fail(letto.error);
    return ArchiveText{std::move(letto.text), QStringLiteral("%1 (%2)").arg(name, letto.member)};
}

} // namespace

vb::Result<ArchiveText> extractArchiveText(const QByteArray& data, const QString& name,
                                           qint64 maxBytes) {
    // Content comes before name: a zip saved as storico.txt is still unpacked, while a .zip
    // without a zip signature is reported as damaged rather than parsed as draws.
    if (looksLikeZip(data))
        return unzip(data, name, maxBytes);
    if (name.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
        return fail(QStringLiteral("\"%1\" non è un file zip valido: è danneggiato o "
                                   "incompleto.")
                        .arg(name));
    if (looksLikeHtml(data))
        return fail(QStringLiteral("Da \"%1\" è arrivata una pagina web (HTML), non "
                                   "l'archivio delle estrazioni.")
                        .arg(name));
    // In a zip the limit applies to the unpacked member, here to the data itself. Exactly maxBytes
    // is accepted.
    if (data.size() > maxBytes)
        return fail(
            QStringLiteral("\"%1\" supera il limite di %2 MB.").arg(name, megabytes(maxBytes)));
    QByteArray text = data;
    if (text.startsWith("\xEF\xBB\xBF")) // a byte-order mark from an editor
        text.remove(0, 3);
    return ArchiveText{std::move(text), name};
}

vb::Result<ArchiveText> readArchiveFile(const QString& path, qint64 maxBytes) {
    // Checked before opening: a FIFO would block the open itself, and a device has no size
    // (it reads as zero bytes long and never ends).
    std::error_code ec;
    const auto st = std::filesystem::status(QFileInfo(path).filesystemFilePath(), ec);
    if (!ec && std::filesystem::is_directory(st))
        return fail(
            QStringLiteral("Impossibile leggere \"%1\": è una cartella, non un file.").arg(path));
    if (!ec && std::filesystem::exists(st) && !std::filesystem::is_regular_file(st))
        return fail(QStringLiteral("Impossibile leggere \"%1\": non è un file normale (è un "
                                   "dispositivo, una FIFO o un socket).")
                        .arg(path));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Impossibile leggere \"%1\": %2.").arg(path, f.errorString()));
    const QString tooBig =
        QStringLiteral("\"%1\" supera il limite di %2 MB.").arg(path, megabytes(maxBytes));
    if (f.size() > maxBytes)
        return fail(tooBig);
    // Never more than the limit, whatever the size said: the file may grow while it is read.
    const QByteArray data = f.read(maxBytes + 1);
    // The one extra byte asked for tells a file of exactly maxBytes, which is accepted, from a
    // longer one.
    if (data.size() > maxBytes)
        return fail(tooBig);
    // A failed read can return few bytes or none, so without this check it would pass for a short
    // or empty file.
    if (f.error() != QFileDevice::NoError)
        return fail(QStringLiteral("Impossibile leggere \"%1\": %2.").arg(path, f.errorString()));
    return extractArchiveText(data, QFileInfo(path).fileName(), maxBytes);
}

} // namespace orvalis
