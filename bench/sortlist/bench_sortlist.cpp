// Sorts a result list of 10,000 rows by a number, a date and a text column and sets each sort,
// up to the rows painted on the screen, against its floor measured in the same round on the
// same cells: read the cells, build plain typed keys (a double, a date, a collation key),
// stable_sort the indices. Also checks that the list is repainted once per sort.
#include "bench/common/Ratio.h"
#include "platform/Events.h"
#include "platform/ListView.h"
#include "sortlist/engine/SortKeys.h"
#include "sortlist/ui/ClsSortListView.h"
#include "sortlist/ui/FrecceOrdinamento.h"

#include <QCollator>
#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTest>
#include <QTreeView>

#include <optional>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

namespace {

constexpr int kRows = 10000;
// Keep this a multiple of four: direction flips every round and the side that goes first every
// two, so eight rounds run each pairing twice.
constexpr int kRounds = 8; // per column, alternating ascending and descending
constexpr double kGoal = 1.5;

// The fixed seed gives the same rows in every run. Values come from one generator in sequence, so
// adding, removing or reordering a draw changes all the data after it.
void fill(vb::ListView& lv) {
    const char* ruote[] = {"Bari",    "Cagliari", "Firenze", "Genova",  "Milano",   "Napoli",
                           "Palermo", "Roma",     "Torino",  "Venezia", "Nazionale"};
    const char* esiti[] = {"Ambata", "Ambo", "Terno", "Quaterna", "Cinquina", ""};
    QRandomGenerator rnd(20261216);
    for (int i = 0; i < kRows; ++i) {
        vb::ListItem* it = lv.addItem(QString::fromLatin1(ruote[rnd.bounded(11)]));
        QList<int> nums;
        // Repeats are drawn again until five different numbers from 1 to 90 are held.
        while (nums.size() < 5) {
            const int n = 1 + int(rnd.bounded(90));
            if (!nums.contains(n))
                nums.append(n);
        }
        std::sort(nums.begin(), nums.end());
        QStringList numeri;
        for (int n : nums)
            numeri << QString::number(n);
        // Eighteen digits from 0 to 2, the long digit strings that the second number case sorts.
        QString derivata;
        for (int d = 0; d < 18; ++d)
            derivata += QChar(u'0' + rnd.bounded(3));
        it->setSubItem(1, numeri.join('-'));
        it->setSubItem(2, QString::number(rnd.bounded(19)));
        it->setSubItem(3, derivata);
        // About one row in three has no hit, and then both Colpi and Esito stay empty.
        const bool colpo = rnd.bounded(3) != 0;
        it->setSubItem(4, colpo ? QString::number(1 + rnd.bounded(18)) : QString());
        it->setSubItem(5, colpo ? QString::fromLatin1(esiti[rnd.bounded(5)]) : QString());
        // Days stop at 28 so that the date is valid in every month, February included.
        const QDateTime dt(
            QDate(1990 + int(rnd.bounded(36)), 1 + int(rnd.bounded(12)), 1 + int(rnd.bounded(28))),
            QTime(int(rnd.bounded(24)), int(rnd.bounded(60))));
        it->setSubItem(6, dt.toString("dd/MM/yyyy HH:mm"));
    }
}

// Columns count from 1, as in the sorter's calls: column 1 is the item's own text and column n is
// sub-item n - 1, so column 7 reads sub-item 6, the date.
std::vector<QString> cells(const vb::ListView& lv, int col) {
    std::vector<QString> out;
    out.reserve(std::size_t(lv.count()));
    for (int i = 1; i <= lv.count(); ++i)
        out.push_back(col == 1 ? lv.item(i)->text() : lv.item(i)->subItem(col - 1));
    return out;
}

// The floor: the cells read, one plain typed key each, the indices stable_sorted.
template <typename Key> std::size_t stableOrder(const std::vector<Key>& keys, bool descending) {
    // Only indices move; the keys stay where they are.
    std::vector<int> perm(keys.size());
    std::iota(perm.begin(), perm.end(), 0);
    std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) {
        // Descending swaps the operands instead of negating the result. Negation would call equal
        // keys smaller than each other, which breaks the ordering stable_sort requires; swapped,
        // equal rows keep their list order in both directions.
        return descending ? keys[std::size_t(b)] < keys[std::size_t(a)]
                          : keys[std::size_t(a)] < keys[std::size_t(b)];
    });
    // Returning the first index gives the caller a result to use, so the sort cannot be optimised
    // away. The list must hold at least one row.
    return std::size_t(perm.front());
}

