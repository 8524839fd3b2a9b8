#pragma once

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <variant>
#include <vector>

namespace vb {

// Element types an array can be declared with.
enum class VbType { Integer, Long, Single, Double };

// An array that keeps its bounds (any lower bound, per dimension) and its element type, as the
// programs hand arrays around in variants. Values are converted to the element type on store:
// integers round to nearest (ties to even) and overflow raises error 6.
class VbArray {
public:
    struct Bound {
        int lower;
        int upper; // upper < lower: no element
    };

    VbArray(VbType type, std::initializer_list<Bound> bounds);
    static VbArray make1D(VbType type, int lb, int ub) { return VbArray(type, {{lb, ub}}); }
    static VbArray make2D(VbType type, int lb1, int ub1, int lb2, int ub2) {
        return VbArray(type, {{lb1, ub1}, {lb2, ub2}});
    }

    VbType elementType() const { return m_type; }
    int dimensions() const { return static_cast<int>(m_bounds.size()); }
    // dim is 1-based; a dimension that does not exist raises error 9.
    int LBound(int dim = 1) const;
    int UBound(int dim = 1) const;
    std::size_t size() const { return m_data.size(); }

    // Element access; an index outside its bounds or a wrong index count raises error 9.
    double get(std::initializer_list<int> idx) const { return m_data[offset(idx)]; }
    void set(std::initializer_list<int> idx, double v) { m_data[offset(idx)] = convert(v); }
    double operator()(int i, int j) const { return get({i, j}); }
    void set(int i, int j, double v) { set({i, j}, v); }

    bool operator==(const VbArray&) const = default;

private:
    std::size_t offset(std::initializer_list<int> idx) const;
    double convert(double v) const;

    VbType m_type;
    std::vector<Bound> m_bounds;
    std::vector<double> m_data;
};

inline bool operator==(const VbArray::Bound& a, const VbArray::Bound& b) {
    return a.lower == b.lower && a.upper == b.upper;
}

// A variant value: empty, a number, a text or an array. Copies are deep.
class Variant {
public:
    Variant() = default;
    Variant(int v) : m_v(static_cast<std::int32_t>(v)) {}
    Variant(std::int16_t v) : m_v(v) {}
    Variant(long long v) : m_v(static_cast<double>(v)) {}
    Variant(float v) : m_v(v) {}
    Variant(double v) : m_v(v) {}
    Variant(bool v) : m_v(v) {}
    Variant(const QString& v) : m_v(v) {}
    Variant(const char* v) : m_v(QString::fromUtf8(v)) {}
    Variant(VbArray a) : m_v(std::move(a)) {}

    bool isEmpty() const { return std::holds_alternative<std::monostate>(m_v); }
    bool isArray() const { return std::holds_alternative<VbArray>(m_v); }

    // The array inside; anything else raises type mismatch (13), as LBound on a non-array does.
    const VbArray& array() const;
    VbArray& array();

    // Conversions as the programs make them: numbers from numeric texts, overflow 6, mismatch 13.
    double toDouble() const;
    std::int32_t toLong() const;
    QString toText() const;

    bool operator==(const Variant&) const = default;

private:
    std::variant<std::monostate, std::int16_t, std::int32_t, float, double, bool, QString, VbArray>
        m_v;
};

// The text of a number as the programs print it: no leading blank, locale decimal separator.
QString numberText(double v, VbType type = VbType::Double);

} // namespace vb
