/*
 * Builds the dialog that judges past forecasts on the draws after them and sets the share won
 * beside pure chance. The fields become one verifica::Impostazioni, checked by
 * ControllaImpostazioni and used both for a short timed sample, which feeds the estimate in the
 * note, and for the run. A run goes from avvia to a worker thread, is polled by avanzamento and
 * returns through fine, which keeps the result and has mostra fill table and chart. The worker
 * reaches m_verifica through a plain pointer, so it must be stopped and waited for before that
 * object goes.
 */
#include "stats/ui/FrmVerifica.h"

#include "chart/KwGraficoXY.h"
#include "platform/FileDialog.h"
#include "platform/MsgBox.h"
#include "platform/Variant.h"
#include "stats/engine/PresenzaCiclo.h"
#include "stats/ui/Aiuto.h"
#include "stats/verifica/Probabilita.h"
#include "stats/verifica/Tabelle.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QSpinBox>
#include <QSplitter>
#include <QStandardPaths>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

QString durata(double secondi) {
    return verifica::TestoDurata(secondi);
}

// The chart's y heading, reading upwards beside it: the chart keeps only the width of a "W" for
// its own heading, less than a line of text, so there it would run over the scale's figures.
class TitoloVerticale final : public QWidget {
public:
    // The Fixed width keeps the layout from giving the heading more than one line of text, while
    // its height follows the chart beside it.
    TitoloVerticale(const QString& testo, QWidget* parent) : QWidget(parent), m_testo(testo) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    }
    // Width and height are swapped with respect to the text, which is painted turned by 90
    // degrees: the line's height makes the width and the text's length the height.
    QSize sizeHint() const override {
        return {fontMetrics().height() + 4, fontMetrics().horizontalAdvance(m_testo) + 8};
    }
    // A minimum height of 0 lets the splitter shrink the chart's pane below the length of the
    // heading.
    QSize minimumSizeHint() const override { return {fontMetrics().height() + 4, 0}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The origin moves to the bottom left corner and the axes turn, so that x runs up the
        // widget and y to the right. That is why the rectangle to centre in is height() long and
        // width() high.
        p.translate(0, height());
        p.rotate(-90);
        p.drawText(QRect(0, 0, height(), width()), Qt::AlignCenter, m_testo);
    }

private:
    QString m_testo;
};

// One line on every column of the table.
const char* const kSuggerimentiColonne[] = {
    "La ruota; «Totale» le mette insieme ed è una prova sola",
    "Le previsioni giudicate su tutti i loro colpi; quelle aperte e quelle escluse non contano "
    "(le conta il suggerimento di ogni cella)",
    "Le previsioni vinte entro i colpi con almeno l'esito minimo",
    "Vinti su casi: la quota di previsioni vinte dal metodo",
    "La probabilità esatta che una combinazione qualsiasi con la stessa quantità di numeri, "
    "scelta alla cieca, vinca entro gli stessi colpi: quello che il metodo farebbe senza alcun "
    "potere",
    "Se il metodo valesse quanto il caso, la probabilità di un risultato non più probabile di "
    "quello visto (test binomiale esatto a due code). Vuoto se i casi si sovrappongono",
    "Il p-value della ruota corretto per le ruote verificate insieme (metodo di Holm): con molte "
    "ruote qualche p-value piccolo capita per puro caso. Il giudizio della ruota si basa su questo",
    "Sopra o sotto il caso quando il p-value (per le ruote, quello corretto) è sotto 0,05; "
    "altrimenti in linea con il caso. Nessuna promessa sulle prossime estrazioni",
};
// Draws are numbered from 1 to drawCount(); a number outside gives an empty string, so the label
// beside the field goes blank instead of asking the archive for a date it lacks.
QString dataDi(const orvalis::DrawArchive& a, int estrazione) {
    return estrazione >= 1 && estrazione <= a.drawCount() ? verifica::TestoData(a.date(estrazione))
                                                          : QString();
}

// A round top for the chart's percent scale and a step giving at most ten grid lines.
void scalaPercento(double massimo, int& alto, int& passo) {
    // Tries the steps from the finest and stops at the first that needs ten lines or fewer. For
    // 37.2 step 1 gives 38 lines and step 2 gives 19, then step 5 gives a top of 40 with 8 lines.
    // A maximum of 0 gives top 1 and step 1, so the scale is not empty.
    for (int p : {1, 2, 5, 10, 20}) {
        passo = p;
        // The 1e-9 absorbs rounding noise: a quotient a hair above 10 still counts as 10 and does
        // not add a step to the scale.
        alto = std::max(p, static_cast<int>(std::ceil(massimo / p - 1e-9)) * p);
        if (alto / p <= 10)
            break;
    }
    alto = std::min(alto, 100);
}

// Colours are packed with red in the lowest byte, green in the next and blue above it: this one is
// blue 200 alone, the one below red 230 with green 120.
constexpr std::int32_t kColoreMetodo = 200 * 65536;   // blue
constexpr std::int32_t kColoreCaso = 230 + 120 * 256; // orange

} // namespace

