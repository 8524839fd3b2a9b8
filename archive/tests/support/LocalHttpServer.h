#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <memory>

class QSslConfiguration;

namespace orvalistest {

// A tiny HTTP/1.1 server on 127.0.0.1 with an ephemeral port, serving fixed answers by path;
// nothing leaves the machine. An unknown path gets 404. Given a certificate and its key, it
// serves https instead.
class LocalHttpServer : public QObject {
    Q_OBJECT
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/zip";
        QByteArray location;        // for a redirect
        bool stall = false;         // headers and `body`, then silence with the connection open
        bool withoutLength = false; // no Content-Length: the body ends when the connection closes
        qint64 declaredLength = -1; // a Content-Length that differs from the body
        QByteArray extraHeaders;    // more header lines, each ending in "\r\n"
        bool endlessChunks = false; // a chunked body that never ends, sent as fast as it goes
        // With endlessChunks: one chunk announced as 16 GB instead, its first GB sent, then
        // silence with the connection open.
        bool oneGiantChunk = false;
        QByteArray raw;    // when set, the whole answer as it is (status, headers and body)
        int trickleMs = 0; // after the headers, one byte of `body` every trickleMs, for ever
    };

    LocalHttpServer();
    explicit LocalHttpServer(const QSslConfiguration& tls);
    ~LocalHttpServer() override;
    void serve(const QByteArray& path, Answer answer) { m_answers.insert(path, std::move(answer)); }
    QString url(const QByteArray& path) const;
    int requests() const { return m_requests; }
    // Bytes of endless or trickled bodies written so far.
    qint64 streamed() const { return m_streamed; }

private:
    void listen();
    void answer(QTcpSocket* socket, const QByteArray& path);

    std::unique_ptr<QTcpServer> m_server;
    QHash<QByteArray, Answer> m_answers;
    int m_requests = 0;
    qint64 m_streamed = 0;
};

// A small archive in the official format: `draws` dates two days apart from 2020/01/02 (the
// first `skip` of them left out), each with Bari, Roma and Nazionale; the numbers follow from
// the date, so two calls agree wherever their dates meet.
QByteArray fixtureArchive(int draws, int skip = 0);

// A zip of the given members, made with the zip library.
QByteArray makeZip(const QList<QPair<QString, QByteArray>>& members);

// A file's bytes, or "<absent>" when it cannot be read.
QByteArray fileBytes(const QString& path);
// Writes `bytes` to `path`, making its folder; the test fails when it cannot.
void writeFile(const QString& path, const QByteArray& bytes);

} // namespace orvalistest
