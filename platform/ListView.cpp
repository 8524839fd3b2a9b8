#include "platform/ListView.h"

#include <QKeyEvent>

#include "core/Sistema.h"
#include "core/VbError.h"
#include "platform/ImageList.h"
#include "platform/Twips.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCollator>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QStaticText>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>

namespace vb {

namespace {

constexpr int ErrIndexOutOfBounds = 35600;
constexpr int ErrElementNotFound = 35601;
constexpr int ErrKeyNotUnique = 35602;

[[noreturn]] void raiseListError(int number) {
    switch (number) {
    case ErrIndexOutOfBounds:
        throw VbError(number, "Indice non compreso nei limiti");
    case ErrElementNotFound:
        throw VbError(number, "Elemento non trovato");
    case ErrKeyNotUnique:
        throw VbError(number, "Chiave non univoca nell'insieme");
    default:
        throw VbError(number);
    }
}

// The rows area: reports every press after the view has moved the selection.
class ReportView : public QTreeView {
public:
    using QTreeView::QTreeView;
    std::function<void(QMouseEvent*)> onPress;
    // A row selected from the keyboard (arrows, page keys, Home, End).
    std::function<void(const QModelIndex&)> onKeySelect;

    // The rows are about to be put in another order, or the headers to change, and nothing
    // else: any layout still due is done first, so that the one asked for next can be told
    // apart as keeping the rows where they are.
    void rowsKept() {
        executeDelayedItemsLayout();
        m_rowsKept = true;
        m_rows = model() ? model()->rowCount(rootIndex()) : -1;
    }
    // The layout a reorder asks for is done now, while the list may still be locked, so that
    // the repaint after it is the only one.
    void layOutNow() { executeDelayedItemsLayout(); }
    // Rows or columns came, went or moved: the next layout is a full one.
    void structureChanged() { m_rowsKept = false; }

    // After a reorder or a change of headers alone each place of a flat list keeps its index,
    // and with uniform row heights its height, unless a new first row (which gives that height)
    // is of another height: no row is laid out again, only the view's geometries are kept (a
    // header picture may have come) and the rows repainted. A full layout walks every row.
    void doItemsLayout() override {
        const bool kept = m_rowsKept;
        m_rowsKept = false;
        if (kept && uniformRowHeights() && model() && model()->rowCount(rootIndex()) == m_rows &&
            m_rows > 0) {
            const QModelIndex first = model()->index(0, 0, rootIndex());
            if (indexRowSizeHint(first) == rowHeight(first)) {
                QAbstractItemView::doItemsLayout(); // the geometries and a repaint only
                return;
            }
        }
        QTreeView::doItemsLayout();
    }

protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange ||
            e->type() == QEvent::LayoutDirectionChange)
            m_rowsKept = false;
        return QTreeView::event(e);
    }
    void mousePressEvent(QMouseEvent* e) override {
        QTreeView::mousePressEvent(e);
        if (onPress)
            onPress(e);
    }
    void keyPressEvent(QKeyEvent* e) override {
        const QModelIndex before = currentIndex();
        QTreeView::keyPressEvent(e);
        const QModelIndex after = currentIndex();
        if (onKeySelect && after.isValid() && after.row() != before.row())
            onKeySelect(after);
    }

private:
    bool m_rowsKept = false;
    int m_rows = -1;
};

