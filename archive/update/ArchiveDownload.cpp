#include "archive/update/ArchiveDownload.h"

#include <QEventLoop>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>

#include <utility>

namespace orvalis {

namespace {

// What went wrong on the network, in our words; Qt's text at most in brackets after them.
// `redirect` is the last address the server sent us to, if any.
QString causeOf(QNetworkReply* reply, const QUrl& redirect) {
    const QString qt = reply->errorString();
    const QString target = redirect.isEmpty() ? QString() : redirect.toDisplayString();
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
        return QStringLiteral("connessione sicura (TLS) non riuscita (%1)").arg(qt);
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return QStringLiteral("rete non disponibile (%1)").arg(qt);
    case QNetworkReply::InsecureRedirectError:
        return target.isEmpty()
                   ? QStringLiteral("il server rimanda a un indirizzo meno sicuro, rifiutato")
                   : QStringLiteral("il server rimanda a un indirizzo meno sicuro (%1), rifiutato")
                         .arg(target);
    case QNetworkReply::TooManyRedirectsError:
        return QStringLiteral("troppi rinvii da un indirizzo all'altro (il server rimanda "
                              "sempre altrove)");
    case QNetworkReply::ProtocolUnknownError:
        return target.isEmpty()
                   ? QStringLiteral("indirizzo non supportato: usare http:// o https://")
                   : QStringLiteral("il server rimanda a un indirizzo non supportato (%1): "
                                    "solo http:// e https://")
                         .arg(target);
    case QNetworkReply::ProtocolFailure:
        return QStringLiteral("risposta del server non valida (%1)").arg(qt);
    default:
        return QStringLiteral("errore di rete (%1)").arg(qt);
    }
}

// The errors Qt derives from the HTTP status: the status itself says more.
bool isStatusError(QNetworkReply::NetworkError e) {
    switch (e) {
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::ContentGoneError:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return true;
    default:
        return false;
    }
}

QString megabytes(qint64 bytes) {
    const qint64 mb = bytes / (1024 * 1024);
    return mb > 0 ? QStringLiteral("%1 MB").arg(mb) : QStringLiteral("%1 byte").arg(bytes);
}

QString duration(int ms) {
    if (ms >= 60000 && ms % 60000 == 0)
        return ms == 60000 ? QStringLiteral("1 minuto")
                           : QStringLiteral("%1 minuti").arg(ms / 60000);
    if (ms == 1000)
        return QStringLiteral("1 secondo");
    // "0,4 secondi", with the decimal comma an Italian reader expects.
    return QStringLiteral("%1 secondi")
        .arg(QLocale(QLocale::Italian, QLocale::Italy).toString(ms / 1000.0, 'g', 3));
}

} // namespace

ArchiveDownload::ArchiveDownload(QObject* parent)
    : QObject(parent), m_manager(new QNetworkAccessManager(this)) {
    m_idle.setSingleShot(true);
    connect(&m_idle, &QTimer::timeout, this, [this] {
        stop(QStringLiteral("nessun dato ricevuto per %1").arg(duration(m_idleMs)));
    });
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        stop(QStringLiteral("lo scaricamento non è finito entro %1").arg(duration(m_deadlineMs)));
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
    m_received = 0;
    m_redirect.clear();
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
    // The network layer holds at most this much unread; the limit is counted as bytes arrive.
    m_reply->setReadBufferSize(kReadBuffer);
    connect(m_reply, &QNetworkReply::readyRead, this, &ArchiveDownload::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &ArchiveDownload::onFinished);
    connect(m_reply, &QNetworkReply::redirected, this, [this](const QUrl& to) {
        m_redirect = to;
        m_idle.start(m_idleMs);
    });
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] {
        m_idle.start(m_idleMs);
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 200 && status < 300 && length.isValid() && length.toLongLong() > m_maxBytes)
            stop(QStringLiteral("il file supera il limite di %1").arg(megabytes(m_maxBytes)));
    });
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 got, qint64 total) {
        m_idle.start(m_idleMs);
        // Error pages count too: an endless one must end as well.
        if (got > m_maxBytes) {
            stop(QStringLiteral("il file supera il limite di %1").arg(megabytes(m_maxBytes)));
            return;
        }
        emit progress(got, total);
    });
    m_idle.start(m_idleMs);
    m_deadline.start(m_deadlineMs);
}