// Takes its own copy of the archive, held by a shared pointer that the estimate's task can share.
// The controls are built and given their defaults first, the signals connected afterwards, and the
// note and the estimate brought up to date once at the end.
FrmVerifica::FrmVerifica(const orvalis::DrawArchive& archivio, Scelte scelte, QWidget* parent)
    : QDialog(parent), m_archivio(std::make_shared<const orvalis::DrawArchive>(archivio)),
      m_scelte(std::move(scelte)) {
    setObjectName("FrmVerifica");
    setWindowTitle(QStringLiteral("Verifica storica"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setFont(parent ? parent->font() : font());
    // One thread is enough, since the pool only has to carry the call to esegui, which gets its
    // own thread count. A separate pool also means that a run does not queue behind the estimates,
    // which use the global one.
    m_pool.setMaxThreadCount(1);

    auto* layout = new QVBoxLayout(this);
    // All but the note and the buttons scrolls: on a small screen they stay in sight.
    Scorrimento = new QScrollArea(this);
    Scorrimento->setObjectName("Scorrimento");
    Scorrimento->setWidgetResizable(true);
    Scorrimento->setFrameShape(QFrame::NoFrame);
    auto* corpo = new QWidget(Scorrimento);
    auto* layCorpo = new QVBoxLayout(corpo);
    layCorpo->setContentsMargins(0, 0, 0, 0);

    // What Vantero was set to: the forecasts are the rows a run with these choices writes.
    auto* boxScelte = new QGroupBox(QStringLiteral("Previsioni di Vantero"), corpo);
    auto* layScelte = new QVBoxLayout(boxScelte);
    LabScelte = new QLabel(boxScelte);
    LabScelte->setWordWrap(true);
    layScelte->addWidget(LabScelte);
    LabScelte->setToolTip(QStringLiteral(
        "Le scelte della finestra di Vantero: ogni caso è la riga che un'esecuzione con queste "
        "scelte avrebbe scritto per quell'estrazione"));
    layCorpo->addWidget(boxScelte);
    {
        QStringList ruote;
        for (int r : m_scelte.ruote)
            ruote << verifica::NomeRuota(r);
        const int w = stats::AmpiezzaCiclo(m_scelte.cicloTeorico, m_scelte.k);
        LabScelte->setText(
            QStringLiteral(
                "Ruote: %1 · Quantità numeri: %2 · Ampiezza derivata: %3 (%4 estrazioni) · %5")
                .arg(ruote.isEmpty()
                         ? QStringLiteral("nessuna (sceglile nella finestra principale)")
                         : ruote.join(QStringLiteral(", ")))
                .arg(m_scelte.k)
                .arg(m_scelte.cicloTeorico ? QStringLiteral("CicloTeoricoEstratto")
                                           : QStringLiteral("CiclTeoEstr/QNum"))
                .arg(w)
                .arg(m_scelte.esatta ? QStringLiteral("Ricerca esatta")
                                     : QStringLiteral("Ricerca casuale")));
    }

    auto* boxCampi = new QGroupBox(QStringLiteral("Verifica"), corpo);
    auto* griglia = new QGridLayout(boxCampi);
    const int ultima = m_archivio->drawCount();
    const int ampiezza = stats::AmpiezzaCiclo(m_scelte.cicloTeorico, m_scelte.k);
    auto spin = [&](int minimo, int massimo) {
        auto* s = new QSpinBox(boxCampi);
        // The upper end is raised to the lower one when the archive has fewer draws than the cycle
        // width: with a width of 18 and 10 draws the range is 18 to 18. Whether the values can be
        // used is then up to ControllaImpostazioni.
        s->setRange(minimo, std::max(minimo, massimo));
        s->setGroupSeparatorShown(false);
        return s;
    };
    TxtDa = spin(ampiezza, ultima);
    TxtA = spin(ampiezza, ultima);
    TxtColpi = spin(1, 999);
    TxtPasso = spin(1, 99999);
    LabDataDa = new QLabel(boxCampi);
    LabDataA = new QLabel(boxCampi);
    CmbEsito = new QComboBox(boxCampi);
    // The item's data, not its position, is the minimum outcome that impostazioni() reads: index 0
    // carries 1, index 1 carries 2.
    for (int h = 1; h <= 3; ++h)
        CmbEsito->addItem(verifica::NomeEsito(h), h);
    // A field and its label say the same in their tool tips.
    auto campo = [&](const QString& etichetta, QWidget* w, int riga, int colonna,
                     const QString& suggerimento) {
        auto* l = new QLabel(etichetta, boxCampi);
        l->setBuddy(w);
        l->setToolTip(suggerimento);
        w->setToolTip(suggerimento);
        griglia->addWidget(l, riga, colonna);
        griglia->addWidget(w, riga, colonna + 1);
    };
    campo(QStringLiteral("Dall'estrazione"), TxtDa, 0, 0,
          QStringLiteral("La prima estrazione di cui verificare la previsione"));
    griglia->addWidget(LabDataDa, 0, 2);
    campo(QStringLiteral("All'estrazione"), TxtA, 1, 0,
          QStringLiteral("L'ultima estrazione di cui verificare la previsione"));
    griglia->addWidget(LabDataA, 1, 2);
    LabDataDa->setToolTip(QStringLiteral("La data della prima estrazione di previsione"));
    LabDataA->setToolTip(QStringLiteral("La data dell'ultima estrazione di previsione"));
    campo(QStringLiteral("Colpi"), TxtColpi, 0, 3,
          QStringLiteral("In quante estrazioni dopo la previsione essa può vincere"));
    campo(QStringLiteral("Esito minimo"), CmbEsito, 1, 3,
          QStringLiteral("La vincita più piccola che conta, in una sola estrazione: Estratto "
                         "(un numero), Ambo (due), Terno (tre)"));
    campo(QStringLiteral("Passo"), TxtPasso, 0, 5,
          QStringLiteral("Ogni quante estrazioni si fa una previsione. Non meno dei colpi: così "
                         "nessuna estrazione giudica due previsioni e il p-value vale"));
    LabNota = new QLabel(boxCampi);
    LabNota->setWordWrap(true);
    LabNota->setToolTip(QStringLiteral("Quanti casi, se il p-value vale, la quota del puro caso "
                                       "e il tempo stimato su alcuni casi di prova"));
    griglia->addWidget(LabNota, 2, 0, 1, 7);
    griglia->setColumnStretch(2, 1);
    griglia->setColumnMinimumWidth(2, 90);
    layCorpo->addWidget(boxCampi);

    auto* riga = new QHBoxLayout;
    CmdAvvia = new QPushButton(QStringLiteral("AVVIA"), corpo);
    CmdAvvia->setMinimumWidth(100);
    CmdAvvia->setToolTip(QStringLiteral(
        "Avvia la verifica; durante la verifica la ferma, tenendo i casi calcolati"));
    Barra = new QProgressBar(corpo);
    // A range of 0 to 0 would turn the bar into Qt's moving busy indicator, hence 0 to 1 while
    // there is nothing to count.
    Barra->setRange(0, 1);
    Barra->setValue(0);
    Barra->setToolTip(QStringLiteral("I casi calcolati sul totale"));
    LabTempo = new QLabel(corpo);
    LabTempo->setMinimumWidth(200);
    LabTempo->setToolTip(
        QStringLiteral("Il tempo che resta, misurato sui casi di questa verifica mentre procede"));
    riga->addWidget(CmdAvvia);
    riga->addWidget(Barra, 1);
    riga->addWidget(LabTempo);
    layCorpo->addLayout(riga);

    LabStato = new QLabel(corpo);
    LabStato->setWordWrap(true);
    LabStato->setToolTip(QStringLiteral(
        "Come è finita la verifica: i casi giudicati (quelli della tabella), gli aperti e gli "
        "esclusi; con la ricerca casuale, il seme che la ripete"));
    layCorpo->addWidget(LabStato);

    auto* divisore = new QSplitter(Qt::Vertical, corpo);
    Tabella = new QTableWidget(0, verifica::IntestazioniTabella().size(), divisore);
    // The labels come before the tool tips because they create the header items that
    // horizontalHeaderItem returns below.
    Tabella->setHorizontalHeaderLabels(verifica::IntestazioniTabella());
    // kSuggerimentiColonne is indexed by column, so it needs a text for each heading of
    // IntestazioniTabella, in the same order; a new column needs a new line there too.
    for (int c = 0; c < Tabella->columnCount(); ++c)
        Tabella->horizontalHeaderItem(c)->setToolTip(
            QString::fromUtf8(kSuggerimentiColonne[static_cast<std::size_t>(c)]));
    Tabella->setToolTip(QStringLiteral("Una riga per ruota e il totale: ogni intestazione dice "
                                       "che cosa conta la sua colonna"));
    Tabella->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Tabella->setSelectionBehavior(QAbstractItemView::SelectRows);
    Tabella->verticalHeader()->hide();
    Tabella->verticalHeader()->setDefaultSectionSize(Tabella->fontMetrics().height() + 6);
    Tabella->horizontalHeader()->setStretchLastSection(true);
    Tabella->setColumnWidth(0, 110);
    for (int c = 1; c <= 5; ++c)
        Tabella->setColumnWidth(c, 80);
    Tabella->setColumnWidth(
        6, Tabella->fontMetrics().horizontalAdvance(verifica::IntestazioniTabella()[6]) + 16);
    auto* pannelloGrafico = new QWidget(divisore);
    auto* layGrafico = new QHBoxLayout(pannelloGrafico);
    layGrafico->setContentsMargins(0, 0, 0, 0);
    layGrafico->setSpacing(0);
    TitoloY = new TitoloVerticale(QStringLiteral("% casi vinti"), pannelloGrafico);
    TitoloY->setToolTip(QStringLiteral("La quota di previsioni già vinte a quel colpo"));
    {
        // The chart takes its look from a design text in the program's resources. Without it the
        // constructor throws, and no dialog comes into being.
        QFile design(QStringLiteral(":/design/KwGraficoXY1.txt"));
        if (!design.open(QIODevice::ReadOnly))
            throw vb::VbError(vb::ErrFileNotFound);
        Grafico = KwGraficoXY::fromDesign(QString::fromUtf8(design.readAll()), pannelloGrafico);
    }
    Grafico->setMinimumHeight(200);
    Grafico->setToolTip(
        QStringLiteral("Colpo per colpo, la quota di previsioni già vinte: Metodo contro Caso"));
    layGrafico->addWidget(TitoloY);
    layGrafico->addWidget(Grafico, 1);
    // Both widgets already have the splitter as parent; adding them again fixes their order, table
    // above and chart below.
    divisore->addWidget(Tabella);
    divisore->addWidget(pannelloGrafico);
    divisore->setStretchFactor(0, 1);
    divisore->setStretchFactor(1, 1);
    // Room for every wheel and the total without scrolling.
    divisore->setSizes({(Tabella->fontMetrics().height() + 6) * 13 + 8, 260});
    layCorpo->addWidget(divisore, 1);
    Scorrimento->setWidget(corpo);
    layout->addWidget(Scorrimento, 1);

    auto* fondo = new QHBoxLayout;
    QString spiegazione = QStringLiteral(
        "Ogni caso è la previsione che Vantero avrebbe scritto per quell'estrazione, giudicata "
        "sulle estrazioni successive. Il p-value è la probabilità, per puro caso, di un "
        "risultato raro almeno quanto quello visto: sotto 0,05 lo scarto difficilmente è caso.");
    if (const QString nota = verifica::NotaCorrezione(static_cast<int>(m_scelte.ruote.size()));
        !nota.isEmpty())
        spiegazione += '\n' + nota;
    LabSpiegazione = new QLabel(spiegazione, this);
    LabSpiegazione->setWordWrap(true);
    LabSpiegazione->setToolTip(QStringLiteral("F1: la guida della verifica storica"));
    CmdEsporta = new QPushButton(QStringLiteral("Esporta…"), this);
    CmdEsporta->setEnabled(false);
    CmdEsporta->setToolTip(QStringLiteral("Salva la tabella e ogni singolo caso in due file CSV, "
                                          "con le impostazioni della verifica"));
    CmdChiudi = new QPushButton(QStringLiteral("Chiudi"), this);
    CmdChiudi->setToolTip(QStringLiteral("Chiude la finestra, fermando la verifica in corso"));
    fondo->addWidget(LabSpiegazione, 1);
    fondo->addWidget(CmdEsporta);
    fondo->addWidget(CmdChiudi);
    layout->addLayout(fondo);

    auto* f1 = new QShortcut(QKeySequence::HelpContents, this);
    f1->setContext(Qt::WindowShortcut);
    connect(f1, &QShortcut::activated, this,
            [this] { Aiuto::mostraGuida(this, QStringLiteral("verifica-storica")); });

    // Defaults: the last 1000 draws with the colpi after them, a step as long as the colpi.
    TxtColpi->setValue(m_colpi);
    TxtPasso->setValue(m_colpi);
    CmbEsito->setCurrentIndex(1);
    int da = 0, a = 0;
    verifica::IntervalloPredefinito(ultima, m_colpi, ampiezza, da, a);
    TxtDa->setValue(da);
    TxtA->setValue(a);

    // Each change restarts the 300 ms, so typing a number of several digits starts one estimate
    // after the last key and not one per digit.
    m_rinvioStima.setSingleShot(true);
    m_rinvioStima.setInterval(300);
    connect(&m_rinvioStima, &QTimer::timeout, this, [this] { aggiornaStima(); });
    // A finished estimate only has to refresh the note: campiCambiati picks up the new time by
    // itself.
    connect(&m_stima, &QFutureWatcher<double>::finished, this, [this] { campiCambiati(); });
    connect(&m_orologio, &QTimer::timeout, this, [this] { avanzamento(); });
    // The finished signal comes from an event posted to the watcher: an error escaping fine()
    // reaches the application's guard like any click's.
    connect(&m_lavoro, &QFutureWatcher<verifica::Risultato>::finished, this, [this] { fine(); });
    connect(CmdAvvia, &QPushButton::clicked, this, [this] { CmdAvvia_Click(); });
    connect(CmdEsporta, &QPushButton::clicked, this, [this] { CmdEsporta_Click(); });
    connect(CmdChiudi, &QPushButton::clicked, this, &QDialog::close);
    // The note follows at once, still with the previous time if there is one, and the new estimate
    // comes after the pause. The minimum outcome, connected below, refreshes the note without a
    // new estimate.
    for (QSpinBox* s : {TxtDa, TxtA, TxtPasso})
        connect(s, &QSpinBox::valueChanged, this, [this] {
            campiCambiati();
            m_rinvioStima.start();
        });
    connect(TxtColpi, &QSpinBox::valueChanged, this, [this](int c) { colpiCambiati(c); });
    connect(CmbEsito, &QComboBox::currentIndexChanged, this, [this] { campiCambiati(); });

    const QScreen* schermo = parent ? parent->screen() : screen();
    resize(schermo ? dimensioneIniziale(schermo->availableGeometry()) : QSize(920, 780));
    campiCambiati();
    aggiornaStima();
}

// Wants 920 by 780, cut to what the screen leaves and never under 200 by 150. An available area of
// 1366 by 728 leaves 1350 by 680, so the dialog opens at 920 by 680.
QSize FrmVerifica::dimensioneIniziale(const QRect& schermo) {
    // The frame and the title bar come on top of this, so some room is left for them.
    return QSize(920, 780).boundedTo(schermo.size() - QSize(16, 48)).expandedTo(QSize(200, 150));
}

// The worker holds a plain pointer to the object in m_verifica, so the run is told to stop and
// waited for before the members are destroyed. The estimate needs no wait: its task has its own
// share of the archive and copies of the settings, and touches no member.
FrmVerifica::~FrmVerifica() {
    if (m_verifica) {
        m_verifica->ferma();
        m_lavoro.waitForFinished();
    }
}

// Joins the choices fixed when the dialog was opened with what the fields say now. The seed is
// left at its default here; avvia sets it for a run.
verifica::Impostazioni FrmVerifica::impostazioni() const {
    verifica::Impostazioni imp;
    imp.ruote = m_scelte.ruote;
    imp.k = m_scelte.k;
    imp.cicloTeorico = m_scelte.cicloTeorico;
    imp.esatta = m_scelte.esatta;
    imp.colpi = TxtColpi->value();
    imp.esitoMinimo = CmbEsito->currentData().toInt();
    imp.da = TxtDa->value();
    imp.a = TxtA->value();
    imp.passo = TxtPasso->value();
    return imp;
}

// m_colpi still holds the old value until the end of the method, which is what allows the old
// defaults to be worked out again and compared with the fields. A range or a step changed by hand
// no longer matches and is kept.
void FrmVerifica::colpiCambiati(int colpi) {
    // Fields still at the defaults of the old colpi follow the new ones.
    const int ultima = m_archivio->drawCount();
    const int ampiezza = stats::AmpiezzaCiclo(m_scelte.cicloTeorico, m_scelte.k);
    int daVecchio = 0, aVecchio = 0, da = 0, a = 0;
    verifica::IntervalloPredefinito(ultima, m_colpi, ampiezza, daVecchio, aVecchio);
    verifica::IntervalloPredefinito(ultima, colpi, ampiezza, da, a);
    // Without the blockers each setValue would run campiCambiati on fields partly old and partly
    // new; the one call at the end sees them all in place.
    const QSignalBlocker b1(TxtDa), b2(TxtA), b3(TxtPasso);
    if (TxtDa->value() == daVecchio && TxtA->value() == aVecchio) {
        TxtDa->setValue(da);
        TxtA->setValue(a);
    }
    // Going from 9 to 12 colpi, a step of 9 becomes 12, while a step of 30 stays 30.
    if (TxtPasso->value() == m_colpi)
        TxtPasso->setValue(colpi);
    m_colpi = colpi;
    campiCambiati();
    m_rinvioStima.start();
}

// Brings dates, note and start button in line with the fields. During a run only the dates are
// touched, because the button then serves as STOP and the note describes the run under way.
void FrmVerifica::campiCambiati() {
    LabDataDa->setText(dataDi(*m_archivio, TxtDa->value()));
    LabDataA->setText(dataDi(*m_archivio, TxtA->value()));
    if (inCorso())
        return;
    const verifica::Impostazioni imp = impostazioni();
    const QString errore = verifica::ControllaImpostazioni(imp, m_archivio->drawCount());
    CmdAvvia->setEnabled(errore.isEmpty());
    if (!errore.isEmpty()) {
        LabNota->setStyleSheet(QStringLiteral("color: #b00000"));
        LabNota->setText(errore);
        return;
    }
    LabNota->setStyleSheet(QString());
    // Draws judged per wheel times wheels. From 1000 to 1999 with step 9 the division gives 999 /
    // 9 = 111, plus 1 for the first draw makes 112; with 11 wheels the cases are 1232. The step
    // cannot be 0, as its field starts at 1.
    const long casi =
        static_cast<long>((imp.a - imp.da) / imp.passo + 1) * static_cast<long>(imp.ruote.size());
    QString nota = QStringLiteral("Casi: %1. ").arg(casi);
    nota += imp.sovrapposti()
                ? QStringLiteral("Passo minore dei colpi, casi sovrapposti: il p-value non vale.")
                : QStringLiteral("Passo almeno uguale ai colpi: i casi non si sovrappongono e il "
                                 "p-value vale.");
    nota += QStringLiteral(" Caso puro: %1% di vincite entro %2.")
                .arg(verifica::Percento(verifica::ProbabilitaEntro(
                    verifica::ProbabilitaColpo(imp.k, imp.esitoMinimo), imp.colpi)))
                .arg(verifica::Conta(imp.colpi, QStringLiteral("colpo"), QStringLiteral("colpi")));
    // A watcher that was never given a future reports a canceled one, and so does a task that
    // ended with an exception. The result is read only when there is one; otherwise the note goes
    // without a time.
    if (m_stima.isFinished() && !m_stima.future().isCanceled() &&
        m_stima.future().resultCount() > 0) {
        const double perCaso = m_stima.result();
        const int threads = std::max(1, QThread::idealThreadCount());
        // Takes the cases as spread evenly over the threads: 1232 cases of 0.02 seconds on 8
        // threads give about 3 seconds.
        const double secondi = perCaso * casi / threads;
        nota += secondi < 1 ? QStringLiteral(" Tempo stimato: meno di un secondo.")
                            : QStringLiteral(" Tempo stimato: circa %1.").arg(durata(secondi));
    }
    LabNota->setText(nota);
}

// With settings that do not pass the check no task is started and the earlier estimate stays in
// the watcher; campiCambiati shows the error instead of it. A new future replaces the old one in
// the watcher, so an estimate overtaken by a later change no longer refreshes the note.
void FrmVerifica::aggiornaStima() {
    const verifica::Impostazioni imp = impostazioni();
    if (!verifica::ControllaImpostazioni(imp, m_archivio->drawCount()).isEmpty())
        return;
    // A few real cases, timed away from the window; the archive is shared, never borrowed.
    const auto archivio = m_archivio;
    const int campioni = imp.esatta ? 20 : 3;
    m_stima.setFuture(QtConcurrent::run([archivio, imp, campioni] {
        return verifica::StimaSecondiPerCaso(*archivio, imp, campioni);
    }));
}

void FrmVerifica::abilitaCampi(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{TxtDa, TxtA, TxtColpi, CmbEsito, TxtPasso})
        w->setEnabled(on);
}

// The same button starts and stops. ferma() only asks the worker to stop, so the button stays
// disabled until fine() has collected the result and enabled it again.
void FrmVerifica::CmdAvvia_Click() {
    if (inCorso()) {
        m_verifica->ferma();
        CmdAvvia->setEnabled(false);
        LabStato->setText(QStringLiteral("Arresto in corso…"));
        return;
    }
    avvia();
}

// Clears what the previous run left, then creates the Verifica before anything that reads its
// total or hands its pointer to the worker.
void FrmVerifica::avvia() {
    verifica::Impostazioni imp = impostazioni();
    const QString errore = verifica::ControllaImpostazioni(imp, m_archivio->drawCount());
    if (!errore.isEmpty()) {
        vb::MsgBox(errore, vb::MsgIcon::Exclamation, QStringLiteral("Verifica storica"));
        return;
    }
    // Every run has a seed, shown and written to the files: the command line repeats it.
    imp.seme = verifica::SemeNuovo();
    // Dropped together with the table and the chart, so that no export can write an earlier run's
    // cases while the window shows a new one.
    m_risultato.reset();
    Tabella->setRowCount(0);
    Grafico->ClearGrafico();
    CmdEsporta->setEnabled(false);
    LabStato->setStyleSheet(QString());
    LabStato->setText(
        imp.esatta ? QStringLiteral("Verifica in corso…")
                   : QStringLiteral("Verifica in corso (%1)…").arg(verifica::TestoRicerca(imp)));

    m_verifica = std::make_unique<verifica::Verifica>(*m_archivio, imp);
    // At least 1, because a total of 0 would make the bar a busy indicator.
    Barra->setRange(0, static_cast<int>(std::max(1L, m_verifica->totale())));
    Barra->setValue(0);
    LabTempo->clear();
    // A fresh estimator for each run: the pace of an earlier one, perhaps with other settings,
    // must not enter the remaining time.
    m_stimaTempo.emplace(m_verifica->totale(), 2L * std::max(1, QThread::idealThreadCount()));
    CmdAvvia->setText(QStringLiteral("STOP"));
    abilitaCampi(false);
    m_tempo.start();
    m_orologio.start(200);
    // The task captures the pointer and the thread count, not the dialog, and so touches no
    // control from outside the window's thread. The object must outlive it, which is why
    // m_verifica is reset only in fine(), after the result is in.
    verifica::Verifica* v = m_verifica.get();
    const int threads = std::max(1, QThread::idealThreadCount());
    m_lavoro.setFuture(QtConcurrent::run(&m_pool, [v, threads] { return v->esegui(threads); }));
}

// Runs every 200 ms in the window's thread and reads fatti() while the worker is still inside
// esegui. The estimator gets pairs of elapsed seconds and cases done, and until it can give a
// figure the label says so.
void FrmVerifica::avanzamento() {
    if (!inCorso())
        return;
    const long fatti = m_verifica->fatti();
    Barra->setValue(static_cast<int>(fatti));
    m_stimaTempo->aggiungi(m_tempo.nsecsElapsed() / 1e9, fatti);
    const std::optional<double> resta = m_stimaTempo->rimanenti();
    LabTempo->setText(resta ? QStringLiteral("Tempo rimanente: circa %1").arg(durata(*resta))
                            : QStringLiteral("Tempo rimanente: si calcola sui primi casi…"));
}

// Reached from the watcher's signal or directly from fermaEAttendi. In the second case the signal
// may still arrive later, and the check on inCorso() is there to make that call do nothing.
void FrmVerifica::fine() {
    if (!inCorso())
        return;
    m_orologio.stop();
    verifica::Risultato r = m_lavoro.result();
    // Released before campiCambiati is called below, which leaves note and button alone as long as
    // a run is on.
    m_verifica.reset();
    CmdAvvia->setText(QStringLiteral("AVVIA"));
    CmdAvvia->setEnabled(true);
    abilitaCampi(true);
    // A complete run fills the bar even when its total is 0 and the maximum 1; a stopped one
    // leaves it at the cases calculated.
    Barra->setValue(r.completa() ? Barra->maximum() : static_cast<int>(r.riepilogo.calcolati));
    LabTempo->setText(QStringLiteral("Tempo impiegato: %1").arg(durata(r.secondi)));
    // The result is moved into the member that the export reads later, so from here on r must not
    // be used.
    m_risultato = std::move(r);
    mostra(*m_risultato);
    // The button was enabled above without conditions; this call decides again from the fields and
    // rebuilds the note.
    campiCambiati();
    emit concluso();
}

// With an error only the status line is written: the table stays empty and the export disabled, as
// avvia left them. A run stopped early is shown like a complete one, with its status in red.
void FrmVerifica::mostra(const verifica::Risultato& r) {
    LabStato->setText(statoCompleto(r));
    LabStato->setStyleSheet(r.completa() ? QString()
                                         : QStringLiteral("color: #b00000; font-weight: bold"));
    if (!r.errore.isEmpty())
        return;
    const QList<QStringList> righe = verifica::RigheTabella(r);
    const bool sovrapposti = r.imp.sovrapposti();
    Tabella->setRowCount(righe.size());
    for (int i = 0; i < righe.size(); ++i) {
        // RigheTabella gives the wheels in the order of perRuota and the total last; the index i
        // is used for both, so the two orders must stay the same.
        const bool totale = i == righe.size() - 1;
        const verifica::Cifre& cifre =
            totale ? r.riepilogo.totale : r.riepilogo.perRuota[static_cast<std::size_t>(i)];
        for (int c = 0; c < righe[i].size(); ++c) {
            auto* cella = new QTableWidgetItem(righe[i][c]);
            // Columns 1 to 6 hold figures and are aligned right; the wheel in column 0 and the
            // verdict in the last stay left.
            if (c >= 1 && c <= 6)
                cella->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (c == 1)
                cella->setToolTip(
                    QStringLiteral("Aperti (senza %1 dopo): %2 · Esclusi (ruota "
                                   "non estratta): %3")
                        .arg(verifica::Conta(r.imp.colpi, QStringLiteral("estrazione"),
                                             QStringLiteral("estrazioni")))
                        .arg(cifre.aperti)
                        .arg(cifre.nonEstratti));
            // Overlapping cases come first: they void both p-values, in the total's row too, so
            // the remark on the total is used only when there is no overlap.
            if ((c == 5 || c == 6) && sovrapposti)
                cella->setToolTip(QStringLiteral("Passo minore dei colpi: i casi si "
                                                 "sovrappongono e il p-value non vale"));
            else if (c == 6 && totale)
                cella->setToolTip(
                    QStringLiteral("Il totale è una prova sola: non c'è nulla da correggere"));
            if (i == righe.size() - 1) {
                QFont f = cella->font();
                f.setBold(true);
                cella->setFont(f);
            }
            // The table takes ownership of the item; setRowCount(0) at the next run deletes it.
            Tabella->setItem(i, c, cella);
        }
    }
    CmdEsporta->setEnabled(true);
    disegnaCurva(r.riepilogo);
}

// The seed is named only for a random search that ended without error. The one arg() fills both
// places marked %1, in the sentence and in the command.
QString FrmVerifica::statoCompleto(const verifica::Risultato& r) {
    QString testo = verifica::StatoTesto(r);
    if (r.errore.isEmpty() && !r.imp.esatta)
        testo += QStringLiteral(" Seme della ricerca casuale: %1 (Vantero --verifica --seme %1 "
                                "la ripete).")
                     .arg(r.imp.seme);
    return testo;
}

// The curves hold shares from 0 to 1, one per colpo, and are drawn as percentages. With no curve
// or no judged case the chart stays empty. curvaMetodo is read up to the length of curvaCaso, so
// it must be at least as long.
void FrmVerifica::disegnaCurva(const verifica::Riepilogo& s) {
    Grafico->ClearGrafico();
    const int m = static_cast<int>(s.curvaCaso.size());
    if (m == 0 || s.totale.casi == 0)
        return;
    double massimo = 0;
    for (int c = 0; c < m; ++c)
        massimo = std::max({massimo, s.curvaCaso[c] * 100, s.curvaMetodo[c] * 100});
    int alto = 1, passoY = 1;
    scalaPercento(massimo, alto, passoY);
    Grafico->setTitolo(QStringLiteral("Casi vinti entro il colpo (%)"));
    Grafico->setIntestazioneX(QStringLiteral("Colpo"));
    // The y heading is TitoloY, beside the chart.
    Grafico->setMostraLegenda(true);
    Grafico->setValoreMinX(0);
    Grafico->setValoreMaxX(m);
    Grafico->setValoreMinY(0);
    Grafico->setValoreMaxY(alto);
    // About ten marks along the axis: 25 colpi give a step of 2, and fewer than 10 a step of 1, as
    // the division alone would give 0.
    Grafico->setstepX(std::max(1, m / 10));
    Grafico->setstepY(passoY);
    // Both curves start at no win before the first colpo.
    for (const auto& [curva, colore, nome] :
         {std::tuple{&s.curvaMetodo, kColoreMetodo, QStringLiteral("Metodo")},
          std::tuple{&s.curvaCaso, kColoreCaso, QStringLiteral("Caso")}}) {
        // Rows go from 0 to m, column 1 is x and column 2 is y; row c takes element c - 1 of the
        // curve. Shares 0.10 and 0.19 become the points (0, 0), (1, 10) and (2, 19), on a scale up
        // to 20 in steps of 2.
        vb::VbArray punti = vb::VbArray::make2D(vb::VbType::Double, 0, m, 1, 2);
        punti.set({0, 1}, 0.0);
        punti.set({0, 2}, 0.0);
        for (int c = 1; c <= m; ++c) {
            punti.set({c, 1}, static_cast<double>(c));
            // The top of the scale forgives a tiny excess and ends at 100, so a value could lie a
            // hair above it; the cut keeps the line inside the chart.
            punti.set({c, 2}, std::min<double>(alto, (*curva)[c - 1] * 100));
        }
        Grafico->DisegnaLineaGrafico(punti, colore, nome, 2);
    }
}

void FrmVerifica::CmdEsporta_Click() {
    if (!m_risultato || !m_risultato->errore.isEmpty())
        return;
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The home directory stands in when the system names no documents folder.
    const QString proposto = QDir(docs.isEmpty() ? QDir::homePath() : docs)
                                 .filePath(QStringLiteral("verifica-tabella.csv"));
    QString percorso = vb::GetSaveFileName(this, QStringLiteral("Esporta verifica"), proposto,
                                           QStringLiteral("File CSV (*.csv)"));
    if (percorso.isEmpty())
        return;
    // The name chosen is the table's; the cases go beside it.
    QString prefisso = percorso;
    if (prefisso.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        prefisso.chop(4);
    // Choosing either file of an earlier export leads back to the same prefix: both
    // verifica-tabella.csv and verifica-casi.csv give "verifica". One ending at most is removed,
    // so "x-casi-tabella" becomes "x-casi".
    for (const char* fine : {"-tabella", "-casi"})
        if (prefisso.endsWith(QLatin1String(fine), Qt::CaseInsensitive)) {
            prefisso.chop(static_cast<int>(qstrlen(fine)));
            break;
        }
    const auto esportato = verifica::EsportaCsv(prefisso, *m_risultato);
    if (!esportato) {
        vb::MsgBox(QStringLiteral("Impossibile esportare la verifica: %1")
                       .arg(QString::fromStdString(esportato.error().description())),
                   vb::MsgIcon::Critical, QStringLiteral("Verifica storica"));
        return;
    }
    // Built again from the result and not added to the label's text, so a second export replaces
    // the remark about the first.
    LabStato->setText(statoCompleto(*m_risultato) +
                      QStringLiteral(" Esportati %1-tabella.csv e %1-casi.csv.")
                          .arg(QDir::toNativeSeparators(prefisso)));
}

// Blocks the window's thread until the worker has returned, then calls fine() itself: the
// watcher's signal travels as an event, which cannot be delivered during the wait. Table, status
// and concluso are thus done before the dialog closes.
void FrmVerifica::fermaEAttendi() {
    if (!inCorso())
        return;
    m_verifica->ferma();
    m_lavoro.waitForFinished();
    fine();
}

void FrmVerifica::closeEvent(QCloseEvent* e) {
    // Stopped first: nothing keeps computing behind a closed window.
    fermaEAttendi();
    QDialog::closeEvent(e);
}

// Esc leads here without a close event first, so the run has to be stopped here as well. When
// closeEvent has already done it, fermaEAttendi finds no run and returns.
void FrmVerifica::reject() {
    fermaEAttendi();
    QDialog::reject();
}