// Paints a cell as the style does, keeping each text shaped once: a row added to the list
// repaints every row, and shaping the texts again is most of what a repaint costs. A text that
// does not fit is elided as the style elides it, once per text and width. A picture, a check
// box or the focus frame go to the style.
class ReportDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget* w = opt.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        constexpr auto extras = QStyleOptionViewItem::HasCheckIndicator |
                                QStyleOptionViewItem::HasDecoration |
                                QStyleOptionViewItem::WrapText;
        if ((opt.features & extras) ||
            (opt.state & (QStyle::State_HasFocus | QStyle::State_Editing)) ||
            opt.direction != Qt::LeftToRight || opt.text.contains(QLatin1Char('\n'))) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w) + 1;
        const QRect textRect = opt.rect.adjusted(margin, 0, -margin, 0);
        const QStaticText* text = opt.text.isEmpty() ? nullptr : shaped(opt.text, opt.font);
        QSizeF size = text ? text->size() : QSizeF();
        if (size.width() > textRect.width()) {
            if (opt.textElideMode == Qt::ElideNone) {
                QStyledItemDelegate::paint(p, option, index);
                return;
            }
            text = elided(opt.text, opt.font, opt.textElideMode, textRect.width());
            size = text->size();
        }
        p->save();
        p->setClipRect(opt.rect);
        if (!panelPaintsNothing(opt, style, p))
            style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, p, w);
        if (text) {
            QPalette::ColorGroup group =
                opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
            if (group == QPalette::Normal && !(opt.state & QStyle::State_Active))
                group = QPalette::Inactive;
            p->setPen(opt.palette.color(group, opt.state & QStyle::State_Selected
                                                   ? QPalette::HighlightedText
                                                   : QPalette::Text));
            p->setFont(opt.font);
            // Placed as the style places one line: aligned in the cell less its margins.
            const QRect line = QStyle::alignedRect(
                Qt::LeftToRight, opt.displayAlignment & Qt::AlignVertical_Mask,
                QSize(textRect.width(), int(std::ceil(size.height()))), textRect);
            qreal x = textRect.left();
            const Qt::Alignment h = QStyle::visualAlignment(Qt::LeftToRight, opt.displayAlignment);
            if (h & Qt::AlignRight)
                x += textRect.width() - size.width();
            else if (h & Qt::AlignHCenter)
                x += (textRect.width() - size.width()) / 2;
            p->drawStaticText(QPointF(x, line.top()), *text);
        }
        p->restore();
    }

    // The size a cell of text asks for, kept per text: the tree asks for the first row's
    // whenever it lays the rows out, and working it out shapes each text again.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget* w = opt.widget;
        const QStyle* style = w ? w->style() : QApplication::style();
        constexpr auto extras = QStyleOptionViewItem::HasCheckIndicator |
                                QStyleOptionViewItem::HasDecoration |
                                QStyleOptionViewItem::WrapText;
        if ((opt.features & extras) || index.data(Qt::SizeHintRole).isValid())
            return QStyledItemDelegate::sizeHint(option, index);
        if (opt.font != m_sizeFont || style != m_sizeStyle || m_sizes.size() > 4096) {
            m_sizes.clear();
            m_sizeFont = opt.font;
            m_sizeStyle = style;
        }
        const SizeKey key{opt.text, opt.rect.width(), opt.direction};
        auto it = m_sizes.find(key);
        if (it == m_sizes.end())
            it = m_sizes.insert(key, QStyledItemDelegate::sizeHint(option, index));
        return it.value();
    }

private:
    // Whether the style leaves a cell's panel as it is: asked once per style, palette, state and
    // size, by painting such a panel over a filled picture and finding it unchanged. Most
    // styles paint nothing behind a cell that is neither selected nor under the pointer, and
    // asking them costs a sixth of a repaint.
    bool panelPaintsNothing(const QStyleOptionViewItem& opt, const QStyle* style,
                            const QPainter* p) const {
        if (opt.backgroundBrush.style() != Qt::NoBrush ||
            (opt.state & (QStyle::State_Selected | QStyle::State_MouseOver)))
            return false;
        const qreal ratio = p->device() ? p->device()->devicePixelRatio() : 1.0;
        const PanelKey key{style,
                           opt.widget,
                           opt.palette.cacheKey(),
                           int(opt.state),
                           int(opt.features),
                           int(opt.viewItemPosition),
                           int(opt.direction),
                           opt.rect.size(),
                           ratio};
        auto it = m_panels.constFind(key);
        if (it != m_panels.constEnd())
            return it.value();
        if (m_panels.size() > 256)
            m_panels.clear();
        const QColor ground(0x12, 0x34, 0x56);
        QImage before(opt.rect.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        before.setDevicePixelRatio(ratio);
        before.fill(ground);
        QImage after = before;
        {
            QPainter probe(&after);
            QStyleOptionViewItem at = opt;
            at.rect.moveTo(0, 0);
            style->drawPrimitive(QStyle::PE_PanelItemViewItem, &at, &probe, opt.widget);
        }
        const bool nothing = after == before;
        m_panels.insert(key, nothing);
        return nothing;
    }
    struct PanelKey {
        const QStyle* style;
        const QWidget* widget;
        qint64 palette;
        int state;
        int features;
        int position;
        int direction;
        QSize size;
        qreal ratio;
        bool operator==(const PanelKey&) const = default;
        friend size_t qHash(const PanelKey& k, size_t seed = 0) {
            return qHashMulti(seed, k.style, k.widget, k.palette, k.state, k.features, k.position,
                              k.direction, k.size.width(), k.size.height(), k.ratio);
        }
    };

    struct SizeKey {
        QString text;
        int width;
        Qt::LayoutDirection direction;
        bool operator==(const SizeKey&) const = default;
        friend size_t qHash(const SizeKey& k, size_t seed = 0) {
            return qHashMulti(seed, k.text, k.width, int(k.direction));
        }
    };

    // The shaped and elided texts hold for one font.
    void forFont(const QFont& font) const {
        if (font != m_font || m_texts.size() > 4096) {
            m_texts.clear();
            m_elided.clear();
            m_font = font;
        }
    }
    const QStaticText* shaped(const QString& text, const QFont& font) const {
        forFont(font);
        auto it = m_texts.find(text);
        if (it == m_texts.end()) {
            QStaticText t(text);
            t.setTextFormat(Qt::PlainText);
            t.prepare(QTransform(), font);
            it = m_texts.insert(text, t);
        }
        return &it.value();
    }
    // Called right after shaped() for the same font.
    const QStaticText* elided(const QString& text, const QFont& font, Qt::TextElideMode mode,
                              int width) const {
        if (m_elided.size() > 1024)
            m_elided.clear();
        const ElidedKey key{text, width, mode};
        auto it = m_elided.find(key);
        if (it == m_elided.end()) {
            QStaticText t(QFontMetrics(font).elidedText(text, mode, width));
            t.setTextFormat(Qt::PlainText);
            t.prepare(QTransform(), font);
            it = m_elided.insert(key, t);
        }
        return &it.value();
    }
    struct ElidedKey {
        QString text;
        int width;
        Qt::TextElideMode mode;
        bool operator==(const ElidedKey&) const = default;
        friend size_t qHash(const ElidedKey& k, size_t seed = 0) {
            return qHashMulti(seed, k.text, k.width, int(k.mode));
        }
    };
    mutable QFont m_font;
    mutable QHash<QString, QStaticText> m_texts;
    mutable QHash<ElidedKey, QStaticText> m_elided;
    mutable QFont m_sizeFont;
    mutable const QStyle* m_sizeStyle = nullptr;
    mutable QHash<SizeKey, QSize> m_sizes;
    mutable QHash<PanelKey, bool> m_panels;
};

