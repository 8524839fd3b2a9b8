/*
 * Downloads one address with an HTTP/1.1 GET written directly on a TCP or TLS socket, driven by
 * socket signals and two timers. start() arms the deadline and request() opens a connection;
 * onReadyRead() feeds the bytes to parse(), which by m_stage passes lines to line() and payload to
 * body(), and keep() collects the result. complete() and fail() both end in finish(), which
 * reports the outcome. A false from parse() or its helpers means that this connection is over, so
 * callers must return without touching the parse state.
 */
#include "archive/scambio/ScaricamentoHttp.h"

#include <QLocale>
#include <QSslSocket>
#include <QTcpSocket>

#include <zlib.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace orvalis::scambio {

namespace {

// The longest line of a head, a chunk size or a trailer, and the longest head.
constexpr qsizetype kMaxLine = 16 * 1024;
// Also the share left to a chunked body's trailer, see Stage::Trailer in line().
constexpr qint64 kMaxHead = 64 * 1024;

// What went wrong on the socket, in our words; Qt's text at most in brackets after them.
QString causeOf(QAbstractSocket::SocketError error, const QString& qt) {
    switch (error) {
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("server non trovato (nessuna rete, o indirizzo errato)");
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("connessione rifiutata dal server");
    // This text takes nothing from Qt, so onClosed() can ask for it with an empty string.
    case QAbstractSocket::RemoteHostClosedError:
        return QStringLiteral("il server ha chiuso la connessione prima della fine");
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("il server non risponde");
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return QStringLiteral("connessione sicura (TLS) non riuscita (%1)").arg(qt);
    case QAbstractSocket::ProxyAuthenticationRequiredError:
    case QAbstractSocket::ProxyConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionClosedError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
    case QAbstractSocket::ProxyNotFoundError:
    case QAbstractSocket::ProxyProtocolError:
        return QStringLiteral("il proxy non ha aperto la connessione (%1)").arg(qt);
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::TemporaryError:
        return QStringLiteral("rete non disponibile (%1)").arg(qt);
    default:
        return QStringLiteral("errore di rete (%1)").arg(qt);
    }
}

QString invalid(const QString& what) {
    return QStringLiteral("risposta del server non valida (%1)").arg(what);
}

// Rounded down to whole megabytes; a limit under 1 MB is given in bytes so that it does not read
// "0 MB".
QString megabytes(qint64 bytes) {
    const qint64 mb = bytes / (1024 * 1024);
    return mb > 0 ? QStringLiteral("%1 MB").arg(mb) : QStringLiteral("%1 byte").arg(bytes);
}

// Only whole minutes are given as minutes: 120000 is "2 minuti", while 90000 is "90 secondi".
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

bool isScheme(const QUrl& url, const char* scheme) {
    return url.scheme().compare(QLatin1String(scheme), Qt::CaseInsensitive) == 0;
}

} // namespace

// Unpacks a gzip or deflate body as it arrives.
struct ScaricamentoHttp::Inflater {
    // Zeroed because inflateInit2() reads the allocator fields, where null selects zlib's own.
    z_stream z{};
    bool ended = false;
    std::vector<char> out = std::vector<char>(kBufferLettura);

    Inflater() {
        // 32: a gzip or a zlib header, whichever comes.
        if (inflateInit2(&z, 15 + 32) != Z_OK)
            ended = true;
    }
    ~Inflater() { inflateEnd(&z); }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
};

// The timers read m_limiti when they fire, so one object can serve downloads with different
// limits.
ScaricamentoHttp::ScaricamentoHttp(EventiScaricamento eventi) : m_eventi(std::move(eventi)) {
    m_idle.setSingleShot(true);
    connect(&m_idle, &QTimer::timeout, this, [this] {
        fail(QStringLiteral("nessun dato ricevuto per %1").arg(duration(m_limiti.idleMs)));
    });
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        fail(QStringLiteral("lo scaricamento non è finito entro %1")
                 .arg(duration(m_limiti.deadlineMs)));
    });
}

