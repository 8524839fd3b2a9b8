/*
 * Turns a picked file or downloaded bytes into the plain text of a draw archive, or into an error
 * whose Italian message names the source. readArchiveFile goes from path to bytes within the size
 * limit, then hands them to extractArchiveText, which can also be called directly with bytes
 * already in memory. There the first bytes decide: a zip goes to unzip, other data must pass the
 * checks that refuse a bad zip or a web page. The draws themselves are not looked at here, and no
 * state is kept between calls.
 */
#include "archive/update/ArchiveSource.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <filesystem>
#include <memory>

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

// Closes without writing anything back. The source goes with the archive, which owns it once
// opened.
struct ZipDiscard {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileClose {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

vb::Result<ArchiveText> unzip(const QByteArray& data, const QString& name, qint64 maxBytes) {
    const QString broken =
        QStringLiteral("\"%1\" non è un file zip valido: è danneggiato o incompleto.").arg(name);
    // Read in place from memory: no member is ever written to disk under its own name.
    zip_error_t zerr;
    zip_error_init(&zerr);
    // The 0 leaves the buffer with the caller: libzip reads straight from `data`, which must
    // outlive both the source and the archive.
    zip_source_t* source = zip_source_buffer_create(
        data.constData(), static_cast<zip_uint64_t>(data.size()), 0, &zerr);
    if (!source) {
        zip_error_fini(&zerr);
        return fail(broken);
    }
    std::unique_ptr<zip_t, ZipDiscard> zip(zip_open_from_source(source, ZIP_RDONLY, &zerr));
    zip_error_fini(&zerr);
    if (!zip) {
        // The source is taken over only by a successful open, so after a failure it is still ours
        // to free.
        zip_source_free(source);
        return fail(broken);
    }

    // Exactly one text member; macOS adds "__MACOSX/" copies of resource forks, never the data.
    QString member;
    zip_uint64_t memberIndex = 0;
    qint64 declared = 0;
    bool encrypted = false;
    int texts = 0;
    const zip_int64_t entries = zip_get_num_entries(zip.get(), 0);
    if (entries < 0)
        return fail(broken);
    for (zip_int64_t i = 0; i < entries; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0 ||
            !(st.valid & ZIP_STAT_NAME))
            return fail(broken);
        const QString entry = QString::fromUtf8(st.name);
        if (entry.endsWith('/') || entry.startsWith(QLatin1String("__MACOSX/")))
            continue;
        if (!entry.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
            continue;
        ++texts;
        // These four are overwritten by each .txt found, so they can be relied on only once the
        // count below has proved to be one.
        member = entry;
        memberIndex = static_cast<zip_uint64_t>(i);
        // Clamped to one past the limit, so that a huge unsigned size cannot turn negative in the
        // cast: with a limit of 100, a size of 2^63 becomes 101 and is still refused below.
        declared = (st.valid & ZIP_STAT_SIZE)
                       ? static_cast<qint64>(std::min<zip_uint64_t>(
                             st.size, static_cast<zip_uint64_t>(maxBytes) + 1))
                       : 0;
        encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
    }
    if (texts == 0)
        return fail(QStringLiteral("Il file zip \"%1\" non contiene un file di testo (.txt) "
                                   "con le estrazioni.")
                        .arg(name));
    if (texts > 1)
        return fail(QStringLiteral("Il file zip \"%1\" contiene %2 file di testo (.txt): "
                                   "ne è atteso uno solo, con le estrazioni.")
                        .arg(name)
                        .arg(texts));
    const QString tooBig = QStringLiteral("\"%1\" in \"%2\" supera il limite di %3 MB.")
                               .arg(member, name, megabytes(maxBytes));
    if (declared > maxBytes)
        return fail(tooBig);
    if (encrypted)
        return fail(
            QStringLiteral("\"%1\" in \"%2\" è protetto da una password.").arg(member, name));

    // Declared after `zip` and therefore destroyed first: the member is closed before its archive.
    std::unique_ptr<zip_file_t, ZipFileClose> file(zip_fopen_index(zip.get(), memberIndex, 0));
    if (!file)
        return fail(broken);
    // The declared size may lie: read in pieces and stop past the limit.
    QByteArray text;
    // When the zip gives no size, `declared` is 0 and the text simply grows as it is read.
    text.reserve(static_cast<qsizetype>(std::min(declared, maxBytes)));
    char chunk[64 * 1024];
    for (;;) {
        // A wrong checksum shows as a read error once the member has been read to its end.
        const zip_int64_t n = zip_fread(file.get(), chunk, sizeof chunk);
        if (n < 0)
            return fail(broken);
        if (n == 0)
            break;
        // Tested before appending, so `text` never grows past maxBytes.
        if (text.size() + n > maxBytes)
            return fail(tooBig);
        text.append(chunk, static_cast<qsizetype>(n));
    }
    return ArchiveText{std::move(text), QStringLiteral("%1 (%2)").arg(name, member)};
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
