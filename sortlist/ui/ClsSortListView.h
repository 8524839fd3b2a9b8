#pragma once

#include <QObject>
#include <QPointer>

namespace vb {
class ColumnHeader;
class ListView;
} // namespace vb

// Makes a report list sortable by column: a header click sorts by that column, a second click
// on the same column reverses the order; numbers sort by value, dates by time, texts as texts.
// The sorted header shows image 1 (ascending) or 2 (descending) of the list's header images.
class ClsSortListView : public QObject {
    Q_OBJECT
public:
    explicit ClsSortListView(QObject* parent = nullptr);
    ~ClsSortListView() override;

    // Switches sorting on or off; off also stops the bound list keeping its rows in order.
    void setEseguiOrdinamento(bool value);

    // The bound list (null = none); its header clicks arrive here while bound.
    void setListViewObj(vb::ListView* list);
    vb::ListView* ListViewObj() const;

    // Sorts column idCol (1-based) in order TipoOrd (0 ascending, 1 descending), when the list
    // holds more than one row. Raises VbError 91 with no list bound, 6 for an order beyond 16 bits.
    void Ordina(qint16 idCol, qint32 TipoOrd);
    // Repeats the last sort; nothing before the first one.
    void Aggiorna();
    // Takes the icon off every header. Raises VbError 91 with no list bound.
    void RimuoviIconaHeadLv();

    // The state, for whoever needs to show it.
    qint16 ultimaColonna() const { return mvarUltimaColonna; }
    qint16 tipoOrd() const { return mvarTipoOrd; }
    bool eseguiOrdinamento() const { return mvarEseguiOrdinamento; }

signals:
    // Raised at the end of every completed sort with the sorted column.
    void OrdinamentoEseguito(qint16 col);
    // Raised when a sort could not be done, with the reason in Italian; the rows stay as they
    // were.
    void OrdinamentoNonRiuscito(qint16 col, const QString& motivo);

private:
    void mvarListViewObj_ColumnClick(vb::ColumnHeader* columnHeader);
    void OrdinaColonna(qint16 col, bool toggle);
    void Riordina(vb::ListView& lv, qint16 col, int tipo);
    void ImpostaIconaHead(qint16 col);
    int TipoColonna(qint16 col);

    QPointer<vb::ListView> mvarListViewObj;
    qint16 mvarUltimaColonna = -1;
    qint16 mvarTipoOrd = 0;
    bool mvarEseguiOrdinamento = false;
    QMetaObject::Connection mClick;
};