// Destroying a running download drops the connection without raising `finished`.
ScaricamentoHttp::~ScaricamentoHttp() {
    dropSocket();
}

void ScaricamentoHttp::start(const QUrl& url, const LimitiScaricamento& limiti) {
    if (m_running)
        return; // one download at a time
    // Stays the address first asked for, which fail() names; m_current is the one that follows
    // redirects.
    m_url = url;
    m_limiti = limiti;
    m_redirects = 0;
    // Set before request(), because fail() and finish() do nothing while it is false.
    m_running = true;
    // Started once here and not in request(), so the deadline spans all redirects together.
    m_deadline.start(m_limiti.deadlineMs);
    request(url);
}

// Opens a connection with a clean parse state. It serves the first address and each redirect, so
// whatever belongs to a single answer must be reset here; m_redirects and m_deadline belong to the
// whole download and are left alone.
void ScaricamentoHttp::request(const QUrl& url) {
    dropSocket();
    m_current = url;
    m_in.clear();
    m_head.clear();
    m_headBytes = 0;
    m_stage = Stage::Head;
    // -1 means no announced length, as distinct from 0, an announced empty body.
    m_length = -1;
    m_raw = 0;
    m_chunkLeft = 0;
    m_chunked = false;
    m_inflater.reset();
    m_data.clear();
    m_received = 0;

    const bool tls = isScheme(url, "https");
    QTcpSocket* socket = tls ? new QSslSocket(this) : new QTcpSocket(this);
    m_socket = socket;
    // The socket takes no more from the network until we have read this much.
    socket->setReadBufferSize(kBufferLettura);

    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    // QUrl gives an IPv6 host without brackets, which the Host header needs to tell it from the
    // port: "::1" with port 8080 becomes "[::1]:8080". The port is added only when the address
    // names one.
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port() != -1)
        host += ':' + QByteArray::number(url.port());
    // One request per connection: the body ends at the latest when the server closes.
    const QByteArray head = "GET " + target + " HTTP/1.1\r\nHost: " + host +
                            "\r\nUser-Agent: Vantero\r\nAccept-Encoding: gzip, deflate\r\n"
                            "Connection: close\r\n\r\n";
    // Runs after request() has returned, hence the captures by value. Over TLS it waits for
    // `encrypted`, so the request leaves only after the handshake.
    const auto send = [socket, head] { socket->write(head); };
    if (tls)
        connect(static_cast<QSslSocket*>(socket), &QSslSocket::encrypted, this, send);
    else
        connect(socket, &QTcpSocket::connected, this, send);
    connect(socket, &QTcpSocket::readyRead, this, &ScaricamentoHttp::onReadyRead);
    connect(socket, &QTcpSocket::errorOccurred, this, &ScaricamentoHttp::onSocketError);
    connect(socket, &QTcpSocket::disconnected, this, &ScaricamentoHttp::onClosed);

    // Started before connecting, so the name lookup, the connection and the handshake count as
    // idle time too.
    m_idle.start(m_limiti.idleMs);
    const QString name = url.host(QUrl::EncodeUnicode);
    if (tls)
        static_cast<QSslSocket*>(socket)->connectToHostEncrypted(
            name, static_cast<quint16>(url.port(443)));
    else
        socket->connectToHost(name, static_cast<quint16>(url.port(80)));
}

// `finished` is raised from within this call, with the cancellation as its error.
void ScaricamentoHttp::cancel() {
    if (m_running)
        fail(QStringLiteral("scaricamento annullato"));
}

