/*
 * Extracts the single .txt member of a zip held in memory, using libzip. leggiZip() first walks
 * the directory to find that member and its declared size, then unpacks it in pieces under the
 * caller's limit. Each refusal returns a TestoZip with only its error filled.
 */
#include "archive/scambio/Modulo.h"

#include <zip.h>

#include <algorithm>
#include <memory>

namespace orvalis::scambio {

namespace {

QString megabytes(qint64 bytes) {
    // Whole megabytes, rounded down: 1572864 bytes gives "1".
    return QString::number(bytes / (1024 * 1024));
}

TestoZip rifiuta(const QString& why) {
    return TestoZip{QByteArray(), QString(), why};
}

// Discards instead of closing, so libzip never tries to write anything back.
struct ZipDiscard {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileClose {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

} // namespace

TestoZip leggiZip(const QByteArray& data, const QString& name, qint64 maxBytes) {
    const QString broken =
        QStringLiteral("\"%1\" non è un file zip valido: è danneggiato o incompleto.").arg(name);
    // Read in place from memory: no member is ever written to disk under its own name.
    zip_error_t zerr;
    zip_error_init(&zerr);
    // The 0 leaves the buffer's ownership with the caller: libzip reads `data` itself, which must
    // stay alive until the archive is discarded.
    zip_source_t* source = zip_source_buffer_create(
        data.constData(), static_cast<zip_uint64_t>(data.size()), 0, &zerr);
    if (!source) {
        zip_error_fini(&zerr);
        return rifiuta(broken);
    }
    std::unique_ptr<zip_t, ZipDiscard> zip(zip_open_from_source(source, ZIP_RDONLY, &zerr));
    zip_error_fini(&zerr);
    if (!zip) {
        // Only a successful open takes over the source, so after a failed one it is still ours to
        // free.
        zip_source_free(source);
        return rifiuta(broken);
    }

    // Exactly one text member; macOS adds "__MACOSX/" copies of resource forks, never the data.
    QString member;
    zip_uint64_t memberIndex = 0;
    qint64 declared = 0;
    bool encrypted = false;
    int texts = 0;
    const zip_int64_t entries = zip_get_num_entries(zip.get(), 0);
    if (entries < 0)
        return rifiuta(broken);
    for (zip_int64_t i = 0; i < entries; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0 ||
            !(st.valid & ZIP_STAT_NAME))
            return rifiuta(broken);
        const QString entry = QString::fromUtf8(st.name);
        if (entry.endsWith('/') || entry.startsWith(QLatin1String("__MACOSX/")))
            continue;
        if (!entry.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
            continue;
        ++texts;
        member = entry;
        memberIndex = static_cast<zip_uint64_t>(i);
        // Capped at one past the limit before the cast: a huge unsigned size would otherwise turn
        // negative and pass the check below. With a limit of 100, a size of 2^63 becomes 101 and
        // is refused. An absent size counts as 0 and is left to the reading loop.
        declared = (st.valid & ZIP_STAT_SIZE)
                       ? static_cast<qint64>(std::min<zip_uint64_t>(
                             st.size, static_cast<zip_uint64_t>(maxBytes) + 1))
                       : 0;
        encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
    }
    // From here on member, memberIndex, declared and encrypted describe the one text found; with
    // several they would hold the last.
    if (texts == 0)
        return rifiuta(QStringLiteral("Il file zip \"%1\" non contiene un file di testo (.txt) "
                                      "con le estrazioni.")
                           .arg(name));
    if (texts > 1)
        return rifiuta(QStringLiteral("Il file zip \"%1\" contiene %2 file di testo (.txt): "
                                      "ne è atteso uno solo, con le estrazioni.")
                           .arg(name)
                           .arg(texts));
    const QString tooBig = QStringLiteral("\"%1\" in \"%2\" supera il limite di %3 MB.")
                               .arg(member, name, megabytes(maxBytes));
    if (declared > maxBytes)
        return rifiuta(tooBig);
    // Checked before opening, which would fail without a password and be reported as a damaged
    // file.
    if (encrypted)
        return rifiuta(
            QStringLiteral("\"%1\" in \"%2\" è protetto da una password.").arg(member, name));

    // Declared after the archive, so it is destroyed first: a member must be closed before its
    // archive goes.
    std::unique_ptr<zip_file_t, ZipFileClose> file(zip_fopen_index(zip.get(), memberIndex, 0));
    if (!file)
        return rifiuta(broken);
    // The declared size may lie: read in pieces and stop past the limit.
    QByteArray text;
    text.reserve(static_cast<qsizetype>(std::min(declared, maxBytes)));
    char chunk[64 * 1024];
    for (;;) {
        // A wrong checksum shows as a read error once the member has been read to its end.
        const zip_int64_t n = zip_fread(file.get(), chunk, sizeof chunk);
        if (n < 0)
            return rifiuta(broken);
        if (n == 0)
            break;
        // Tested before appending, so the text never grows past maxBytes.
        if (text.size() + n > maxBytes)
            return rifiuta(tooBig);
        text.append(chunk, static_cast<qsizetype>(n));
    }
    return TestoZip{std::move(text), member, QString()};
}

} // namespace orvalis::scambio
