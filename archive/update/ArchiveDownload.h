#pragma once

#include "archive/update/ArchiveSource.h"
#include "core/Result.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <memory>

class QTcpSocket;

namespace orvalis {

// The official archive, complete since 1939.
inline constexpr const char* kDefaultArchiveAddress =
    "https://www.brightstarlottery.it/STORICO_ESTRAZIONI_LOTTO/storico.zip";

// Downloads the archive file over http or https into memory, within a size limit counted as the
// bytes arrive, giving up when no byte arrives for a while or when the whole takes too long.
// Redirects are followed, never from https to http nor to another kind of address.
//
// It speaks HTTP/1.1 itself, over a socket that holds at most kReadBuffer unread: Qt's own HTTP
// client reads a whole chunk of a chunked body while the socket has bytes, before anything
// reaches its reply, so a server announcing one endless chunk filled memory past any limit.
class ArchiveDownload : public QObject {
    Q_OBJECT
public:
    explicit ArchiveDownload(QObject* parent = nullptr);
    ~ArchiveDownload() override;

    void setIdleTimeout(int ms) { m_idleMs = ms; }
    // The longest a whole download may last, however steadily the bytes come (5 minutes).
    void setDeadline(int ms) { m_deadlineMs = ms; }
    void setMaxBytes(qint64 bytes) { m_maxBytes = bytes; }
    // Bytes of the body received so far; never more than the limit and one read buffer.
    qint64 received() const { return m_received; }

    // Starts a download; `finished` follows, also for an address that cannot even be tried.
    void start(const QUrl& url);
    // Stops a running download at once; `finished` follows with the reason.
    void cancel();
    bool running() const { return m_running; }

    // Runs a download to its end in a local event loop (for the command line).
    static vb::Result<QByteArray> fetch(const QUrl& url, int idleMs = 30000,
                                        qint64 maxBytes = kMaxArchiveBytes,
                                        int deadlineMs = kDefaultDeadlineMs);

    static constexpr int kDefaultDeadlineMs = 5 * 60 * 1000;
    // What the socket may hold unread, and the largest piece read or unpacked at once: the most
    // that can arrive past the limit.
    static constexpr qint64 kReadBuffer = 256 * 1024;
    static constexpr int kMaxRedirects = 10;

    // An address typed by the user, as a URL; an invalid one when it is no http(s) address.
    static QUrl addressFromText(const QString& text);

signals:
    void progress(qint64 received, qint64 total); // total -1 when the server does not say
    // The body, or why there is none (an archive error, kErrArchive).
    void finished(const vb::Result<QByteArray>& body);

private:
    enum class Stage { Head, Body, ChunkSize, ChunkData, ChunkEnd, Trailer };
    struct Inflater;

    void request(const QUrl& url);
    void onReadyRead();
    void onSocketError(QAbstractSocket::SocketError error);
    void onClosed();
    bool parse();
    bool line(const QByteArray& text);
    bool onHead();
    bool redirect(const QByteArray& location);
    bool body(const char* data, qint64 size);
    bool keep(const char* data, qint64 size);
    void complete();
    void fail(const QString& cause);
    void dropSocket();
    void finish(const vb::Result<QByteArray>& body);

    QPointer<QTcpSocket> m_socket;
    QTimer m_idle;
    QTimer m_deadline;
    QUrl m_url;     // the address asked for, named in messages
    QUrl m_current; // the address of this request, after redirects
    int m_redirects = 0;
    QByteArray m_in;          // bytes read but not yet understood: a line at most
    QList<QByteArray> m_head; // the status line and the header lines
    qint64 m_headBytes = 0;
    Stage m_stage = Stage::Head;
    qint64 m_length = -1;   // Content-Length, -1 when the body ends with the connection
    qint64 m_raw = 0;       // bytes of the body as sent, before unpacking
    qint64 m_chunkLeft = 0; // of the current chunk
    bool m_chunked = false;
    std::unique_ptr<Inflater> m_inflater; // for a compressed body
    QByteArray m_data;
    int m_idleMs = 30000;
    int m_deadlineMs = kDefaultDeadlineMs;
    qint64 m_maxBytes = kMaxArchiveBytes;
    qint64 m_received = 0;
    bool m_running = false;
};

} // namespace orvalis