void ScaricamentoHttp::onReadyRead() {
    // One buffer at a time, each counted before the next is read.
    while (m_socket && m_socket->bytesAvailable() > 0) {
        const QByteArray piece = m_socket->read(kBufferLettura);
        if (piece.isEmpty())
            break;
        m_idle.start(m_limiti.idleMs);
        // Anything already in m_in is a line whose end had not arrived; the new piece continues
        // it.
        if (m_in.isEmpty())
            m_in = piece;
        else
            m_in += piece;
        // After false, m_socket may be null or already the socket of a redirect, so the loop must
        // not go on.
        if (!parse())
            return;
    }
}

void ScaricamentoHttp::onSocketError(QAbstractSocket::SocketError error) {
    if (!m_socket)
        return;
    // A close by the server is not a failure in itself: it is how a body without a length ends.
    // onClosed() decides by the stage reached.
    if (error == QAbstractSocket::RemoteHostClosedError) {
        onClosed();
        return;
    }
    fail(causeOf(error, m_socket->errorString()));
}

// Both errorOccurred and disconnected can lead here; once the first has ended the download
// m_socket is null and the second does nothing.
void ScaricamentoHttp::onClosed() {
    if (!m_socket)
        return;
    onReadyRead(); // what is left in the buffer
    if (!m_socket)
        return;
    // A chunked body never enters Stage::Body, so one cut short is not taken for complete here.
    if (m_stage == Stage::Body && m_length < 0) {
        complete(); // a body without a length ends with the connection
        return;
    }
    // m_length stays -1 for a chunked body, so only a body with Content-Length gets the two
    // figures. m_raw counts bytes as sent, before unpacking, and so compares with m_length.
    if (m_stage != Stage::Head && m_length >= 0) {
        fail(QStringLiteral("il server ha chiuso la connessione prima della fine (ricevuti %1 "
                            "byte su %2)")
                 .arg(m_raw)
                 .arg(m_length));
        return;
    }
    fail(causeOf(QAbstractSocket::RemoteHostClosedError, QString()));
}

// Takes what it can from m_in; false once this connection is done with (finished, failed or
// redirected).
bool ScaricamentoHttp::parse() {
    qsizetype pos = 0;
    while (pos < m_in.size()) {
        if (m_stage == Stage::Body || m_stage == Stage::ChunkData) {
            // Takes no more than belongs to the chunk or body. With m_chunkLeft at 5 and 12 bytes
            // waiting, n is 5 and the other 7 are then read as lines.
            qint64 n = m_in.size() - pos;
            if (m_stage == Stage::ChunkData)
                n = std::min(n, m_chunkLeft);
            else if (m_length >= 0)
                n = std::min(n, m_length - m_raw);
            if (!body(m_in.constData() + pos, n))
                return false;
            pos += n;
            if (m_stage == Stage::ChunkData) {
                m_chunkLeft -= n;
                if (m_chunkLeft == 0)
                    m_stage = Stage::ChunkEnd;
            } else if (m_length >= 0 && m_raw == m_length) {
                // Ends as soon as the last announced byte is in, without waiting for the server to
                // close.
                complete();
                return false;
            }
            continue;
        }
        const qsizetype nl = m_in.indexOf('\n', pos);
        if (nl < 0) {
            // An unfinished line waits in m_in for the next piece; this bound keeps a server that
            // never ends its line from growing the buffer.
            if (m_in.size() - pos > kMaxLine) {
                fail(invalid(QStringLiteral("riga troppo lunga")));
                return false;
            }
            break;
        }
        QByteArray text = m_in.mid(pos, nl - pos);
        pos = nl + 1;
        if (text.endsWith('\r'))
            text.chop(1);
        if (!line(text))
            return false;
    }
    // Reached only while the connection goes on. The paths that return false skip it because
    // finish() or request() has already emptied m_in, and pos no longer fits it.
    m_in.remove(0, pos);
    return true;
}

