/*
 * Turns the text of a list cell into a string key whose order by character code is the order of
 * the dates or numbers in the cells. TipoDaCella judges what a cell holds, and ChiaveOrdinamento
 * builds the key for that type. Dates pass through one cursor, a Lettore, which the date and time
 * readers advance in turn; ranges are checked only once the whole text is read, and the result is
 * written at fixed width. Numbers become zero-padded integer digits, a dot and a padded fraction,
 * while negatives get a prefix that sorts below the digits and have their digits complemented.
 */
#include "SortKeys.h"

#include <QRegularExpression>
#include <QStringList>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>

namespace sortlist {

namespace {

const QString kModelloFrazione = QStringLiteral("000000000000");
// Order by character is order by value only while the integer part fits this width: rightJustified
// pads shorter text but does not cut longer text.
constexpr int kCifreIntere = 30;

// A part of a candidate date written with at least two digits when it is a whole number
// (5 becomes 05); any other part stays as it is.
QString formato00(const QString& part) {
    // At most 18 digits, so toLongLong cannot overflow. " 5 " and "+5" both give "05"; "-5" gives
    // "-05", which the date reader then refuses, since it takes no sign.
    static const QRegularExpression intero(QStringLiteral("^\\s*([+-]?)(\\d{1,18})\\s*$"));
    const QRegularExpressionMatch m = intero.match(part);
    if (!m.hasMatch())
        return part;
    const QString digits = QString::number(m.captured(2).toLongLong());
    QString sign = m.captured(1) == QLatin1String("-") ? QStringLiteral("-") : QString();
    return sign + digits.rightJustified(2, QLatin1Char('0'));
}

// The integer value of x written with at least 30 digits, leading zeros, "-" for negatives.
// The digits of a leading number as the number reader takes them (blanks ignored, an optional
// sign, digits up to the first other character), without leading zeros, padded to 30 digits.
QString cifreEsatte(const QString& text) {
    QString digits;
    bool started = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u' ' || u == u'\t' || u == u'\n' || u == u'\r')
            continue;
        if ((u == u'+' || u == u'-') && !started) {
            started = true;
            continue;
        }
        if (u < u'0' || u > u'9')
            break;
        started = true;
        // Leading zeros are dropped, so "007" and "7" give the same key; "000" leaves nothing here
        // and the padding makes it all zeros.
        if (!(digits.isEmpty() && u == u'0'))
            digits.append(c);
    }
    return digits.rightJustified(kCifreIntere, QLatin1Char('0'));
}

QString cifreIntere(double x) {
    if (x == 0)
        x = 0; // no "-0"
    const double a = std::fabs(x);
    QString digits;
    // Below 1e18 the value fits the integer type and 24 characters; the cast drops any fraction,
    // so callers round first. Larger values are written with 'f' to avoid an exponent.
    if (a < 1e18) {
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<unsigned long long>(a));
        digits = QString::fromLatin1(buf, int(r.ptr - buf));
    } else {
        digits = QString::number(a, 'f', 0);
    }
    digits = digits.rightJustified(kCifreIntere, QLatin1Char('0'));
    return x < 0 ? QStringLiteral("-") + digits : digits;
}

// Takes the full name or exactly its first three letters, in any case: "Mar" gives 3, "marz" gives
// 0. The 0 is refused later by the month check in leggiDataOra.
int meseDaNome(const QString& name) {
    static const char* const nomi[] = {"gennaio",   "febbraio", "marzo",    "aprile",
                                       "maggio",    "giugno",   "luglio",   "agosto",
                                       "settembre", "ottobre",  "novembre", "dicembre"};
    const QString n = name.toLower();
    for (int i = 0; i < 12; ++i) {
        const QString full = QString::fromLatin1(nomi[i]);
        if (n == full || n == full.left(3))
            return i + 1;
    }
    return 0;
}

// A date and time as read from a cell, before any time zone comes into it.
struct DataOra {
    // A cell with a time alone keeps this date, so its key starts with 18991230 and times compare
    // among themselves.
    int anno = 1899;
    int mese = 12;
    int giorno = 30;
    int ora = 0;
    int minuto = 0;
    int secondo = 0;
};