// Column headers whose caption gives way to the header picture instead of running under it.
class ReportHeader : public QHeaderView {
public:
    using QHeaderView::QHeaderView;

    // The tree lays its rows out again for every row added and asks its header to do the same;
    // with the same sections there is nothing new to show, only their geometry to keep.
    // Changes of the sections themselves (captions, widths, pictures) repaint them on their own.
    void doItemsLayout() override {
        if (m_laidOut && model() && count() == model()->columnCount(rootIndex())) {
            updateGeometries();
            return;
        }
        m_laidOut = true;
        QHeaderView::doItemsLayout();
    }

    // Its size comes from its captions and pictures alone, never from the cells (no section
    // sizes itself to its contents): a cell change, one per row a run adds, measures nothing.
    void dataChanged(const QModelIndex&, const QModelIndex&, const QList<int>&) override {}

protected:
    // A section's size from its caption and picture, kept per caption and picture size: a
    // change of a picture (the sort arrow) asks the header for its size again, which shapes
    // every caption. Measured in the font the caption is painted in: Qt's own measure takes
    // the bold face, for a highlighted section (these headers highlight none), and loading
    // that face only to measure is a good part of the window's first layout.
    QSize sectionSizeFromContents(int logicalIndex) const override {
        if (!model() || isSortIndicatorShown())
            return QHeaderView::sectionSizeFromContents(logicalIndex);
        const QVariant text = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole);
        const QVariant picture =
            model()->headerData(logicalIndex, orientation(), Qt::DecorationRole);
        if (model()->headerData(logicalIndex, orientation(), Qt::SizeHintRole).isValid() ||
            model()->headerData(logicalIndex, orientation(), Qt::FontRole).isValid() ||
            (picture.isValid() && !picture.canConvert<QIcon>()))
            return QHeaderView::sectionSizeFromContents(logicalIndex);
        if (font() != m_sizeFont || style() != m_sizeStyle || m_sizes.size() > 256) {
            m_sizes.clear();
            m_sizeFont = font();
            m_sizeStyle = style();
        }
        // A picture counts by its size alone (each answer is a new icon of the same picture).
        const QIcon icon = picture.value<QIcon>();
        const SectionKey key{text.toString(),
                             icon.isNull() ? QSize(-1, -1) : icon.actualSize(QSize(1024, 1024))};
        auto it = m_sizes.find(key);
        if (it == m_sizes.end())
            it = m_sizes.insert(key, measured(logicalIndex, key.text, icon));
        return it.value();
    }

    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override {
        QHeaderView::initStyleOptionForIndex(option, logicalIndex);
        if (option->icon.isNull())
            return;
        const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, option, this);
        const int iconSize = style()->pixelMetric(QStyle::PM_SmallIconSize, option, this);
        const int room = sectionSize(logicalIndex) - iconSize - 4 * margin;
        option->text =
            option->fontMetrics.elidedText(option->text, Qt::ElideRight, std::max(0, room));
    }

