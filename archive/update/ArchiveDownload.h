#pragma once

#include "archive/scambio/Scambio.h"
#include "archive/update/ArchiveSource.h"
#include "core/Result.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

namespace orvalis {

// The official archive, complete since 1939.
inline constexpr const char* kDefaultArchiveAddress =
    "https://www.brightstarlottery.it/STORICO_ESTRAZIONI_LOTTO/storico.zip";

// Downloads the archive file over http or https into memory, within a size limit counted as the
// bytes arrive, giving up when no byte arrives for a while or when the whole takes too long.
// Redirects are followed, never from https to http nor to another kind of address.
//
// The work is the exchange module's (scambio::Scaricamento, HTTP/1.1 spoken over Qt's sockets),
// loaded at the first download: the window opens without Qt Network and the TLS libraries.
class ArchiveDownload : public QObject {
    Q_OBJECT
public:
    explicit ArchiveDownload(QObject* parent = nullptr);
    ~ArchiveDownload() override;

    void setIdleTimeout(int ms) { m_limiti.idleMs = ms; }
    // The longest a whole download may last, however steadily the bytes come (5 minutes).
    void setDeadline(int ms) { m_limiti.deadlineMs = ms; }
    void setMaxBytes(qint64 bytes) { m_limiti.maxBytes = bytes; }
    // Bytes of the body received so far; never more than the limit and one read buffer.
    qint64 received() const;
    // Starts a download; `finished` follows, also for an address that cannot even be tried,
    // and when the module cannot be loaded.
    void start(const QUrl& url);
    // Stops a running download at once; `finished` follows with the reason.
    void cancel();
    bool running() const;

    // Runs a download to its end in a local event loop (for the command line).
    static vb::Result<QByteArray> fetch(const QUrl& url, int idleMs = 30000,
                                        qint64 maxBytes = kMaxArchiveBytes,
                                        int deadlineMs = kDefaultDeadlineMs);
    static constexpr int kDefaultDeadlineMs = 5 * 60 * 1000;
    // What the socket may hold unread, and the largest piece read or unpacked at once: the most
    // that can arrive past the limit.
    static constexpr qint64 kReadBuffer = scambio::kBufferLettura;
    static constexpr int kMaxRedirects = scambio::kMaxRedirect;

    // An address typed by the user, as a URL; an invalid one when it is no http(s) address.
    static QUrl addressFromText(const QString& text);

signals:
    void progress(qint64 received, qint64 total); // total -1 when the server does not say
    // The body, or why there is none (an archive error, kErrArchive).
    void finished(const vb::Result<QByteArray>& body);

private:
    // Reported from the event loop, as every other end of a download.
    void failLater(const QString& message);

    scambio::LimitiScaricamento m_limiti{30000, kDefaultDeadlineMs, kMaxArchiveBytes};
    // Made at the first start and kept: a start from inside `finished` reuses it.
    std::unique_ptr<scambio::Scaricamento> m_scaricamento;
};

} // namespace orvalis