bool ScaricamentoHttp::line(const QByteArray& text) {
    switch (m_stage) {
    case Stage::Head:
        // The 2 stands for the line ending that parse() removed, so a flood of very short lines is
        // counted too.
        m_headBytes += text.size() + 2;
        if (m_headBytes > kMaxHead) {
            fail(invalid(QStringLiteral("intestazione troppo lunga")));
            return false;
        }
        if (!text.isEmpty()) {
            m_head.append(text);
            return true;
        }
        return m_head.isEmpty() || onHead(); // blank lines before the status are tolerated
    case Stage::ChunkSize: {
        const qsizetype semicolon = text.indexOf(';'); // extensions are ignored
        const QByteArray digits = text.left(semicolon < 0 ? text.size() : semicolon).trimmed();
        bool ok = false;
        // Fifteen hexadecimal digits are at most 60 bits, so the value fits a qint64: "1a" gives
        // 26, and sixteen digits are refused unread. Signs are rejected below because toLongLong()
        // would accept them.
        const qint64 size = digits.size() <= 15 ? digits.toLongLong(&ok, 16) : -1;
        if (!ok || size < 0 || digits.startsWith('+') || digits.startsWith('-')) {
            fail(invalid(QStringLiteral("dimensione di un blocco illeggibile")));
            return false;
        }
        m_chunkLeft = size;
        // A size of 0 marks the last chunk; only trailer lines follow.
        m_stage = size > 0 ? Stage::ChunkData : Stage::Trailer;
        return true;
    }
    case Stage::ChunkEnd:
        // The line break that closes a chunk's data reads as an empty line; other text means the
        // data ran past the announced size.
        if (!text.isEmpty()) {
            fail(invalid(QStringLiteral("un blocco è più lungo di quanto annunciato")));
            return false;
        }
        m_stage = Stage::ChunkSize;
        return true;
    case Stage::Trailer:
        m_headBytes += text.size() + 2;
        // m_headBytes still holds the head's count, at most kMaxHead, so the doubled bound leaves
        // the trailer at least 64 KiB.
        if (m_headBytes > 2 * kMaxHead) {
            fail(invalid(QStringLiteral("intestazione finale troppo lunga")));
            return false;
        }
        if (text.isEmpty()) {
            complete();
            return false;
        }
        return true;
    case Stage::Body:
    case Stage::ChunkData:
        break;
    }
    return true;
}

