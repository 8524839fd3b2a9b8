// The archive reader on any bytes: it reads them into a consistent archive or names one fault
// in a message short enough to show at once.
#include "archive/DrawArchive.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray text =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto archive = orvalis::DrawArchive::parse(text, QStringLiteral("storico.txt"));
    if (!archive) {
        const QString message = QString::fromStdString(archive.error().description());
        fuzzRequire(archive.error().number() == orvalis::kErrArchive,
                    "a fault is an archive error");
        fuzzRequire(
            message.startsWith(QStringLiteral("Archivio delle estrazioni \"storico.txt\"")) &&
                !message.endsWith(QStringLiteral(": ")),
            "a refused archive names the file and its fault");
        // The file name, the line, a fixed text and at most 40 quoted characters.
        fuzzRequire(message.size() < 160, "a message stays short");
        return 0;
    }
    fuzzRequire(archive->drawCount() > 0, "an archive read holds a draw");
    for (int d = 1; d <= archive->drawCount(); ++d) {
        const int date = archive->date(d);
        fuzzRequire(date >= 18000101 && date <= 99991231, "dates are yyyymmdd");
        fuzzRequire(d == 1 || archive->date(d - 1) < date, "dates strictly ascend");
        for (int w = 1; w <= orvalis::DrawArchive::kWheels; ++w) {
            int present = 0;
            for (int p = 1; p <= 5; ++p) {
                const int n = archive->number(d, w, p);
                fuzzRequire(n >= 0 && n <= 90, "numbers are 1 to 90, or 0 for no draw");
                present += n > 0;
                for (int q = 1; q < p; ++q)
                    fuzzRequire(n == 0 || archive->number(d, w, q) != n, "no number twice");
            }
            fuzzRequire(present == 0 || present == 5, "a wheel has five numbers or none");
        }
    }
    return 0;
}
