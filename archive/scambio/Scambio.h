#pragma once

// What the program asks of its exchange module: reading a zip, writing a workbook, downloading
// over http or https. The module holds the code that needs libzip, libxlsxwriter, Qt Network
// and zlib, so that the program loads those libraries (and the many they pull in, OpenSSL's
// libcrypto and Kerberos among them) only when a user first exports a workbook or updates the
// archive, not every time the window opens.
//
// Only Qt values and plain functions cross: the module carries none of the program's code,
// and every text it gives back is the reason an error of the program's will name.
#include "archive/XlsxExport.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace orvalis::scambio {

// Raised with every change to what is below: a module of another build is refused.
inline constexpr int kVersione = 1;

// The single text member of a zip, or why there is none.
struct TestoZip {
    QByteArray text;
    QString member; // its name in the zip
    QString error;  // empty when read
};

// The limits of one download, as the program's ArchiveDownload sets them.
struct LimitiScaricamento {
    int idleMs;
    int deadlineMs;
    qint64 maxBytes;
};

// What a download reports, always from the event loop of the thread that started it.
struct EventiScaricamento {
    std::function<void(qint64 received, qint64 total)> progress; // total -1 when unknown
    // The body, or the whole message of a failure (then the body is empty).
    std::function<void(const QByteArray& body, const QString& error)> finished;
};

// One download at a time; `finished` follows every start of an http or https address.
class Scaricamento {
public:
    virtual ~Scaricamento() = default;
    virtual void start(const QUrl& url, const LimitiScaricamento& limiti) = 0;
    virtual void cancel() = 0;
    virtual bool running() const = 0;
    virtual qint64 received() const = 0;
};

// The module's table, from its one exported function.
struct Modulo {
    int versione;
    // `data` starts as a zip does; `name` names it in the reasons.
    TestoZip (*leggiZip)(const QByteArray& data, const QString& name, qint64 maxBytes);
    // Writes the workbook at `file` (a name for the narrow fopen(), as is `tmpdir`); the reason
    // of a failure, empty on success.
    QString (*scriviXlsx)(const QByteArray& file, const QByteArray& tmpdir,
                          const QStringList& headers, const QList<QStringList>& rows,
                          const QList<XlsxCell>& kinds);
    // A new download, owned by the caller; its events go to `eventi`.
    Scaricamento* (*nuovoScaricamento)(EventiScaricamento eventi);
};

// The name of the exported function, and its type.
inline constexpr const char* kPuntoDiIngresso = "orvalis_modulo_scambio";
using PuntoDiIngresso = const Modulo* (*)();

// Bytes the socket may hold unread, and the largest piece read or unpacked at once: the most
// that can arrive past a download's limit.
inline constexpr qint64 kBufferLettura = 256 * 1024;
inline constexpr int kMaxRedirect = 10;

} // namespace orvalis::scambio
