#pragma once

#include "platform/RepaintLock.h"

#include <QCollator>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <memory>
#include <set>
#include <vector>

class QTreeView;

namespace vb {

class ImageList;
class ListView;
class ListViewModel;

// One column of a report list. Its position (index) is 1-based: column 1 shows the items'
// own text, column n their sub-item n - 1.
class ColumnHeader {
public:
    int index() const { return m_index; }
    QString key() const { return m_key; }
    QString text() const { return m_text; }
    void setText(const QString& text);
    // Width in twips; 0 hides the column.
    double width() const { return m_width; }
    void setWidth(double twips);
    Qt::Alignment alignment() const { return m_align; }
    // Number of a picture of the list's header image list; 0 = none.
    int icon() const { return m_icon; }
    void setIcon(int image);
    // Shown when the pointer rests on the header; empty = the list's own tool tip.
    QString toolTip() const { return m_toolTip; }
    void setToolTip(const QString& text) { m_toolTip = text; }

private:
    friend class ListView;
    ColumnHeader(ListView* owner, QString key, QString text, double width, Qt::Alignment align)
        : m_owner(owner), m_key(std::move(key)), m_text(std::move(text)), m_width(width),
          m_align(align) {}
    ListView* m_owner;
    QString m_key;
    QString m_text;
    double m_width;
    Qt::Alignment m_align;
    QString m_toolTip;
    int m_icon = 0;
    int m_index = 0;
};

// One row of a report list: its text (column 1) and its sub-items (columns 2 and on).
class ListItem {
public:
    // 1-based position in display order.
    int index() const { return m_row + 1; }
    QString text() const { return cell(0); }
    void setText(const QString& text);
    // Sub-item i belongs to column i + 1; i runs from 1 to the number of columns - 1, any other
    // i raises VbError 380. A sub-item never written reads "".
    QString subItem(int i) const;
    void setSubItem(int i, const QString& text);
    // The text of column i + 1 (0 the item's text, i its sub-item i) as the row holds it, for
    // reading a whole column without copies; "" for a cell never written or beyond the columns.
    const QString& cellText(int i) const;
    bool selected() const;
    // The tool tip of one cell: 0 the item's text, i its sub-item i (the same range as
    // subItem). Empty = the list's own tool tip.
    QString cellToolTip(int i) const;
    void setCellToolTip(int i, const QString& text);
    // A value of the program's own, kept with the row wherever sorting moves it.
    QVariant tag() const { return m_tag; }
    void setTag(const QVariant& tag) { m_tag = tag; }

private:
    friend class ListView;
    friend class ListViewModel;
    explicit ListItem(ListView* owner) : m_owner(owner) {}
    QString cell(int col) const {
        return col >= 0 && col < int(m_cells.size()) ? m_cells[std::size_t(col)] : QString();
    }
    QString tip(int col) const {
        return col >= 0 && col < int(m_tips.size()) ? m_tips[std::size_t(col)] : QString();
    }
    ListView* m_owner;
    std::vector<QString>
        m_cells; // [0] text, [i] sub-item i; shorter than the columns when unwritten
    std::vector<QString> m_tips; // as m_cells
    QVariant m_tag;
    int m_row = 0;
};

// A list control in report view: columns with headers, rows of texts, single full-row selection,
// and a built-in sort that keeps the rows ordered by the text of one column (locale collation,
// case-insensitive) while it is on.
class ListView : public QWidget {
    Q_OBJECT
public:
    explicit ListView(QWidget* parent = nullptr);
    ~ListView() override;

    // Columns.
    // Adds a column at the 1-based position index (-1 = last). The key must be empty or unique.
    ColumnHeader* addColumn(const QString& key, const QString& text, double widthTwips,
                            Qt::Alignment align = Qt::AlignLeft, int index = -1);
    // Removes the column with this key; raises VbError 35601 when there is none.
    void removeColumn(const QString& key);
    void removeColumnAt(int index1);
    int columnCount() const { return int(m_columns.size()); }
    // The column at a 1-based position; raises VbError 35600 outside 1..columnCount.
    ColumnHeader* column(int index1) const;
    // The column with this key, or null.
    ColumnHeader* columnByKey(const QString& key) const;

