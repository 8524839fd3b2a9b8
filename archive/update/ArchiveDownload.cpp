#include "archive/update/ArchiveDownload.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>

#include <utility>

namespace orvalis {

namespace {

QString causeOf(QNetworkReply* reply) {
    switch (reply->error()) {
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("server non trovato (nessuna rete, o indirizzo errato)");
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("connessione rifiutata dal server");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("il server ha chiuso la connessione prima della fine");
    case QNetworkReply::TimeoutError:
        return QStringLiteral("il server non risponde");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("connessione sicura (TLS) non riuscita: %1")
            .arg(reply->errorString());
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return QStringLiteral("rete non disponibile (%1)").arg(reply->errorString());
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("il server rimanda a un indirizzo non protetto (http), rifiutato");
    case QNetworkReply::TooManyRedirectsError:
        return QStringLiteral("troppi rinvii da un indirizzo all'altro");
    case QNetworkReply::ProtocolUnknownError:
        return QStringLiteral("indirizzo non supportato: usare http:// o https://");
    default:
        return QStringLiteral("errore di rete (%1)").arg(reply->errorString());
    }
}

QString megabytes(qint64 bytes) {
    return QString::number(bytes / (1024 * 1024));
}

} // namespace

ArchiveDownload::ArchiveDownload(QObject* parent)
    : QObject(parent), m_manager(new QNetworkAccessManager(this)) {
    m_idle.setSingleShot(true);
    connect(&m_idle, &QTimer::timeout, this, [this] {
        stop(QStringLiteral("nessun dato ricevuto per %1 secondi")
                 .arg(QString::number(m_idleMs / 1000.0, 'g', 3)));
    });
}

ArchiveDownload::~ArchiveDownload() {
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

QUrl ArchiveDownload::addressFromText(const QString& text) {
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty())
        return {};
    return url;
}

void ArchiveDownload::start(const QUrl& url) {
    if (m_reply)
        return; // one download at a time
    m_url = url;
    m_data.clear();
    m_stopReason.clear();
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        // Reported from the event loop, as every other end of a download.
        QMetaObject::invokeMethod(
            this,
            [this, url] {
                emit finished(vb::VbError(
                    kErrArchive, QStringLiteral("Indirizzo \"%1\" non valido: usare un indirizzo "
                                                "http:// o https://.")
                                     .arg(url.toString())
                                     .toStdString()));
            },
            Qt::QueuedConnection);
        return;
    }

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(10);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Vantero"));
    m_reply = m_manager->get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &ArchiveDownload::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &ArchiveDownload::onFinished);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] {
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 200 && status < 300 && length.isValid() && length.toLongLong() > m_maxBytes)
            stop(QStringLiteral("il file supera il limite di %1 MB").arg(megabytes(m_maxBytes)));
    });
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        m_idle.start(m_idleMs);
        emit progress(received, total);
    });
    m_idle.start(m_idleMs);
}

void ArchiveDownload::cancel() {
    if (m_reply)
        stop(QStringLiteral("scaricamento annullato"));
}

void ArchiveDownload::stop(const QString& reason) {
    if (!m_reply || !m_stopReason.isEmpty())
        return;
    m_stopReason = reason;
    m_reply->abort(); // finished follows at once
}

void ArchiveDownload::onReadyRead() {
    m_idle.start(m_idleMs);
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status >= 300) {
        m_reply->readAll(); // an error page: not kept
        return;
    }
    m_data += m_reply->readAll();
    if (m_data.size() > m_maxBytes)
        stop(QStringLiteral("il file supera il limite di %1 MB").arg(megabytes(m_maxBytes)));
}

void ArchiveDownload::onFinished() {
    m_idle.stop();
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    reply->deleteLater();

    QString cause = m_stopReason;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (cause.isEmpty() && status != 0 && (status < 200 || status >= 300)) {
        const QString phrase =
            reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().trimmed();
        cause = phrase.isEmpty()
                    ? QStringLiteral("il server ha risposto con il codice HTTP %1").arg(status)
                    : QStringLiteral("il server ha risposto con il codice HTTP %1 (%2)")
                          .arg(status)
                          .arg(phrase);
    }
    if (cause.isEmpty() && reply->error() != QNetworkReply::NoError)
        cause = causeOf(reply);
    if (cause.isEmpty()) {
        m_data += reply->readAll();
        if (m_data.size() > m_maxBytes)
            cause = QStringLiteral("il file supera il limite di %1 MB").arg(megabytes(m_maxBytes));
    }
    if (!cause.isEmpty()) {
        m_data.clear();
        finish(vb::VbError(kErrArchive, QStringLiteral("Scaricamento da \"%1\" non riuscito: %2.")
                                            .arg(m_url.toDisplayString(), cause)
                                            .toStdString()));
        return;
    }
    finish(std::exchange(m_data, QByteArray()));
}

void ArchiveDownload::finish(const vb::Result<QByteArray>& body) {
    emit finished(body);
}

vb::Result<QByteArray> ArchiveDownload::fetch(const QUrl& url, int idleMs, qint64 maxBytes) {
    ArchiveDownload d;
    d.setIdleTimeout(idleMs);
    d.setMaxBytes(maxBytes);
    QEventLoop loop;
    std::optional<vb::Result<QByteArray>> result;
    connect(&d, &ArchiveDownload::finished, &loop, [&](const vb::Result<QByteArray>& body) {
        result = body;
        loop.quit();
    });
    d.start(url);
    loop.exec();
    return *result;
}

} // namespace orvalis
