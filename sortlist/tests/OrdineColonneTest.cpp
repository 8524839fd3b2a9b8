// The order the sorter gives each kind of column, held to the orders it gave before the keys
// became typed values: a change in any of them, however small, fails here.
#include "platform/ListView.h"
#include "platform/RepaintLock.h"
#include "sortlist/ui/ClsSortListView.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int kRighe = 20;

// Column 1 names the row ("01".."20"); the others hold the cells under test, one per row.
struct Colonna {
    const char* nome;
    std::vector<const char*> celle;
};

const std::vector<Colonna>& colonne() {
    static const std::vector<Colonna> c = {
        {"Numeri",
         {"",
          "-3",
          "-12,5",
          "-0,5",
          "-0,4",
          "007",
          "7",
          "7,0",
          "12.5",
          "12,50",
          "abc",
          "0",
          "-0",
          "+5",
          "35%",
          "99999999999999999999999",
          "-1234567890123456789012345678901234",
          "1234567890123456789012345678901234",
          "-2,6",
          "0,0000000000001"}},
        // Fractions that are not only digits: their key texts hold letters and signs.
        {"Frazioni",
         {"10", "12.5%", "1.2.3", "n.d.", "12,5", "12.5", "12.50%", "x.5", "3",     "-4.5%",
          "",   "0.a",   "0.A",   "0.à",  "1.10", "1.9",  "2",      "-1",  "1 000", "12,5 "}},
        {"Date",
         {"12/05/2005",
          "01-06-2004",
          "3/1/2010 10:30",
          "12/05/2005 09:00",
          "31/12/1999",
          "1/1/00",
          "01.02.2003",
          "5-mag-2005",
          "10:30",
          "12/05/05",
          "12/05/1930",
          "12/05/30",
          "1,5",
          "12/5/2005 10:30:15",
          "12/05/2005 9.30",
          "12-05-2005",
          "29/02/2000",
          "31-dicembre-1999",
          "12/05/2005 00:00",
          "01/01/2100"}},
        {"Testi",
         {"zeta", "Alfa", "alfa", "ALFA", "Èlite", "elite", "école", "Ecole", "",    "10",
          "9",    "b",    "B",    "à",    "a",     "Zoo",   "a-b",   "ab",    "a b", "Ab"}},
        // Many cells with one key: the rows keep the order they had.
        {"Uguali", {"1", "1,0", "01",  "1.00", "2", "-2,6",  "-3", "2,0", "1", "-3,4",
                    "2", "",    "abc", "0",    "1", "2.000", "-3", "0,0", "1", "2"}},
        // Blanks and signs where a reader may stumble, digits beyond what a machine word holds.
        {"Cifre",
         {"5",
          " 12",
          "1 000",
          "- 3",
          "0.1234567890123456",
          "-  0,5",
          "3 ,5",
          "--5",
          "0.123456789012",
          "-.5",
          "-.4",
          ".5",
          ".",
          "-1.49999",
          "-1.5",
          "00000000000000000000000000000000001",
          "-99999999999999999999",
          "18446744073709551616",
          "9999999999999999999",
          "0.1234567890120"}},
        {"DataErrata", {"12/05/2005", "01/06/2004", "03/01/2010", "29/02/2001", "31/12/1999",
                        "01/01/2000", "02/02/2002", "03/03/2003", "04/04/2004", "05/05/2005",
                        "06/06/2006", "07/07/2007", "08/08/2008", "09/09/2009", "10/10/2010",
                        "11/11/2011", "12/12/2012", "13/01/2013", "14/02/2014", "15/03/2015"}},
        {"DataVuota", {"12/05/2005", "01/06/2004", "03/01/2010", "28/02/2001", "31/12/1999",
                       "01/01/2000", "02/02/2002", "",           "04/04/2004", "05/05/2005",
                       "06/06/2006", "07/07/2007", "08/08/2008", "09/09/2009", "10/10/2010",
                       "11/11/2011", "12/12/2012", "13/01/2013", "14/02/2014", "15/03/2015"}},
    };
    return c;
}