    // Rows, in display order.
    int count() const { return int(m_items.size()); }
    // Appends a row (when sorted: inserted where the sort puts it). The first row added to an
    // empty list becomes the selected one, as the system's list does.
    ListItem* addItem(const QString& text);
    // The row at a 1-based position; raises VbError 35600 outside 1..count.
    ListItem* item(int index1) const;
    void removeItem(int index1);
    void clear();
    ListItem* selectedItem() const;
    void setSelectedItem(ListItem* item);

    // The control's own sort. sortKey: 0 = item text, k = sub-item k; sortOrder: 0 ascending,
    // 1 descending. While sorted is on, every change of these, of a row or of its sort cell
    // keeps the rows in order.
    bool sorted() const { return m_sorted; }
    void setSorted(bool on);
    void setSortKey(int key);
    void setSortOrder(int order);
    // The text order of the built-in sort (Italian, case-insensitive), for callers that order
    // rows by keys of their own.
    const QCollator& collator() const;
    // Puts the rows in an order the caller has worked out and leaves the built-in sort on for
    // sortKey and sortOrder without sorting again: order[i] is the current 0-based row that
    // goes to place i. One layout change for the view; the selection and the current row stay
    // on their rows. Raises VbError 380 for a bad sort order or key, 5 when order is not a
    // permutation of the rows.
    void setRowOrder(const std::vector<int>& order, int sortKey, int sortOrder);

    // Whether a click on a header emits columnClick (and looks clickable).
    void setColumnClicksEnabled(bool on);

    // Pictures for the column headers (null = none). The list keeps its own copy, so the
    // window's image list may go before the list does.
    void setColumnHeaderIcons(const ImageList* images);

    // The Qt view inside, for layout and tests.
    QTreeView* view() const { return m_view; }
    // What shows the rows, and the column headers changed while the list could not repaint:
    // all that a new row order and new header pictures need repainted.
    std::vector<RepaintLock::Part> rowsAndChangedHeaders() const;
    // How many times the rows area has been painted so far (for measuring repaints).
    int repaintCount() const { return m_repaints; }

signals:
    void columnClick(vb::ColumnHeader* column);
    // A left click on a row, or a row chosen from the keyboard, after the selection moved to it.
    void itemClick(vb::ListItem* item);
    // Any mouse press on the rows area, after the selection update. button: 1 left, 2 right,
    // 4 middle; shift: 1 shift, 2 ctrl, 4 alt; x, y in twips from the rows area's corner.
    void mouseDown(int button, int shift, double x, double y);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class ColumnHeader;
    friend class ListItem;
    friend class ListViewModel;

    void renumberColumns();
    void renumberRows(int from = 0);
    void cellChanged(ListItem* item, int col);
    void headerChanged(int col);
    void applyColumnWidth(int col);
    void sortRows();
    int sortedPosition(const QString& value, int skipRow) const;
    void moveRow(int from, int to);
    void applyRowOrder(const std::vector<int>& perm);
    int compareCells(const QString& a, const QString& b) const;
    void emitMouseDown(QMouseEvent* e);
    void flushChanges();

    std::vector<std::unique_ptr<ColumnHeader>> m_columns;
    std::vector<std::unique_ptr<ListItem>> m_items;
    ListViewModel* m_model = nullptr;
    QTreeView* m_view = nullptr;
    std::unique_ptr<ImageList> m_headerIcons;
    bool m_sorted = false;
    int m_sortKey = 0;
    int m_sortOrder = 0;
    bool m_changesPending = false;
    bool m_applyingWidth = false;
    int m_repaints = 0;
    // Header sections changed while the headers could not repaint, until they paint again.
    std::set<int> m_headersUnpainted;
    bool m_allHeadersUnpainted = false;
    void headersChanged(int first, int last);
    struct Collation;
    std::unique_ptr<Collation> m_collation;
};

} // namespace vb
