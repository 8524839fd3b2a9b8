/*
 * Holds bounded numeric arrays and converts variant values to numbers and text. Array elements are
 * stored as doubles in one flat vector, already narrowed to the declared type. Failures leave as
 * VbError codes.
 */
#include "platform/Variant.h"

#include "core/VbError.h"
#include "core/VbMath.h"

#include <QLocale>

#include <cmath>

namespace vb {

// The element count is the product of the dimension lengths: 1 to 3 by 0 to 4 gives 15, and one
// empty dimension makes it zero.
VbArray::VbArray(VbType type, std::initializer_list<Bound> bounds)
    : m_type(type), m_bounds(bounds) {
    std::size_t n = 1;
    for (const Bound& b : m_bounds)
        n *= b.upper >= b.lower ? static_cast<std::size_t>(b.upper - b.lower + 1) : 0;
    try {
        m_data.assign(n, 0.0);
    } catch (const std::bad_alloc&) {
        throw VbError(ErrOutOfMemory);
    }
}

int VbArray::LBound(int dim) const {
    if (dim < 1 || dim > dimensions())
        throw VbError(ErrSubscript);
    return m_bounds[dim - 1].lower;
}

int VbArray::UBound(int dim) const {
    if (dim < 1 || dim > dimensions())
        throw VbError(ErrSubscript);
    return m_bounds[dim - 1].upper;
}

// The last index varies fastest. With bounds 1 to 3 and 0 to 4, index (2, 3) gives 1, then 1 * 5 +
// 3 = 8. Each index is checked before it enters the sum.
std::size_t VbArray::offset(std::initializer_list<int> idx) const {
    if (idx.size() != m_bounds.size())
        throw VbError(ErrSubscript);
    std::size_t off = 0;
    auto b = m_bounds.begin();
    for (int i : idx) {
        if (i < b->lower || i > b->upper)
            throw VbError(ErrSubscript);
        off = off * static_cast<std::size_t>(b->upper - b->lower + 1) +
              static_cast<std::size_t>(i - b->lower);
        ++b;
    }
    return off;
}

double VbArray::convert(double v) const {
    switch (m_type) {
    case VbType::Integer:
        return nearest<std::int16_t>(v);
    case VbType::Long:
        return nearest<std::int32_t>(v);
    case VbType::Single:
        // The check comes before the cast, since narrowing an out-of-range double is undefined.
        // Infinities and NaN pass through.
        if (std::isfinite(v) && std::fabs(v) > 3.402823466e38)
            throw VbError(ErrOverflow);
        return static_cast<float>(v);
    case VbType::Double:
        return v;
    }
    return v;
}

const VbArray& Variant::array() const {
    if (const VbArray* a = std::get_if<VbArray>(&m_v))
        return *a;
    throw VbError(ErrTypeMismatch);
}

VbArray& Variant::array() {
    if (VbArray* a = std::get_if<VbArray>(&m_v))
        return *a;
    throw VbError(ErrTypeMismatch);
}

double Variant::toDouble() const {
    if (std::holds_alternative<std::monostate>(m_v))
        return 0.0;
    if (auto p = std::get_if<std::int16_t>(&m_v))
        return *p;
    if (auto p = std::get_if<std::int32_t>(&m_v))
        return *p;
    if (auto p = std::get_if<float>(&m_v))
        return *p;
    if (auto p = std::get_if<double>(&m_v))
        return *p;
    // True counts as -1, not 1.
    if (auto p = std::get_if<bool>(&m_v))
        return *p ? -1.0 : 0.0;
    if (auto p = std::get_if<QString>(&m_v)) {
        // Numeric texts convert in the user's locale, then in the invariant form.
        bool ok = false;
        const QString t = p->trimmed();
        // The order matters: in an Italian locale "1.234" reads as 1234 and the invariant form is
        // not tried. Blank text fails both and raises the mismatch.
        double d = QLocale().toDouble(t, &ok);
        if (!ok)
            d = QLocale::c().toDouble(t, &ok);
        if (!ok)
            throw VbError(ErrTypeMismatch);
        return d;
    }
    throw VbError(ErrTypeMismatch);
}

std::int32_t Variant::toLong() const {
    return nearest<std::int32_t>(toDouble());
}

QString Variant::toText() const {
    if (std::holds_alternative<std::monostate>(m_v))
        return QString();
    if (auto p = std::get_if<QString>(&m_v))
        return *p;
    if (auto p = std::get_if<bool>(&m_v))
        return *p ? QStringLiteral("Vero") : QStringLiteral("Falso");
    // A float must not reach the general case below: widened and printed with 15 digits, 0.1 would
    // show as 0.100000001490116.
    if (auto p = std::get_if<float>(&m_v))
        return numberText(*p, VbType::Single);
    if (std::holds_alternative<VbArray>(m_v))
        throw VbError(ErrTypeMismatch);
    return numberText(toDouble());
}

QString numberText(double v, VbType type) {
    // Whole values print as plain digits, since 'g' with 7 digits would turn 12345678 into an
    // exponent form. The limit keeps the cast within long long; infinities and NaN go on to the
    // locale form.
    if (type == VbType::Integer || type == VbType::Long || v == std::trunc(v))
        if (std::fabs(v) < 1e15)
            return QString::number(static_cast<long long>(v));
    QLocale loc;
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    return loc.toString(v, 'g', type == VbType::Single ? 7 : 15);
}

} // namespace vb
