#include "platform/ListView.h"
#include "core/VbError.h"
#include "platform/ImageList.h"
#include "platform/RepaintLock.h"
#include "platform/Screen.h"
#include "platform/Twips.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QProxyStyle>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <numeric>
#include <tuple>
#include <vector>

namespace {

using vb::ListItem;

int errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const vb::VbError& e) {
        return e.number();
    }
    return 0;
}

class ListViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        lv.resize(600, 300);
        lv.addColumn("a", "A", 1500);
        lv.addColumn("b", "B", 1500);
        lv.addColumn("c", "C", 1500);
    }
    ListItem* add(const QString& text, const QString& b = {}, const QString& c = {}) {
        vb::ListItem* it = lv.addItem(text);
        if (!b.isEmpty())
            it->setSubItem(1, b);
        if (!c.isEmpty())
            it->setSubItem(2, c);
        return it;
    }
    std::vector<QString> texts(int col = 1) const {
        std::vector<QString> out;
        for (int i = 1; i <= lv.count(); ++i)
            out.push_back(col == 1 ? lv.item(i)->text() : lv.item(i)->subItem(col - 1));
        return out;
    }
    QPoint rowPoint(int index1) const {
        return lv.view()->visualRect(lv.view()->model()->index(index1 - 1, 1)).center();
    }

    vb::ListView lv;
};

// Italian collation, case-insensitive: accents and case do not put a word out of place.
TEST_F(ListViewTest, SortedKeepsRowsInCollationOrder) {
    for (const char* t : {"zeta", "Èlite", "alfa", "Beta", "delta"})
        add(t);
    lv.setSorted(true);
    EXPECT_EQ(texts(), (std::vector<QString>{"alfa", "Beta", "delta", "Èlite", "zeta"}));
    lv.setSortOrder(1);
    EXPECT_EQ(texts(), (std::vector<QString>{"zeta", "Èlite", "delta", "Beta", "alfa"}));
    // New rows and changed sort cells take their place while sorted.
    add("gamma");
    lv.item(1)->setText("Aaa");
    EXPECT_EQ(texts(), (std::vector<QString>{"gamma", "Èlite", "delta", "Beta", "alfa", "Aaa"}));
}

TEST_F(ListViewTest, SortBySubItemIsStableAndOffLeavesOrder) {
    add("r1", "x", "2");
    add("r2", "X", "1");
    add("r3", "a", "3");
    lv.setSortKey(1);
    EXPECT_EQ(texts(), (std::vector<QString>{"r1", "r2", "r3"})); // not sorted yet
    lv.setSorted(true);
    EXPECT_EQ(texts(), (std::vector<QString>{"r3", "r1", "r2"})); // "x" and "X" equal: kept
    lv.setSorted(false);
    lv.item(1)->setSubItem(1, "zz");
    add("r0", "b");
    EXPECT_EQ(texts(), (std::vector<QString>{"r3", "r1", "r2", "r0"}));
    // A sort column beyond the columns compares empty texts: nothing moves.
    lv.setSortKey(7);
    lv.setSorted(true);
    EXPECT_EQ(texts(), (std::vector<QString>{"r3", "r1", "r2", "r0"}));
    EXPECT_EQ(errorOf([&] { lv.setSortOrder(2); }), 380);
    EXPECT_EQ(errorOf([&] { lv.setSortKey(-1); }), 380);
}

// Many rows with few texts, as a result column has (the wheels, the outcomes), in every case and
// accent, with empty and never written cells: the order is the one a collation key per row
// gives, ties in the rows' order, both ways.
TEST_F(ListViewTest, SortByTextIsTheOrderOfOneCollationKeyPerRow) {
    const char* parole[] = {"Bari", "bari",  "BARI",  "Bàri",  "Roma",  "roma", "",      "Ambo",
                            "ambo", "Èlite", "elite", "école", "Ecole", "10",   "9",     "a-b",
                            "ab",   "a b",   "Ab",    "zeta",  "Zoo",   "à",    "Terno", "terno"};
    QRandomGenerator rnd(2414);
    for (int i = 0; i < 400; ++i) {
        ListItem* it = lv.addItem(QString::number(i));
        if (rnd.bounded(20) != 0) // else never written
            it->setSubItem(1, QString::fromUtf8(parole[rnd.bounded(int(std::size(parole)))]));
    }
    for (const int order : {0, 1}) {
        std::vector<std::pair<QString, QString>> expected; // (sort cell, row name)
        for (int i = 1; i <= lv.count(); ++i)
            expected.emplace_back(lv.item(i)->subItem(1), lv.item(i)->text());
        std::stable_sort(expected.begin(), expected.end(), [&](const auto& a, const auto& b) {
            const int c = lv.collator().compare(a.first, b.first);
            return order == 1 ? c > 0 : c < 0;
        });
        lv.setSorted(false);
        lv.setSortKey(1);
        lv.setSortOrder(order);
        lv.setSorted(true);
        std::vector<QString> names;
        for (const auto& e : expected)
            names.push_back(e.second);
        EXPECT_EQ(texts(), names) << "order " << order;
    }
}

