/*
 * Drives a sorter bound to a list view through header clicks, direct calls and repeats of the last
 * sort, then checks the row order, the header arrow, the two outcome signals and the state left
 * behind. The base fixture builds the list, binds the sorter and records both signals in vectors;
 * the derived one adds five rows, takes a snapshot of the headers and shows the window, so that
 * clicks and paints are real. Most tests compare snapshots of rows, headers and icons taken before
 * and after a sort. Paint counting needs pending events flushed before the sort starts, or older
 * paints would be charged to it. The last test stands apart and examines the arrow images pixel by
 * pixel.
 */
#include "sortlist/ui/ClsSortListView.h"
#include "core/VbError.h"
#include "platform/Events.h"
#include "platform/ListView.h"
#include "platform/RepaintLock.h"
#include "platform/Screen.h"
#include "sortlist/ui/FrecceOrdinamento.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace {

using Row = std::vector<QString>;

// The result list as the statistics window builds it: six columns, rows of six cells.
class SortListFixture : public ::testing::Test {
protected:
    // Six columns are built here, and iconOn() counts on that number. No rows are added, so a test
    // on this fixture alone supplies its own and fills columnsBefore before calling expectTidy().
    void SetUp() override {
        lv.resize(900, 300);
        lv.addColumn(QString(), "Ruota", 2000);
        lv.addColumn(QString(), "Numeri", 3000);
        lv.addColumn(QString(), "MaxConsNeg", 1440, Qt::AlignRight);
        lv.addColumn(QString(), "Derivata", 2000);
        lv.addColumn(QString(), "Colpi", 1440);
        lv.addColumn(QString(), "Esito", 1440);
        // The list is given a pointer to the images, so frecce has to live as long as the list.
        lv.setColumnHeaderIcons(&frecce);
        sorter.setListViewObj(&lv);
        // Sorting must be switched on explicitly: a new sorter starts with it off, as
        // UnboundObject checks.
        sorter.setEseguiOrdinamento(true);
        // The signal arrives while Ordina is still running, so events is already up to date when
        // the call returns.
        QObject::connect(&sorter, &ClsSortListView::OrdinamentoEseguito,
                         [this](qint16 col) { events.push_back(col); });
        QObject::connect(&sorter, &ClsSortListView::OrdinamentoNonRiuscito,
                         [this](qint16 col, const QString& motivo) {
                             failures.push_back({col, motivo});
                         });
    }

    // The first cell is the item's own text and the others are sub-items counted from 1, so
    // 1-based column n is sub-item n - 1.
    void addRow(const Row& cells) {
        vb::ListItem* it = lv.addItem(cells[0]);
        for (std::size_t i = 1; i < cells.size(); ++i)
            it->setSubItem(int(i), cells[i]);
    }

    // The cells tell the kinds of order apart. Column 3 holds 9, 10, 0, 18, 4, which as plain text
    // would give 0, 10, 18, 4, 9. The lower-case "cagliari" would fall last if capitals sorted
    // before small letters. Column 4 has seven digits in each cell, so its order by value and by
    // text is the same.
    void addResultRows() {
        addRow({"Bari", "3-17-45", "9", "0120010", "2", "Ambo"});
        addRow({"cagliari", "1-2-3", "10", "1000001", "", ""});
        addRow({"Firenze", "10-20-30", "0", "0030001", "15", "Ambata"});
        addRow({"Genova", "5-6-7", "18", "2000000", "7", "Terno"});
        addRow({"Milano", "11-22-33", "4", "0000100", "1", "Ambo"});
    }

    // Column col (1-based) in display order.
    std::vector<QString> column(int col) const {
        std::vector<QString> out;
        for (int i = 1; i <= lv.count(); ++i)
            out.push_back(col == 1 ? lv.item(i)->text() : lv.item(i)->subItem(col - 1));
        return out;
    }

    // Whole rows, not single columns: comparing them shows whether the cells of a row stayed
    // together. The column count is read from the list, so an added seventh column is included.
    std::vector<Row> rows() const {
        std::vector<Row> out;
        for (int i = 1; i <= lv.count(); ++i) {
            Row r{lv.item(i)->text()};
            for (int c = 1; c < lv.columnCount(); ++c)
                r.push_back(lv.item(i)->subItem(c));
            out.push_back(r);
        }
        return out;
    }

