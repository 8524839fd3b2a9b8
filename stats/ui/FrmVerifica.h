#pragma once

#include "archive/DrawArchive.h"
#include "stats/verifica/Verifica.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

class KwGraficoXY;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTableWidget;

// "Verifica storica": how the forecasts of a run would have fared on the archive, against pure
// chance. The work runs on a pool of threads; this window only shows it.
class FrmVerifica : public QDialog {
    Q_OBJECT
public:
    // Vantero's own choices, which the check takes as they are.
    struct Scelte {
        std::vector<int> ruote; // host wheel numbers
        int k = 3;
        bool cicloTeorico = true;
        bool esatta = false;
    };

    FrmVerifica(const orvalis::DrawArchive& archivio, Scelte scelte, QWidget* parent = nullptr);
    ~FrmVerifica() override;

    bool inCorso() const { return m_verifica != nullptr; }
    // Asks the work to stop and waits for it (a few milliseconds at most).
    void fermaEAttendi();
    // The last finished check, complete or stopped.
    const verifica::Risultato* risultato() const { return m_risultato ? &*m_risultato : nullptr; }

    QLabel* LabScelte;
    QSpinBox* TxtDa;
    QSpinBox* TxtA;
    QLabel* LabDataDa;
    QLabel* LabDataA;
    QSpinBox* TxtColpi;
    QComboBox* CmbEsito;
    QSpinBox* TxtPasso;
    QLabel* LabNota; // the step's consequence and the estimated time
    QPushButton* CmdAvvia;
    QProgressBar* Barra;
    QLabel* LabTempo; // time left
    QLabel* LabStato;
    QTableWidget* Tabella;
    KwGraficoXY* Grafico;
    QWidget* TitoloY;       // the chart's y heading, beside it
    QLabel* LabSpiegazione; // the table's note, with the buttons below the scrolling part
    QPushButton* CmdEsporta;
    QPushButton* CmdChiudi;
    // Everything above the note and the buttons: it scrolls when the screen is too small.
    QScrollArea* Scorrimento;

    // The size the window opens at: its own, or the available part of `schermo` if smaller.
    static QSize dimensioneIniziale(const QRect& schermo);

signals:
    void concluso();

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    verifica::Impostazioni impostazioni() const;
    void CmdAvvia_Click();
    void CmdEsporta_Click();
    void avvia();
    void avanzamento();
    void fine();
    void mostra(const verifica::Risultato& r);
    static QString statoCompleto(const verifica::Risultato& r);
    void disegnaCurva(const verifica::Riepilogo& s);
    void campiCambiati();
    void colpiCambiati(int colpi);
    void aggiornaStima();
    void abilitaCampi(bool on);

    std::shared_ptr<const orvalis::DrawArchive> m_archivio;
    Scelte m_scelte;
    std::unique_ptr<verifica::Verifica> m_verifica;
    QThreadPool m_pool; // the thread that leads the work; destroyed first, so it waits for it
    QFutureWatcher<verifica::Risultato> m_lavoro;
    QTimer m_orologio;
    QElapsedTimer m_tempo;
    std::optional<verifica::StimaTempo> m_stimaTempo;
    std::optional<verifica::Risultato> m_risultato;
    QFutureWatcher<double> m_stima;
    QTimer m_rinvioStima;
    int m_colpi = 9;
};