TEST_F(ListViewTest, ColumnsShiftTheirSubItems) {
    add("r1", "b1", "c1");
    EXPECT_EQ(lv.item(1)->subItem(1), "b1");
    lv.addColumn("x", "X", 500, Qt::AlignRight, 2);
    EXPECT_EQ(lv.column(2)->key(), "x");
    EXPECT_EQ(lv.column(3)->index(), 3);
    EXPECT_EQ(lv.item(1)->subItem(1), "");
    EXPECT_EQ(lv.item(1)->subItem(2), "b1");
    lv.removeColumn("b");
    EXPECT_EQ(lv.columnCount(), 3);
    EXPECT_EQ(lv.item(1)->subItem(2), "c1");
    EXPECT_EQ(lv.column(3)->key(), "c");

    EXPECT_EQ(errorOf([&] { lv.removeColumn("nessuna"); }), 35601);
    EXPECT_EQ(errorOf([&] { lv.addColumn("c", "doppia", 100); }), 35602);
    EXPECT_EQ(errorOf([&] { lv.column(4); }), 35600);
    EXPECT_EQ(errorOf([&] { lv.item(2); }), 35600);
    EXPECT_EQ(errorOf([&] { lv.item(1)->subItem(3); }), 380);
    EXPECT_EQ(errorOf([&] { lv.item(1)->setSubItem(0, "t"); }), 380);
}

TEST_F(ListViewTest, ZeroWidthColumnIsHidden) {
    vb::ColumnHeader* k = lv.addColumn("{k}", "K", 0);
    EXPECT_TRUE(lv.view()->header()->isSectionHidden(k->index() - 1));
    k->setWidth(300);
    EXPECT_FALSE(lv.view()->header()->isSectionHidden(k->index() - 1));
    EXPECT_EQ(lv.view()->header()->sectionSize(k->index() - 1), vb::twipsToPixelsX(300));
}

TEST_F(ListViewTest, SelectionFollowsItsRowThroughASort) {
    ListItem* first = add("b");
    EXPECT_EQ(lv.selectedItem(), first); // the first row of an empty list is selected
    ListItem* c = add("c");
    add("a");
    EXPECT_EQ(lv.selectedItem(), first);
    lv.setSelectedItem(c);
    lv.setSorted(true);
    EXPECT_EQ(c->index(), 3);
    EXPECT_EQ(lv.selectedItem(), c);
    EXPECT_TRUE(c->selected());
    lv.setSelectedItem(nullptr);
    EXPECT_EQ(lv.selectedItem(), nullptr);
    lv.clear();
    EXPECT_EQ(lv.count(), 0);
    EXPECT_EQ(lv.selectedItem(), nullptr);
}

// Rows put in an order worked out elsewhere: one layout change, the selection and the current
// row on their rows, the list left sorted on the key given; a bad order changes nothing.
TEST_F(ListViewTest, RowOrderFromOutsideMovesRowsInOneChange) {
    ListItem* b = add("b", "2");
    ListItem* c = add("c", "3");
    ListItem* a = add("a", "1");
    lv.setSelectedItem(c);
    QSignalSpy layout(lv.view()->model(), &QAbstractItemModel::layoutChanged);
    QSignalSpy moved(lv.view()->model(), &QAbstractItemModel::rowsMoved);

    lv.setRowOrder({2, 0, 1}, 0, 0);
    EXPECT_EQ(texts(), (std::vector<QString>{"a", "b", "c"}));
    EXPECT_EQ(layout.count(), 1);
    EXPECT_EQ(moved.count(), 0);
    EXPECT_EQ(lv.selectedItem(), c);
    EXPECT_EQ(lv.view()->selectionModel()->currentIndex().row(), c->index() - 1);
    EXPECT_EQ(a->index(), 1);
    EXPECT_EQ(b->index(), 2);
    EXPECT_TRUE(lv.sorted());
    add("ab"); // kept in order by the key given
    EXPECT_EQ(texts(), (std::vector<QString>{"a", "ab", "b", "c"}));

    const auto before = texts();
    for (const auto& c : {std::tuple(std::vector<int>{0, 1, 2}, 0, 0, 5),
                          std::tuple(std::vector<int>{0, 1, 1, 2}, 0, 0, 5),
                          std::tuple(std::vector<int>{0, 1, 2, 4}, 0, 0, 5),
                          std::tuple(std::vector<int>{3, 2, 1, 0}, 0, 2, 380),
                          std::tuple(std::vector<int>{3, 2, 1, 0}, -1, 0, 380)}) {
        EXPECT_EQ(errorOf([&] { lv.setRowOrder(std::get<0>(c), std::get<1>(c), std::get<2>(c)); }),
                  std::get<3>(c));
        EXPECT_EQ(texts(), before);
    }
    EXPECT_EQ(layout.count(), 1);
}