private:
    QSize measured(int logicalIndex, const QString& text, const QIcon& icon) const {
        // As Qt's, but in the header's own font.
        ensurePolished();
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.section = logicalIndex;
        opt.text = text;
        opt.icon = icon;
        return style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), this);
    }
    struct SectionKey {
        QString text;
        QSize picture;
        bool operator==(const SectionKey&) const = default;
        friend size_t qHash(const SectionKey& k, size_t seed = 0) {
            return qHashMulti(seed, k.text, k.picture.width(), k.picture.height());
        }
    };
    bool m_laidOut = false;
    mutable QFont m_sizeFont;
    mutable const QStyle* m_sizeStyle = nullptr;
    mutable QHash<SectionKey, QSize> m_sizes;
};

} // namespace

// The texts of the list as a table for the Qt view; the list itself holds the data.
class ListViewModel : public QAbstractTableModel {
public:
    explicit ListViewModel(ListView* owner) : QAbstractTableModel(owner), m_lv(owner) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : m_lv->count();
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : m_lv->columnCount();
    }
    // The tree asks for every row's index whenever it lays the rows out: answered here without
    // the two virtual calls of the table model's own check.
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override {
        if (parent.isValid() || row < 0 || column < 0 || row >= m_lv->count() ||
            column >= m_lv->columnCount())
            return {};
        return createIndex(row, column);
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= m_lv->count() ||
            index.column() >= m_lv->columnCount())
            return {};
        if (role == Qt::DisplayRole)
            return m_lv->m_items[std::size_t(index.row())]->cell(index.column());
        if (role == Qt::ToolTipRole) {
            const QString tip = m_lv->m_items[std::size_t(index.row())]->tip(index.column());
            return tip.isEmpty() ? QVariant() : QVariant(tip);
        }
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue((m_lv->m_columns[std::size_t(index.column())]->alignment() &
                                        Qt::AlignHorizontal_Mask) |
                                       Qt::AlignVCenter);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || section < 0 || section >= m_lv->columnCount())
            return {};
        const ColumnHeader& c = *m_lv->m_columns[std::size_t(section)];
        switch (role) {
        case Qt::DisplayRole:
            return c.text();
        case Qt::ToolTipRole:
            return c.toolTip().isEmpty() ? QVariant() : QVariant(c.toolTip());
        case Qt::TextAlignmentRole:
            return QVariant::fromValue((c.alignment() & Qt::AlignHorizontal_Mask) |
                                       Qt::AlignVCenter);
        case Qt::DecorationRole: {
            const ImageList* images = m_lv->m_headerIcons.get();
            if (c.icon() > 0 && images && c.icon() <= images->count())
                return images->icon(c.icon());
            return {};
        }
        default:
            return {};
        }
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid())
            return Qt::NoItemFlags;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    }

private:
    friend class ListView;
    ListView* m_lv;
};

struct ListView::Collation {
    QCollator collator{QLocale(QLocale::Italian, QLocale::Italy)};
    Collation() { collator.setCaseSensitivity(Qt::CaseInsensitive); }
};

// ---- ColumnHeader ----

void ColumnHeader::setText(const QString& text) {
    m_text = text;
    m_owner->headerChanged(m_index - 1);
}

void ColumnHeader::setWidth(double twips) {
    m_width = twips < 0 ? 0 : twips;
    m_owner->applyColumnWidth(m_index - 1);
}

void ColumnHeader::setIcon(int image) {
    if (image < 0)
        raiseListError(ErrInvalidProperty);
    // A sort sets every column's picture: one already in place neither measures nor repaints
    // the header again.
    if (image == m_icon)
        return;
    m_icon = image;
    m_owner->headerChanged(m_index - 1);
}

// ---- ListItem ----

void ListItem::setText(const QString& text) {
    if (m_cells.empty())
        m_cells.resize(1);
    m_cells[0] = text;
    m_owner->cellChanged(this, 0);
}

QString ListItem::subItem(int i) const {
    if (i < 1 || i >= m_owner->columnCount())
        raiseListError(ErrInvalidProperty);
    return cell(i);
}