// A cursor over the text: each reader moves pos past what it accepts, and callers may set pos back
// to try another form. It keeps a reference, so the string must outlive it.
class Lettore {
public:
    explicit Lettore(const QString& t) : m_t(t) {}
    qsizetype pos = 0;
    bool fine() const { return pos >= m_t.size(); }
    char16_t cur() const { return fine() ? u'\0' : m_t[pos].unicode(); }
    int spazi() {
        int n = 0;
        while (!fine() && (cur() == u' ' || cur() == u'\t')) {
            ++pos;
            ++n;
        }
        return n;
    }
    // 1 to max digits; -1 when there is none.
    int numero(int max, int* letti = nullptr) {
        // Stops after max digits and leaves the rest unread: "123" with max 2 gives 12, and the
        // "3" then fails the caller's separator test. The callers ask for 4 at most, so v cannot
        // overflow.
        int v = 0;
        int n = 0;
        while (n < max && !fine() && cur() >= u'0' && cur() <= u'9') {
            v = v * 10 + (cur() - u'0');
            ++pos;
            ++n;
        }
        if (letti)
            *letti = n;
        return n > 0 ? v : -1;
    }
    bool uno(std::initializer_list<char16_t> set) {
        for (char16_t c : set)
            if (cur() == c) {
                ++pos;
                return true;
            }
        return false;
    }
    QString lettere(int max) {
        const qsizetype start = pos;
        while (pos - start < max && !fine() &&
               ((cur() >= u'a' && cur() <= u'z') || (cur() >= u'A' && cur() <= u'Z')))
            ++pos;
        return m_t.mid(start, pos - start);
    }

private:
    const QString& m_t;
};

// Checks the form only: 31/2/2020 passes here and is refused by leggiDataOra. On failure out is
// untouched but the cursor may have moved.
bool leggiData(Lettore& l, DataOra& out) {
    l.spazi();
    const int giorno = l.numero(2);
    if (giorno < 0)
        return false;
    l.spazi();
    if (!l.uno({u'/', u'-', u'.'}))
        return false;
    l.spazi();
    int mese = l.numero(2);
    if (mese < 0) {
        const QString nome = l.lettere(9);
        if (nome.size() < 3)
            return false;
        mese = meseDaNome(nome);
    }
    l.spazi();
    if (!l.uno({u'/', u'-', u'.'}))
        return false;
    l.spazi();
    int cifre = 0;
    const int anno = l.numero(4, &cifre);
    if (anno < 0 || (cifre == 3 && anno < 100))
        return false;
    out.giorno = giorno;
    out.mese = mese;
    // One or two digits fall in 1930 to 2029: 29 gives 2029, 30 gives 1930.
    out.anno = cifre <= 2 ? (anno < 30 ? 2000 + anno : 1900 + anno) : anno;
    return true;
}

bool leggiOra(Lettore& l, DataOra& out) {
    const int ora = l.numero(2);
    if (ora < 0 || !l.uno({u':', u'.'}))
        return false;
    const int minuto = l.numero(2);
    if (minuto < 0)
        return false;
    int secondo = 0;
    const qsizetype dopoMinuti = l.pos;
    if (l.uno({u':', u'.'})) {
        secondo = l.numero(2);
        if (secondo < 0) {
            l.pos = dopoMinuti;
            return false;
        }
    }
    out.ora = ora;
    out.minuto = minuto;
    out.secondo = secondo;
    return true;
}

// day/month/year [h:mm[:ss]] or h:mm[:ss] alone.
std::optional<DataOra> leggiDataOra(const QString& text) {
    DataOra d;
    Lettore l(text);
    if (leggiData(l, d)) {
        const int blank = l.spazi();
        if (!l.fine() && (blank == 0 || !leggiOra(l, d)))
            return std::nullopt;
    } else {
        // "10.30" starts like a date but lacks a second separator, so reading restarts from the
        // beginning and finds the time 10:30.
        d = DataOra();
        l.pos = 0;
        l.spazi();
        if (!leggiOra(l, d))
            return std::nullopt;
    }
    l.spazi();
    if (!l.fine())
        return std::nullopt;
    if (d.mese < 1 || d.mese > 12 || !QDate(d.anno, d.mese, d.giorno).isValid() ||
        !QTime(d.ora, d.minuto, d.secondo).isValid())
        return std::nullopt;
    return d;
}

// Always zero-padded from year down to second, so 5/3/2021 9:07 gives 20210305090700 and later
// moments compare greater.
QString formatta(const DataOra& d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", d.anno, d.mese, d.giorno, d.ora,
                  d.minuto, d.secondo);
    return QString::fromLatin1(buf);
}

} // namespace

// Exactly one kind of separator may appear, and it must make three parts. The last part is passed
// on as it is because it may carry a time, as in "5/3/2021 9:07".
bool IsData(const QString& text) {
    const bool trattino = text.contains(QLatin1Char('-'));
    const bool barra = text.contains(QLatin1Char('/'));
    if (trattino == barra)
        return false;
    const QStringList parti = text.split(barra ? QLatin1Char('/') : QLatin1Char('-'));
    if (parti.size() != 3)
        return false;
    const QString candidato =
        formato00(parti[0]) + QLatin1Char('/') + formato00(parti[1]) + QLatin1Char('/') + parti[2];
    return leggiDataOra(candidato).has_value();
}