// A new row order keeps the rows laid out as they were: what shows is what a layout of every
// row gives, also when the new first row is two lines high (all rows take its height) and when
// the first header picture makes the header taller in the same step.
TEST_F(ListViewTest, ReorderedRowsAreLaidOutAsByAFullLayout) {
    vb::ImageList frecce(16, 16);
    QImage freccia(16, 16, QImage::Format_ARGB32);
    freccia.fill(Qt::black);
    frecce.add(freccia);
    lv.setColumnHeaderIcons(&frecce);
    for (int i = 0; i < 60; ++i)
        add(QString::number(i), i == 30 ? "due\nrighe" : "una riga");
    lv.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lv));
    QTreeView* view = lv.view();
    auto rects = [&] {
        QCoreApplication::processEvents();
        std::vector<QRect> out{view->viewport()->geometry(), view->header()->geometry()};
        for (int r = 0; r < lv.count(); ++r)
            out.push_back(view->visualRect(view->model()->index(r, 1)));
        return out;
    };
    auto reverse = [&] {
        std::vector<int> order(std::size_t(lv.count()));
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = int(order.size() - 1 - i);
        return order;
    };
    auto twoLinesFirst = [&] {
        std::vector<int> order(std::size_t(lv.count()));
        std::iota(order.begin(), order.end(), 0);
        for (int i = 1; i <= lv.count(); ++i)
            if (lv.item(i)->subItem(1).contains(QLatin1Char('\n')))
                std::swap(order[0], order[std::size_t(i - 1)]);
        return order;
    };
    const int oneLine = rects()[2].height();
    struct Step {
        std::function<std::vector<int>()> order;
        int icon;
        bool tall;
    };
    for (const Step& step : {Step{reverse, 0, false}, Step{twoLinesFirst, 1, true},
                             Step{reverse, 1, false}, Step{twoLinesFirst, 0, true}}) {
        lv.setRowOrder(step.order(), 0, 0);
        lv.column(1)->setIcon(step.icon);
        const std::vector<QRect> shown = rects();
        EXPECT_EQ(shown[2].height() > oneLine, step.tall);
        view->doItemsLayout(); // every row laid out again
        EXPECT_EQ(shown, rects());
    }
}

TEST_F(ListViewTest, MouseEventsAfterTheSelectionMoved) {
    add("r1", "x");
    add("r2", "y");
    lv.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lv));
    std::vector<QString> log;
    QObject::connect(&lv, &vb::ListView::mouseDown, [&](int button, int shift, double x, double y) {
        ListItem* sel = lv.selectedItem();
        log.push_back(QString("down %1 %2 %3 %4")
                          .arg(button)
                          .arg(shift)
                          .arg(sel ? sel->text() : "-")
                          .arg(x > 0 && y > 0 ? "pos" : "nopos"));
    });
    QObject::connect(&lv, &vb::ListView::itemClick, [&](ListItem* it) {
        log.push_back("click " + it->text() + " " + lv.selectedItem()->text());
    });
    QObject::connect(&lv, &vb::ListView::columnClick,
                     [&](vb::ColumnHeader* h) { log.push_back("column " + h->key()); });

    QTest::mouseClick(lv.view()->viewport(), Qt::LeftButton, {}, rowPoint(2));
    QTest::mouseClick(lv.view()->viewport(), Qt::RightButton, Qt::ShiftModifier, rowPoint(1));
    QHeaderView* h = lv.view()->header();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      QPoint(h->sectionViewportPosition(2) + 5, h->height() / 2));
    EXPECT_EQ(log, (std::vector<QString>{"down 1 0 r2 pos", "click r2 r2", "down 2 1 r1 pos",
                                         "column c"}));
}

