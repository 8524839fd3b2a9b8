/*
 * Answers HTTP or HTTPS requests on the loopback address with replies registered by path, and
 * makes small archives, zips and files as test data. A connection gathers its request up to the
 * blank line, then answer() writes the reply: raw bytes, an endless chunked body, a slow trickle
 * or a plain body. It all runs through signals on the event loop of the server's thread, so a test
 * that blocks that loop gets no reply. The counters of requests and streamed bytes belong to the
 * server and add up over its connections.
 */
#include "archive/tests/support/LocalHttpServer.h"

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSslServer>
#include <QTcpSocket>
#include <QTimer>

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zip.h>

namespace orvalistest {

LocalHttpServer::LocalHttpServer() : m_server(std::make_unique<QTcpServer>()) {
    listen();
}

LocalHttpServer::LocalHttpServer(const QSslConfiguration& tls) {
    auto server = std::make_unique<QSslServer>();
    server->setSslConfiguration(tls);
    m_server = std::move(server);
    listen();
}

LocalHttpServer::~LocalHttpServer() = default;

void LocalHttpServer::listen() {
    // Port 0 lets the system pick a free one, which url() then reads back.
    m_server->listen(QHostAddress::LocalHost, 0);
    // Not newConnection: an https connection is pending only once its handshake is done.
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket* s = m_server->nextPendingConnection()) {
            auto* request = new QByteArray;
            connect(s, &QTcpSocket::disconnected, s, [s, request] {
                delete request;
                s->deleteLater();
            });
            const auto read = [this, s, request] {
                *request += s->readAll();
                if (!request->contains("\r\n\r\n") || request->isEmpty())
                    return;
                // A request line such as GET /a.zip HTTP/1.1 splits into three parts, the path
                // second. It is matched as sent, query included; a line without a path gives an
                // empty one.
                const QList<QByteArray> first = request->left(request->indexOf("\r\n")).split(' ');
                request->clear();
                answer(s, first.value(1));
            };
            connect(s, &QTcpSocket::readyRead, this, read);
            read(); // bytes that came with the handshake are already waiting
        }
    });
}

QString LocalHttpServer::url(const QByteArray& path) const {
    // The path is filled in last, so that no later arg() takes a %20 in it for a placeholder.
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(QLatin1String(qobject_cast<QSslServer*>(m_server.get()) ? "https" : "http"))
        .arg(m_server->serverPort())
        .arg(QString::fromLatin1(path));
}

