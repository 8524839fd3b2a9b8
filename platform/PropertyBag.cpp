/*
 * Keeps named values in an ordered list and turns that list into lines of text and back. Values go
 * in through WriteProperty, which leaves out those equal to their default, so a reader must hand
 * ReadProperty the same default to get them back. toText spells each entry with valueText;
 * fromText takes lines apart with splitLine and parseValue, so a change to one direction needs its
 * match in the other. A value's type is judged from its spelling on reading, which is why the
 * bag... functions at the end convert what ReadProperty returned to the type a caller needs, or
 * raise VbError.
 */
#include "platform/PropertyBag.h"

#include "core/VbError.h"
#include "core/VbMath.h"

#include <QBuffer>
#include <QLocale>

#include <cmath>

namespace vb {

namespace {

bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// Decides whether WriteProperty may leave a value out. Numbers compare across types, so Int 5
// equals Double 5.0, while a Bool never equals a number and texts differ by case. Types not
// handled here count as different, even when both sides hold the same thing, so they get stored.
bool sameValue(const QVariant& a, const QVariant& b) {
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    if (isNumber(a) && isNumber(b))
        return a.toDouble() == b.toDouble();
    if (a.typeId() == QMetaType::Bool && b.typeId() == QMetaType::Bool)
        return a.toBool() == b.toBool();
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
        return a.toString() == b.toString();
    return false;
}

// Finds the shortest spelling that reads back as the same float by trying 6 digits, then more:
// 0.1f gives "0.1" instead of the long tail its double value has. Nine significant digits are
// enough to tell any two finite floats apart, hence the upper bound.
QString floatText(float f) {
    for (int prec = 6; prec <= 9; ++prec) {
        const QString s = QString::number(static_cast<double>(f), 'g', prec);
        if (s.toFloat() == f)
            return s;
    }
    return QString::number(static_cast<double>(f), 'g', 9);
}

// Quotes double inside a text; a backslash and the line breaks and tabs are escaped so that
// every value stays on its line.
QString quoted(const QString& s) {
    // Example: the text a"b becomes "a""b" with its outer quotes. Each escape written here needs
    // its case in unquote, which refuses a backslash followed by anything else.
    QString out = QStringLiteral("\"");
    for (const QChar c : s) {
        switch (c.unicode()) {
        case '"':
            out += QStringLiteral("\"\"");
            break;
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        default:
            out += c;
        }
    }
    return out + '"';
}

QString boolText(bool b) {
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

QString valueText(const QVariant& v) {
    if (!v.isValid())
        return QStringLiteral("Nothing");
    if (v.canConvert<StdFont>() && v.typeId() == qMetaTypeId<StdFont>()) {
        const StdFont f = v.value<StdFont>();
        // The arguments are filled in by one arg call, so a font name that itself contains %1 is
        // not substituted again. Their number and order are what parseValue expects: seven, with
        // the name first and the charset last.
        return QStringLiteral("Font(%1, %2, %3, %4, %5, %6, %7)")
            .arg(quoted(f.Name), floatText(f.Size), QString::number(f.Weight), boolText(f.Italic),
                 boolText(f.Underline), boolText(f.Strikethrough), QString::number(f.Charset));
    }
    if (v.typeId() == qMetaTypeId<PictureRef>()) {
        const PictureRef p = v.value<PictureRef>();
        // A null picture and an empty one stay distinct: null is written as Nothing, empty as
        // Picture("") with no data between the quotes.
        if (!p)
            return QStringLiteral("Nothing");
        QByteArray png;
        if (!p->isEmpty()) {
            QBuffer buf(&png);
            buf.open(QIODevice::WriteOnly);
            p->image.save(&buf, "PNG");
        }
        return QStringLiteral("Picture(\"%1\")").arg(QString::fromLatin1(png.toBase64()));
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        return boolText(v.toBool());
    case QMetaType::Float:
        return floatText(v.toFloat());
    case QMetaType::Double: {
        QString s = QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
        // A number with an exponent, such as 1e+20, needs no suffix: parseValue takes an 'e' as
        // the mark of a floating value too.
        if (!s.contains('.') && !s.contains('e'))
            s += ".0"; // stays a floating value when read back
        return s;
    }
    case QMetaType::QString:
        return quoted(v.toString());
    default:
        if (isNumber(v))
            return QString::number(v.toLongLong());
        // Reached for a stored value of a type that has no spelling here; WriteProperty accepts
        // such a value, so the error first shows up in toText.
        throw VbError(ErrTypeMismatch);
    }
}

// Splits the arguments of Font(...): quoted texts may hold commas.
QStringList splitArgs(const QString& s) {
    QStringList out;
    QString cur;
    bool inQuote = false;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == '"') {
            // A doubled quote flips the flag twice and so leaves it as it was: "A, ""B""", 8.25
            // splits into two arguments, not three. The quotes stay in the pieces because unquote
            // needs them.
            inQuote = !inQuote;
            cur += c;
        } else if (c == ',' && !inQuote) {
            out << cur.trimmed();
            cur.clear();
        } else {
            cur += c;
        }
    }
    out << cur.trimmed();
    return out;
}

// Reverses quoted. Fails on missing outer quotes, a single quote inside, a backslash at the end or
// an unknown escape; *out is written on success alone.
bool unquote(const QString& s, QString* out) {
    if (s.size() < 2 || !s.startsWith('"') || !s.endsWith('"'))
        return false;
    const QString inner = s.mid(1, s.size() - 2);
    QString text;
    for (int i = 0; i < inner.size(); ++i) {
        const QChar c = inner[i];
        if (c == '"') {
            if (i + 1 >= inner.size() || inner[++i] != '"')
                return false;
            text += c;
        } else if (c == '\\') {
            if (++i >= inner.size())
                return false;
            switch (inner[i].unicode()) {
            case 'n':
                text += '\n';
                break;
            case 'r':
                text += '\r';
                break;
            case 't':
                text += '\t';
                break;
            case '\\':
                text += '\\';
                break;
            default:
                return false;
            }
        } else {
            text += c;
        }
    }
    *out = text;
    return true;
}

bool parseBool(const QString& s, bool* out) {
    if (s.compare("True", Qt::CaseInsensitive) == 0 || s == "-1") {
        *out = true;
        return true;
    }
    if (s.compare("False", Qt::CaseInsensitive) == 0 || s == "0") {
        *out = false;
        return true;
    }
    return false;
}

// The order of the tests settles the type: a leading quote makes it text, so "True" in quotes
// stays a string, and whatever matches no word or form must parse as a number.
bool parseValue(const QString& s, QVariant* out) {
    QString text;
    if (s.startsWith('"')) {
        if (!unquote(s, &text))
            return false;
        *out = text;
        return true;
    }
    // parseBool would not do here: it also takes -1 and 0, which must stay numbers when they stand
    // alone as a value.
    if (s.compare("True", Qt::CaseInsensitive) == 0 ||
        s.compare("False", Qt::CaseInsensitive) == 0) {
        *out = s.compare("True", Qt::CaseInsensitive) == 0;
        return true;
    }
    if (s.compare("Nothing", Qt::CaseInsensitive) == 0) {
        *out = QVariant();
        return true;
    }
    if (s.startsWith("Font(", Qt::CaseInsensitive) && s.endsWith(')')) {
        // "Font(" is 5 characters and the closing bracket 1, hence 5 and size - 6; the Picture
        // branch below counts 8 and 9 in the same way. Empty brackets yield one empty argument and
        // fail the count of seven.
        const QStringList a = splitArgs(s.mid(5, s.size() - 6));
        StdFont f;
        bool ok1 = false, ok2 = false, ok3 = false;
        if (a.size() != 7 || !unquote(a[0], &f.Name))
            return false;
        f.Size = a[1].toFloat(&ok1);
        const int w = a[2].toInt(&ok2);
        f.Charset = static_cast<std::int16_t>(a[6].toInt(&ok3));
        if (!ok1 || !ok2 || !ok3 || !parseBool(a[3], &f.Italic) || !parseBool(a[4], &f.Underline) ||
            !parseBool(a[5], &f.Strikethrough))
            return false;
        f.setWeight(static_cast<std::int16_t>(w));
        *out = QVariant::fromValue(f);
        return true;
    }
    if (s.startsWith("Picture(", Qt::CaseInsensitive) && s.endsWith(')')) {
        if (!unquote(s.mid(8, s.size() - 9).trimmed(), &text))
            return false;
        auto pic = std::make_shared<StdPicture>();
        if (!text.isEmpty() &&
            !pic->image.loadFromData(QByteArray::fromBase64(text.toLatin1()), "PNG"))
            return false;
        *out = QVariant::fromValue(pic);
        return true;
    }
    bool ok = false;
    // "5.0" and "1e3" become Double, "5" does not.
    if (s.contains('.') || s.contains('e', Qt::CaseInsensitive)) {
        const double d = s.toDouble(&ok);
        *out = d;
        return ok;
    }
    const qlonglong n = s.toLongLong(&ok);
    if (!ok)
        return false;
    // Whole numbers become Int where they fit and LongLong beyond that, as 3000000000 does.
    if (n >= INT32_MIN && n <= INT32_MAX)
        *out = static_cast<int>(n);
    else
        *out = n;
    return true;
}

// The common path of the numeric conversions: True counts as -1, and text must be a whole number
// or use a decimal point, whatever the locale, so "12.5" passes and "12,5" raises ErrTypeMismatch.
// An invalid value raises it too.
double numberOf(const QVariant& v) {
    if (isNumber(v))
        return v.toDouble();
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? -1.0 : 0.0;
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok)
            return d;
    }
    throw VbError(ErrTypeMismatch);
}

} // namespace