// Chooses the key type from tipo, with text as the fallback for anything that is neither number
// nor date. It only reads the list, so the rows stay as the previous sort left them.
std::size_t floorSort(const vb::ListView& lv, int col, int tipo, bool descending) {
    const std::vector<QString> c = cells(lv, col);
    if (tipo == sortlist::TipoNumero) {
        std::vector<double> keys;
        keys.reserve(c.size());
        for (const QString& s : c)
            keys.push_back(sortlist::LeggiNumero(QString(s).replace(u',', u'.')));
        return stableOrder(keys, descending);
    }
    if (tipo == sortlist::TipoData) {
        std::vector<qint64> keys;
        keys.reserve(c.size());
        for (const QString& s : c) {
            const std::optional<QDateTime> d = sortlist::LeggiDataOra(s);
            // A cell that cannot be read as a date gets key 0 and so sorts together with the start
            // of 1970.
            keys.push_back(d ? d->toSecsSinceEpoch() : 0);
        }
        return stableOrder(keys, descending);
    }
    // Collation work is done once per row here, not in each comparison, and with the list's own
    // collator.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(c.size());
    for (const QString& s : c)
        keys.push_back(lv.collator().sortKey(s));
    std::vector<int> perm(c.size());
    std::iota(perm.begin(), perm.end(), 0);
    std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) {
        const int r = keys[std::size_t(a)].compare(keys[std::size_t(b)]);
        return descending ? r > 0 : r < 0;
    });
    return std::size_t(perm.front());
}

// Processes events until the rows area has been painted once more.
bool painted(const vb::ListView& lv, int before) {
    // The caller takes the count before sorting, so a repaint made during the sort itself ends the
    // wait at once. The five-second limit keeps a list that never repaints from hanging the bench.
    const double limit = bench::wallSeconds() + 5.0;
    while (lv.repaintCount() == before && bench::wallSeconds() < limit)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    return lv.repaintCount() > before;
}