void ListItem::setSubItem(int i, const QString& text) {
    if (i < 1 || i >= m_owner->columnCount())
        raiseListError(ErrInvalidProperty);
    if (int(m_cells.size()) <= i)
        m_cells.resize(std::size_t(i) + 1);
    m_cells[std::size_t(i)] = text;
    m_owner->cellChanged(this, i);
}

const QString& ListItem::cellText(int i) const {
    static const QString empty;
    return i >= 0 && i < int(m_cells.size()) ? m_cells[std::size_t(i)] : empty;
}

bool ListItem::selected() const {
    return m_owner->selectedItem() == this;
}

QString ListItem::cellToolTip(int i) const {
    if (i < 0 || i >= m_owner->columnCount())
        raiseListError(ErrInvalidProperty);
    return tip(i);
}

void ListItem::setCellToolTip(int i, const QString& text) {
    if (i < 0 || i >= m_owner->columnCount())
        raiseListError(ErrInvalidProperty);
    if (int(m_tips.size()) <= i)
        m_tips.resize(std::size_t(i) + 1);
    m_tips[std::size_t(i)] = text;
}

// ---- ListView ----

ListView::ListView(QWidget* parent) : QWidget(parent), m_collation(std::make_unique<Collation>()) {
    m_model = new ListViewModel(this);
    auto* view = new ReportView(this);
    m_view = view;
    view->setHeader(new ReportHeader(Qt::Horizontal, view));
    // Around the view's own handler, which asks for a layout of every row: that layout keeps
    // the rows, and is done at once, with whatever else changes the list in the same step.
    connect(m_model, &QAbstractItemModel::headerDataChanged, view, [view] { view->rowsKept(); });
    view->setModel(m_model);
    connect(m_model, &QAbstractItemModel::headerDataChanged, view, [view] { view->layOutNow(); });
    view->setItemDelegate(new ReportDelegate(view));
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setUniformRowHeights(true);
    view->setAllColumnsShowFocus(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSortingEnabled(false);
    view->setTextElideMode(Qt::ElideRight);
    QHeaderView* header = view->header();
    header->setSectionsClickable(true);
    header->setSectionsMovable(false);
    header->setStretchLastSection(false);
    header->setSortIndicatorShown(false);
    header->setMinimumSectionSize(0);
    header->setHighlightSections(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    setFocusProxy(view);

    for (const auto signal :
         {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved,
          &QAbstractItemModel::columnsInserted, &QAbstractItemModel::columnsRemoved})
        connect(m_model, signal, view, [view] { view->structureChanged(); });
    connect(m_model, &QAbstractItemModel::rowsMoved, view, [view] { view->structureChanged(); });
    connect(m_model, &QAbstractItemModel::modelReset, view, [view] { view->structureChanged(); });

    view->viewport()->installEventFilter(this);
    header->viewport()->installEventFilter(this);
    connect(m_model, &QAbstractItemModel::headerDataChanged, this,
            [this](Qt::Orientation, int first, int last) { headersChanged(first, last); });
    connect(header, &QHeaderView::sectionResized, this, [this] { headersChanged(-1, -1); });
    connect(header, &QHeaderView::sectionCountChanged, this, [this] { headersChanged(-1, -1); });
    view->onPress = [this](QMouseEvent* e) { emitMouseDown(e); };
    // A row chosen from the keyboard is a selected item too, as for the system's list.
    view->onKeySelect = [this](const QModelIndex& index) {
        if (index.row() < count())
            emit itemClick(m_items[std::size_t(index.row())].get());
    };
    connect(header, &QHeaderView::sectionClicked, this, [this](int logical) {
        if (logical >= 0 && logical < columnCount())
            emit columnClick(m_columns[std::size_t(logical)].get());
    });
    // A width dragged by the user is the column's width from then on.
    connect(header, &QHeaderView::sectionResized, this, [this](int logical, int, int newSize) {
        if (!m_applyingWidth && logical >= 0 && logical < columnCount() &&
            !m_view->header()->isSectionHidden(logical))
            m_columns[std::size_t(logical)]->m_width = pixelsToTwipsX(newSize);
    });
    connect(view, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && index.row() < count())
            emit itemClick(m_items[std::size_t(index.row())].get());
    });
}

// The view and the model go first: the widget's own teardown would still ask them about
// columns and rows that are already gone.
ListView::~ListView() {
    delete m_view;
    m_view = nullptr;
    delete m_model;
    m_model = nullptr;
}

