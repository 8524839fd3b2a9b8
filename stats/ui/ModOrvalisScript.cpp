/*
 * Keeps one script host for the whole program and passes script calls on to it, and turns a
 * results list into a file. OpenHost must succeed before a forwarding call, which otherwise throws
 * ErrObjectNotSet; CloseHost ends that span, after which a new host can be opened. Export and
 * rescue share one path: ListContents flattens the list into headers and text rows, adding the
 * origin stored in each row's tag, and a writer puts them on disk. ExportList asks the user where
 * and needs the host, while RescueList asks nothing and works without it.
 */
#include "stats/ui/ModOrvalisScript.h"

#include "archive/CsvExport.h"
#include "archive/XlsxExport.h"
#include "platform/FileDialog.h"
#include "platform/ListView.h"
#include "platform/MsgBox.h"
#include "stats/ui/ImpostazioniVantero.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <memory>

namespace ModOrvalisScript {

namespace {
// Empty until OpenHost has fully succeeded and again after CloseHost, so a null pointer is what
// "not open" means here.
std::unique_ptr<orvalis::ScriptHost>& hostRef() {
    static std::unique_ptr<orvalis::ScriptHost> host;
    return host;
}
} // namespace

void OpenHost() {
    OpenHost({});
}

// Does nothing when a host is already open. The new host stays in a local variable until a Startup
// succeeds, so an exception destroys it and leaves HostOpen false, and the call can be repeated.
void OpenHost(const std::function<bool(const QString&)>& continuaConIncluso) {
    if (hostRef())
        return;
    auto host = std::make_unique<orvalis::ScriptHost>();
    try {
        host->Startup();
    } catch (const vb::VbError& e) {
        // The question is put only when there is a callback to ask and a user archive on disk;
        // otherwise the first error goes on unchanged.
        if (!continuaConIncluso || !QFileInfo::exists(orvalis::ScriptHost::userArchivePath()))
            throw;
        // A refusal carries the same number, description and line as the failed start, but under
        // its own type, so a caller can tell it apart.
        if (!continuaConIncluso(QString::fromStdString(e.description())))
            throw AvvioRifiutato(e.number(), e.description(), e.line());
        host->Startup(orvalis::ScriptHost::builtInArchivePath());
    }
    hostRef() = std::move(host);
}

void AdoptArchive(orvalis::DrawArchive archive, const QString& path) {
    Host().adoptArchive(std::move(archive), path);
}

// Harmless when no host is open. Shutdown runs while the pointer is still set, so code it reaches
// can still call Host().
void CloseHost() {
    if (!hostRef())
        return;
    hostRef()->Shutdown();
    hostRef().reset();
}

bool HostOpen() {
    return hostRef() != nullptr;
}

// The reference is valid only until CloseHost, so callers should not keep it.
orvalis::ScriptHost& Host() {
    if (!hostRef())
        throw vb::VbError(vb::ErrObjectNotSet);
    return *hostRef();
}

std::int32_t DrawCount(std::int16_t unused) {
    return Host().DrawCount(unused);
}
QString WheelName(std::int16_t wheel) {
    return Host().WheelName(wheel);
}
std::int16_t DrawnNumber(std::int32_t draw, std::int16_t wheel, std::int32_t position,
                         std::int16_t unused) {
    return Host().DrawnNumber(draw, wheel, position, unused);
}
double CombinationCount(std::int16_t n, std::int16_t k) {
    return Host().CombinationCount(n, k);
}
QString JoinNumbers(const std::vector<std::int16_t>& numbers, const QString& sep, bool unused) {
    return Host().JoinNumbers(numbers, sep, unused);
}
void SplitNumbers(const QString& text, const QString& sep, std::vector<std::int16_t>& out) {
    Host().SplitNumbers(text, sep, out);
}
bool CheckOutcome(const std::vector<std::int16_t>& numbers, const std::vector<QVariant>& wheels,
                  double firstDraw, std::int16_t minHits, std::int16_t maxDraws, QString& outcome,
                  std::int16_t& draws) {
    return Host().CheckOutcome(numbers, wheels, firstDraw, minHits, maxDraws, outcome, draws);
}

// The order must match the cells built in campiOrigine, and the size sets how many blanks a row
// without origin gets. ExportList recognises columns by these texts, so a renamed heading also
// needs changing there.
QStringList IntestazioniOrigine() {
    return {QStringLiteral("Estrazione"), QStringLiteral("Data"),
            QStringLiteral("Quantità"),   QStringLiteral("Ampiezza"),
            QStringLiteral("Ricerca"),    QStringLiteral("Archivio fino al")};
}

namespace {
// Splits the digits arithmetically: 20240315 gives 2024, 3 and 15, hence "15/03/2024". An
// impossible date such as 0 gives an empty cell.
QString dataTesto(int yyyymmdd) {
    const QDate d(yyyymmdd / 10000, yyyymmdd / 100 % 100, yyyymmdd % 100);
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

// A row whose tag holds no OrigineRiga gets blank cells, which keeps it as wide as the headers.
QStringList campiOrigine(const vb::ListItem& item) {
    const QVariant tag = item.tag();
    if (!tag.canConvert<OrigineRiga>())
        return QStringList(IntestazioniOrigine().size(), QString());
    const auto o = tag.value<OrigineRiga>();
    return {QString::number(o.estrazione),
            dataTesto(o.data),
            QString::number(o.quantita),
            QString::number(o.ampiezza),
            o.esatta ? QStringLiteral("esatta") : QStringLiteral("casuale"),
            dataTesto(o.archivioFinoAl)};
}
} // namespace

// Replaces whatever both outputs held. List columns count from 1, and the first is the item's own
// text, so column c is subItem(c - 1): three columns give text, subItem(1), subItem(2), then the
// six origin cells, nine in all.
void ListContents(const vb::ListView& list, QStringList& headers, QList<QStringList>& rows) {
    headers.clear();
    rows.clear();
    for (int c = 1; c <= list.columnCount(); ++c)
        headers << list.column(c)->text();
    headers << IntestazioniOrigine();
    for (int r = 1; r <= list.count(); ++r) {
        const vb::ListItem* item = list.item(r);
        QStringList row{item->text()};
        for (int c = 2; c <= list.columnCount(); ++c)
            row << item->subItem(c - 1);
        row << campiOrigine(*item);
        rows << row;
    }
}

// Returns the sentence to show the user, empty when the list has no rows. A write error reported
// by writeCsv becomes part of that sentence.
QString RescueList(const vb::ListView& list, const QString& folder) {
    if (list.count() == 0)
        return {};
    const QString path =
        QDir(folder).filePath(QStringLiteral("risultati-non-salvati-%1.csv")
                                  .arg(QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss")));
    QStringList headers;
    QList<QStringList> rows;
    ListContents(list, headers, rows);
    QDir().mkpath(folder);
    const auto written = orvalis::writeCsv(path, headers, rows);
    const QString perche =
        written ? QString() : QString::fromStdString(written.error().description());
    if (rows.size() == 1)
        return written ? QStringLiteral("L'unica riga dei risultati è stata salvata nel file "
                                        "\"%1\".")
                             .arg(QDir::toNativeSeparators(path))
                       : QStringLiteral("L'unica riga dei risultati non si è potuta salvare (%1) "
                                        "e va persa.")
                             .arg(perche);
    if (!written)
        return QStringLiteral("Le %1 righe dei risultati non si sono potute salvare (%2) e vanno "
                              "perse.")
            .arg(rows.size())
            .arg(perche);
    return QStringLiteral("Le %1 righe dei risultati sono state salvate nel file \"%2\".")
        .arg(rows.size())
        .arg(QDir::toNativeSeparators(path));
}

void ExportList(vb::ListView& list) {
    // Throws before the dialog appears if the host is not open.
    Host(); // the host must be there, as for every call
    const QString csv = QStringLiteral("File CSV (*.csv)");
    const QString xlsx = QStringLiteral("Cartella di lavoro Excel (*.xlsx)");
    const QString proposed =
        QDir(ImpostazioniVantero::cartellaEsportazione()).filePath("risultati.csv");
    QString filter = csv;
    QString path = vb::GetSaveFileName(list.window(), QStringLiteral("Esporta risultati"), proposed,
                                       csv + QStringLiteral(";;") + xlsx, &filter);
    if (path.isEmpty())
        return;
    // The name's own extension decides; a bare name takes the format picked in the dialog.
    const QString suffix = QFileInfo(path).suffix().toLower();
    // Any other extension counts as part of the name: "a.txt" with the Excel filter becomes
    // "a.txt.xlsx", while "a.csv" stays CSV whatever the filter.
    const bool excel =
        suffix == QLatin1String("xlsx") || (suffix != QLatin1String("csv") && filter == xlsx);
    if (suffix != QLatin1String("csv") && suffix != QLatin1String("xlsx"))
        path += excel ? QStringLiteral(".xlsx") : QStringLiteral(".csv");

    QStringList headers;
    QList<QStringList> rows;
    ListContents(list, headers, rows);
    // One kind per header, in the same order; only the Excel writer receives them.
    QList<orvalis::XlsxCell> kinds;
    for (const QString& h : headers) {
        // Counts are numbers; the numbers text and the series keep their zeros and dashes.
        const bool number = h == QLatin1String("MaxConsNeg") || h == QLatin1String("Colpi") ||
                            h == QLatin1String("Estrazione") || h == QStringLiteral("Quantità") ||
                            h == QLatin1String("Ampiezza");
        const bool date = h == QLatin1String("Data") || h == QLatin1String("Archivio fino al");
        kinds << (number ? orvalis::XlsxCell::Number
                  : date ? orvalis::XlsxCell::Date
                         : orvalis::XlsxCell::Text);
    }
    const auto written = excel ? orvalis::writeXlsx(path, headers, rows, kinds)
                               : orvalis::writeCsv(path, headers, rows);
    if (!written) {
        // Both texts go into a single arg call, so a "%2" inside the path is not taken for a
        // placeholder.
        vb::MsgBox(QStringLiteral("Impossibile esportare i risultati nel file \"%1\": %2")
                       .arg(path, QString::fromStdString(written.error().description())),
                   vb::MsgIcon::Critical);
        return;
    }
    // Reached only after a successful write, so a failed export leaves the remembered folder as it
    // was.
    ImpostazioniVantero::ricordaEsportazione(path);
}

} // namespace ModOrvalisScript