// The rows (by name) after an ascending sort of a fresh list, then after a descending sort
// that follows it; empty when the sort must fail.
struct Caso {
    qint16 col;
    std::vector<int> crescente;
    std::vector<int> decrescente;
};

const std::vector<Caso>& casi() {
    static const std::vector<Caso> c = {
        {2,
         {17, 3, 2, 19, 4, 5, 1, 11, 12, 13, 20, 14, 6, 7, 8, 9, 10, 15, 16, 18},
         {18, 16, 15, 9, 10, 6, 7, 8, 14, 20, 1, 11, 12, 13, 5, 4, 2, 19, 3, 17}},
        {3,
         {10, 18, 11, 8, 12, 13, 14, 4, 15, 3, 16, 17, 9, 1, 20, 2, 7, 5, 6, 19},
         {19, 5, 6, 7, 2, 20, 1, 9, 17, 16, 3, 15, 4, 14, 12, 13, 8, 11, 18, 10}},
        {4,
         {13, 9, 11, 12, 5, 18, 6, 17, 7, 2, 8, 1, 10, 16, 19, 4, 15, 14, 3, 20},
         {5, 18, 17, 15, 11, 12, 1, 10, 16, 19, 4, 14, 9, 8, 3, 13, 7, 6, 2, 20}},
        // Once sorted, "10" is the first non-empty cell: the descending sort reads numbers.
        {5,
         {9, 10, 11, 15, 14, 19, 17, 18, 20, 2, 3, 4, 12, 13, 8, 7, 6, 5, 1, 16},
         {10, 11, 9, 15, 14, 19, 17, 18, 20, 2, 3, 4, 12, 13, 8, 7, 6, 5, 1, 16}},
        {6,
         {6, 7, 10, 17, 12, 13, 14, 18, 1, 2, 3, 4, 9, 15, 19, 5, 8, 11, 16, 20},
         {5, 8, 11, 16, 20, 1, 2, 3, 4, 9, 15, 19, 12, 13, 14, 18, 6, 7, 10, 17}},
        {7,
         {17, 4, 15, 6, 10, 14, 11, 8, 13, 9, 20, 5, 12, 16, 7, 1, 2, 3, 19, 18},
         {18, 19, 3, 2, 1, 7, 16, 12, 5, 20, 9, 8, 13, 11, 6, 10, 14, 15, 4, 17}},
        {8, {}, {}},
        {9, {}, {}},
    };
    return c;
}

class OrdineColonne : public ::testing::TestWithParam<Caso> {
protected:
    void SetUp() override {
        lv.resize(900, 300);
        lv.addColumn(QString(), "Riga", 800);
        for (const Colonna& c : colonne())
            lv.addColumn(QString(), QString::fromUtf8(c.nome), 1200);
        for (int r = 0; r < kRighe; ++r) {
            vb::ListItem* it = lv.addItem(QString::asprintf("%02d", r + 1));
            for (std::size_t c = 0; c < colonne().size(); ++c)
                it->setSubItem(int(c) + 1, QString::fromUtf8(colonne()[c].celle[std::size_t(r)]));
            it->setTag(r + 1);
            it->setCellToolTip(1, QStringLiteral("riga %1").arg(r + 1));
        }
        lv.setSelectedItem(lv.item(kSelezionata));
        sorter.setListViewObj(&lv);
        sorter.setEseguiOrdinamento(true);
        QObject::connect(&sorter, &ClsSortListView::OrdinamentoEseguito,
                         [this](qint16) { ++eseguiti; });
        QObject::connect(&sorter, &ClsSortListView::OrdinamentoNonRiuscito,
                         [this](qint16, const QString&) { ++falliti; });
    }

