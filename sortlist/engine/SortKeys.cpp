#include "sortlist/engine/SortKeys.h"

#include <QStringList>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>

namespace sortlist {

namespace {

const QString kModelloFrazione = QStringLiteral("000000000000");
constexpr int kCifreIntere = 30;
// Keys of integer parts longer than kCifreIntere digits: the length (kCifreLunghezza digits)
// first, so that a longer number sorts as larger, behind a mark that sorts after every digit
// ("L") or, after the "&" of a negative key, before every digit ("."), both as plain text and
// in the list's collation.
const QString kPrefissoLungo = QStringLiteral("L");
const QString kPrefissoLungoNegativo = QStringLiteral(".");
constexpr int kCifreLunghezza = 10;

bool isBlank(char16_t u) {
    return u == u' ' || u == u'\t' || u == u'\n' || u == u'\r';
}

// A number as the leading-number reader takes it: blanks ignored, an optional sign, digits with
// "." as decimal point, up to the first other character. Kept as digits, so that no length or
// sign loses precision. Every number key and LeggiNumero read through it.
struct Numero {
    bool negativo = false;
    bool cifre = false; // any digit read
    QString intere;     // the integer digits without leading zeros
    QString decimali;   // the digits after the point
};

Numero leggiCifre(const QString& text) {
    Numero n;
    bool segno = false;
    bool punto = false;
    bool iniziato = false; // a digit or the point read: no sign any more
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (isBlank(u))
            continue;
        if ((u == u'+' || u == u'-') && !segno && !iniziato) {
            segno = true;
            n.negativo = u == u'-';
        } else if (u >= u'0' && u <= u'9') {
            iniziato = true;
            n.cifre = true;
            if (punto)
                n.decimali.append(c);
            else if (!(n.intere.isEmpty() && u == u'0'))
                n.intere.append(c);
        } else if (u == u'.' && !punto) {
            iniziato = true;
            punto = true;
        } else {
            break;
        }
    }
    return n;
}

bool valeZero(const Numero& n) {
    for (const QChar c : n.decimali)
        if (c != QLatin1Char('0'))
            return false;
    return n.intere.isEmpty();
}

// Whole-number digits plus one, as digits.
QString piuUno(QString digits) {
    qsizetype i = digits.size() - 1;
    for (; i >= 0 && digits[i] == QLatin1Char('9'); --i)
        digits[i] = QLatin1Char('0');
    if (i < 0)
        digits.prepend(QLatin1Char('1'));
    else
        digits[i] = QChar(digits[i].unicode() + 1);
    return digits;
}

// The key of a whole magnitude: at least kCifreIntere digits, or a length-led form beyond.
QString cifreChiave(const QString& digits, const QString& prefissoLungo) {
    if (digits.size() <= kCifreIntere)
        return digits.rightJustified(kCifreIntere, QLatin1Char('0'));
    return prefissoLungo +
           QString::number(digits.size()).rightJustified(kCifreLunghezza, QLatin1Char('0')) +
           digits;
}

// A part of a candidate date written with at least two digits when it is a whole number
// (5, 005 and +5 become 05, surrounding blanks and line ends go); any other part stays as it is.
QString formato00(const QString& part) {
    const QString t = part.trimmed();
    qsizetype i = 0;
    const bool meno = t.startsWith(QLatin1Char('-'));
    if (meno || t.startsWith(QLatin1Char('+')))
        ++i;
    if (i == t.size())
        return part;
    for (qsizetype j = i; j < t.size(); ++j)
        if (t[j] < QLatin1Char('0') || t[j] > QLatin1Char('9'))
            return part;
    while (i < t.size() - 1 && t[i] == QLatin1Char('0'))
        ++i;
    const QString digits = t.mid(i).rightJustified(2, QLatin1Char('0'));
    return meno ? QLatin1Char('-') + digits : digits;
}

// The text a date is read from, the same for the kind test and the key: a text with one kind
// of separator ("/" or "-") in three parts becomes day/month/rest with day and month tidied by
// formato00. `diviso` tells whether the text had that shape; any other text stays as it is.
QString candidatoData(const QString& text, bool* diviso) {
    *diviso = false;
    const bool trattino = text.contains(QLatin1Char('-'));
    const bool barra = text.contains(QLatin1Char('/'));
    if (trattino == barra)
        return text;
    const QStringList parti = text.split(barra ? QLatin1Char('/') : QLatin1Char('-'));
    if (parti.size() != 3)
        return text;
    *diviso = true;
    return formato00(parti[0]) + QLatin1Char('/') + formato00(parti[1]) + QLatin1Char('/') +
           parti[2];
}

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
    int anno = 1899;
    int mese = 12;
    int giorno = 30;
    int ora = 0;
    int minuto = 0;
    int secondo = 0;
};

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

