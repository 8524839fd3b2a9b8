// The sort keys: every cell the kind test takes for a date has a date key, every cell has a
// number key, and keys order as the values do, as plain text and in the list's collation.
#include "fuzz/FuzzCheck.h"
#include "sortlist/engine/SortKeys.h"

#include <QCollator>
#include <QDate>
#include <QLocale>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

using namespace sortlist;

namespace {

// Takes bytes off the fuzzer's input, zeros once it is used up.
class Bytes {
public:
    Bytes(const std::uint8_t* d, std::size_t n) : m_d(d), m_n(n) {}
    unsigned next() { return m_i < m_n ? m_d[m_i++] : 0u; }

private:
    const std::uint8_t* m_d;
    std::size_t m_n;
    std::size_t m_i = 0;
};

const QCollator& italian() {
    static const QCollator c = [] {
        QCollator k{QLocale(QLocale::Italian, QLocale::Italy)};
        k.setCaseSensitivity(Qt::CaseInsensitive);
        return k;
    }();
    return c;
}

void requireKeyOrder(const QString& lower, const QString& higher, const char* what) {
    fuzzRequire(lower < higher, what);
    fuzzRequire(italian().compare(lower, higher) < 0, what);
}

// A decimal number as digits: its value is compared exactly, without a double.
struct Decimal {
    bool negative = false;
    std::string whole;    // no leading zeros
    std::string fraction; // no trailing zeros
    bool zero() const { return whole.empty() && fraction.empty(); }
};

int compareMagnitude(const Decimal& a, const Decimal& b) {
    if (a.whole.size() != b.whole.size())
        return a.whole.size() < b.whole.size() ? -1 : 1;
    if (const int c = a.whole.compare(b.whole))
        return c < 0 ? -1 : 1;
    const int c = a.fraction.compare(b.fraction);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int compareValue(const Decimal& a, const Decimal& b) {
    const bool na = a.negative && !a.zero();
    const bool nb = b.negative && !b.zero();
    if (na != nb)
        return na ? -1 : 1;
    const int m = compareMagnitude(a, b);
    return na ? -m : m;
}

// A negative number's key knows only its magnitude rounded half away from zero.
Decimal roundedMagnitude(const Decimal& d) {
    Decimal r;
    r.whole = d.whole;
    if (!d.fraction.empty() && d.fraction[0] >= '5') {
        int i = int(r.whole.size()) - 1;
        for (; i >= 0 && r.whole[i] == '9'; --i)
            r.whole[i] = '0';
        if (i < 0)
            r.whole.insert(r.whole.begin(), '1');
        else
            ++r.whole[i];
    }
    return r;
}

// A number cell written as people write them: sign, leading zeros, "," or "." as decimal
// point, now and then a percent sign; integer parts up to twice the 30 digits of a plain key.
Decimal makeNumber(Bytes& in, QString* cell) {
    Decimal d;
    const unsigned shape = in.next();
    const unsigned wholeDigits = in.next() % 64;
    const unsigned fractionDigits = in.next() % 20;
    d.negative = shape & 1;
    if (shape & 1)
        *cell += QLatin1Char('-');
    else if (shape & 2)
        *cell += QLatin1Char('+');
    for (unsigned i = 0; i < (shape >> 2) % 3; ++i)
        *cell += QLatin1Char('0');
    for (unsigned i = 0; i < wholeDigits; ++i) {
        const char c = char('0' + in.next() % 10);
        *cell += QLatin1Char(c);
        if (!(d.whole.empty() && c == '0'))
            d.whole += c;
    }
    if (fractionDigits > 0 || (shape & 16)) {
        *cell += (shape & 32) ? QLatin1Char(',') : QLatin1Char('.');
        for (unsigned i = 0; i < fractionDigits; ++i) {
            const char c = char('0' + in.next() % 10);
            *cell += QLatin1Char(c);
            d.fraction += c;
        }
    }
    if (shape & 64)
        *cell += QLatin1Char('%');
    while (!d.fraction.empty() && d.fraction.back() == '0')
        d.fraction.pop_back();
    return d;
}

void checkNumbers(Bytes& in) {
    QString ca;
    QString cb;
    const Decimal a = makeNumber(in, &ca);
    const Decimal b = makeNumber(in, &cb);
    fuzzRequire(IsNumero(ca) && IsNumero(cb), "a written number is a number");
    const QString ka = *ChiaveOrdinamento(ca, TipoNumero);
    const QString kb = *ChiaveOrdinamento(cb, TipoNumero);
    const bool na = a.negative && !a.zero();
    const bool nb = b.negative && !b.zero();
    int order = compareValue(a, b);
    if (na && nb)
        order = -compareMagnitude(roundedMagnitude(a), roundedMagnitude(b));
    if (order < 0)
        requireKeyOrder(ka, kb, "number keys order as the values");
    else if (order > 0)
        requireKeyOrder(kb, ka, "number keys order as the values");
}

// A day/month/year date, now and then with a time, with the day and month written in the
// ways the kind test tidies (leading zeros, a plus sign, blanks and line ends around them).
QDateTime makeDate(Bytes& in, QString* cell) {
    const unsigned shape = in.next();
    const int year = 1900 + int(in.next() % 200);
    const int month = 1 + int(in.next() % 12);
    const int day = 1 + int(in.next() % QDate(year, month, 1).daysInMonth());
    const bool withTime = shape & 1;
    const int hour = int(in.next() % 24);
    const int minute = int(in.next() % 60);
    const int second = int(in.next() % 60);
    const QLatin1Char sep = (shape & 2) ? QLatin1Char('-') : QLatin1Char('/');
    auto part = [&](int v, unsigned style) {
        static const char* const around[] = {"", " ", "\r\n", "\n", "\t"};
        QString s = QString::fromLatin1(around[style % 5]);
        if (style & 8)
            s += QLatin1Char('+');
        s += QString(int((style >> 4) % 3), QLatin1Char('0')) + QString::number(v);
        return s + QString::fromLatin1(around[(style >> 6) % 2]);
    };
    *cell = part(day, in.next()) + sep + part(month, in.next()) + sep + QString::number(year);
    if (withTime)
        *cell += QStringLiteral(" %1:%2:%3")
                     .arg(hour)
                     .arg(minute, 2, 10, QLatin1Char('0'))
                     .arg(second, 2, 10, QLatin1Char('0'));
    return QDateTime(QDate(year, month, day), withTime ? QTime(hour, minute, second) : QTime(0, 0),
                     Qt::UTC);
}

void checkDates(Bytes& in) {
    QString ca;
    QString cb;
    const QDateTime a = makeDate(in, &ca);
    const QDateTime b = makeDate(in, &cb);
    fuzzRequire(IsData(ca) && IsData(cb), "a written date is a date");
    const auto ka = ChiaveOrdinamento(ca, TipoData);
    const auto kb = ChiaveOrdinamento(cb, TipoData);
    fuzzRequire(ka && kb, "a date has a key");
    if (a < b)
        requireKeyOrder(*ka, *kb, "date keys order as the dates");
    else if (b < a)
        requireKeyOrder(*kb, *ka, "date keys order as the dates");
}

// Any text: the kind test and the key reader agree.
void checkAnyText(const QString& text) {
    fuzzRequire(ChiaveOrdinamento(text, TipoNumero).has_value(), "every cell has a number key");
    if (IsData(text) || TipoDaCella(text) == TipoData)
        fuzzRequire(ChiaveOrdinamento(text, TipoData).has_value(),
                    "a cell taken for a date has a date key");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    checkAnyText(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    checkAnyText(QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size)));
    Bytes numbers(data, size);
    checkNumbers(numbers);
    Bytes dates(data, size);
    checkDates(dates);
    return 0;
}
