/*
 * Turns an http or https address into a `finished` signal carrying either the body or an archive
 * error. start checks the address, builds the transfer object through the exchange module on first
 * use, then hands it the address and the current limits; the two callbacks it is given become this
 * object's signals. received, running and cancel forward to that object and cope with its absence
 * before the first start. fetch drives the same path from a local event loop for callers that want
 * a return value.
 */
#include "archive/update/ArchiveDownload.h"

#include "archive/scambio/CaricaScambio.h"

#include <QEventLoop>

#include <optional>

namespace orvalis {

namespace {

bool isScheme(const QUrl& url, const char* scheme) {
    return url.scheme().compare(QLatin1String(scheme), Qt::CaseInsensitive) == 0;
}

} // namespace

ArchiveDownload::ArchiveDownload(QObject* parent) : QObject(parent) {}

ArchiveDownload::~ArchiveDownload() = default;

QUrl ArchiveDownload::addressFromText(const QString& text) {
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Text with no scheme, such as "storico.zip", yields an empty scheme and so an empty, invalid
    // URL.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty())
        return {};
    return url;
}

qint64 ArchiveDownload::received() const {
    return m_scaricamento ? m_scaricamento->received() : 0;
}

bool ArchiveDownload::running() const {
    return m_scaricamento && m_scaricamento->running();
}

void ArchiveDownload::failLater(const QString& message) {
    // Queued with `this` as context: start returns before the signal goes out, and the call is
    // dropped if the object dies first. The message is captured by value to outlive the caller.
    QMetaObject::invokeMethod(
        this, [this, message] { emit finished(vb::VbError(kErrArchive, message.toStdString())); },
        Qt::QueuedConnection);
}

void ArchiveDownload::start(const QUrl& url) {
    if (running())
        return; // one download at a time
    if (!url.isValid() || url.host().isEmpty() ||
        (!isScheme(url, "http") && !isScheme(url, "https"))) {
        failLater(QStringLiteral("Indirizzo \"%1\" non valido: usare un indirizzo http:// o "
                                 "https://.")
                      .arg(url.toString()));
        return;
    }
    // After a failed load the pointer stays null, so the next start asks for the module again.
    if (!m_scaricamento) {
        QString perche;
        const scambio::Modulo* modulo = scambio::modulo(&perche);
        if (!modulo) {
            failLater(QStringLiteral("Scaricamento da \"%1\" non riuscito: %2.")
                          .arg(url.toDisplayString(), perche));
            return;
        }
        scambio::EventiScaricamento eventi;
        eventi.progress = [this](qint64 got, qint64 total) { emit progress(got, total); };
        eventi.finished = [this](const QByteArray& body, const QString& error) {
            if (error.isEmpty())
                emit finished(body);
            else
                emit finished(vb::VbError(kErrArchive, error.toStdString()));
        };
        m_scaricamento.reset(modulo->nuovoScaricamento(std::move(eventi)));
    }
    m_scaricamento->start(url, m_limiti);
}

void ArchiveDownload::cancel() {
    if (m_scaricamento)
        m_scaricamento->cancel();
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
    // `finished` may already have fired inside start; a quit before exec has no effect, so the
    // loop would then wait forever.
    if (!result)
        loop.exec();
    return *result;
}

} // namespace orvalis