    // Key, text and width of each column in order, so a column added, removed, renamed, resized or
    // moved shows up. Icons are left out because a successful sort is meant to change them.
    std::vector<QString> headers() const {
        std::vector<QString> out;
        for (int c = 1; c <= lv.columnCount(); ++c)
            out.push_back(lv.column(c)->key() + "|" + lv.column(c)->text() + "|" +
                          QString::number(lv.column(c)->width()));
        return out;
    }

    // One number for each column: 0 for no arrow, 1 for ascending, 2 for descending.
    std::vector<int> icons() const {
        std::vector<int> out;
        for (int c = 1; c <= lv.columnCount(); ++c)
            out.push_back(lv.column(c)->icon());
        return out;
    }

    // The icons expected when a single column carries an arrow. The size is fixed at six, so col
    // must be 1 to 6 and the list must have no added column.
    static std::vector<int> iconOn(int col, int image) {
        std::vector<int> out(6, 0);
        out[std::size_t(col - 1)] = image;
        return out;
    }

    // Clicks the middle of the section, away from its edges, where a press could start a resize
    // instead. The position is in viewport coordinates, so the column has to be in view; for
    // column 1 of width 100 at position 0, x is 50.
    void clickHeader(int col) {
        QHeaderView* h = lv.view()->header();
        const int x = h->sectionViewportPosition(col - 1) + h->sectionSize(col - 1) / 2;
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(x, h->height() / 2));
    }

    // Everything a sort must leave as it found it, whichever way it ended.
    void expectTidy(bool foreignKeyColumn = false) {
        EXPECT_EQ(vb::lockedWindow(), nullptr);
        EXPECT_TRUE(lv.updatesEnabled());
        EXPECT_EQ(vb::Screen::mousePointer(), 0);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        // A test that adds a column with this key passes true, as finding it is then correct. The
        // header comparison below still covers that column.
        if (!foreignKeyColumn) {
            EXPECT_EQ(lv.columnByKey("{SortKey}"), nullptr);
        }
        // Needs columnsBefore taken after the last deliberate change of columns and before the
        // sort; left empty, it would make this check fail.
        EXPECT_EQ(headers(), columnsBefore);
    }

    // Members are destroyed in reverse order: the sorter goes before the list it is bound to, and
    // the list before the images it points to.
    vb::ImageList frecce = sortlist::CreaImageListFrecce();
    vb::ListView lv;
    ClsSortListView sorter;
    std::vector<qint16> events;
    std::vector<std::pair<qint16, QString>> failures;
    std::vector<QString> columnsBefore;
};

// The shown variant, for tests that click headers or count paints.
class SortListShown : public SortListFixture {
protected:
    void SetUp() override {
        SortListFixture::SetUp();
        addResultRows();
        columnsBefore = headers();
        lv.show();
        // A fatal failure in SetUp keeps the test body from running, so no test clicks on a window
        // that did not appear.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&lv));
    }
};

TEST_F(SortListShown, ClickingAColumnThreeTimesTogglesOrderAndArrow) {
    std::vector<QString> ascByValue = {"0000100", "0030001", "0120010", "1000001", "2000000"};
    // Plain reversal gives the descending order because the five values differ; equal ones would
    // keep their relative order instead.
    std::vector<QString> descByValue(ascByValue.rbegin(), ascByValue.rend());
    const auto before = rows();

    clickHeader(4);
    EXPECT_EQ(column(4), ascByValue);
    EXPECT_EQ(icons(), iconOn(4, 1));
    clickHeader(4);
    EXPECT_EQ(column(4), descByValue);
    EXPECT_EQ(icons(), iconOn(4, 2));
    clickHeader(4);
    EXPECT_EQ(column(4), ascByValue);
    EXPECT_EQ(icons(), iconOn(4, 1));

    EXPECT_EQ(events, (std::vector<qint16>{4, 4, 4}));
    // Both sides are sorted as sets of rows, so only their content counts: a lost, doubled or
    // mixed-up row would make them differ.
    auto sortedBefore = before;
    auto after = rows();
    std::sort(sortedBefore.begin(), sortedBefore.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, sortedBefore);
    expectTidy();
}