// Judges the complete head in m_head, whose first entry is the status line, and prepares for the
// body. Redirects and error codes are settled first, so the length and encoding headers are read
// only for a 2xx answer. line() calls it only with a non-empty m_head.
bool ScaricamentoHttp::onHead() {
    const QList<QByteArray> status = m_head.first().split(' ');
    bool ok = false;
    const int code = status.size() >= 2 && status[1].size() == 3 ? status[1].toInt(&ok) : 0;
    if (!status[0].startsWith("HTTP/1.") || !ok || code < 100) {
        fail(invalid(QStringLiteral("riga di stato illeggibile")));
        return false;
    }
    // The split broke the phrase at its spaces: for "HTTP/1.1 404 Not Found" the parts from the
    // third on are joined again into "Not Found".
    const QByteArray phrase = status.mid(2).join(' ').trimmed();
    // Every value of a header, joined by commas.
    const auto header = [this](const char* name) -> std::optional<QByteArray> {
        std::optional<QByteArray> value;
        for (qsizetype i = 1; i < m_head.size(); ++i) {
            const QByteArray& h = m_head[i];
            const qsizetype colon = h.indexOf(':');
            if (colon <= 0 || h.left(colon).trimmed().compare(name, Qt::CaseInsensitive) != 0)
                continue;
            const QByteArray v = h.mid(colon + 1).trimmed();
            // Two lines "Content-Length: 10" become "10, 10", which the length check below splits
            // again.
            value = value ? *value + ", " + v : v;
        }
        return value;
    };

    if (code < 200) { // 100 Continue and the like: the real answer follows
        if (code == 101) {
            fail(invalid(QStringLiteral("cambio di protocollo non richiesto")));
            return false;
        }
        // m_stage stays at Head, so the lines that follow are gathered as a new head.
        m_head.clear();
        m_headBytes = 0;
        return true;
    }
    const auto location = header("Location");
    if ((code == 301 || code == 302 || code == 303 || code == 307 || code == 308) && location)
        return redirect(*location);
    // Also catches a redirect code that came without a Location.
    if (code >= 300) {
        fail(phrase.isEmpty()
                 ? QStringLiteral("il server ha risposto con il codice HTTP %1").arg(code)
                 : QStringLiteral("il server ha risposto con il codice HTTP %1 (%2)")
                       .arg(code)
                       .arg(QString::fromLatin1(phrase)));
        return false;
    }

    // Looked at before Content-Length, which is then ignored, as HTTP requires. A list such as
    // "gzip, chunked" is refused.
    if (const auto coding = header("Transfer-Encoding")) {
        if (coding->trimmed().compare("chunked", Qt::CaseInsensitive) != 0) {
            fail(invalid(QStringLiteral("codifica di trasferimento non supportata: %1")
                             .arg(QString::fromLatin1(*coding))));
            return false;
        }
        m_chunked = true;
    } else if (const auto length = header("Content-Length")) {
        // Repeated lengths must agree.
        for (const QByteArray& part : length->split(',')) {
            bool good = false;
            const QByteArray digits = part.trimmed();
            // Eighteen decimal digits always fit a qint64. "10, 10" gives 10, while "10, 12" fails
            // on the second part.
            const qint64 n = digits.size() <= 18 ? digits.toLongLong(&good) : -1;
            if (!good || n < 0 || digits.startsWith('+') || (m_length >= 0 && n != m_length)) {
                fail(invalid(QStringLiteral("lunghezza dichiarata illeggibile")));
                return false;
            }
            m_length = n;
        }
    }
    if (const auto encoding = header("Content-Encoding");
        encoding && encoding->compare("identity", Qt::CaseInsensitive) != 0) {
        const QByteArray e = encoding->toLower();
        if (e != "gzip" && e != "x-gzip" && e != "deflate") {
            fail(QStringLiteral("i dati compressi ricevuti usano una codifica non supportata (%1)")
                     .arg(QString::fromLatin1(*encoding)));
            return false;
        }
        m_inflater = std::make_unique<Inflater>();
    }
    // A compressed body is counted as it unpacks, so its announced length says nothing.
    if (!m_inflater && m_length > m_limiti.maxBytes) {
        fail(QStringLiteral("il file supera il limite di %1").arg(megabytes(m_limiti.maxBytes)));
        return false;
    }
    // Room for the whole at once: growing by copies near the limit would double it.
    m_data.reserve(!m_inflater && m_length >= 0 ? m_length : m_limiti.maxBytes);
    m_head.clear();
    // With a length of 0 no byte would arrive to trigger the completion test in parse(), so the
    // end is declared here.
    if (code == 204 || code == 205 || (!m_chunked && m_length == 0)) {
        complete();
        return false;
    }
    m_stage = m_chunked ? Stage::ChunkSize : Stage::Body;
    return true;
}

bool ScaricamentoHttp::redirect(const QByteArray& location) {
    const QUrl to = m_current.resolved(QUrl::fromEncoded(location));
    const QString target = to.toDisplayString();
    if ((!isScheme(to, "http") && !isScheme(to, "https")) || to.host().isEmpty())
        fail(QStringLiteral("il server rimanda a un indirizzo non supportato (%1): solo http:// "
                            "e https://")
                 .arg(target));
    else if (isScheme(m_current, "https") && isScheme(to, "http"))
        fail(QStringLiteral("il server rimanda a un indirizzo meno sicuro (%1), rifiutato")
                 .arg(target));
    else if (++m_redirects > kMaxRedirect)
        fail(QStringLiteral("troppi rinvii da un indirizzo all'altro (il server rimanda sempre "
                            "altrove)"));
    else
        request(to);
    return false;
}