bool ListView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint && m_view && watched == m_view->viewport())
        ++m_repaints;
    if (event->type() == QEvent::Paint && m_view && watched == m_view->header()->viewport()) {
        m_headersUnpainted.clear();
        m_allHeadersUnpainted = false;
    }
    return QWidget::eventFilter(watched, event);
}

void ListView::emitMouseDown(QMouseEvent* e) {
    int button = 0;
    switch (e->button()) {
    case Qt::LeftButton:
        button = 1;
        break;
    case Qt::RightButton:
        button = 2;
        break;
    case Qt::MiddleButton:
        button = 4;
        break;
    default:
        return;
    }
    int shift = 0;
    if (e->modifiers() & Qt::ShiftModifier)
        shift |= 1;
    if (e->modifiers() & Qt::ControlModifier)
        shift |= 2;
    if (e->modifiers() & Qt::AltModifier)
        shift |= 4;
    const QPointF p = e->position();
    emit mouseDown(button, shift, pixelsToTwipsX(int(p.x())), pixelsToTwipsY(int(p.y())));
}

// -- columns --

ColumnHeader* ListView::addColumn(const QString& key, const QString& text, double widthTwips,
                                  Qt::Alignment align, int index) {
    const int pos = index == -1 ? columnCount() : index - 1;
    if (pos < 0 || pos > columnCount())
        raiseListError(ErrIndexOutOfBounds);
    if (!key.isEmpty() && columnByKey(key))
        raiseListError(ErrKeyNotUnique);
    auto column = std::unique_ptr<ColumnHeader>(
        new ColumnHeader(this, key, text, widthTwips < 0 ? 0 : widthTwips, align));
    ColumnHeader* result = column.get();
    m_model->beginInsertColumns(QModelIndex(), pos, pos);
    m_columns.insert(m_columns.begin() + pos, std::move(column));
    for (auto& it : m_items) {
        if (int(it->m_cells.size()) > pos)
            it->m_cells.insert(it->m_cells.begin() + pos, QString());
        if (int(it->m_tips.size()) > pos)
            it->m_tips.insert(it->m_tips.begin() + pos, QString());
    }
    renumberColumns();
    m_model->endInsertColumns();
    for (int c = 0; c < columnCount(); ++c)
        applyColumnWidth(c);
    return result;
}

void ListView::removeColumn(const QString& key) {
    ColumnHeader* c = columnByKey(key);
    if (!c)
        raiseListError(ErrElementNotFound);
    removeColumnAt(c->index());
}

void ListView::removeColumnAt(int index1) {
    if (index1 < 1 || index1 > columnCount())
        raiseListError(ErrIndexOutOfBounds);
    const int pos = index1 - 1;
    m_model->beginRemoveColumns(QModelIndex(), pos, pos);
    m_columns.erase(m_columns.begin() + pos);
    for (auto& it : m_items) {
        if (int(it->m_cells.size()) > pos)
            it->m_cells.erase(it->m_cells.begin() + pos);
        if (int(it->m_tips.size()) > pos)
            it->m_tips.erase(it->m_tips.begin() + pos);
    }
    renumberColumns();
    m_model->endRemoveColumns();
}

ColumnHeader* ListView::column(int index1) const {
    if (index1 < 1 || index1 > columnCount())
        raiseListError(ErrIndexOutOfBounds);
    return m_columns[std::size_t(index1 - 1)].get();
}

ColumnHeader* ListView::columnByKey(const QString& key) const {
    if (key.isEmpty())
        return nullptr;
    for (const auto& c : m_columns)
        if (c->key().compare(key, Qt::CaseInsensitive) == 0)
            return c.get();
    return nullptr;
}

void ListView::renumberColumns() {
    for (int i = 0; i < columnCount(); ++i)
        m_columns[std::size_t(i)]->m_index = i + 1;
}

void ListView::headerChanged(int col) {
    if (col >= 0 && col < columnCount())
        emit m_model->headerDataChanged(Qt::Horizontal, col, col);
}

void ListView::applyColumnWidth(int col) {
    if (col < 0 || col >= columnCount())
        return;
    const double w = m_columns[std::size_t(col)]->width();
    QHeaderView* header = m_view->header();
    m_applyingWidth = true;
    if (w <= 0) {
        // Nothing visible changes: the view need not schedule a repaint of its columns.
        const QSignalBlocker quiet(header);
        header->setSectionHidden(col, true);
    } else {
        header->setSectionHidden(col, false);
        header->resizeSection(col, twipsToPixelsX(w));
    }
    m_applyingWidth = false;
}

// -- rows --