// While the rows move the list is locked: even events let through then paint nothing.
TEST_F(SortListShown, NoRepaintWhileTheSortRuns) {
    // Clears paints still pending from showing the window. The -1 below makes the test fail if the
    // handler does not run, since 0 is expected.
    vb::DoEvents();
    bool lockedDuringEvent = false;
    int paintsDuringEvent = -1;
    // This handler runs inside Ordina, before the lock is released. It asks for a repaint and
    // processes events at once: with updates enabled that would paint, so a difference of 0 shows
    // that the lock holds.
    QObject::connect(&sorter, &ClsSortListView::OrdinamentoEseguito, [&](qint16) {
        lockedDuringEvent = vb::lockedWindow() == &lv && !lv.updatesEnabled();
        const int before = lv.repaintCount();
        lv.view()->viewport()->update();
        QCoreApplication::processEvents();
        paintsDuringEvent = lv.repaintCount() - before;
    });
    sorter.Ordina(4, 0);
    EXPECT_TRUE(lockedDuringEvent);
    EXPECT_EQ(paintsDuringEvent, 0);
    expectTidy();
}

// A number or date sort moves the rows in one step: the view hears of one layout change, no
// column comes and goes, no cell changes, and the list is painted once.
TEST_F(SortListShown, NumbersAndDatesMoveTheRowsInOneChange) {
    // A date without a time counts as midnight, so "12/05/2005" sorts before "12/05/2005 09:00".
    // Plain text would put "01/06/2004" before "1/1/2000", although it is later.
    const std::vector<QString> date = {"12/05/2005", "01/06/2004 10:30", "31/12/1999", "1/1/2000",
                                       "12/05/2005 09:00"};
    for (int i = 1; i <= 5; ++i)
        lv.item(i)->setSubItem(5, date[std::size_t(i - 1)]);
    // The first arrow shown makes the header taller; that layout is not counted against a sort.
    sorter.Ordina(1, 0);
    vb::DoEvents();
    struct Case {
        qint16 col;
        std::vector<QString> descending;
    };
    // Column 1 is text and is held to the same limits as the number and date columns. Each case
    // leaves an order that the next one changes, so there is a layout change to count each time.
    const std::vector<Case> cases = {
        {3, {"18", "10", "9", "4", "0"}},
        {6, {"12/05/2005 09:00", "12/05/2005", "01/06/2004 10:30", "1/1/2000", "31/12/1999"}},
        {1, {"Milano", "Genova", "Firenze", "cagliari", "Bari"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.col);
        QAbstractItemModel* m = lv.view()->model();
        // The spies are created anew for each case, so their counts start from zero.
        QSignalSpy layout(m, &QAbstractItemModel::layoutChanged);
        QSignalSpy cells(m, &QAbstractItemModel::dataChanged);
        QSignalSpy columnsIn(m, &QAbstractItemModel::columnsInserted);
        QSignalSpy columnsOut(m, &QAbstractItemModel::columnsRemoved);
        QSignalSpy moved(m, &QAbstractItemModel::rowsMoved);
        QSignalSpy reset(m, &QAbstractItemModel::modelReset);
        // Whatever was still due to be painted is painted now, not counted against the sort.
        QCoreApplication::processEvents();
        lv.view()->viewport()->repaint();
        const int paints = lv.repaintCount();
        sorter.Ordina(c.col, 1);
        EXPECT_EQ(column(c.col), c.descending);
        // Waits for the first paint, then drains the event queue, so that a second paint still on
        // its way is counted too.
        ASSERT_TRUE(QTest::qWaitFor([&] { return lv.repaintCount() > paints; }));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(layout.count(), 1);
        EXPECT_EQ(cells.count(), 0);
        EXPECT_EQ(columnsIn.count(), 0);
        EXPECT_EQ(columnsOut.count(), 0);
        EXPECT_EQ(moved.count(), 0);
        EXPECT_EQ(reset.count(), 0);
        EXPECT_EQ(lv.repaintCount() - paints, 1);
    }
    expectTidy();
}

// With nobody told of the sort while the list is locked, the sort repaints the rows and the
// headers whose arrow changed once and leaves the rest of the list (its frame, its scroll bar,
// the other headers) as painted; with someone told, the whole list repaints, as whatever they
// did may show anywhere in it.
TEST(ClsSortListView, WithNobodyListeningOnlyRowsAndHeadersRepaint) {
    // The fixture is not used here: it connects its own handler to OrdinamentoEseguito, which
    // would count as someone listening. Sixty rows in a list 200 high make the vertical scroll bar
    // appear.
    vb::ImageList frecce = sortlist::CreaImageListFrecce();
    vb::ListView lv;
    lv.resize(400, 200);
    lv.addColumn(QString(), "Ruota", 1500);
    lv.addColumn(QString(), "Colpi", 1000);
    lv.setColumnHeaderIcons(&frecce);
    const char* ruote[] = {"Bari", "Roma", "Napoli", "Torino", "Genova"};
    // Scatters the numbers 0 to 22: rows 0 to 4 get 0, 7, 14, 21, 5. As 7 and 23 share no factor,
    // each number comes once in every 23 rows, so sixty rows also hold duplicates.
    for (int i = 0; i < 60; ++i)
        lv.addItem(QString::fromLatin1(ruote[i % 5]))->setSubItem(1, QString::number(i * 7 % 23));
    ClsSortListView sorter;
    sorter.setListViewObj(&lv);
    sorter.setEseguiOrdinamento(true);
    lv.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lv));
    QWidget* scrollBar = lv.view()->verticalScrollBar();
    ASSERT_TRUE(scrollBar->isVisible());
    std::map<QObject*, int> paints;
    std::map<QObject*, QRegion> painted;
    // Counts paint events for each watched widget and joins the areas painted. Returning false
    // passes the event on, so the widgets still paint themselves.
    struct Counter : QObject {
        std::map<QObject*, int>* paints = nullptr;
        std::map<QObject*, QRegion>* painted = nullptr;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Paint) {
                ++(*paints)[o];
                (*painted)[o] += static_cast<QPaintEvent*>(e)->region();
            }
            return false;
        }
    } counter;
    counter.paints = &paints;
    counter.painted = &painted;
    QHeaderView* header = lv.view()->header();
    // Computed at each call from the header as it is then, so it stays right after the header has
    // grown taller for the arrow.
    auto section = [&](int col) {
        return QRect(header->sectionViewportPosition(col - 1), 0, header->sectionSize(col - 1),
                     header->viewport()->height());
    };
    QWidget* rowsArea = lv.view()->viewport();
    QWidget* headers = lv.view()->header()->viewport();
    for (QWidget* w : {rowsArea, headers, scrollBar})
        w->installEventFilter(&counter);
    // The first arrow shown makes the header taller: that sort repaints the whole list.
    sorter.Ordina(2, 0);
    QCoreApplication::processEvents();

    int told = 0;
    // The second silent pass, after the disconnection, checks that the narrow repaint comes back
    // once nobody listens.
    for (const bool listening : {false, true, false}) {
        SCOPED_TRACE(listening);
        QMetaObject::Connection c;
        if (listening)
            c = QObject::connect(&sorter, &ClsSortListView::OrdinamentoEseguito,
                                 [&](qint16) { ++told; });
        // The columns alternate, starting from an arrow on column 2, so each call moves the arrow
        // and the header has something to paint each time.
        for (const int order : {1, 0}) {
            for (const qint16 col : {qint16(1), qint16(2)}) {
                // Emptied before each sort: a widget that is not painted then reads as 0 through
                // operator[].
                paints.clear();
                painted.clear();
                sorter.Ordina(col, order);
                QCoreApplication::processEvents();
                EXPECT_EQ(paints[rowsArea], 1);
                EXPECT_GE(paints[headers], 1);
                EXPECT_EQ(paints[scrollBar] > 0, listening);
                // The arrow moved between the two columns, or turned: both sections at most.
                if (!listening)
                    EXPECT_TRUE(painted[headers]
                                    .subtracted(QRegion(section(1)).united(section(2)))
                                    .isEmpty());
                else
                    EXPECT_EQ(painted[headers], QRegion(headers->rect()));
                EXPECT_EQ(vb::lockedWindow(), nullptr);
                EXPECT_TRUE(lv.updatesEnabled());
                EXPECT_TRUE(scrollBar->updatesEnabled());
                EXPECT_TRUE(rowsArea->updatesEnabled());
            }
        }
        QObject::disconnect(c);
    }
    // One listening pass of two orders by two columns gives four signals; the silent passes add
    // none.
    EXPECT_EQ(told, 4);
    std::vector<QString> colpi;
    for (int i = 1; i <= lv.count(); ++i)
        colpi.push_back(lv.item(i)->subItem(1));
    // The last call of the last pass was Ordina(2, 0), so column 2 must be ascending. Neighbours
    // may be equal, as the numbers repeat.
    EXPECT_TRUE(std::is_sorted(colpi.begin(), colpi.end(), [](const QString& a, const QString& b) {
        return a.toInt() < b.toInt();
    }));
}