// Whatever is pending is done and painted before a measure starts.
void settle(vb::ListView& lv) {
    // Call this before reading repaintCount, so that leftover work is not charged to the next
    // sort. The final repaint() paints at once instead of queueing.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    lv.view()->viewport()->repaint();
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    vb::Application app(argc, argv);

    // Declared ahead of the list, which receives its address, so it is destroyed after the list.
    vb::ImageList frecce = sortlist::CreaImageListFrecce();
    vb::ListView lv;
    lv.resize(1000, 400);
    lv.addColumn(QString(), "Ruota", 2000);
    lv.addColumn(QString(), "Numeri", 3000);
    lv.addColumn(QString(), "MaxConsNeg", 1440, Qt::AlignRight);
    lv.addColumn(QString(), "Derivata", 2000);
    lv.addColumn(QString(), "Colpi", 1440);
    lv.addColumn(QString(), "Esito", 1440);
    lv.addColumn(QString(), "Data", 2000);
    lv.setColumnHeaderIcons(&frecce);
    fill(lv);
    lv.show();
    // The measures wait for real paints, which a window not yet exposed would not deliver.
    if (!QTest::qWaitForWindowExposed(&lv)) {
        std::fprintf(stderr, "the list was not shown\n");
        return 1;
    }
    vb::DoEvents();

    ClsSortListView sorter;
    sorter.setListViewObj(&lv);
    sorter.setEseguiOrdinamento(true);
    // The first arrow shown makes the header taller once; that is no sort's cost.
    sorter.Ordina(1, 0);
    settle(lv);

    struct Case {
        const char* measure;
        qint16 col;
        // Used only by the floor; the sorter is given just the column and direction, so this must
        // match what the column holds.
        int tipo;
    };
    const Case cases[] = {
        {"sort 10,000 rows by a number column", 3, sortlist::TipoNumero},
        {"sort 10,000 rows by a number column (Derivata)", 4, sortlist::TipoNumero},
        {"sort 10,000 rows by a date column", 7, sortlist::TipoData},
        {"sort 10,000 rows by a text column", 1, sortlist::TipoTesto},
    };
    std::printf("bench_sortlist: %d rows, %d sorts per column alternating ascending/descending, "
                "thread CPU time, best round; a sort counts until its rows are painted\n",
                kRows, kRounds);
    bool allOnce = true;
    // Collects the floor's results so that its work has a visible use.
    std::size_t sink = 0;
    for (const Case& c : cases) {
        bench::Best sort;
        bench::Best floor;
        int minPaint = 1 << 30;
        int maxPaint = 0;
        bench::Best inPlace;
        bench::Best paint;
        for (int r = 0; r < kRounds; ++r) {
            const bool descending = r % 2 == 1;
            // Which goes first alternates: the one that reads the cells first pays for the cache.
            for (int turn = 0; turn < 2; ++turn) {
                settle(lv);
                // Rounds 0 and 1 run the floor first, rounds 2 and 3 the sorter, then the pattern
                // repeats. In either case each side gets exactly one of the two turns.
                if ((turn == 0) == (r % 4 < 2)) {
                    const double t = bench::threadSeconds();
                    sink += floorSort(lv, c.col, c.tipo, descending);
                    floor.add(bench::threadSeconds() - t);
                    continue;
                }
                const int before = lv.repaintCount();
                const double t = bench::threadSeconds();
                sorter.Ordina(c.col, descending ? 1 : 0);
                // Splits the cost: up to here the call to Ordina, from here to the end the wait
                // for the paint.
                const double sorted = bench::threadSeconds();
                const bool ok = painted(lv, before);
                const double end = bench::threadSeconds();
                sort.add(end - t);
                // The two parts keep their own best rounds, which may differ, so the printed parts
                // can add up to less than the best whole sort.
                inPlace.add(sorted - t);
                paint.add(end - sorted);
                if (!ok)
                    std::fprintf(stderr, "  %s: the list was not repainted\n", c.measure);
                // Anything else the sort left to paint shows up here.
                QCoreApplication::sendPostedEvents();
                // Runs after the end time is taken, so late paints are counted but not timed.
                QCoreApplication::processEvents(QEventLoop::AllEvents);
                const int paints = lv.repaintCount() - before;
                minPaint = std::min(minPaint, paints);
                maxPaint = std::max(maxPaint, paints);
            }
        }
        // Every round must show exactly one repaint. A timeout leaves a minimum of 0 and a double
        // paint a maximum of 2, and either turns the final answer to no for good.
        allOnce = allOnce && minPaint == 1 && maxPaint == 1;
        std::printf("  %-48s rows in place %.3f ms + paint %.3f ms; repaints per sort %d..%d\n",
                    c.measure, inPlace.value() * 1e3, paint.value() * 1e3, minPaint, maxPaint);
        // The returned verdict is not used: a missed goal shows in the table but does not change
        // the exit code.
        bench::printRatio(c.measure, sort.value(), "typed keys + stable_sort", floor.value(),
                          kGoal);
    }
    std::printf("  list repainted once per sort: %s\n", allOnce ? "yes" : "no");
    // Reading sink here keeps the floor sorts alive. The 32 indices added are each below 10,000,
    // so the sum stays under 320,000 and the result is 0.
    return sink == std::size_t(-1) ? 2 : 0;
}
