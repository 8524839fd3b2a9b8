#pragma once

#include "archive/update/ArchiveSource.h"
#include "core/Result.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;

namespace orvalis {

// The official archive, complete since 1939.
inline constexpr const char* kDefaultArchiveAddress =
    "https://www.brightstarlottery.it/STORICO_ESTRAZIONI_LOTTO/storico.zip";

// Downloads the archive file over http or https into memory, within a size limit counted as the
// bytes arrive, giving up when no byte arrives for a while or when the whole takes too long.
// Redirects are followed, never from https to http nor to another kind of address.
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
    bool running() const { return m_reply != nullptr; }

    // Runs a download to its end in a local event loop (for the command line).
    static vb::Result<QByteArray> fetch(const QUrl& url, int idleMs = 30000,
                                        qint64 maxBytes = kMaxArchiveBytes,
                                        int deadlineMs = kDefaultDeadlineMs);

    static constexpr int kDefaultDeadlineMs = 5 * 60 * 1000;
    // What the network layer may hold unread: the most that can arrive past the limit.
    static constexpr qint64 kReadBuffer = 256 * 1024;

    // An address typed by the user, as a URL; an invalid one when it is no http(s) address.
    static QUrl addressFromText(const QString& text);

signals:
    void progress(qint64 received, qint64 total); // total -1 when the server does not say
    // The body, or why there is none (an archive error, kErrArchive).
    void finished(const vb::Result<QByteArray>& body);

private:
    void onReadyRead();
    void onFinished();
    bool overLimit();
    QString failureCause(QNetworkReply* reply) const;
    void stop(const QString& reason);
    void finish(const vb::Result<QByteArray>& body);

    QNetworkAccessManager* m_manager;
    QPointer<QNetworkReply> m_reply;
    QTimer m_idle;
    QTimer m_deadline;
    QUrl m_url;
    QUrl m_redirect; // the last address the server sent us to
    QByteArray m_data;
    QString m_stopReason;
    int m_idleMs = 30000;
    int m_deadlineMs = kDefaultDeadlineMs;
    qint64 m_maxBytes = kMaxArchiveBytes;
    qint64 m_received = 0;
    bool m_finishing = false;
};

} // namespace orvalis