// The first match wins, which matters when fromText read the same name twice. An entry stored as
// Nothing is returned as an invalid QVariant, not replaced by the default.
QVariant PropertyBag::ReadProperty(const QString& name, const QVariant& defaultValue) const {
    for (const auto& [k, v] : m_items)
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return defaultValue;
}

void PropertyBag::WriteProperty(const QString& name, const QVariant& value,
                                const QVariant& defaultValue) {
    // Old entries go before the new value is judged, so writing the default deletes the name, and
    // a rewritten name moves to the end. The index steps back after a removal because the next
    // entry slides into the freed place.
    for (qsizetype i = 0; i < m_items.size(); ++i)
        if (m_items[i].first.compare(name, Qt::CaseInsensitive) == 0)
            m_items.removeAt(i--);
    bool store;
    // Fonts are stored without regard to the default, and pictures whenever they hold an image.
    if (value.typeId() == qMetaTypeId<StdFont>())
        store = true;
    else if (value.typeId() == qMetaTypeId<PictureRef>()) {
        const PictureRef p = value.value<PictureRef>();
        store = p && !p->isEmpty();
    } else
        store = !sameValue(value, defaultValue);
    if (store)
        m_items.append({name, value});
}

bool PropertyBag::contains(const QString& name) const {
    for (const auto& item : m_items)
        if (item.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QStringList PropertyBag::keys() const {
    QStringList k;
    for (const auto& item : m_items)
        k << item.first;
    return k;
}

// Names are written as they are, so one that splitLine would refuse, say with a space in it, makes
// text that fromText cannot read.
QString PropertyBag::toText() const {
    QString out;
    for (const auto& [k, v] : m_items)
        out += k + " = " + valueText(v) + '\n';
    return out;
}

namespace {
// "Name = value": a name of letters, digits and '_' not starting with a digit; blanks around
// the name, the '=' and the value do not count. By hand rather than by a pattern: the window
// reads its chart's design while it starts, and a pattern's first match compiles it.
bool splitLine(const QString& l, QString* name, QString* value) {
    const auto blank = [](QChar c) {
        const char16_t u = c.unicode();
        return u == ' ' || (u >= '\t' && u <= '\r');
    };
    const auto letter = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_';
    };
    const qsizetype n = l.size();
    qsizetype i = 0;
    while (i < n && blank(l[i]))
        ++i;
    const qsizetype start = i;
    if (i == n || !letter(l[i]))
        return false;
    while (i < n && (letter(l[i]) || (l[i] >= QLatin1Char('0') && l[i] <= QLatin1Char('9'))))
        ++i;
    *name = l.mid(start, i - start);
    while (i < n && blank(l[i]))
        ++i;
    if (i == n || l[i] != QLatin1Char('='))
        return false;
    // Just the first '=' divides the line; later ones belong to the value. An empty value passes
    // here and is refused by parseValue.
    ++i;
    qsizetype end = n;
    while (i < end && blank(l[i]))
        ++i;
    while (end > i && blank(l[end - 1]))
        --end;
    *value = l.mid(i, end - i);
    return true;
}
} // namespace

// Blank lines and those starting with ';' or '#' are skipped. One unreadable line raises
// ErrInvalidProperty with that line in the message, and no partial bag is returned.
PropertyBag PropertyBag::fromText(const QString& text) {
    PropertyBag bag;
    const QStringList lines = text.split('\n');
    for (const QString& raw : lines) {
        const QString l = raw.trimmed();
        if (l.isEmpty() || l.startsWith(';') || l.startsWith('#'))
            continue;
        QString name, value;
        QVariant v;
        if (!splitLine(l, &name, &value) || !parseValue(value, &v))
            throw VbError(ErrInvalidProperty,
                          standardErrorText(ErrInvalidProperty) + ": " + l.toStdString());
        bag.m_items.append({name, v});
    }
    return bag;
}

std::int32_t bagLong(const QVariant& v) {
    return nearest<std::int32_t>(numberOf(v));
}
std::int16_t bagInteger(const QVariant& v) {
    return nearest<std::int16_t>(numberOf(v));
}

float bagSingle(const QVariant& v) {
    const double d = numberOf(v);
    // Tested before the cast, because a double beyond a float's range has no defined result there;
    // 1e39 raises ErrOverflow.
    if (std::fabs(d) > 3.402823466e38)
        throw VbError(ErrOverflow);
    return static_cast<float>(d);
}

// Text is tried as a word first, in English or Italian, then as a number: "2" is true, and "abc"
// ends in ErrTypeMismatch from numberOf.
bool bagBool(const QVariant& v) {
    if (v.typeId() == QMetaType::QString) {
        bool b = false;
        if (parseBool(v.toString().trimmed(), &b))
            return b;
        const QString s = v.toString().trimmed();
        if (s.compare("Vero", Qt::CaseInsensitive) == 0)
            return true;
        if (s.compare("Falso", Qt::CaseInsensitive) == 0)
            return false;
    }
    return numberOf(v) != 0.0;
}

QString bagText(const QVariant& v) {
    if (!v.isValid())
        return QString();
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    // Unlike valueText, a whole Double gets no ".0": 5.0 gives "5".
    if (isNumber(v))
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    throw VbError(ErrTypeMismatch);
}

StdFont bagFont(const QVariant& v) {
    if (v.typeId() == qMetaTypeId<StdFont>())
        return v.value<StdFont>();
    throw VbError(ErrTypeMismatch);
}

// Nothing is read back as an invalid value, so it has to give a null picture here; bagFont has no
// such case and raises ErrTypeMismatch.
PictureRef bagPicture(const QVariant& v) {
    if (!v.isValid())
        return nullptr;
    if (v.typeId() == qMetaTypeId<PictureRef>())
        return v.value<PictureRef>();
    throw VbError(ErrTypeMismatch);
}

} // namespace vb
