#include "sortlist/engine/SortKeys.h"

#include "core/Sistema.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <numeric>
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

// Whether candidatoData would give the text back as it is, found without building anything:
// the common "dd/mm/yyyy ..." with day and month already of two digits, or no date shape at all.
bool giaCandidato(const QString& text) {
    qsizetype barre[2] = {-1, -1};
    int n = 0;
    bool trattino = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u == u'-')
            trattino = true;
        else if (u == u'/' && n++ < 2)
            barre[n - 1] = i;
    }
    if ((n > 0) == trattino || n != 2)
        return (n > 0) == trattino; // both kinds or neither: no date shape
    auto dueCifre = [&](qsizetype da, qsizetype a) {
        return a - da == 2 && text[da] >= QLatin1Char('0') && text[da] <= QLatin1Char('9') &&
               text[da + 1] >= QLatin1Char('0') && text[da + 1] <= QLatin1Char('9');
    };
    return dueCifre(0, barre[0]) && dueCifre(barre[0] + 1, barre[1]);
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

namespace {

constexpr int kCifreValore = 19; // digits a magnitude may have and still fit a 64-bit value
constexpr int kCifreFrazione = 12;

constexpr std::array<std::uint64_t, 20> kPotenze = [] {
    std::array<std::uint64_t, 20> p{};
    p[0] = 1;
    for (std::size_t i = 1; i < p.size(); ++i)
        p[i] = p[i - 1] * 10;
    return p;
}();

bool cifra(char16_t u) {
    return u >= u'0' && u <= u'9';
}

int segno(int c) {
    return (c > 0) - (c < 0);
}

// Cells whose keys, in this order, cover every shape a typed value stands for: long and short
// magnitudes of both signs, every digit, fractions, dates. Each sorts strictly after the one
// before it.
const char* const kCampioniNumero[] = {"-1234567890123456789012345678901234",
                                       "-99999999999999999999",
                                       "-10",
                                       "-9",
                                       "-8",
                                       "-2",
                                       "-1",
                                       "-0,4",
                                       "0",
                                       "0,0000000000001",
                                       "0,000000000001",
                                       "0,5",
                                       "1",
                                       "2",
                                       "3",
                                       "4",
                                       "5",
                                       "6",
                                       "7",
                                       "8",
                                       "9",
                                       "10",
                                       "99999999999999999999999",
                                       "1234567890123456789012345678901234"};
const char* const kCampioniData[] = {
    "10:30",     "01/01/1900", "31/12/1999 23:59:59", "12/05/2005 09:00", "12/05/2005 10:30",
    "31/12/2099"};

} // namespace

