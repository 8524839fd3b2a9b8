#pragma once

// Inside the exchange module: a download over http or https into memory, within a size limit
// counted as the bytes arrive, giving up when no byte arrives for a while or when the whole
// takes too long. Redirects are followed, never from https to http nor to another kind of
// address.
//
// It speaks HTTP/1.1 itself, over a socket that holds at most kBufferLettura unread: Qt's own
// HTTP client reads a whole chunk of a chunked body while the socket has bytes, before anything
// reaches its reply, so a server announcing one endless chunk filled memory past any limit.
#include "archive/scambio/Scambio.h"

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

namespace orvalis::scambio {

class ScaricamentoHttp : public QObject, public Scaricamento {
    Q_OBJECT
public:
    explicit ScaricamentoHttp(EventiScaricamento eventi);
    ~ScaricamentoHttp() override;

    void start(const QUrl& url, const LimitiScaricamento& limiti) override;
    void cancel() override;
    bool running() const override { return m_running; }
    qint64 received() const override { return m_received; }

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
    void finish(const QByteArray& body, const QString& error);

    EventiScaricamento m_eventi;
    LimitiScaricamento m_limiti{}; // set by each start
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
    qint64 m_received = 0;
    bool m_running = false;
};

} // namespace orvalis::scambio
