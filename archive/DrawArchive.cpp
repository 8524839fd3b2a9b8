#include "archive/DrawArchive.h"

#include <QDate>
#include <QFile>
#include <QResource>
#include <QStringList>

#include <filesystem>

#include <algorithm>
#include <cstring>
#include <numeric>

namespace orvalis {

namespace {

// A fault of `file` at a 1-based line (0: the file as a whole).
vb::VbError archiveFault(const QString& file, int line, const QString& fault) {
    const QString text =
        line > 0 ? QStringLiteral("Archivio delle estrazioni \"%1\", riga %2: %3")
                       .arg(file)
                       .arg(line)
                       .arg(fault)
                 : QStringLiteral("Archivio delle estrazioni \"%1\": %2").arg(file, fault);
    return vb::VbError(kErrArchive, text.toStdString());
}

// The codes by host number, from the wheel table: a line is written with one look-up.
constexpr auto kCodes = [] {
    std::array<const char*, DrawArchive::kWheels> c{};
    for (const WheelInfo& w : kWheelTable)
        c[w.number - 1] = w.code;
    return c;
}();
} // namespace

int DrawArchive::wheelOfCode(QByteArrayView code) {
    // Two letters compared as they are: this runs once per line of the archive.
    if (code.size() != 2)
        return 0;
    for (const WheelInfo& w : kWheelTable)
        if (w.code[0] == code[0] && w.code[1] == code[1])
            return w.number;
    return 0;
}

QString DrawArchive::dateText(int yyyymmdd) {
    const QDate d(yyyymmdd / 10000, yyyymmdd / 100 % 100, yyyymmdd % 100);
    static constexpr const char* days[] = {"lun", "mar", "mer", "gio", "ven", "sab", "dom"};
    if (!d.isValid())
        return QString();
    return QString::fromLatin1(days[d.dayOfWeek() - 1]) + ' ' +
           d.toString(QStringLiteral("dd/MM/yyyy"));
}

void DrawArchive::appendDraw(int date, const Draw& numbers) {
    Q_ASSERT(m_dates.empty() || date > m_dates.back());
    m_dates.push_back(date);
    m_numbers.push_back(numbers);
}

namespace {
void appendLine(QByteArray& out, int date, int wheel, const std::array<std::uint8_t, 5>& n) {
    // Written by hand: formatting seventy thousand lines through printf costs more than the
    // rest of an update together.
    char buf[40];
    char* p = buf;
    const int parts[3] = {date / 10000, date / 100 % 100, date % 100};
    for (int k = 1000; k > 0; k /= 10)
        *p++ = static_cast<char>('0' + parts[0] / k % 10);
    for (int i = 1; i < 3; ++i) {
        *p++ = '/';
        *p++ = static_cast<char>('0' + parts[i] / 10);
        *p++ = static_cast<char>('0' + parts[i] % 10);
    }
    *p++ = '\t';
    *p++ = kCodes[wheel - 1][0];
    *p++ = kCodes[wheel - 1][1];
    for (const std::uint8_t v : n) {
        *p++ = '\t';
        if (v >= 10)
            *p++ = static_cast<char>('0' + v / 10);
        *p++ = static_cast<char>('0' + v % 10);
    }
    out.append(buf, p - buf);
}
} // namespace

QByteArray DrawArchive::lineText(int draw, int wheel) const {
    QByteArray out;
    if (draw < 1 || draw > drawCount() || !wheelByNumber(wheel))
        return out;
    const auto& n = m_numbers[draw - 1][wheel - 1];
    if (n[0] != 0)
        appendLine(out, m_dates[draw - 1], wheel, n);
    return out;
}

QByteArray DrawArchive::toText() const {
    QByteArray out;
    out.reserve(static_cast<qsizetype>(m_dates.size()) * 11 * 30);
    for (std::size_t d = 0; d < m_dates.size(); ++d)
        for (int w : kWheelFileOrder) {
            const auto& n = m_numbers[d][w - 1];
            if (n[0] == 0)
                continue;
            appendLine(out, m_dates[d], w, n);
            out.append('\n');
        }
    return out;
}

namespace {

struct Line {
    int date;
    int wheel;
    int lineNo;
    std::array<std::uint8_t, 5> numbers;
};

bool isLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// yyyymmdd of "YYYY/MM/DD", or 0 when it is no valid date.
int parseDate(QByteArrayView f) {
    if (f.size() != 10 || f[4] != '/' || f[7] != '/')
        return 0;
    int v[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8}, lens[3] = {4, 2, 2};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < lens[i]; ++j) {
            const char c = f[starts[i] + j];
            if (c < '0' || c > '9')
                return 0;
            v[i] = v[i] * 10 + (c - '0');
        }
    static constexpr int mdays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (v[0] < 1800 || v[1] < 1 || v[1] > 12 || v[2] < 1)
        return 0;
    const int maxDay = mdays[v[1] - 1] + (v[1] == 2 && isLeap(v[0]) ? 1 : 0);
    if (v[2] > maxDay)
        return 0;
    return v[0] * 10000 + v[1] * 100 + v[2];
}

// A decimal number of a few digits (an optional '+' first), read without the general
// conversion: the archive holds some four hundred thousand of them.
int smallNumber(QByteArrayView f, bool* ok) {
    if (!f.isEmpty() && f[0] == '+')
        f = f.sliced(1);
    *ok = false;
    if (f.isEmpty())
        return 0;
    // Leading zeros add nothing; past nine digits the value is out of range anyway, and
    // accumulating it would overflow.
    while (f.size() > 1 && f[0] == '0')
        f = f.sliced(1);
    int v = 0;
    for (const char c : f) {
        if (c < '0' || c > '9')
            return 0;
        if (v > 99999999)
            return 0;
        v = v * 10 + (c - '0');
    }
    *ok = true;
    return v;
}

// A field as a message quotes it: at most kQuoteChars characters, then "…". Only the bytes that
// can show are decoded, so a huge field costs nothing and the message box lays out one line.
QString quoted(QByteArrayView f) {
    constexpr qsizetype kQuoteChars = 40;
    // At most 4 bytes a character in UTF-8: enough bytes for the characters shown.
    constexpr qsizetype kQuoteBytes = kQuoteChars * 4;
    QString s = QString::fromUtf8(f.first(std::min(f.size(), kQuoteBytes)));
    if (s.size() > kQuoteChars || f.size() > kQuoteBytes) {
        qsizetype n = kQuoteChars;
        if (s.at(n - 1).isHighSurrogate())
            --n;
        s.truncate(n);
        s += QChar(0x2026);
    }
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// The next line of `text` from `p`, whatever its end: "\n", "\r\n" or a lone "\r" (old Mac
// editors). `p` moves past the line end.
QByteArrayView nextLine(const char*& p, const char* end) {
    const char* start = p;
    while (p < end && *p != '\n' && *p != '\r')
        ++p;
    const QByteArrayView row(start, p - start);
    if (p < end) {
        if (*p == '\r' && p + 1 < end && p[1] == '\n')
            ++p;
        ++p;
    }
    return row;
}

// The first byte of a line that no field may hold (tabs separate fields); -1 when there is none.
qsizetype controlCharAt(QByteArrayView row) {
    for (qsizetype i = 0; i < row.size(); ++i) {
        const auto c = static_cast<unsigned char>(row[i]);
        if ((c < 0x20 && c != '\t') || c == 0x7F)
            return i;
    }
    return -1;
}

} // namespace

vb::Result<DrawArchive> DrawArchive::parse(const QByteArray& text, const QString& source) {
    auto fail = [&](int lineNo, const QString& fault) -> vb::Result<DrawArchive> {
        return archiveFault(source, lineNo, fault);
    };

    std::vector<Line> lines;
    lines.reserve(text.size() / 28 + 1);
    const char* p = text.constData();
    const char* end = p + text.size();
    // Editors on Windows often save a byte-order mark first.
    if (QByteArrayView(p, end - p).startsWith("\xEF\xBB\xBF"))
        p += 3;
    int lineNo = 0;
    while (p < end) {
        ++lineNo;
        const QByteArrayView row = nextLine(p, end);
        if (const qsizetype bad = controlCharAt(row); bad >= 0) {
            const int field =
                1 + static_cast<int>(std::count(row.begin(), row.begin() + bad, '\t'));
            return fail(lineNo, QStringLiteral("carattere di controllo (codice %1) nel campo %2")
                                    .arg(static_cast<unsigned char>(row[bad]))
                                    .arg(field));
        }
        if (row.trimmed().isEmpty())
            continue;

        QByteArrayView fields[8];
        int n = 0;
        qsizetype start = 0;
        for (qsizetype i = 0; i <= row.size(); ++i) {
            if (i == row.size() || row[i] == '\t') {
                if (n < 8)
                    fields[n] = row.sliced(start, i - start).trimmed();
                ++n;
                start = i + 1;
            }
        }
        if (n != 7)
            return fail(
                lineNo,
                QStringLiteral("attesi 7 campi separati da tabulazioni, trovati %1").arg(n));

        Line l{};
        l.lineNo = lineNo;
        l.date = parseDate(fields[0]);
        if (l.date == 0)
            return fail(lineNo, QStringLiteral("data non valida %1").arg(quoted(fields[0])));
        l.wheel = wheelOfCode(fields[1]);
        if (l.wheel == 0)
            return fail(lineNo, QStringLiteral("ruota sconosciuta %1").arg(quoted(fields[1])));
        for (int i = 0; i < 5; ++i) {
            bool ok = false;
            const int v = smallNumber(fields[2 + i], &ok);
            if (!ok || v < 1 || v > 90)
                return fail(lineNo, QStringLiteral("numero %1 fuori dall'intervallo 1-90")
                                        .arg(quoted(fields[2 + i])));
            for (int j = 0; j < i; ++j)
                if (l.numbers[j] == v)
                    return fail(
                        lineNo,
                        QStringLiteral("numero %1 ripetuto nella stessa estrazione").arg(v));
            l.numbers[i] = static_cast<std::uint8_t>(v);
        }
        lines.push_back(l);
    }

    // The official file is in date order; sorting keeps us right if a user's copy is not.
    const auto byDate = [](const Line& a, const Line& b) { return a.date < b.date; };
    if (!std::is_sorted(lines.begin(), lines.end(), byDate))
        std::stable_sort(lines.begin(), lines.end(), byDate);

    DrawArchive a;
    std::vector<int> seenLine; // per wheel of the current date: the line that set it
    for (const Line& l : lines) {
        if (a.m_dates.empty() || a.m_dates.back() != l.date) {
            a.m_dates.push_back(l.date);
            a.m_numbers.push_back(Draw{});
            seenLine.assign(kWheels, 0);
        }
        auto& slot = a.m_numbers.back()[l.wheel - 1];
        if (seenLine[l.wheel - 1] != 0) {
            if (slot == l.numbers)
                continue; // an exact repeat of a line counts once
            return fail(
                l.lineNo,
                QStringLiteral("estrazione in conflitto con la riga %1 (stessa data e ruota)")
                    .arg(seenLine[l.wheel - 1]));
        }
        seenLine[l.wheel - 1] = l.lineNo;
        slot = l.numbers;
    }
    if (a.m_dates.empty())
        return fail(0, QStringLiteral("nessuna estrazione"));
    return a;
}

namespace {
QString notARegularFile(const QString& path) {
    // Resources (":/...") are no files on disk; anything else must be a plain file: opening a
    // FIFO blocks for ever, and a device never ends.
    if (path.startsWith(QLatin1Char(':')))
        return QString();
    std::error_code ec;
    const auto st = std::filesystem::status(path.toStdString(), ec);
    if (ec || !std::filesystem::exists(st) || std::filesystem::is_regular_file(st))
        return QString();
    if (std::filesystem::is_directory(st))
        return QStringLiteral("è una cartella, non un file");
    return QStringLiteral("non è un file normale (è un dispositivo, una FIFO o un socket)");
}
} // namespace

vb::Result<DrawArchive> DrawArchive::load(const QString& path) {
    if (const QString why = notARegularFile(path); !why.isEmpty())
        return archiveFault(path, 0, why);
    // A resource stored uncompressed is read where it lies: parse keeps nothing of the text.
    if (path.startsWith(QLatin1Char(':'))) {
        const QResource r(path);
        if (r.isValid() && r.compressionAlgorithm() == QResource::NoCompression &&
            r.size() <= kMaxArchiveBytes)
            return parse(QByteArray::fromRawData(reinterpret_cast<const char*>(r.data()),
                                                 static_cast<qsizetype>(r.size())),
                         path);
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return archiveFault(
            path, 0, QStringLiteral("impossibile leggere il file (%1)").arg(f.errorString()));
    // One byte past the limit tells a file that is too big from one that just fits.
    const QByteArray text = f.read(kMaxArchiveBytes + 1);
    if (text.size() > kMaxArchiveBytes)
        return archiveFault(path, 0,
                            QStringLiteral("il file supera il limite di %1 MB")
                                .arg(kMaxArchiveBytes / (1024 * 1024)));
    return parse(text, path);
}

std::uint16_t DrawArchive::wheelsOf(int draw) const {
    std::uint16_t mask = 0;
    if (draw < 1 || draw > drawCount())
        return mask;
    for (const WheelInfo& w : kWheelTable)
        if (m_numbers[draw - 1][w.number - 1][0] != 0)
            mask |= static_cast<std::uint16_t>(1u << w.number);
    return mask;
}

std::uint16_t DrawArchive::expectedWheels(int draw) const {
    const bool before = draw > 1, after = draw < drawCount();
    if (before && after)
        return wheelsOf(draw - 1) & wheelsOf(draw + 1);
    if (before)
        return wheelsOf(draw - 1);
    if (after)
        return wheelsOf(draw + 1);
    return 0;
}

QString DrawArchive::missingWheels(std::uint16_t mask) {
    const QString names = wheelNames(mask);
    return names.contains(QLatin1Char(',')) ? QStringLiteral("mancano le ruote di %1").arg(names)
                                            : QStringLiteral("manca la ruota di %1").arg(names);
}

QString DrawArchive::wheelNames(std::uint16_t mask) {
    QStringList names;
    for (const WheelInfo& w : kWheelTable)
        if (mask & (1u << w.number))
            names << QString::fromLatin1(w.name);
    return names.join(QStringLiteral(", "));
}

int DrawArchive::today() {
    const QDate d = QDate::currentDate();
    return d.year() * 10000 + d.month() * 100 + d.day();
}

int DrawArchive::addDays(int yyyymmdd, int days) {
    const QDate d = QDate(yyyymmdd / 10000, yyyymmdd / 100 % 100, yyyymmdd % 100).addDays(days);
    return d.year() * 10000 + d.month() * 100 + d.day();
}

vb::Result<void> DrawArchive::checkPlausible(int today, const QString& source) const {
    if (m_dates.empty())
        return vb::success();
    // Dates are sorted: the last one is the latest.
    const int last = m_dates.back();
    if (last > addDays(today, 1))
        return archiveFault(source, 0,
                            QStringLiteral("l'estrazione del %1 ha una data futura (oggi è %2)")
                                .arg(dateText(last), dateText(today)));
    const int n = drawCount();
    if (const std::uint16_t missing = expectedWheels(n) & ~wheelsOf(n); n > 1 && missing)
        return archiveFault(source, 0,
                            QStringLiteral("l'ultima estrazione, del %1, è incompleta: %2")
                                .arg(dateText(last), missingWheels(missing)));
    return vb::success();
}

} // namespace orvalis