    // The rows by name, in display order; each row's tag, tool tip and name still agree.
    std::vector<int> ordine() const {
        std::vector<int> out;
        for (int i = 1; i <= lv.count(); ++i) {
            const vb::ListItem* it = lv.item(i);
            const int riga = it->text().toInt();
            EXPECT_EQ(it->tag().toInt(), riga);
            EXPECT_EQ(it->cellToolTip(1), QStringLiteral("riga %1").arg(riga));
            out.push_back(riga);
        }
        return out;
    }

    // The row selected before the sort is still the selected and current one.
    void selezioneAlSuoPosto() const {
        const vb::ListItem* sel = lv.selectedItem();
        ASSERT_NE(sel, nullptr);
        EXPECT_EQ(sel->text().toInt(), kSelezionata);
        EXPECT_EQ(lv.view()->selectionModel()->currentIndex().row(), sel->index() - 1);
    }

    static std::string elenco(const std::vector<int>& v) {
        std::string s;
        for (int x : v)
            s += std::to_string(x) + ", ";
        return s;
    }

    static constexpr int kSelezionata = 5;
    vb::ListView lv;
    ClsSortListView sorter;
    int eseguiti = 0;
    int falliti = 0;
};

TEST_P(OrdineColonne, AsBefore) {
    const Caso& caso = GetParam();
    std::vector<int> iniziale;
    for (int r = 1; r <= kRighe; ++r)
        iniziale.push_back(r);
    ASSERT_EQ(ordine(), iniziale);

    sorter.Ordina(caso.col, 0);
    const std::vector<int> crescente = ordine();
    selezioneAlSuoPosto();
    sorter.Ordina(caso.col, 1);
    const std::vector<int> decrescente = ordine();
    selezioneAlSuoPosto();
    EXPECT_EQ(vb::lockedWindow(), nullptr);

    if (caso.crescente.empty()) {
        EXPECT_EQ(crescente, iniziale);
        EXPECT_EQ(decrescente, iniziale);
        EXPECT_EQ(eseguiti, 0);
        EXPECT_EQ(falliti, 2);
        EXPECT_FALSE(lv.sorted());
        return;
    }
    std::vector<int> attesoCrescente = caso.crescente;
    std::vector<int> attesoDecrescente = caso.decrescente;
#ifdef Q_OS_WIN
    // Texts sort in the system's own order, which Windows does not share with the rest (it
    // passes over hyphens, for one): the rows in the order of the list's collation, ties as
    // they were.
    const Colonna& colonna = colonne()[std::size_t(caso.col - 2)];
    if (std::string(colonna.nome) == "Testi") {
        const auto cella = [&](int riga) {
            return QString::fromUtf8(colonna.celle[std::size_t(riga - 1)]);
        };
        attesoCrescente = iniziale;
        std::stable_sort(attesoCrescente.begin(), attesoCrescente.end(), [&](int a, int b) {
            return lv.collator().compare(cella(a), cella(b)) < 0;
        });
        // Then "10" is the first cell written: the column sorts as numbers, words reading 0,
        // as the table's own descending order has it.
        attesoDecrescente = attesoCrescente;
        std::stable_sort(attesoDecrescente.begin(), attesoDecrescente.end(),
                         [&](int a, int b) { return cella(a).toInt() > cella(b).toInt(); });
    }
#endif
    EXPECT_EQ(crescente, attesoCrescente) << elenco(crescente);
    EXPECT_EQ(decrescente, attesoDecrescente) << elenco(decrescente);
    EXPECT_EQ(eseguiti, 2);
    EXPECT_EQ(falliti, 0);
    EXPECT_TRUE(lv.sorted());
}

INSTANTIATE_TEST_SUITE_P(Colonne, OrdineColonne, ::testing::ValuesIn(casi()),
                         [](const ::testing::TestParamInfo<Caso>& info) {
                             return std::string(colonne()[std::size_t(info.param.col - 2)].nome);
                         });

} // namespace