// Tests characters, not form: an empty text or a lone "-" passes too, and LeggiNumero reads both
// as 0.
bool IsNumero(const QString& text) {
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = text[i];
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') ||
            c == QLatin1Char(','))
            continue;
        if ((c == QLatin1Char('+') || c == QLatin1Char('-')) && i == 0)
            continue;
        if (c == QLatin1Char('%') && i == n - 1)
            continue;
        return false;
    }
    return true;
}

int TipoDaCella(const QString& text) {
    // A valid date under 8 characters, such as "1/2/20", counts as text.
    if (IsData(text))
        return text.size() >= 8 ? TipoData : TipoTesto;
    return IsNumero(text) ? TipoNumero : TipoTesto;
}

// Empty optional only for a date that cannot be read; a type that is neither date nor number gives
// an empty key.
std::optional<QString> ChiaveOrdinamento(const QString& text, int tipo) {
    QString t = text;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    if (tipo == TipoData) {
        const std::optional<DataOra> dt = leggiDataOra(t);
        if (!dt)
            return std::nullopt;
        return formatta(*dt);
    }
    if (tipo != TipoNumero)
        return QString();

    const qsizetype p = t.indexOf(QLatin1Char('.'));
    const QString frazione = p < 0 ? QString() : t.mid(p + 1);
    // The integer part is taken digit by digit: a double would round long digit strings (an
    // 18-draw "Derivata") and make different cells tie.
    const QString base = cifreEsatte(p < 0 ? t : t.left(p)) + QLatin1Char('.') +
                         RiempiStringa(frazione, kModelloFrazione);
    // "-0" reads as negative zero, which passes this test and gets the same key as "0".
    const double v = LeggiNumero(t);
    if (v >= 0)
        return base;
    // Negative: only the rounded magnitude counts, complemented so a larger one sorts first.
    const double m = std::round(std::fabs(v)); // halves away from zero
    // "&" comes before the digits, so negatives precede zero. -12 ends in 87 and -3 in 96, so -12
    // comes first; -1.2 and -1.4 both round to 1 and tie.
    return QStringLiteral("&") + InvertiCifre(cifreIntere(m));
}

QString InvertiCifre(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            c = QChar(u'9' - (c.unicode() - u'0'));
    return out;
}

// Padding on the right keeps a fraction's value: "25" becomes "250000000000". Longer text is
// returned uncut.
QString RiempiStringa(const QString& text, const QString& modello) {
    if (text.isEmpty())
        return modello;
    if (text.size() >= modello.size())
        return text;
    return text + modello.mid(text.size());
}

std::optional<QDateTime> LeggiDataOra(const QString& text) {
    const std::optional<DataOra> d = leggiDataOra(text);
    if (!d)
        return std::nullopt;
    // UTC has no daylight saving gaps, so every time of day that passed the checks exists on its
    // date.
    return QDateTime(QDate(d->anno, d->mese, d->giorno), QTime(d->ora, d->minuto, d->secondo),
                     Qt::UTC);
}

QString FormattaDataOra(const QDateTime& dt) {
    const QDate d = dt.date();
    const QTime t = dt.time();
    return formatta({d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()});
}

double LeggiNumero(const QString& text) {
    // Plain characters and from_chars: no locale may turn "." into anything else.
    std::string letto;
    letto.reserve(std::size_t(text.size()));
    bool negativo = false;
    bool segno = false;
    bool punto = false;
    bool cifre = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u' ' || u == u'\t' || u == u'\n' || u == u'\r')
            continue;
        // The sign is kept apart because from_chars does not accept a "+". It counts only before
        // the first digit or dot; later it ends the number.
        if ((u == u'+' || u == u'-') && !segno && letto.empty()) {
            segno = true;
            negativo = u == u'-';
        } else if (u >= u'0' && u <= u'9') {
            cifre = true;
            letto.push_back(char(u));
        } else if (u == u'.' && !punto) {
            punto = true;
            letto.push_back('.');
        } else {
            break;
        }
    }
    if (!cifre)
        return 0;
    // Stays 0 if the digits are out of a double's range, since from_chars then leaves it
    // unchanged.
    double v = 0;
    std::from_chars(letto.data(), letto.data() + letto.size(), v);
    return negativo ? -v : v;
}

} // namespace sortlist