// Two clicks leave column 4 descending, with order 1. A click on column 1 must go back to order 0;
// carrying the old order over, or toggling on from it, would be a different rule.
TEST_F(SortListShown, ClickOnAnotherColumnStartsAscending) {
    clickHeader(4);
    clickHeader(4);
    ASSERT_EQ(sorter.tipoOrd(), 1);
    clickHeader(1);
    EXPECT_EQ(column(1), (std::vector<QString>{"Bari", "cagliari", "Firenze", "Genova", "Milano"}));
    EXPECT_EQ(icons(), iconOn(1, 1));
    EXPECT_EQ(sorter.ultimaColonna(), 1);
    EXPECT_EQ(sorter.tipoOrd(), 0);
}

// The click finds column 3 already the last one sorted, with order 1, and turns it to 0. A direct
// call and a click share the same state and raise the same signal.
TEST_F(SortListShown, OrdinaStoresTheOrderAndTheNextClickTogglesFromIt) {
    sorter.Ordina(3, 1);
    EXPECT_EQ(column(3), (std::vector<QString>{"18", "10", "9", "4", "0"}));
    EXPECT_EQ(icons(), iconOn(3, 2));
    clickHeader(3);
    EXPECT_EQ(column(3), (std::vector<QString>{"0", "4", "9", "10", "18"}));
    EXPECT_EQ(icons(), iconOn(3, 1));
    EXPECT_EQ(events, (std::vector<qint16>{3, 3}));
    expectTidy();
}