TEST_F(ListViewTest, RowChosenFromTheKeyboardIsAnItemClick) {
    add("r1", "x");
    add("r2", "y");
    add("r3", "z");
    lv.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lv));
    lv.view()->setFocus();
    std::vector<QString> log;
    QObject::connect(&lv, &vb::ListView::itemClick, [&](ListItem* it) {
        log.push_back(it->text() + " " + lv.selectedItem()->text());
    });
    QTest::keyClick(lv.view(), Qt::Key_Down);
    QTest::keyClick(lv.view(), Qt::Key_End);
    QTest::keyClick(lv.view(), Qt::Key_Down); // already on the last row: nothing moves
    EXPECT_EQ(log, (std::vector<QString>{"r2 r2", "r3 r3"}));
}

// The window's image list may be destroyed before its list: the headers keep their pictures.
TEST_F(ListViewTest, HeaderPicturesOutliveTheImageList) {
    {
        vb::ImageList images(16, 16);
        QImage img(16, 16, QImage::Format_RGB32);
        img.fill(Qt::red);
        images.add(img);
        lv.setColumnHeaderIcons(&images);
    }
    lv.column(2)->setIcon(1);
    const QVariant picture = lv.view()->model()->headerData(1, Qt::Horizontal, Qt::DecorationRole);
    ASSERT_TRUE(picture.canConvert<QIcon>());
    EXPECT_FALSE(picture.value<QIcon>().isNull());
    EXPECT_FALSE(lv.view()->model()->headerData(0, Qt::Horizontal, Qt::DecorationRole).isValid());
}

// Tool tips of headers and cells, and a row's tag, stay with their column and row through sorts
// and column changes; a cell without one leaves the list's own.
TEST_F(ListViewTest, ToolTipsAndTagsFollowTheirCells) {
    const auto tipOf = [&](int row0, int col0) {
        return lv.view()->model()->index(row0, col0).data(Qt::ToolTipRole).toString();
    };
    const auto headerTip = [&](int col0) {
        return lv.view()->model()->headerData(col0, Qt::Horizontal, Qt::ToolTipRole).toString();
    };
    lv.column(2)->setToolTip("la colonna B");
    ListItem* z = add("z", "2");
    ListItem* a = add("a", "1");
    z->setCellToolTip(2, "vuoto: ancora da venire");
    z->setTag(QVariant(7));
    a->setTag(QVariant(3));
    EXPECT_EQ(headerTip(1), "la colonna B");
    EXPECT_EQ(headerTip(0), "");
    EXPECT_EQ(tipOf(0, 2), "vuoto: ancora da venire");
    EXPECT_EQ(tipOf(0, 1), "");
    EXPECT_EQ(tipOf(1, 2), "");

    lv.setSortKey(0);
    lv.setSorted(true); // "a" goes first
    ASSERT_EQ(lv.item(1), a);
    EXPECT_EQ(tipOf(0, 2), "");
    EXPECT_EQ(tipOf(1, 2), "vuoto: ancora da venire");
    EXPECT_EQ(lv.item(2)->tag().toInt(), 7);
    EXPECT_EQ(lv.item(1)->tag().toInt(), 3);

    lv.addColumn("n", "Nuova", 500, Qt::AlignLeft, 1);
    EXPECT_EQ(tipOf(1, 3), "vuoto: ancora da venire") << "moved with its cell";
    EXPECT_EQ(headerTip(2), "la colonna B");
    lv.removeColumn("n");
    EXPECT_EQ(z->cellToolTip(2), "vuoto: ancora da venire");
    EXPECT_EQ(errorOf([&] { z->setCellToolTip(3, "x"); }), 380);
}