void LocalHttpServer::answer(QTcpSocket* s, const QByteArray& path) {
    ++m_requests;
    Answer a;
    if (m_answers.contains(path)) {
        a = m_answers.value(path);
    } else {
        a.status = 404;
        a.contentType = "text/html";
        a.body = "<html><body>Not found</body></html>";
    }
    if (!a.raw.isEmpty()) {
        s->write(a.raw);
        s->disconnectFromHost();
        return;
    }
    const char* reason = a.status == 200   ? "OK"
                         : a.status == 302 ? "Found"
                         : a.status == 404 ? "Not Found"
                                           : "Error";
    QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) + ' ' + reason + "\r\n";
    head += "Content-Type: " + a.contentType + "\r\n";
    if (!a.location.isEmpty())
        head += "Location: " + a.location + "\r\n";
    head += a.extraHeaders;
    if (a.endlessChunks) {
        head += "Transfer-Encoding: chunked\r\n\r\n";
        s->write(head);
        // A new chunk whenever the last ones are out, until the client goes away. A socket
        // sends one chunk per turn of the event loop: big ones keep a client in another process
        // busy while the test looks at its event loop only every few milliseconds.
        constexpr int kChunk = 0x100000;
        QByteArray chunk =
            QByteArray::number(kChunk, 16) + "\r\n" + QByteArray(kChunk, 'x') + "\r\n";
        if (a.oneGiantChunk) {
            s->write("400000000\r\n"); // the rest is the body of this one chunk
            chunk = QByteArray(kChunk, 'x');
        }
        // A client that keeps it all must still not take the test machine's memory.
        const qint64 most = a.oneGiantChunk ? 1024ll * 1024 * 1024 : -1;
        // Over TLS, what waits is mostly already encrypted.
        const auto waiting = [s] {
            const auto* tls = qobject_cast<QSslSocket*>(s);
            return s->bytesToWrite() + (tls ? tls->encryptedBytesToWrite() : 0);
        };
        // Tops up what waits to be sent: below 2 MB another chunk is added, so a slow client makes
        // the server hold about 3 MB at most. Each report of bytes sent calls this again, and it
        // writes nothing once the socket is no longer connected.
        const auto more = [this, s, chunk, most, waiting] {
            while (s->state() == QAbstractSocket::ConnectedState && waiting() < 2 * kChunk &&
                   (most < 0 || m_streamed < most)) {
                s->write(chunk);
                m_streamed += kChunk;
            }
        };
        connect(s, &QTcpSocket::bytesWritten, s, more);
        // Encrypted bytes may leave after bytesWritten has been reported, so over TLS the refill
        // listens to both signals.
        if (auto* tls = qobject_cast<QSslSocket*>(s))
            connect(tls, &QSslSocket::encryptedBytesWritten, s, more);
        more();
        return;
    }
    // When both are set, declaredLength wins over withoutLength.
    if (a.declaredLength >= 0)
        head += "Content-Length: " + QByteArray::number(a.declaredLength) + "\r\n";
    else if (!a.withoutLength)
        head += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    s->write(head);
    if (a.trickleMs > 0) {
        auto* timer = new QTimer(s);
        // An empty body becomes one x, or the remainder below would divide by zero. With body abc
        // and the counter at 0, the bytes go a, b, c, a and so on. The timer is a child of the
        // socket and ends with it.
        const QByteArray body = a.body.isEmpty() ? QByteArray("x") : a.body;
        connect(timer, &QTimer::timeout, s, [this, s, body] {
            s->write(body.mid(m_streamed % body.size(), 1));
            ++m_streamed;
        });
        timer->start(a.trickleMs);
        return;
    }
    s->write(a.body);
    if (!a.stall)
        s->disconnectFromHost(); // after the pending bytes are out
}

QByteArray fixtureArchive(int draws, int skip) {
    QByteArray out;
    const QDate start(2020, 1, 2);
    // The date depends on i alone, so skip drops the early dates without moving the others:
    // fixtureArchive(5, 3) gives 2020/01/08 and 2020/01/10.
    for (int i = skip; i < draws; ++i) {
        const QDate d = start.addDays(2 * i);
        for (const char* code : {"BA", "RM", "RN"}) {
            // Five distinct numbers from the date and the wheel.
            const int seed = d.dayOfYear() * 7 + d.year() + code[0] + code[1] * 3;
            out += d.toString("yyyy/MM/dd").toLatin1() + '\t' + code;
            // The offsets 0, 17, 34, 51 and 68 are all below 90, so the five remainders differ,
            // and adding 1 brings them to 1..90. For BA on 2020/01/02 the seed is 14 + 2020 + 66 +
            // 195 = 2295, giving 46, 63, 80, 7, 24.
            for (int k = 0; k < 5; ++k)
                out += '\t' + QByteArray::number((seed + k * 17) % 90 + 1);
            out += '\n';
        }
    }
    return out;
}

QByteArray makeZip(const QList<QPair<QString, QByteArray>>& members) {
    QTemporaryDir dir;
    const QByteArray path = dir.filePath(QStringLiteral("fixture.zip")).toLocal8Bit();
    int err = 0;
    zip_t* zip = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!zip)
        return {};
    for (const auto& [name, data] : members) {
        // libzip reads the bytes at zip_close: the list outlives that.
        zip_source_t* src =
            zip_source_buffer(zip, data.constData(), static_cast<zip_uint64_t>(data.size()), 0);
        if (!src || zip_file_add(zip, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) < 0) {
            // zip_file_add takes over the source only when it succeeds, so here it is still the
            // caller's to free. zip_discard then drops the archive without writing it.
            zip_source_free(src);
            zip_discard(zip);
            return {};
        }
    }
    if (zip_close(zip) != 0) {
        // A failed zip_close leaves the archive allocated, hence the discard.
        zip_discard(zip);
        return {};
    }
    QFile f(QString::fromLocal8Bit(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // ASSERT_TRUE returns from this function only: the caller goes on after a failure.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace orvalistest