void ArchiveDownload::cancel() {
    if (m_reply)
        stop(QStringLiteral("scaricamento annullato"));
}

void ArchiveDownload::stop(const QString& reason) {
    if (!m_reply || !m_stopReason.isEmpty())
        return;
    m_stopReason = reason;
    if (!m_finishing)
        m_reply->abort(); // finished follows at once
}

bool ArchiveDownload::overLimit() {
    if (m_received <= m_maxBytes)
        return false;
    stop(QStringLiteral("il file supera il limite di %1").arg(megabytes(m_maxBytes)));
    return true;
}

void ArchiveDownload::onReadyRead() {
    if (!m_reply)
        return;
    m_idle.start(m_idleMs);
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool body = status >= 200 && status < 300;
    // Read in pieces and count each: what is read past the limit is one piece at most.
    while (m_reply && m_reply->bytesAvailable() > 0) {
        const QByteArray piece = m_reply->read(kReadBuffer);
        if (piece.isEmpty())
            break;
        m_received += piece.size();
        if (overLimit())
            return;
        if (body)
            m_data += piece; // an error page is not kept
    }
}

QString ArchiveDownload::failureCause(QNetworkReply* reply) const {
    // A compressed body is counted after Qt unpacks it, so its announced length says nothing.
    const bool compressed = !reply->rawHeader("Content-Encoding").isEmpty();
    const QVariant length =
        compressed ? QVariant() : reply->header(QNetworkRequest::ContentLengthHeader);
    // The network's own errors first: a refused redirect also carries the redirect's status.
    const QNetworkReply::NetworkError error = reply->error();
    if (error != QNetworkReply::NoError && !isStatusError(error)) {
        // A redirect Qt refused is not reported as followed: its target is in the reply.
        QUrl redirect = m_redirect;
        if (const QByteArray to = reply->rawHeader("Location"); !to.isEmpty())
            redirect = reply->url().resolved(QUrl::fromEncoded(to));
        if (error == QNetworkReply::RemoteHostClosedError && length.isValid())
            return QStringLiteral("il server ha chiuso la connessione prima della fine (ricevuti "
                                  "%1 byte su %2)")
                .arg(m_received)
                .arg(length.toLongLong());
        return causeOf(reply, redirect);
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 0 && (status < 200 || status >= 300)) {
        const QString phrase =
            reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().trimmed();
        return phrase.isEmpty()
                   ? QStringLiteral("il server ha risposto con il codice HTTP %1").arg(status)
                   : QStringLiteral("il server ha risposto con il codice HTTP %1 (%2)")
                         .arg(status)
                         .arg(phrase);
    }
    if (error == QNetworkReply::UnknownContentError && compressed)
        return QStringLiteral("i dati compressi ricevuti sono danneggiati (%1)")
            .arg(reply->errorString());
    if (error != QNetworkReply::NoError)
        return causeOf(reply, m_redirect);
    // A body shorter than the server announced was cut on the way.
    if (length.isValid() && m_received < length.toLongLong())
        return QStringLiteral("il server ha chiuso la connessione prima della fine (ricevuti %1 "
                              "byte su %2)")
            .arg(m_received)
            .arg(length.toLongLong());
    return QString();
}

void ArchiveDownload::onFinished() {
    if (!m_reply)
        return;
    m_idle.stop();
    m_deadline.stop();
    if (m_stopReason.isEmpty()) {
        m_finishing = true; // the reply has ended: nothing to abort
        onReadyRead();      // what is left in the buffer
        m_finishing = false;
    }
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    reply->deleteLater();

    QString cause = m_stopReason;
    if (cause.isEmpty())
        cause = failureCause(reply);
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

vb::Result<QByteArray> ArchiveDownload::fetch(const QUrl& url, int idleMs, qint64 maxBytes,
                                              int deadlineMs) {
    ArchiveDownload d;
    d.setIdleTimeout(idleMs);
    d.setDeadline(deadlineMs);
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