// The list paints its cells keeping each text shaped once; what shows is what the style paints:
// texts aligned left, right and centred, a selected row, empty cells, and texts too long for
// their columns (elided), whichever their alignment.
TEST_F(ListViewTest, CellsLookAsTheStylePaintsThem) {
    lv.addColumn("d", "D", 900, Qt::AlignRight);
    lv.addColumn("e", "E", 900, Qt::AlignHCenter);
    add("Bari", "03-47-58-70-76-78-87-88-89-90", "1")->setSubItem(3, "12");
    add("Nazionale", "", "011010101010101110")->setSubItem(4, "Ambo");
    add("un testo molto più lungo della sua colonna, che va accorciato", "x", "y");
    ListItem* lunghi = add("x", "0120010012001001201200100", "011010101010101110");
    lunghi->setSubItem(3, "a destra, troppo lungo");
    lunghi->setSubItem(4, "al centro, troppo lungo");
    lv.setSelectedItem(lv.item(2));
    lv.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lv));
    QTreeView* view = lv.view();
    QWidget* rows = view->viewport();
    QAbstractItemDelegate* ourDelegate = view->itemDelegate();
    auto* plain = new QStyledItemDelegate(view);
    // Also a style that paints behind every cell, selected or not.
    struct PanelStyle : QProxyStyle {
        void drawPrimitive(PrimitiveElement pe, const QStyleOption* o, QPainter* p,
                           const QWidget* w) const override {
            if (pe == PE_PanelItemViewItem)
                p->fillRect(o->rect.adjusted(1, 1, -1, -1), QColor(230, 240, 200));
            QProxyStyle::drawPrimitive(pe, o, p, w);
        }
    } panelStyle;
    // Off screen, Qt on Windows has no faces at all: every glyph is a box, placed a pixel apart
    // by the two painters, and nothing tells how a cell looks.
    if (QFontDatabase::families().isEmpty())
        GTEST_SKIP() << "no faces on this platform";
    for (const bool panels : {false, true}) {
        SCOPED_TRACE(panels);
        if (panels)
            view->setStyle(&panelStyle);
        view->setItemDelegate(ourDelegate);
        const QImage ours = rows->grab().toImage();
        view->setItemDelegate(plain);
        const QImage style = rows->grab().toImage();
        ASSERT_FALSE(style.isNull());
        EXPECT_EQ(ours, style);
    }
    view->setStyle(nullptr);
}

// A plain header that measures each caption, every time, in the font it paints it in.
class PaintedFontHeader : public QHeaderView {
public:
    using QHeaderView::QHeaderView;

protected:
    QSize sectionSizeFromContents(int logical) const override {
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.section = logical;
        opt.text = model()->headerData(logical, orientation()).toString();
        opt.icon = model()->headerData(logical, orientation(), Qt::DecorationRole).value<QIcon>();
        return style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), this);
    }
};

// The sizes the headers ask for are those of the captions and pictures they show, in the font
// they are painted in, as pictures come and go and captions change; the header is as tall as a
// plain one (which measures its captions bold).
TEST_F(ListViewTest, HeadersAskForTheSizesOfTheirCaptionsAndPictures) {
    vb::ImageList frecce(16, 16);
    QImage freccia(16, 16, QImage::Format_ARGB32);
    freccia.fill(Qt::black);
    frecce.add(freccia);
    lv.setColumnHeaderIcons(&frecce);
    QHeaderView* ours = lv.view()->header();
    PaintedFontHeader painted(Qt::Horizontal);
    QHeaderView plain(Qt::Horizontal);
    for (QHeaderView* h : {static_cast<QHeaderView*>(&painted), &plain}) {
        h->setModel(lv.view()->model());
        h->setMinimumSectionSize(ours->minimumSectionSize());
        h->setFont(ours->font());
    }
    auto sizes = [&](const QHeaderView& h) {
        std::vector<int> out;
        for (int c = 0; c < lv.columnCount(); ++c)
            out.push_back(h.sectionSizeHint(c));
        out.push_back(h.sizeHint().height());
        return out;
    };
    for (const auto& [col, icon, text] :
         {std::tuple(1, 0, "A"), std::tuple(1, 1, "A"), std::tuple(2, 1, "una colonna larga"),
          std::tuple(1, 0, "A"), std::tuple(2, 0, "B"), std::tuple(3, 1, "C")}) {
        lv.column(col)->setIcon(icon);
        lv.column(col)->setText(QString::fromUtf8(text));
        EXPECT_EQ(sizes(*ours), sizes(painted)) << col << " " << icon << " " << text;
        EXPECT_EQ(ours->sizeHint().height(), plain.sizeHint().height()) << col << " " << text;
    }
}

// The sizes the cells ask for (which give the rows' height and a column's width to fit) are
// the style's, asked for once or many times.
TEST_F(ListViewTest, CellsAskForTheSizesTheStyleGives) {
    add("Bari", "03-47-58-70-76-78-87-88-89-90", "1");
    add("", "due\nrighe", "");
    add("un testo molto più lungo della sua colonna", "x", "011010101010101110");
    QAbstractItemView* view = lv.view();
    auto sizes = [&] {
        std::vector<int> out;
        for (int r = 0; r < lv.count(); ++r)
            out.push_back(view->sizeHintForRow(r));
        for (int c = 0; c < lv.columnCount(); ++c)
            out.push_back(view->sizeHintForColumn(c));
        return out;
    };
    const std::vector<int> ours = sizes();
    EXPECT_EQ(sizes(), ours);
    view->setItemDelegate(new QStyledItemDelegate(view));
    EXPECT_EQ(sizes(), ours);
}

