#include "core/Sistema.h"

#include <QCollator>
#include <QHash>

#include <algorithm>
#include <numeric>

namespace vb {

std::vector<int> ranghiCollazione(const QCollator& collazione, const std::vector<QString>& righe,
                                  int& ranghi) {
    // Each distinct text is placed once: a column holds few (the wheels, the outcomes).
    QHash<QString, int> ids;
    ids.reserve(qsizetype(righe.size()));
    std::vector<QString> testi;
    std::vector<int> idDi(righe.size());
    for (std::size_t i = 0; i < righe.size(); ++i) {
        const auto trovato = ids.constFind(righe[i]);
        if (trovato != ids.constEnd()) {
            idDi[i] = trovato.value();
        } else {
            idDi[i] = int(testi.size());
            ids.insert(righe[i], int(testi.size()));
            testi.push_back(righe[i]);
        }
    }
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
    std::vector<int> ordine(testi.size());
    std::iota(ordine.begin(), ordine.end(), 0);
    std::sort(ordine.begin(), ordine.end(), [&](int a, int b) { return confronta(a, b) < 0; });
    std::vector<int> rangoDi(testi.size());
    ranghi = 0;
    for (std::size_t i = 0; i < ordine.size(); ++i) {
        if (i > 0 && confronta(ordine[i - 1], ordine[i]) != 0)
            ++ranghi;
        rangoDi[std::size_t(ordine[i])] = ranghi;
    }
    if (!testi.empty())
        ++ranghi;
    std::vector<int> rango(righe.size());
    for (std::size_t i = 0; i < righe.size(); ++i)
        rango[i] = rangoDi[std::size_t(idDi[i])];
    return rango;
}

} // namespace vb
