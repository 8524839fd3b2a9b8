#include "core/Sistema.h"

#include <QCollator>

#include <algorithm>
#include <numeric>

namespace vb {

std::vector<int> ranghiCollazione(const QCollator& collazione, const std::vector<QString>& testi,
                                  int& ranghi) {
    std::vector<int> ordine(testi.size());
    std::iota(ordine.begin(), ordine.end(), 0);
    std::vector<int> rango(testi.size());
    ranghi = 0;
    if (testi.empty())
        return rango;
#ifdef Q_OS_WIN
    // Windows' sort keys and its comparison need not give one order (under Wine they do not):
    // the order is the comparison's, as the list control's own sort has it.
    const auto confronta = [&](int a, int b) {
        return collazione.compare(testi[std::size_t(a)], testi[std::size_t(b)]);
    };
#else
    // ICU's keys order exactly as its comparison, at a fraction of the cost.
    std::vector<QCollatorSortKey> chiavi;
    chiavi.reserve(testi.size());
    for (const QString& t : testi)
        chiavi.push_back(collazione.sortKey(t));
    const auto confronta = [&](int a, int b) {
        return chiavi[std::size_t(a)].compare(chiavi[std::size_t(b)]);
    };
#endif
    std::sort(ordine.begin(), ordine.end(), [&](int a, int b) { return confronta(a, b) < 0; });
    for (std::size_t i = 0; i < ordine.size(); ++i) {
        if (i > 0 && confronta(ordine[i - 1], ordine[i]) != 0)
            ++ranghi;
        rango[std::size_t(ordine[i])] = ranghi;
    }
    ++ranghi;
    return rango;
}

} // namespace vb