TEST(ImageList, MaskColourIsTransparent) {
    vb::ImageList list(16, 16);
    list.setMaskColor(0xC0C0C0);
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(QColor(192, 192, 192));
    img.setPixelColor(3, 4, QColor(160, 160, 164));
    EXPECT_EQ(list.add(img), 1);
    const QImage out = list.picture(1).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(out.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(out.pixelColor(3, 4), QColor(160, 160, 164));
    EXPECT_EQ(errorOf([&] { list.picture(2); }), 9);
    EXPECT_EQ(errorOf([&] { list.picture(0); }), 9);
}

TEST(RepaintLock, OneWindowAtATimeAndUnlockOnEveryExit) {
    QWidget a;
    QWidget b;
    {
        vb::RepaintLock lock(&a);
        EXPECT_TRUE(lock.locked());
        EXPECT_FALSE(a.updatesEnabled());
        vb::RepaintLock other(&b); // refused while a is locked
        EXPECT_FALSE(other.locked());
        EXPECT_TRUE(b.updatesEnabled());
    }
    EXPECT_TRUE(a.updatesEnabled());
    EXPECT_EQ(vb::lockedWindow(), nullptr);
    try {
        vb::RepaintLock lock(&b);
        throw std::runtime_error("x");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(b.updatesEnabled());
    EXPECT_EQ(vb::lockedWindow(), nullptr);
}

// A holder that names what it changed has only that repainted, unless something in the window
// moved, resized or scrolled meanwhile; a part disabled on its own stays disabled.
TEST(RepaintLock, NamedPartsAloneRepaintWhenNothingElseMoved) {
    QWidget window;
    window.resize(300, 200);
    auto* changed = new QWidget(&window);
    changed->setGeometry(0, 0, 100, 100);
    auto* other = new QScrollBar(&window);
    other->setGeometry(150, 0, 20, 200);
    other->setRange(0, 10);
    auto* off = new QWidget(&window);
    off->setGeometry(200, 0, 50, 50);
    std::map<QObject*, int> paints;
    struct Counter : QObject {
        std::map<QObject*, int>* paints = nullptr;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Paint)
                ++(*paints)[o];
            return false;
        }
    } counter;
    counter.paints = &paints;
    for (QWidget* w : {changed, static_cast<QWidget*>(other), off})
        w->installEventFilter(&counter);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    off->setUpdatesEnabled(false);

    struct Case {
        std::function<void()> meanwhile;
        bool whole;
    };
    const std::vector<Case> cases = {
        {[] {}, false},
        {[&] { other->setValue(other->value() + 1); }, true},
        {[&] { other->move(other->x() + 1, 0); }, true},
        {[&] { new QWidget(&window); }, true},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        paints.clear();
        {
            vb::RepaintLock lock(&window);
            ASSERT_TRUE(lock.locked());
            cases[i].meanwhile();
            lock.changedOnly({{changed, {}}});
        }
        EXPECT_EQ(vb::lockedWindow(), nullptr);
        EXPECT_TRUE(window.updatesEnabled());
        EXPECT_TRUE(changed->updatesEnabled());
        EXPECT_TRUE(other->updatesEnabled());
        EXPECT_FALSE(off->updatesEnabled());
        QCoreApplication::processEvents();
        // The whole window may take more than one pass; a named part alone takes one.
        if (cases[i].whole) {
            EXPECT_GE(paints[changed], 1);
            EXPECT_GE(paints[other], 1);
        } else {
            EXPECT_EQ(paints[changed], 1);
            EXPECT_EQ(paints[other], 0);
        }
        EXPECT_EQ(paints[off], 0);
    }
}

TEST(Screen, BusyPointerIsOneOverrideAndGoesAway) {
    vb::Screen::setMousePointer(11);
    vb::Screen::setMousePointer(11);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    vb::Screen::setMousePointer(0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    try {
        vb::BusyPointer busy;
        EXPECT_EQ(vb::Screen::mousePointer(), 11);
        throw std::runtime_error("x");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(vb::Screen::mousePointer(), 0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace
