#include "SortKeys.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace sortlist {

namespace {

const QString kModelloFrazione = QStringLiteral("000000000000");
constexpr int kCifreIntere = 30;

// A part of a candidate date written with at least two digits when it is a whole number
// (5 becomes 05); any other part stays as it is.
QString formato00(const QString& part)
{
    static const QRegularExpression intero(QStringLiteral("^\\s*([+-]?)(\\d{1,18})\\s*$"));
    const QRegularExpressionMatch m = intero.match(part);
    if (!m.hasMatch())
        return part;
    const QString digits = QString::number(m.captured(2).toLongLong());
    QString sign = m.captured(1) == QLatin1String("-") ? QStringLiteral("-") : QString();
    return sign + digits.rightJustified(2, QLatin1Char('0'));
}

// The integer value of x written with at least 30 digits, leading zeros, "-" for negatives.
QString cifreIntere(double x)
{
    if (x == 0)
        x = 0; // no "-0"
    QString digits = QString::number(std::fabs(x), 'f', 0);
    digits = digits.rightJustified(kCifreIntere, QLatin1Char('0'));
    return x < 0 ? QStringLiteral("-") + digits : digits;
}

int meseDaNome(const QString& name)
{
    static const char* const nomi[] = {"gennaio", "febbraio", "marzo",     "aprile",
                                       "maggio",  "giugno",   "luglio",    "agosto",
                                       "settembre", "ottobre", "novembre", "dicembre"};
    const QString n = name.toLower();
    for (int i = 0; i < 12; ++i) {
        const QString full = QString::fromLatin1(nomi[i]);
        if (n == full || n == full.left(3))
            return i + 1;
    }
    return 0;
}

int annoCompleto(const QString& y)
{
    const int v = y.toInt();
    if (y.size() <= 2)
        return v < 30 ? 2000 + v : 1900 + v;
    return v;
}

} // namespace

bool IsData(const QString& text)
{
    const bool trattino = text.contains(QLatin1Char('-'));
    const bool barra = text.contains(QLatin1Char('/'));
    if (trattino == barra)
        return false;
    const QStringList parti = text.split(barra ? QLatin1Char('/') : QLatin1Char('-'));
    if (parti.size() != 3)
        return false;
    const QString candidato =
        formato00(parti[0]) + QLatin1Char('/') + formato00(parti[1]) + QLatin1Char('/') + parti[2];
    return LeggiDataOra(candidato).has_value();
}

bool IsNumero(const QString& text)
{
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

int TipoDaCella(const QString& text)
{
    if (IsData(text))
        return text.size() >= 8 ? TipoData : TipoTesto;
    return IsNumero(text) ? TipoNumero : TipoTesto;
}

std::optional<QString> ChiaveOrdinamento(const QString& text, int tipo)
{
    QString t = text;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    if (tipo == TipoData) {
        const std::optional<QDateTime> dt = LeggiDataOra(t);
        if (!dt)
            return std::nullopt;
        return FormattaDataOra(*dt);
    }
    if (tipo != TipoNumero)
        return QString();

    const qsizetype p = t.indexOf(QLatin1Char('.'));
    const double intero = LeggiNumero(p < 0 ? t : t.left(p));
    const QString frazione = p < 0 ? QString() : t.mid(p + 1);
    const QString base =
        cifreIntere(intero) + QLatin1Char('.') + RiempiStringa(frazione, kModelloFrazione);
    const double v = LeggiNumero(t);
    if (v >= 0)
        return base;
    // Negative: only the rounded magnitude counts, complemented so a larger one sorts first.
    const double m = std::round(std::fabs(v)); // halves away from zero
    return QStringLiteral("&") + InvertiCifre(cifreIntere(m));
}

QString InvertiCifre(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            c = QChar(u'9' - (c.unicode() - u'0'));
    return out;
}

QString RiempiStringa(const QString& text, const QString& modello)
{
    if (text.isEmpty())
        return modello;
    if (text.size() >= modello.size())
        return text;
    return text + modello.mid(text.size());
}

std::optional<QDateTime> LeggiDataOra(const QString& text)
{
    static const QRegularExpression forma(QStringLiteral(
        "^\\s*(?:(\\d{1,2})\\s*[/.-]\\s*(\\d{1,2}|[A-Za-z]{3,9})\\s*[/.-]\\s*(\\d{1,4}))?"
        "(?:(?(1)\\s+|)(\\d{1,2})[:.](\\d{1,2})(?:[:.](\\d{1,2}))?)?\\s*$"));
    const QRegularExpressionMatch m = forma.match(text);
    if (!m.hasMatch() || (m.captured(1).isEmpty() && m.captured(4).isEmpty()))
        return std::nullopt;

    QDate data(1899, 12, 30);
    if (!m.captured(1).isEmpty()) {
        const QString meseTesto = m.captured(2);
        const int mese = meseTesto[0].isDigit() ? meseTesto.toInt() : meseDaNome(meseTesto);
        const QString annoTesto = m.captured(3);
        if (annoTesto.size() == 3 && annoTesto.toInt() < 100)
            return std::nullopt;
        data = QDate(annoCompleto(annoTesto), mese, m.captured(1).toInt());
        if (mese == 0 || !data.isValid())
            return std::nullopt;
    }
    QTime ora(0, 0, 0);
    if (!m.captured(4).isEmpty()) {
        ora = QTime(m.captured(4).toInt(), m.captured(5).toInt(),
                    m.captured(6).isEmpty() ? 0 : m.captured(6).toInt());
        if (!ora.isValid())
            return std::nullopt;
    }
    return QDateTime(data, ora);
}

QString FormattaDataOra(const QDateTime& dt)
{
    return dt.toString(QStringLiteral("yyyyMMddHHmmss"));
}

double LeggiNumero(const QString& text)
{
    QString letto;
    bool punto = false;
    bool cifre = false;
    for (const QChar c : text) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
            c == QLatin1Char('\r'))
            continue;
        if ((c == QLatin1Char('+') || c == QLatin1Char('-')) && letto.isEmpty()) {
            letto += c;
            continue;
        }
        if (c.isDigit() && c.unicode() < 128) {
            letto += c;
            cifre = true;
            continue;
        }
        if (c == QLatin1Char('.') && !punto) {
            letto += c;
            punto = true;
            continue;
        }
        break;
    }
    if (!cifre)
        return 0;
    return letto.toDouble();
}

} // namespace sortlist