// Each kind of column in its own order; afterwards the same six columns and the same rows.
TEST_F(SortListShown, KindsSortByValueTimeAndText) {
    struct Case {
        int col;
        std::vector<QString> cells;
        std::vector<QString> ascending;
        bool text = false;
    };
    // In the number case "-0,5" has a comma as decimal mark and "10" must follow "2". The date
    // case mixes separators; "12/05/2005 09:00" has the key 20050512090000, just after
    // 20050512000000 for the bare date. In the text case "Èlite" belongs between "delta" and
    // "zeta", while by character code it would follow "zeta".
    const std::vector<Case> cases = {
        {5, {"-3", "2", "-0,5", "10", "1,5"}, {"-3", "-0,5", "1,5", "2", "10"}},
        {6,
         {"12/05/2005", "01-06-2004", "3/1/2010 10:30", "12/05/2005 09:00", "31/12/1999"},
         {"31/12/1999", "01-06-2004", "12/05/2005", "12/05/2005 09:00", "3/1/2010 10:30"}},
        {6,
         {"zeta", "Alfa", "beta", "Èlite", "delta"},
         {"Alfa", "beta", "delta", "Èlite", "zeta"},
         true},
        // The first non-empty cell decides: 3-4-12 is too short to make a date column.
        {6,
         {"", "3-4-12", "10-1-1", "1-2-3", "2-1-1"},
         {"", "1-2-3", "10-1-1", "2-1-1", "3-4-12"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.col);
        SCOPED_TRACE(c.cells[1].toStdString());
        // The loop below addresses rows by number, which holds only while none of them moves, so
        // the sorted state left by the case before is switched off first.
        lv.setSorted(false);
        for (int i = 1; i <= 5; ++i)
            lv.item(i)->setSubItem(c.col - 1, c.cells[std::size_t(i - 1)]);
        // Taken after the new cells are written, so they are part of the comparison at the end.
        auto before = rows();
        std::vector<QString> ascending = c.ascending;
#ifdef Q_OS_WIN
        // Texts sort in the system's own order, which Windows does not share with the rest
        // (it passes over hyphens, for one).
        if (c.text) {
            // The expected order comes from the list's own collator, so it follows whatever the
            // system does. The stable sort keeps cells that compare equal in their given order, as
            // the list must.
            ascending = c.cells;
            std::stable_sort(ascending.begin(), ascending.end(),
                             [&](const QString& a, const QString& b) {
                                 return lv.collator().compare(a, b) < 0;
                             });
        }
#endif
        sorter.Ordina(qint16(c.col), 0);
        EXPECT_EQ(column(c.col), ascending);
        sorter.Ordina(qint16(c.col), 1);
        // Reversal is a valid expectation because the cells within each case are all different.
        EXPECT_EQ(column(c.col), std::vector<QString>(ascending.rbegin(), ascending.rend()));
        auto after = rows();
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, before);
        expectTidy();
    }
}

// In a number column a word reads as 0 and an empty cell too: they sort with the zeros,
// in the order they had. The first non-empty cell alone decides the kind, so once the word
// leads, the column sorts as text.
TEST_F(SortListShown, WordsInANumberColumnSortWithTheZeros) {
    const std::vector<QString> cells = {"7", "abc", "0", "3", ""};
    for (int i = 1; i <= 5; ++i)
        lv.item(i)->setSubItem(4, cells[std::size_t(i - 1)]);
    // "7" comes first and makes the column numeric, so the values are 7, 0, 0, 3, 0. The three
    // zeros keep the order "abc", "0", "", followed by 3 and 7.
    sorter.Ordina(5, 0);
    EXPECT_EQ(column(5), (std::vector<QString>{"abc", "0", "", "3", "7"}));
    // "abc" now comes first, so this call compares texts: descending puts letters before digits
    // and the empty cell last.
    sorter.Ordina(5, 1);
    EXPECT_EQ(column(5), (std::vector<QString>{"abc", "7", "3", "0", ""}));
    expectTidy();
}

// The dates run from 11/05/2005 to 13/05/2005 in rows 1 to 3, row 4 is unreadable and row 5
// becomes 01/01/2000. The first cell still makes it a date column, so the failure comes while the
// keys are computed and not when the kind is chosen.
TEST_F(SortListShown, UnreadableDateLeavesTheListAsItWas) {
    for (int i = 1; i <= 5; ++i)
        lv.item(i)->setSubItem(5, i == 4 ? "non una data" : QString("%1/05/2005").arg(10 + i));
    lv.item(5)->setSubItem(5, "01/01/2000");
    // A good sort first, so that there is an arrow and a row order that the failure could disturb.
    // It leaves the unreadable cell in the last row, behind four that read as dates.
    sorter.Ordina(3, 0);
    ASSERT_EQ(events.size(), 1u);
    const auto before = rows();
    const auto iconsBefore = icons();

    clickHeader(6);
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(icons(), iconsBefore);
    EXPECT_EQ(events.size(), 1u);
    // Steps taken before the failure keep their effect.
    EXPECT_EQ(sorter.ultimaColonna(), 6);
    EXPECT_EQ(sorter.tipoOrd(), 0);
    expectTidy();
    EXPECT_FALSE(lv.sorted());
    // The user is told why nothing moved.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].first, 6);
    EXPECT_TRUE(failures[0].second.startsWith("13-")) << failures[0].second.toStdString();
}

// The list has six columns, so 9 does not exist. The failure is signalled with the number asked
// for, and the lock, pointer and columns must be as before.
TEST_F(SortListShown, FailureOnAMissingColumnLeavesNoTrace) {
    sorter.Ordina(9, 0);
    EXPECT_TRUE(events.empty());
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].first, 9);
    EXPECT_EQ(icons(), std::vector<int>(6, 0));
    expectTidy();
}

// A column of someone else's, whatever its key, is neither removed nor written: its cells
// travel with their rows.
TEST_F(SortListShown, ForeignKeyColumnIsKept) {
    lv.addColumn("{SortKey}", "Altro", 500);
    for (int i = 1; i <= lv.count(); ++i)
        lv.item(i)->setSubItem(6, "altro " + lv.item(i)->text());
    // Taken again because the added column changed the headers; the snapshot from SetUp would no
    // longer match.
    columnsBefore = headers();
    sorter.Ordina(3, 0);
    EXPECT_EQ(events, (std::vector<qint16>{3}));
    EXPECT_EQ(column(3), (std::vector<QString>{"0", "4", "9", "10", "18"}));
    for (int i = 1; i <= lv.count(); ++i)
        EXPECT_EQ(lv.item(i)->subItem(6), "altro " + lv.item(i)->text());
    expectTidy(true);
}

TEST_F(SortListShown, AggiornaRepeatsTheLastSort) {
    // No column has been sorted yet, so there is nothing to repeat: no signal, no arrow, and the
    // rows stay put.
    sorter.Aggiorna();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(icons(), std::vector<int>(6, 0));
    EXPECT_EQ(column(1), (std::vector<QString>{"Bari", "cagliari", "Firenze", "Genova", "Milano"}));

    sorter.Ordina(3, 1);
    addRow({"Napoli", "8-9-10", "12", "0000000", "", ""});
    // One row is added in the state the sort left and one with the list's sorted flag off.
    // Aggiorna must place both, by the remembered column 3 and order 1.
    lv.setSorted(false);
    addRow({"Roma", "1-5-9", "99", "0000000", "", ""});
    sorter.Aggiorna();
    EXPECT_EQ(column(3), (std::vector<QString>{"99", "18", "12", "10", "9", "4", "0"}));
    EXPECT_EQ(events, (std::vector<qint16>{3, 3}));
    EXPECT_EQ(icons(), iconOn(3, 2));
}

TEST_F(SortListFixture, OrdinaOnOneRowChangesNothing) {
    addRow({"Bari", "1-2-3", "5", "00000", "", ""});
    addRow({"Roma", "4-5-6", "3", "00000", "", ""});
    columnsBefore = headers();
    sorter.Ordina(3, 0);
    ASSERT_EQ(column(1), (std::vector<QString>{"Roma", "Bari"}));
    // Removes "Roma" and leaves a single row. The arrow is cleared as well, so any icon seen after
    // the next call would come from that call; the remembered column stays 3.
    lv.removeItem(1);
    events.clear();
    sorter.RimuoviIconaHeadLv();

    // With one row the call returns without storing its arguments: order and column stay 0 and 3
    // instead of becoming 1 and 1. This differs from sorting switched off, where the order is
    // stored.
    sorter.Ordina(1, 1);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(icons(), std::vector<int>(6, 0));
    EXPECT_EQ(sorter.tipoOrd(), 0);
    EXPECT_EQ(sorter.ultimaColonna(), 3);

    addRow({"Aosta", "7-8-9", "9", "00000", "", ""});
    addRow({"Zara", "7-8-9", "1", "00000", "", ""});
    // Uses the remembered column 3 and order 0, which gives 1, 5, 9.
    sorter.Aggiorna();
    EXPECT_EQ(column(3), (std::vector<QString>{"1", "5", "9"}));
    EXPECT_EQ(icons(), iconOn(3, 1));
    EXPECT_EQ(events, (std::vector<qint16>{3}));
    expectTidy();
}

TEST_F(SortListShown, SortingOffLeavesRowsIconsAndStateAlone) {
    sorter.Ordina(3, 0);
    events.clear();
    const auto before = rows();
    const auto iconsBefore = icons();
    sorter.setEseguiOrdinamento(false);
    // Switching the sorter off also clears the list's own sorted flag.
    EXPECT_FALSE(lv.sorted());

    // The state moves from column 3, order 0 as follows: the click changes nothing, Ordina(1, 1)
    // stores order 1 but not column 1, and Aggiorna does nothing. Column 3 and order 1 remain.
    clickHeader(2);
    sorter.Ordina(1, 1); // still stores its order
    sorter.Aggiorna();
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(icons(), iconsBefore);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(sorter.ultimaColonna(), 3);
    EXPECT_EQ(sorter.tipoOrd(), 1);
    expectTidy();
}