ListItem* ListView::addItem(const QString& text) {
    const bool wasEmpty = m_items.empty();
    auto item = std::unique_ptr<ListItem>(new ListItem(this));
    item->m_cells.push_back(text);
    ListItem* result = item.get();
    const int pos = m_sorted ? sortedPosition(result->cell(m_sortKey), -1) : count();
    m_model->beginInsertRows(QModelIndex(), pos, pos);
    m_items.insert(m_items.begin() + pos, std::move(item));
    renumberRows(pos);
    m_model->endInsertRows();
    if (wasEmpty && !selectedItem())
        setSelectedItem(result);
    return result;
}

ListItem* ListView::item(int index1) const {
    if (index1 < 1 || index1 > count())
        raiseListError(ErrIndexOutOfBounds);
    return m_items[std::size_t(index1 - 1)].get();
}

void ListView::removeItem(int index1) {
    if (index1 < 1 || index1 > count())
        raiseListError(ErrIndexOutOfBounds);
    const int pos = index1 - 1;
    m_model->beginRemoveRows(QModelIndex(), pos, pos);
    m_items.erase(m_items.begin() + pos);
    renumberRows(pos);
    m_model->endRemoveRows();
}

void ListView::clear() {
    m_model->beginResetModel();
    m_items.clear();
    m_model->endResetModel();
}

ListItem* ListView::selectedItem() const {
    const QModelIndexList rows = m_view->selectionModel()->selectedRows();
    if (rows.isEmpty() || rows.first().row() >= count())
        return nullptr;
    return m_items[std::size_t(rows.first().row())].get();
}