bool ScaricamentoHttp::body(const char* data, qint64 size) {
    // Counted before unpacking, since parse() measures this against m_length.
    m_raw += size;
    if (!m_inflater)
        return keep(data, size);
    Inflater& in = *m_inflater;
    if (in.ended)
        return true; // nothing is expected after the end of the compressed data
    in.z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    in.z.avail_in = static_cast<uInt>(size);
    // Unpacked a buffer at a time, each counted: a small body cannot swell past the limit.
    for (;;) {
        in.z.next_out = reinterpret_cast<Bytef*>(in.out.data());
        in.z.avail_out = static_cast<uInt>(in.out.size());
        const int rc = inflate(&in.z, Z_NO_FLUSH);
        // Z_BUF_ERROR only says that no progress was possible, as when the previous round took all
        // the input and exactly filled the buffer.
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
            fail(QStringLiteral("i dati compressi ricevuti sono danneggiati"));
            return false;
        }
        const qint64 produced = static_cast<qint64>(in.out.size()) - in.z.avail_out;
        if (produced > 0 && !keep(in.out.data(), produced))
            return false;
        if (rc == Z_STREAM_END) {
            in.ended = true;
            return true;
        }
        // A full output buffer may mean more is waiting inside zlib, so the loop goes round again.
        // Input that unpacks to 600 KiB takes three rounds, of 256, 256 and 88 KiB, and the last
        // leaves room and stops.
        if (in.z.avail_out != 0 || rc == Z_BUF_ERROR)
            return true; // all the input is taken
    }
}

bool ScaricamentoHttp::keep(const char* data, qint64 size) {
    // Counted before appending, so m_data never holds more than maxBytes.
    m_received += size;
    if (m_received > m_limiti.maxBytes) {
        fail(QStringLiteral("il file supera il limite di %1").arg(megabytes(m_limiti.maxBytes)));
        return false;
    }
    m_data.append(data, size);
    // m_received counts unpacked bytes, so for a compressed body the announced length is no usable
    // total and -1 is passed.
    m_eventi.progress(m_received, m_inflater ? -1 : m_length);
    return m_running; // unless the progress cancelled it
}

void ScaricamentoHttp::complete() {
    // Compressed data carries its own end mark. Without this test, a body with no length that was
    // cut off by a closed connection would pass as whole.
    if (m_inflater && !m_inflater->ended) {
        fail(QStringLiteral("i dati compressi ricevuti sono danneggiati (incompleti)"));
        return;
    }
    // The body is moved into a temporary, so it stays valid during the callback even if that
    // starts a new download, which clears m_data.
    finish(std::exchange(m_data, QByteArray()), QString());
}

void ScaricamentoHttp::fail(const QString& cause) {
    // The first cause wins; later ones find the download already over.
    if (!m_running)
        return;
    m_data = QByteArray();
    finish(QByteArray(), QStringLiteral("Scaricamento da \"%1\" non riuscito: %2.")
                             .arg(m_url.toDisplayString(), cause));
}

// The order matters: m_socket is cleared first so that handlers see no socket, and the signals are
// disconnected before abort(), which would otherwise raise them here. deleteLater() is needed
// because this often runs inside one of the socket's own signals.
void ScaricamentoHttp::dropSocket() {
    if (!m_socket)
        return;
    QTcpSocket* socket = m_socket;
    m_socket = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

// The single way out for success and failure. The callback comes last, after the state is released
// and the timers stopped, because it may call start() again, which does nothing while m_running is
// set.
void ScaricamentoHttp::finish(const QByteArray& body, const QString& error) {
    if (!m_running)
        return;
    m_running = false;
    dropSocket();
    m_inflater.reset();
    m_in = QByteArray();
    m_idle.stop();
    m_deadline.stop();
    m_eventi.finished(body, error);
}

} // namespace orvalis::scambio
