#include "sortlist/ui/ClsSortListView.h"

#include "core/VbError.h"
#include "platform/ListView.h"
#include "platform/RepaintLock.h"
#include "platform/Screen.h"
#include "sortlist/engine/SortKeys.h"

#include <QMetaMethod>

#include <limits>
#include <vector>

namespace {

// The text of column col (1-based) of a row.
QString testoCella(const vb::ListItem& item, int col) {
    return col == 1 ? item.text() : item.subItem(col - 1);
}

} // namespace

ClsSortListView::ClsSortListView(QObject* parent) : QObject(parent) {}

ClsSortListView::~ClsSortListView() {
    disconnect(mClick);
}

void ClsSortListView::setEseguiOrdinamento(bool value) {
    mvarEseguiOrdinamento = value;
    if (!value && mvarListViewObj)
        mvarListViewObj->setSorted(false);
}

void ClsSortListView::setListViewObj(vb::ListView* list) {
    disconnect(mClick);
    mClick = {};
    mvarListViewObj = list;
    if (list)
        mClick = connect(list, &vb::ListView::columnClick, this,
                         &ClsSortListView::mvarListViewObj_ColumnClick);
}

vb::ListView* ClsSortListView::ListViewObj() const {
    return mvarListViewObj.data();
}

void ClsSortListView::Ordina(qint16 idCol, qint32 TipoOrd) {
    if (!mvarListViewObj)
        throw vb::VbError(vb::ErrObjectNotSet);
    if (mvarListViewObj->count() > 1) {
        if (TipoOrd < std::numeric_limits<qint16>::min() ||
            TipoOrd > std::numeric_limits<qint16>::max())
            throw vb::VbError(vb::ErrOverflow);
        mvarTipoOrd = qint16(TipoOrd);
        OrdinaColonna(idCol, false);
    }
}

void ClsSortListView::Aggiorna() {
    if (mvarUltimaColonna >= 0)
        OrdinaColonna(mvarUltimaColonna, false);
}

void ClsSortListView::RimuoviIconaHeadLv() {
    if (!mvarListViewObj)
        throw vb::VbError(vb::ErrObjectNotSet);
    for (int i = 1; i <= mvarListViewObj->columnCount(); ++i)
        mvarListViewObj->column(i)->setIcon(0);
}

void ClsSortListView::mvarListViewObj_ColumnClick(vb::ColumnHeader* columnHeader) {
    if (columnHeader)
        OrdinaColonna(qint16(columnHeader->index()), true);
}

// The one routine that sorts. A sort that fails leaves the rows as they were and says why; the
// pointer, the repaint lock and the columns of the list are put back whichever way it ends.
void ClsSortListView::OrdinaColonna(qint16 col, bool toggle) {
    vb::BusyPointer busy;
    if (!mvarEseguiOrdinamento)
        return;
    try {
        vb::ListView* lv = mvarListViewObj.data();
        if (!lv)
            throw vb::VbError(vb::ErrObjectNotSet);
        vb::RepaintLock lock(lv);

        const int tipo = TipoColonna(col);
        if (toggle)
            mvarTipoOrd = (col == mvarUltimaColonna && mvarTipoOrd == 0) ? 1 : 0;
        mvarUltimaColonna = col;
        lv->setSorted(false);
        Riordina(*lv, col, tipo);
        ImpostaIconaHead(col);
        // With nobody to hear of the sort while the list is locked, only the rows and the
        // headers have changed: the rest of the list need not be painted again.
        if (!isSignalConnected(QMetaMethod::fromSignal(&ClsSortListView::OrdinamentoEseguito)))
            lock.changedOnly(lv->rowsAndChangedHeaders());
        emit OrdinamentoEseguito(col);
    } catch (const vb::VbError& e) {
        emit OrdinamentoNonRiuscito(col, QString::fromStdString(e.reportText()));
    } catch (const std::exception& e) {
        emit OrdinamentoNonRiuscito(col, QString::fromLocal8Bit(e.what()));
    }
}

// Text columns through the list's own sort; numbers and dates by keys computed once per cell,
// the rows then put in place in one step. The list is left sorted on a column beyond its
// columns: every cell there reads empty, so later rows keep the places they are given.
void ClsSortListView::Riordina(vb::ListView& lv, qint16 col, int tipo) {
    if (tipo == sortlist::TipoTesto) {
        lv.setSortKey(col - 1);
        lv.setSortOrder(mvarTipoOrd);
        lv.setSorted(true);
        return;
    }
    // The cells are read where the rows keep them: a copy of each would cost as much as its key.
    std::vector<QStringView> celle(std::size_t(lv.count()));
    for (std::size_t i = 0; i < celle.size(); ++i)
        celle[i] = lv.item(int(i) + 1)->cellText(col - 1);
    sortlist::ChiaviColonna chiavi;
    if (!chiavi.calcolaSulPosto(celle, tipo, lv.collator()))
        throw vb::VbError(vb::ErrTypeMismatch);
    lv.setRowOrder(chiavi.ordine(mvarTipoOrd == 1), lv.columnCount(), mvarTipoOrd);
}

void ClsSortListView::ImpostaIconaHead(qint16 col) {
    try {
        vb::ListView* lv = mvarListViewObj.data();
        if (!lv)
            throw vb::VbError(vb::ErrObjectNotSet);
        for (int i = 1; i <= lv->columnCount(); ++i) {
            vb::ColumnHeader* h = lv->column(i);
            h->setIcon(h->index() == col ? (mvarTipoOrd == 1 ? 2 : 1) : 0);
        }
    } catch (const std::exception&) {
    }
}

// The kind of a column: its first non-empty cell decides.
int ClsSortListView::TipoColonna(qint16 col) {
    vb::ListView* lv = mvarListViewObj.data();
    if (!lv)
        throw vb::VbError(vb::ErrObjectNotSet);
    for (int i = 1; i <= lv->count(); ++i) {
        const QString testo = testoCella(*lv->item(i), col);
        if (!testo.isEmpty())
            return sortlist::TipoDaCella(testo);
    }
    return sortlist::TipoTesto;
}