void ListView::setSelectedItem(ListItem* item) {
    QItemSelectionModel* sel = m_view->selectionModel();
    if (!item) {
        sel->clearSelection();
        return;
    }
    if (item->m_owner != this)
        raiseListError(ErrInvalidCall);
    sel->setCurrentIndex(m_model->index(item->m_row, 0),
                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void ListView::renumberRows(int from) {
    for (int i = std::max(0, from); i < count(); ++i)
        m_items[std::size_t(i)]->m_row = i;
}

// Cell changes reach the view in one notice per turn of the event loop: a notice per cell
// would cost the view a search per cell, and the screen only needs the final state.
void ListView::cellChanged(ListItem* item, int col) {
    if (m_sorted && col == m_sortKey) {
        const int to = sortedPosition(item->cell(col), item->m_row);
        if (to != item->m_row)
            moveRow(item->m_row, to);
    }
    if (!m_changesPending) {
        m_changesPending = true;
        QMetaObject::invokeMethod(this, &ListView::flushChanges, Qt::QueuedConnection);
    }
}

void ListView::flushChanges() {
    if (!m_changesPending)
        return;
    m_changesPending = false;
    if (count() > 0 && columnCount() > 0)
        emit m_model->dataChanged(m_model->index(0, 0),
                                  m_model->index(count() - 1, columnCount() - 1),
                                  {Qt::DisplayRole});
}

// -- sorting --

void ListView::setColumnClicksEnabled(bool on) {
    m_view->header()->setSectionsClickable(on);
}

void ListView::setSorted(bool on) {
    m_sorted = on;
    sortRows();
}

void ListView::setSortKey(int key) {
    if (key < 0)
        raiseListError(ErrInvalidProperty);
    m_sortKey = key;
    sortRows();
}

void ListView::setSortOrder(int order) {
    if (order != 0 && order != 1)
        raiseListError(ErrInvalidProperty);
    m_sortOrder = order;
    sortRows();
}

int ListView::compareCells(const QString& a, const QString& b) const {
    const int c = m_collation->collator.compare(a, b);
    return m_sortOrder == 1 ? -c : c;
}

// Where a row with this sort value goes: after every row that sorts before it or equal to it.
// skipRow is the row being moved (left out of the search), -1 for a new row.
int ListView::sortedPosition(const QString& value, int skipRow) const {
    const int n = count() - (skipRow >= 0 ? 1 : 0);
    auto rowAt = [&](int j) { return (skipRow >= 0 && j >= skipRow) ? j + 1 : j; };
    int lo = 0;
    int hi = n;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (compareCells(value, m_items[std::size_t(rowAt(mid))]->cell(m_sortKey)) < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

void ListView::moveRow(int from, int to) {
    const int dest = to > from ? to + 1 : to;
    m_model->beginMoveRows(QModelIndex(), from, from, QModelIndex(), dest);
    auto item = std::move(m_items[std::size_t(from)]);
    m_items.erase(m_items.begin() + from);
    m_items.insert(m_items.begin() + to, std::move(item));
    renumberRows(std::min(from, to));
    m_model->endMoveRows();
}

// Reorders the rows by the sort column, stable. A result column repeats a few texts (the
// wheels, the outcomes): each distinct text is collated once, its place among the others
// becomes a rank, and the rows are placed by rank. Equal texts collate equal, so the order is
// the one a collation key per row gives.
void ListView::sortRows() {
    if (!m_sorted || count() < 2)
        return;
    const int n = count();
    std::vector<QString> texts;
    texts.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i)
        texts.push_back(m_items[std::size_t(i)]->cellText(m_sortKey));

    // Texts that collate equal share a rank; descending reverses the ranks, not the rows.
    int ranks = 0;
    std::vector<int> rank = vb::ranghiCollazione(m_collation->collator, texts, ranks);
    if (m_sortOrder == 1)
        for (int& r : rank)
            r = ranks - 1 - r;

    // Rows counted into their ranks' places, each rank in the rows' present order.
    std::vector<int> start(std::size_t(ranks) + 1, 0);
    for (const int r : rank)
        ++start[std::size_t(r) + 1];
    for (std::size_t r = 1; r < start.size(); ++r)
        start[r] += start[r - 1];
    std::vector<int> perm(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        perm[std::size_t(start[std::size_t(rank[std::size_t(i)])]++)] = i;
    applyRowOrder(perm);
}

const QCollator& ListView::collator() const {
    return m_collation->collator;
}

void ListView::setRowOrder(const std::vector<int>& order, int sortKey, int sortOrder) {
    if (sortKey < 0 || (sortOrder != 0 && sortOrder != 1))
        raiseListError(ErrInvalidProperty);
    const int n = count();
    if (int(order.size()) != n)
        raiseListError(ErrInvalidCall);
    std::vector<bool> seen(order.size(), false);
    for (const int row : order) {
        if (row < 0 || row >= n || seen[std::size_t(row)])
            raiseListError(ErrInvalidCall);
        seen[std::size_t(row)] = true;
    }
    applyRowOrder(order);
    m_sortKey = sortKey;
    m_sortOrder = sortOrder;
    m_sorted = true;
}

// Moves every row to its place in one layout change: persistent indexes (the selection, the
// current row) follow their rows.
void ListView::applyRowOrder(const std::vector<int>& perm) {
    const int n = count();
    bool identity = true;
    for (int i = 0; i < n && identity; ++i)
        identity = perm[std::size_t(i)] == i;
    if (identity)
        return;

    static_cast<ReportView*>(m_view)->rowsKept();
    emit m_model->layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newRow(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        newRow[std::size_t(perm[std::size_t(i)])] = i;
    const QModelIndexList from = m_model->persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& idx : from)
        to.append(idx.isValid() && idx.row() < n
                      ? m_model->index(newRow[std::size_t(idx.row())], idx.column())
                      : QModelIndex());
    std::vector<std::unique_ptr<ListItem>> reordered;
    reordered.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i)
        reordered.push_back(std::move(m_items[std::size_t(perm[std::size_t(i)])]));
    m_items = std::move(reordered);
    renumberRows();
    m_model->changePersistentIndexList(from, to);
    emit m_model->layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    static_cast<ReportView*>(m_view)->layOutNow();
}

std::vector<RepaintLock::Part> ListView::rowsAndChangedHeaders() const {
    std::vector<RepaintLock::Part> parts{{m_view->viewport(), {}}};
    QHeaderView* header = m_view->header();
    if (m_allHeadersUnpainted) {
        parts.push_back({header->viewport(), {}});
    } else if (!m_headersUnpainted.empty()) {
        QRegion sections;
        for (const int c : m_headersUnpainted)
            sections += QRect(header->sectionViewportPosition(c), 0, header->sectionSize(c),
                              header->viewport()->height());
        parts.push_back({header->viewport(), sections});
    }
    return parts;
}

// A header change while the headers cannot repaint is lost to them: kept until they paint.
void ListView::headersChanged(int first, int last) {
    if (m_view->header()->viewport()->updatesEnabled())
        return;
    if (first < 0 || last >= columnCount())
        m_allHeadersUnpainted = true;
    else
        for (int c = first; c <= last; ++c)
            m_headersUnpainted.insert(c);
}

// -- header pictures --

void ListView::setColumnHeaderIcons(const ImageList* images) {
    m_headerIcons = images ? std::make_unique<ImageList>(*images) : nullptr;
    if (columnCount() > 0)
        emit m_model->headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

} // namespace vb