namespace {

int dueCifre(const QChar* p) {
    const char16_t a = p[0].unicode();
    const char16_t b = p[1].unicode();
    return cifra(a) && cifra(b) ? (a - u'0') * 10 + (b - u'0') : -1;
}

// The date and time of a cell written "dd/mm/yyyy", "dd/mm/yyyy hh:mm" or "dd/mm/yyyy hh:mm:ss"
// (the shape the result list writes), as YYYYMMDDhhmmss; nothing for any other text or an
// impossible date, which the full reader then decides. Read in place, with no text built.
std::optional<std::uint64_t> dataInForma(QStringView cella) {
    const qsizetype n = cella.size();
    if (n != 10 && n != 16 && n != 19)
        return std::nullopt;
    const QChar* c = cella.constData();
    const int giorno = dueCifre(c);
    const int mese = dueCifre(c + 3);
    const int secoli = dueCifre(c + 6);
    const int anni = dueCifre(c + 8);
    if (giorno < 0 || mese < 0 || secoli < 0 || anni < 0 || c[2] != QLatin1Char('/') ||
        c[5] != QLatin1Char('/'))
        return std::nullopt;
    int ora = 0;
    int minuto = 0;
    int secondo = 0;
    if (n >= 16) {
        ora = dueCifre(c + 11);
        minuto = dueCifre(c + 14);
        if (c[10] != QLatin1Char(' ') || c[13] != QLatin1Char(':') || ora < 0 || minuto < 0)
            return std::nullopt;
        if (n == 19) {
            secondo = dueCifre(c + 17);
            if (c[16] != QLatin1Char(':') || secondo < 0)
                return std::nullopt;
        }
    }
    const int anno = secoli * 100 + anni;
    static constexpr int kGiorni[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool bisestile = anno % 4 == 0 && (anno % 100 != 0 || anno % 400 == 0);
    if (anno == 0 || mese < 1 || mese > 12 || giorno < 1 ||
        giorno > kGiorni[mese - 1] + (mese == 2 && bisestile) || ora > 23 || minuto > 59 ||
        secondo > 59)
        return std::nullopt;
    return std::uint64_t(anno) * 10000000000ULL + std::uint64_t(mese) * 100000000ULL +
           std::uint64_t(giorno) * 1000000ULL + std::uint64_t(ora) * 10000ULL +
           std::uint64_t(minuto) * 100ULL + std::uint64_t(secondo);
}

} // namespace

ChiaviColonna::Esito ChiaviColonna::tipizza(QStringView cella, int tipo, ChiaveTipizzata& k) {
    k = ChiaveTipizzata();
    if (tipo == TipoData) {
        if (const std::optional<std::uint64_t> v = dataInForma(cella)) {
            k.valore = *v;
            k.cifre = 14;
            return Esito::Valore;
        }
        QString t = cella.toString();
        if (t.contains(QLatin1Char(',')))
            t.replace(QLatin1Char(','), QLatin1Char('.'));
        bool diviso = false;
        const std::optional<DataOra> d =
            leggiDataOra(giaCandidato(t) ? t : candidatoData(t, &diviso));
        if (!d)
            return Esito::Illeggibile;
        k.valore = std::uint64_t(d->anno) * 10000000000ULL + std::uint64_t(d->mese) * 100000000ULL +
                   std::uint64_t(d->giorno) * 1000000ULL + std::uint64_t(d->ora) * 10000ULL +
                   std::uint64_t(d->minuto) * 100ULL + std::uint64_t(d->secondo);
        k.cifre = 14;
        return Esito::Valore;
    }

    // The leading number, read as leggiCifre reads it with "," taken for ".".
    bool conSegno = false;
    bool punto = false;
    bool iniziato = false;
    bool decimaliZero = true;
    int primoDecimale = -1;
    int cifre = 0;
    std::uint64_t v = 0;
    QString lunghe; // the magnitude's digits once they exceed a 64-bit value
    for (const QChar c : cella) {
        char16_t u = c.unicode();
        if (u == u',')
            u = u'.';
        if (isBlank(u))
            continue;
        if ((u == u'+' || u == u'-') && !conSegno && !iniziato) {
            conSegno = true;
            k.negativo = u == u'-';
        } else if (cifra(u)) {
            iniziato = true;
            if (punto) {
                if (primoDecimale < 0)
                    primoDecimale = u - u'0';
                decimaliZero = decimaliZero && u == u'0';
            } else if (cifre > 0 || u != u'0') {
                if (cifre < kCifreValore) {
                    v = v * 10 + std::uint64_t(u - u'0');
                } else {
                    if (cifre == kCifreValore)
                        lunghe = QString::number(v);
                    lunghe.append(c);
                }
                ++cifre;
            }
        } else if (u == u'.' && !punto) {
            iniziato = true;
            punto = true;
        } else {
            break;
        }
    }
    if (k.negativo && cifre == 0 && decimaliZero)
        k.negativo = false; // a negative zero keys as zero
    if (k.negativo && primoDecimale >= 5) {
        // Only the magnitude rounded half away from zero counts.
        if (cifre > kCifreValore) {
            lunghe = piuUno(lunghe);
            cifre = int(lunghe.size());
        } else {
            ++v;
            if (v == kPotenze[std::size_t(cifre)])
                ++cifre;
            if (cifre > kCifreValore)
                lunghe = QString::number(v);
        }
    }
    k.cifre = cifre;
    k.valore = cifre > kCifreValore ? 0 : v;
    Esteso esteso;
    if (cifre > kCifreValore)
        esteso.cifre = lunghe;

    if (!k.negativo) {
        // The fraction is the whole text after the first point, as the key text takes it.
        qsizetype p = -1;
        for (qsizetype i = 0; i < cella.size() && p < 0; ++i)
            if (cella[i] == QLatin1Char('.') || cella[i] == QLatin1Char(','))
                p = i;
        if (p >= 0) {
            const qsizetype n = cella.size() - p - 1;
            for (qsizetype i = p + 1; i < cella.size(); ++i) {
                const char16_t u = cella[i].unicode();
                if (!cifra(u))
                    return Esito::Testo;
                if (i - p <= kCifreFrazione)
                    k.frazione = k.frazione * 10 + std::uint64_t(u - u'0');
            }
            if (n < kCifreFrazione)
                k.frazione *= kPotenze[std::size_t(kCifreFrazione - n)];
            else if (n > kCifreFrazione)
                esteso.coda = cella.mid(p + 1 + kCifreFrazione).toString();
        }
    }
    if (!esteso.cifre.isEmpty() || !esteso.coda.isEmpty()) {
        k.esteso = int(m_esteso.size());
        m_esteso.push_back(std::move(esteso));
    }
    return Esito::Valore;
}

int ChiaviColonna::confrontaTipizzate(const ChiaveTipizzata& a, const ChiaveTipizzata& b) const {
    if (a.negativo != b.negativo)
        return a.negativo ? -1 : 1;
    int m = 0;
    if (a.cifre != b.cifre)
        m = a.cifre < b.cifre ? -1 : 1;
    else if (a.cifre <= kCifreValore)
        m = a.valore == b.valore ? 0 : (a.valore < b.valore ? -1 : 1);
    else
        m = segno(
            m_esteso[std::size_t(a.esteso)].cifre.compare(m_esteso[std::size_t(b.esteso)].cifre));
    // A larger magnitude makes a smaller negative key.
    if (a.negativo || m != 0)
        return a.negativo ? -m : m;
    if (a.frazione != b.frazione)
        return a.frazione < b.frazione ? -1 : 1;
    const QString codaA = a.esteso < 0 ? QString() : m_esteso[std::size_t(a.esteso)].coda;
    const QString codaB = b.esteso < 0 ? QString() : m_esteso[std::size_t(b.esteso)].coda;
    return segno(codaA.compare(codaB));
}

// The values stand in for the key texts only where the list's collation orders those texts
// digit by digit, "&" and "." before the digits and "L" after them, as it does for the
// Italian locale; any other collation sorts by the texts themselves.
bool ChiaviColonna::valoriComeCollazione(const QCollator& collazione) {
    // The answer depends on the collation's settings alone: worked out once for the last ones.
    struct Risposta {
        QLocale locale;
        Qt::CaseSensitivity maiuscole;
        bool numerica;
        bool senzaPunteggiatura;
        bool si;
    };
    static std::mutex guardia;
    static std::optional<Risposta> ultima;
    const std::lock_guard<std::mutex> chiuso(guardia);
    if (ultima && ultima->locale == collazione.locale() &&
        ultima->maiuscole == collazione.caseSensitivity() &&
        ultima->numerica == collazione.numericMode() &&
        ultima->senzaPunteggiatura == collazione.ignorePunctuation())
        return ultima->si;

    ChiaviColonna prova;
    auto catena = [&](const auto& campioni, int tipo) {
        ChiaveTipizzata prima;
        QString testoPrima;
        bool primo = true;
        for (const char* c : campioni) {
            const QString cella = QString::fromLatin1(c);
            ChiaveTipizzata k;
            const std::optional<QString> testo = ChiaveOrdinamento(cella, tipo);
            if (prova.tipizza(cella, tipo, k) != Esito::Valore || !testo)
                return false;
            if (!primo && (prova.confrontaTipizzate(prima, k) >= 0 ||
                           collazione.compare(testoPrima, *testo) >= 0))
                return false;
            prima = k;
            testoPrima = *testo;
            primo = false;
        }
        return true;
    };
    const bool si = catena(kCampioniNumero, TipoNumero) && catena(kCampioniData, TipoData);
    ultima = Risposta{collazione.locale(), collazione.caseSensitivity(), collazione.numericMode(),
                      collazione.ignorePunctuation(), si};
    return si;
}

bool ChiaviColonna::calcola(const std::vector<QString>& celle, int tipo,
                            const QCollator& collazione) {
    return calcolaSulPosto(std::vector<QStringView>(celle.begin(), celle.end()), tipo, collazione);
}

bool ChiaviColonna::calcolaSulPosto(const std::vector<QStringView>& celle, int tipo,
                                    const QCollator& collazione) {
    const std::size_t n = celle.size();
    m_chiavi.assign(n, ChiaveTipizzata());
    m_esteso.clear();
    m_rango.clear();
    bool tutteValori = valoriComeCollazione(collazione);
    // Each cell's characters are asked for a few cells ahead: the texts of a list lie scattered
    // in memory, and reading them is most of what a key costs.
    constexpr std::size_t kAvanti = 8;
    for (std::size_t i = 0; i < n && tutteValori; ++i) {
#if defined(__GNUC__)
        if (i + kAvanti < n)
            __builtin_prefetch(celle[i + kAvanti].data());
#endif
        const Esito e = tipizza(celle[i], tipo, m_chiavi[i]);
        if (e == Esito::Illeggibile)
            return false;
        tutteValori = e == Esito::Valore;
    }
    if (tutteValori)
        return true;
    // Some key text holds more than digits: the whole column sorts by the collation of its
    // key texts, each collated once.
    m_chiavi.clear();
    m_esteso.clear();
    std::vector<QString> testi;
    testi.reserve(n);
    for (const QStringView cella : celle) {
        std::optional<QString> testo = ChiaveOrdinamento(cella.toString(), tipo);
        if (!testo)
            return false;
        testi.push_back(std::move(*testo));
    }
    int ranghi = 0;
    m_rango = vb::ranghiCollazione(collazione, testi, ranghi);
    return true;
}

int ChiaviColonna::confronta(int a, int b) const {
    if (!m_rango.empty())
        return segno(m_rango[std::size_t(a)] - m_rango[std::size_t(b)]);
    return confrontaTipizzate(m_chiavi[std::size_t(a)], m_chiavi[std::size_t(b)]);
}

namespace {

// A key of a column with no negative and no long number: its value, then its fraction.
struct Piatta {
    std::uint64_t valore;
    std::uint64_t frazione;
    int cella;
};

// One stable pass of a sort by bytes: the items go to `dove` in the order of the byte `byteDi`
// gives each, equal bytes keeping their order.
template <typename T, typename Byte>
void passaggioPerByte(const T* da, T* dove, std::size_t n, Byte byteDi) {
    std::array<std::uint32_t, 256> conti{};
    for (std::size_t i = 0; i < n; ++i)
        ++conti[byteDi(da[i])];
    std::uint32_t inizio = 0;
    for (std::uint32_t& c : conti) {
        const std::uint32_t quanti = c;
        c = inizio;
        inizio += quanti;
    }
    for (std::size_t i = 0; i < n; ++i)
        dove[conti[byteDi(da[i])]++] = da[i];
}

// Sorts by (valore, frazione), stable, a byte at a time from the lowest: a byte that is the
// same in every key takes no pass. Descending sorts the complemented keys, so that equal keys
// still keep their order. Returns where the sorted keys are: v itself or the spare room.
const Piatta* ordinaPerByte(Piatta* v, Piatta* spare, std::size_t n, bool discendente) {
    std::uint64_t oValore = 0;
    std::uint64_t eValore = ~std::uint64_t(0);
    std::uint64_t oFrazione = 0;
    std::uint64_t eFrazione = ~std::uint64_t(0);
    for (std::size_t i = 0; i < n; ++i) {
        Piatta& p = v[i];
        if (discendente) {
            p.valore = ~p.valore;
            p.frazione = ~p.frazione;
        }
        oValore |= p.valore;
        eValore &= p.valore;
        oFrazione |= p.frazione;
        eFrazione &= p.frazione;
    }
    const std::uint64_t variano[2] = {oFrazione ^ eFrazione, oValore ^ eValore};
    for (int parte = 0; parte < 2; ++parte)
        for (int spost = 0; spost < 64; spost += 8) {
            if (((variano[parte] >> spost) & 0xFF) == 0)
                continue;
            passaggioPerByte(v, spare, n, [&](const Piatta& p) {
                return std::size_t(((parte == 0 ? p.frazione : p.valore) >> spost) & 0xFF);
            });
            std::swap(v, spare);
        }
    return v;
}

} // namespace

// Keys with one fraction for all (dates, whole numbers) whose values and places fit one
// machine word together: each is its value above its place, and the words are sorted by the
// value's bytes that vary, from the lowest. Being stable, the sort keeps equal values in their
// places' order; descending sorts the complemented values.
std::optional<std::vector<int>> ChiaviColonna::ordinePerParola(bool discendente) const {
    const std::size_t n = m_chiavi.size();
    std::uint64_t oValore = 0;
    std::uint64_t eValore = ~std::uint64_t(0);
    for (const ChiaveTipizzata& k : m_chiavi) {
        if (k.frazione != m_chiavi.front().frazione)
            return std::nullopt;
        oValore |= k.valore;
        eValore &= k.valore;
    }
    const int bitsPosto = std::max(1, int(std::bit_width(n - 1)));
    const int bitsValore = int(std::bit_width(oValore));
    if (bitsValore + bitsPosto > 64)
        return std::nullopt;
    const std::uint64_t maschera = bitsValore == 0 ? 0 : (~std::uint64_t(0) >> (64 - bitsValore));
    const std::unique_ptr<std::uint64_t[]> spazio(new std::uint64_t[2 * n]);
    std::uint64_t* v = spazio.get();
    std::uint64_t* altro = spazio.get() + n;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t valore =
            discendente ? (~m_chiavi[i].valore & maschera) : m_chiavi[i].valore;
        v[i] = (valore << bitsPosto) | i;
    }
    const std::uint64_t variano = (oValore ^ eValore) << bitsPosto;
    for (int spost = bitsPosto; spost < 64; spost += 8) {
        if (((variano >> spost) & 0xFF) == 0)
            continue;
        passaggioPerByte(v, altro, n,
                         [spost](std::uint64_t w) { return std::size_t((w >> spost) & 0xFF); });
        std::swap(v, altro);
    }
    std::vector<int> perm(n);
    const std::uint64_t posto = ~std::uint64_t(0) >> (64 - bitsPosto);
    for (std::size_t i = 0; i < n; ++i)
        perm[i] = int(v[i] & posto);
    return perm;
}

