// Sorts a result list of 10,000 rows by a number, a date and a text column and prints the time
// of each sort and how many times the rows area was repainted for it.
#include "platform/Events.h"
#include "platform/ListView.h"
#include "sortlist/ui/ClsSortListView.h"
#include "sortlist/ui/FrecceOrdinamento.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRows = 10000;
constexpr int kRounds = 5;

void fill(vb::ListView& lv) {
    const char* ruote[] = {"Bari",    "Cagliari", "Firenze", "Genova",  "Milano",   "Napoli",
                           "Palermo", "Roma",     "Torino",  "Venezia", "Nazionale"};
    const char* esiti[] = {"Ambata", "Ambo", "Terno", "Quaterna", "Cinquina", ""};
    QRandomGenerator rnd(20261216);
    for (int i = 0; i < kRows; ++i) {
        vb::ListItem* it = lv.addItem(QString::fromLatin1(ruote[rnd.bounded(11)]));
        QList<int> nums;
        while (nums.size() < 5) {
            const int n = 1 + int(rnd.bounded(90));
            if (!nums.contains(n))
                nums.append(n);
        }
        std::sort(nums.begin(), nums.end());
        QStringList numeri;
        for (int n : nums)
            numeri << QString::number(n);
        QString derivata;
        for (int d = 0; d < 18; ++d)
            derivata += QChar(u'0' + rnd.bounded(3));
        it->setSubItem(1, numeri.join('-'));
        it->setSubItem(2, QString::number(rnd.bounded(19)));
        it->setSubItem(3, derivata);
        const bool colpo = rnd.bounded(3) != 0;
        it->setSubItem(4, colpo ? QString::number(1 + rnd.bounded(18)) : QString());
        it->setSubItem(5, colpo ? QString::fromLatin1(esiti[rnd.bounded(5)]) : QString());
        const QDateTime dt(
            QDate(1990 + int(rnd.bounded(36)), 1 + int(rnd.bounded(12)), 1 + int(rnd.bounded(28))),
            QTime(int(rnd.bounded(24)), int(rnd.bounded(60))));
        it->setSubItem(6, dt.toString("dd/MM/yyyy HH:mm"));
    }
}

struct Figures {
    std::vector<double> ms;
    std::vector<int> repaints;
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    vb::Application app(argc, argv);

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
    if (!QTest::qWaitForWindowExposed(&lv)) {
        std::fprintf(stderr, "the list was not shown\n");
        return 1;
    }
    vb::DoEvents();

    ClsSortListView sorter;
    sorter.setListViewObj(&lv);
    sorter.setEseguiOrdinamento(true);

    struct Case {
        const char* name;
        qint16 col;
    };
    const Case cases[] = {{"number (MaxConsNeg)", 3},
                          {"number (Derivata)", 4},
                          {"date (Data)", 7},
                          {"text (Ruota)", 1}};
    std::printf("bench_sortlist: %d rows, %d sorts per column alternating ascending/descending\n",
                kRows, kRounds * 2);
    bool allOnce = true;
    for (const Case& c : cases) {
        Figures f;
        for (int r = 0; r < kRounds * 2; ++r) {
            vb::DoEvents();
            const int before = lv.repaintCount();
            QElapsedTimer t;
            t.start();
            sorter.Ordina(c.col, r % 2);
            f.ms.push_back(double(t.nsecsElapsed()) / 1e6);
            // Let the unlocked list repaint, then count the paints this sort caused.
            QTest::qWait(20);
            f.repaints.push_back(lv.repaintCount() - before);
        }
        std::vector<double> sorted = f.ms;
        std::sort(sorted.begin(), sorted.end());
        const int minPaint = *std::min_element(f.repaints.begin(), f.repaints.end());
        const int maxPaint = *std::max_element(f.repaints.begin(), f.repaints.end());
        allOnce = allOnce && minPaint == 1 && maxPaint == 1;
        std::printf("  %-22s median %7.2f ms  max %7.2f ms  repaints per sort %d..%d  %s\n", c.name,
                    sorted[sorted.size() / 2], sorted.back(), minPaint, maxPaint,
                    sorted.back() < 100.0 ? "(goal < 100 ms: met)" : "(goal < 100 ms: MISSED)");
    }
    std::printf("  list repainted once per sort: %s\n", allOnce ? "yes" : "no");
    return 0;
}
