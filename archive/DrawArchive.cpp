#include "DrawArchive.h"

#include <QFile>

#include <algorithm>
#include <numeric>

namespace orvalis {

QString ArchiveError::message() const
{
    if (line > 0)
        return QStringLiteral("Archivio delle estrazioni \"%1\", riga %2: %3").arg(file).arg(line).arg(fault);
    return QStringLiteral("Archivio delle estrazioni \"%1\": %2").arg(file, fault);
}

int DrawArchive::wheelOfCode(QByteArrayView code)
{
    static constexpr const char* codes[] = {"BA", "CA", "FI", "GE", "MI", "NA",
                                            "PA", "RM", "TO", "VE", "",   "RN"};
    for (int w = 0; w < kWheels; ++w)
        if (codes[w][0] != '\0' && code == QByteArrayView(codes[w]))
            return w + 1;
    return 0;
}

namespace {

struct Line {
    int date;
    int wheel;
    int lineNo;
    std::array<std::uint8_t, 5> numbers;
};

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// yyyymmdd of "YYYY/MM/DD", or 0 when it is no valid date.
int parseDate(QByteArrayView f)
{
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

// A field as a message quotes it: at most kQuoteChars characters, then "…". Only the bytes that
// can show are decoded, so a huge field costs nothing and the message box lays out one line.
QString quoted(QByteArrayView f)
{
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
QByteArrayView nextLine(const char*& p, const char* end)
{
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
qsizetype controlCharAt(QByteArrayView row)
{
    for (qsizetype i = 0; i < row.size(); ++i) {
        const auto c = static_cast<unsigned char>(row[i]);
        if ((c < 0x20 && c != '\t') || c == 0x7F)
            return i;
    }
    return -1;
}

} // namespace

std::optional<DrawArchive> DrawArchive::parse(const QByteArray& text, const QString& source,
                                              ArchiveError* error)
{
    auto fail = [&](int lineNo, const QString& fault) -> std::optional<DrawArchive> {
        if (error)
            *error = ArchiveError{source, lineNo, fault};
        return std::nullopt;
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
            const int field = 1 + static_cast<int>(std::count(row.begin(), row.begin() + bad, '\t'));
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
            return fail(lineNo, QStringLiteral("attesi 7 campi separati da tabulazioni, trovati %1").arg(n));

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
            const int v = fields[2 + i].toInt(&ok);
            if (!ok || v < 1 || v > 90)
                return fail(lineNo, QStringLiteral("numero fuori dall'intervallo 1-90 %1")
                                        .arg(quoted(fields[2 + i])));
            for (int j = 0; j < i; ++j)
                if (l.numbers[j] == v)
                    return fail(lineNo, QStringLiteral("numero %1 ripetuto nella stessa estrazione").arg(v));
            l.numbers[i] = static_cast<std::uint8_t>(v);
        }
        lines.push_back(l);
    }

    // The official file is in date order; sorting keeps us right if a user's copy is not.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line& a, const Line& b) { return a.date < b.date; });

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
            return fail(l.lineNo, QStringLiteral("estrazione in conflitto con la riga %1 (stessa data e ruota)")
                                      .arg(seenLine[l.wheel - 1]));
        }
        seenLine[l.wheel - 1] = l.lineNo;
        slot = l.numbers;
    }
    if (a.m_dates.empty())
        return fail(0, QStringLiteral("nessuna estrazione"));
    return a;
}

std::optional<DrawArchive> DrawArchive::load(const QString& path, ArchiveError* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = ArchiveError{path, 0, QStringLiteral("impossibile leggere il file (%1)").arg(f.errorString())};
        return std::nullopt;
    }
    return parse(f.readAll(), path, error);
}

} // namespace orvalis