std::vector<int> ChiaviColonna::ordine(bool discendente) const {
    std::vector<int> perm(m_rango.empty() ? m_chiavi.size() : m_rango.size());
    // Without negatives and long numbers a key orders by its value, then its fraction: a
    // magnitude has no leading zeros, so more digits make a larger value.
    const bool piatte = m_rango.empty() && m_esteso.empty() && !perm.empty() &&
                        std::none_of(m_chiavi.begin(), m_chiavi.end(),
                                     [](const ChiaveTipizzata& k) { return k.negativo; });
    if (piatte) {
        const std::size_t n = m_chiavi.size();
        if (const std::optional<std::vector<int>> p = ordinePerParola(discendente))
            return *p;
        const std::unique_ptr<Piatta[]> v(new Piatta[2 * n]);
        for (std::size_t i = 0; i < n; ++i)
            v[i] = {m_chiavi[i].valore, m_chiavi[i].frazione, int(i)};
        const Piatta* ordinate = ordinaPerByte(v.get(), v.get() + n, n, discendente);
        for (std::size_t i = 0; i < n; ++i)
            perm[i] = ordinate[i].cella;
        return perm;
    }
    std::iota(perm.begin(), perm.end(), 0);
    if (!m_rango.empty()) {
        std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) {
            const int c = m_rango[std::size_t(a)] - m_rango[std::size_t(b)];
            return discendente ? c > 0 : c < 0;
        });
    } else {
        std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) {
            const int c = confrontaTipizzate(m_chiavi[std::size_t(a)], m_chiavi[std::size_t(b)]);
            return discendente ? c > 0 : c < 0;
        });
    }
    return perm;
}

} // namespace sortlist