QString formatta(const DataOra& d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", d.anno, d.mese, d.giorno, d.ora,
                  d.minuto, d.secondo);
    return QString::fromLatin1(buf);
}

} // namespace

bool IsData(const QString& text) {
    bool diviso = false;
    const QString candidato = candidatoData(text, &diviso);
    return diviso && leggiDataOra(candidato).has_value();
}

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
    if (IsData(text))
        return text.size() >= 8 ? TipoData : TipoTesto;
    return IsNumero(text) ? TipoNumero : TipoTesto;
}

std::optional<QString> ChiaveOrdinamento(const QString& text, int tipo) {
    QString t = text;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    if (tipo == TipoData) {
        // Read through the kind test's own tidying: every cell it takes for a date has a key.
        bool diviso = false;
        const std::optional<DataOra> dt = leggiDataOra(candidatoData(t, &diviso));
        if (!dt)
            return std::nullopt;
        return formatta(*dt);
    }
    if (tipo != TipoNumero)
        return QString();

    const Numero n = leggiCifre(t);
    if (!n.negativo || valeZero(n)) {
        const qsizetype p = t.indexOf(QLatin1Char('.'));
        const QString frazione = p < 0 ? QString() : t.mid(p + 1);
        // The integer part is taken digit by digit: a double would round long digit strings
        // (an 18-draw "Derivata") and make different cells tie.
        return cifreChiave(n.intere, kPrefissoLungo) + QLatin1Char('.') +
               RiempiStringa(frazione, kModelloFrazione);
    }
    // Negative: only the magnitude rounded half away from zero counts, complemented so that a
    // larger one sorts first.
    QString m = n.intere;
    if (!n.decimali.isEmpty() && n.decimali[0] >= QLatin1Char('5'))
        m = piuUno(m);
    return QStringLiteral("&") + InvertiCifre(cifreChiave(m, kPrefissoLungoNegativo));
}

QString InvertiCifre(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            c = QChar(u'9' - (c.unicode() - u'0'));
    return out;
}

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
    return QDateTime(QDate(d->anno, d->mese, d->giorno), QTime(d->ora, d->minuto, d->secondo),
                     Qt::UTC);
}

QString FormattaDataOra(const QDateTime& dt) {
    const QDate d = dt.date();
    const QTime t = dt.time();
    return formatta({d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()});
}

double LeggiNumero(const QString& text) {
    const Numero n = leggiCifre(text);
    if (!n.cifre)
        return 0;
    // Plain characters and from_chars: no locale may turn "." into anything else.
    const QString intere = n.intere.isEmpty() ? QStringLiteral("0") : n.intere;
    const std::string letto = (intere + QLatin1Char('.') + n.decimali).toStdString();
    double v = 0;
    const auto r = std::from_chars(letto.data(), letto.data() + letto.size(), v);
    if (r.ec == std::errc::result_out_of_range)
        v = n.intere.isEmpty() ? 0.0 : HUGE_VAL; // beyond the range of a double, or below it
    return n.negativo ? -v : v;
}

} // namespace sortlist
