#pragma once

#include "archive/update/ArchiveUpdate.h"
#include "chart/KwGraficoXY.h"
#include "platform/Controls.h"
#include "platform/ImageList.h"
#include "platform/ListView.h"
#include "sortlist/ui/ClsSortListView.h"
#include "stats/engine/PresenzaCiclo.h"
#include "stats/ui/PannelloArchivio.h"

#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class FrmVerifica;
namespace vb {
class FramePacer;
}

namespace vantero {

// The statistics window of Vantero: the choices, the run and its results.
class Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Form1(QWidget* parent = nullptr);
    ~Form1() override;

    // The window's start-up in one go: PreparaFinestra, then CompletaAvvio.
    void Form_Load();
    // What the window shows before the archive: title, choice lists, colours, the remembered
    // choices. What works on the archive stays off (the draw selector has nothing to select)
    // until CompletaAvvio.
    void PreparaFinestra();
    // The rest, which may follow the window's first sight: the icon, the host on the archive
    // (a damaged archive of the user's own asks whether to go on with the included one; "No"
    // raises ModOrvalisScript::AvvioRifiutato), the draw selector on the latest draw, the list,
    // the chart and the controls that need the archive.
    void CompletaAvvio();
    // From the end of CompletaAvvio.
    bool archivioPronto() const { return m_archivioPronto; }

    void LoadCombo();
    void LoadColori();
    void AbilitaButton();
    void AbilitaPbExport();
    // Empties the list and the chart; `motivo` ("è cambiata la quantità") tells the status
    // panel why, when there were rows to lose.
    void Azzera(const QString& motivo = QString());
    std::int16_t GetIdRuotaByName(const QString& sNome) const;

    void EseguiStat();
    // The run's window for a wheel, into the run's matrix; true when a row may be written.
    bool CalcolaPresCiclo(std::int16_t Ruota);
    void CercaColonna(std::int16_t nClasse, std::int16_t nRuota);
    void DisegnaGrafico();

    // True from the press of "ESEGUI" until the run has unwound.
    bool running() const { return m_running; }
    // Combinations tried by the searches of the last run.
    std::int64_t tentativi() const { return m_tentativi; }

    // Controls, by their names in the window's design.
    vb::SSPanel* SSPanel1;
    vb::SSPanel* SSPanel2;
    vb::SSPanel* PanPerc;
    std::array<vb::Label*, 3> Label1;
    vb::Label* LabIdEstr;
    vb::Label* LabRuota;
    vb::HScrollBar* HScroll1;
    vb::ComboList* CmbQuantita;
    vb::ComboList* CmbAmpiezzaDerivata;
    vb::PictureButton* Command1;
    PannelloArchivio* PanArchivio; // date of the selected draw, archive in use, its update
    vb::PictureButton* PbExport;
    vb::PictureButton* PbVerifica;               // opens "Verifica storica"
    QToolButton* PbAiuto = nullptr;              // "?": help and "Informazioni"
    std::array<vb::ToggleCheck*, 12> ChkRuota{}; // 1..11
    vb::CheckBox* ChkClearList;
    vb::CheckBox* ChkRicercaEsatta; // the true optimum instead of the random search
    vb::ListView* ListView1;
    vb::ImageList ImageList3; // the sort arrows of the list's headers
    KwGraficoXY* KwGraficoXY1;
    QMenu* mnu;        // the pop-up menu of the list, never on a menu bar
    QAction* mnuCopia; // "Copia numeri"
    QMenu* mnuRuote;   // pop-up menu of the wheel toggles
    QAction* mnuSelezionaTutte;
    QAction* mnuDeselezionaTutte;

    // State of the window.
    std::int16_t mStopRichiesto = 0;
    std::int16_t mAmpiezzaCiclo = 0;
    stats::PresenceMatrix mPresCiclo;
    std::array<std::int32_t, 10> mColori{};
    std::unique_ptr<ClsSortListView> mSortLista;

    static QString windowTitleFor(int major, int minor, int revision);

    // What the message of an error that ends the program adds: where the archive is, and where
    // the rows on screen were saved (or that they are lost).
    QString testoUscitaForzata() const;

    // A finished update: serve the new archive at once and select its latest draw.
    void ArchivioAggiornato(orvalis::UpdateResult& r);

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Command1_Click();
    void ListView1_MouseDown(int Button);
    void mnuCopia_Click();
    // The list from `listTop` down to the chart; false, and nothing moved, when too low.
    bool Form_Resize(int listTop);
    void HScroll1_Change();
    // Each entry of the width list says how many draws it gives for the chosen quantity.
    void SuggerimentiAmpiezza();
    // The status panel when nothing else is to be said: what is missing to run, or nothing.
    QString statoInAttesa() const;
    int ruoteScelte() const;
    // The tool band: the archive corner right of "ESEGUI" when the window is wide enough,
    // otherwise on rows of its own below, the band growing to hold them; then the list and
    // the chart follow the band's height.
    void DisponiBanda();
    void PbExport_Click();
    void PbAggiornaArchivio_Click();
    void PbVerifica_Click();
    // The draw selector on the archive's latest draw, and the panel that describes it.
    void MostraUltimaEstrazione();
    void setInputsEnabled(bool on);
    // While a run adds rows, the list shows them only at the run's frames that have new ones:
    // each repaint of it redraws every row. Off, it repaints at once and then as usual.
    void TrattieniLista(bool on);
    // Lets the window's events through during a run; when a frame is due, paints the window,
    // the list's new rows with it.
    void Respira();
    void impostaRuote(bool scelte);
    double selectedDraw() const;

    // What a run reads, taken once when it starts: the window's events during the run (a
    // click, a sort, a resize) never change what the rest of the run computes.
    struct SceltaEsecuzione {
        std::int32_t estrazione = 0;
        std::int16_t quantita = 0;
        bool esatta = false;
        std::vector<std::int16_t> ruote; // host numbers, in the toggles' order
        int data = 0;                    // of the draw, yyyymmdd
        int archivioFinoAl = 0;          // the archive's last date, yyyymmdd
    };
    SceltaEsecuzione m_esecuzione;
    stats::StatoFinestra m_statoFinestra; // of the last CalcolaPresCiclo
    // The chart's own window: drawing it never touches the matrix a run is searching.
    stats::PresenceMatrix m_presGrafico;
    // No row drawn on the chart since it was last emptied. A new chart counts as empty: it
    // draws its axes at its first resize, when it first shows.
    bool m_graficoVuoto = true;
    bool m_ridisegnoPianificato = false;
    bool m_listaTrattenuta = false;
    bool m_righeNuove = false;               // added since the list last showed them
    std::unique_ptr<vb::FramePacer> m_ritmo; // the window's repaints during a run
    bool m_running = false;
    bool m_closeAfterRun = false;
    bool m_shown = false;
    bool m_archivioPronto = false;
    QPointer<FrmVerifica> m_verifica;
    bool m_geometriaRicordata = false;
    std::int64_t m_tentativi = 0;
};

// The window, then its archive right after the window is first on screen, then the event loop
// until it closes: the program's exit status (1 when the user gives up over a damaged archive
// of their own).
int apriFinestra();

} // namespace vantero