TEST(ClsSortListView, UnboundObject) {
    ClsSortListView sorter;
    EXPECT_EQ(sorter.ultimaColonna(), -1);
    EXPECT_EQ(sorter.tipoOrd(), 0);
    EXPECT_FALSE(sorter.eseguiOrdinamento());
    EXPECT_EQ(sorter.ListViewObj(), nullptr);
    EXPECT_NO_THROW(sorter.setEseguiOrdinamento(false));

    // The unary plus turns each lambda, which captures nothing, into a plain function pointer.
    // Both then have the same type, as the braced list needs.
    for (auto call : {+[](ClsSortListView& s) { s.Ordina(3, 0); },
                      +[](ClsSortListView& s) { s.RimuoviIconaHeadLv(); }}) {
        // A try block instead of EXPECT_THROW, because the error number has to be checked too.
        try {
            call(sorter);
            ADD_FAILURE() << "no error raised";
        } catch (const vb::VbError& e) {
            EXPECT_EQ(e.number(), 91);
        }
    }
    // Sorting on but no list: the sort fails quietly and tidies up.
    sorter.setEseguiOrdinamento(true);
    EXPECT_NO_THROW(sorter.Aggiorna());
    EXPECT_EQ(vb::Screen::mousePointer(), 0);
}

// Sorting stays switched on here, so it is the unbinding alone that must stop the click from
// reaching the sorter.
TEST_F(SortListShown, UnbindingStopsTheClicks) {
    sorter.setListViewObj(nullptr);
    const auto before = rows();
    clickHeader(3);
    EXPECT_EQ(rows(), before);
    EXPECT_TRUE(events.empty());
}

TEST(FrecceOrdinamento, TwoGreyArrowsOnATransparentGround) {
    const vb::ImageList frecce = sortlist::CreaImageListFrecce();
    ASSERT_EQ(frecce.count(), 2);
    // This is 0xC0C0C0, the grey 192, 192, 192. It differs from the arrow's own grey 160, 160,
    // 164, so masking does not remove the arrow.
    EXPECT_EQ(frecce.maskColor(), 12632256u);
    const QImage su = frecce.picture(1).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage giu = frecce.picture(2).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(su.size(), QSize(16, 16));
    const QColor grigio(160, 160, 164);
    // Counts the arrow pixels in one line of the image and checks on the way that every other
    // pixel is fully transparent.
    auto larghezza = [&](const QImage& img, int y) {
        int n = 0;
        for (int x = 0; x < 16; ++x)
            if (img.pixelColor(x, y) == grigio)
                ++n;
            else
                EXPECT_EQ(img.pixelColor(x, y).alpha(), 0) << x << "," << y;
        return n;
    };
    std::vector<int> righeSu;
    std::vector<int> righeGiu;
    // The down arrow is read from the bottom line up, so equal lists mean that it has the same
    // line widths as the up arrow turned upside down.
    for (int y = 0; y < 16; ++y) {
        righeSu.push_back(larghezza(su, y));
        righeGiu.push_back(larghezza(giu, 15 - y));
    }
    EXPECT_EQ(righeSu, righeGiu);
    // Up: the head narrows to the top and is 6 wide at its base, the shaft 2 wide below it.
    const auto primo = std::find_if(righeSu.begin(), righeSu.end(), [](int n) { return n > 0; });
    // Guards the dereference of primo below: an image without arrow pixels would give the end
    // iterator.
    ASSERT_NE(primo, righeSu.end());
    EXPECT_EQ(*std::max_element(righeSu.begin(), righeSu.end()), 6);
    EXPECT_LT(*primo, 6);
    // Looks at the line just under the first one that is 6 wide. A width of 2 there means the
    // head's base is a single line and the shaft starts right below it.
    EXPECT_EQ(
        righeSu[std::size_t(std::find(righeSu.begin(), righeSu.end(), 6) - righeSu.begin()) + 1],
        2);
}

} // namespace
