#include "stats/ui/FrmVerifica.h"

#include "chart/KwGraficoXY.h"
#include "platform/FileDialog.h"
#include "platform/MsgBox.h"
#include "platform/Variant.h"
#include "stats/engine/PresenzaCiclo.h"
#include "stats/verifica/Probabilita.h"
#include "stats/verifica/Tabelle.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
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
    if (secondi < 1)
        return QStringLiteral("meno di un secondo");
    const int s = static_cast<int>(std::lround(secondi));
    if (s < 60)
        return QStringLiteral("%1 s").arg(s);
    if (s < 3600)
        return QStringLiteral("%1 min %2 s").arg(s / 60).arg(s % 60);
    return QStringLiteral("%1 h %2 min").arg(s / 3600).arg(s % 3600 / 60);
}

QString dataDi(const orvalis::DrawArchive& a, int estrazione) {
    return estrazione >= 1 && estrazione <= a.drawCount() ? verifica::TestoData(a.date(estrazione))
                                                          : QString();
}

// A round top for the chart's percent scale and a step giving at most ten grid lines.
void scalaPercento(double massimo, int& alto, int& passo) {
    for (int p : {1, 2, 5, 10, 20}) {
        passo = p;
        alto = std::max(p, static_cast<int>(std::ceil(massimo / p - 1e-9)) * p);
        if (alto / p <= 10)
            break;
    }
    alto = std::min(alto, 100);
}

constexpr std::int32_t kColoreMetodo = 200 * 65536;   // blue
constexpr std::int32_t kColoreCaso = 230 + 120 * 256; // orange

} // namespace

FrmVerifica::FrmVerifica(const orvalis::DrawArchive& archivio, Scelte scelte, QWidget* parent)
    : QDialog(parent), m_archivio(std::make_shared<const orvalis::DrawArchive>(archivio)),
      m_scelte(std::move(scelte)) {
    setObjectName("FrmVerifica");
    setWindowTitle(QStringLiteral("Verifica storica"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setFont(parent ? parent->font() : font());
    m_pool.setMaxThreadCount(1);

    auto* layout = new QVBoxLayout(this);

    // What Vantero was set to: the forecasts are the rows a run with these choices writes.
    auto* boxScelte = new QGroupBox(QStringLiteral("Previsioni di Vantero"), this);
    auto* layScelte = new QVBoxLayout(boxScelte);
    LabScelte = new QLabel(boxScelte);
    LabScelte->setWordWrap(true);
    layScelte->addWidget(LabScelte);
    layout->addWidget(boxScelte);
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

    auto* boxCampi = new QGroupBox(QStringLiteral("Verifica"), this);
    auto* griglia = new QGridLayout(boxCampi);
    const int ultima = m_archivio->drawCount();
    const int ampiezza = stats::AmpiezzaCiclo(m_scelte.cicloTeorico, m_scelte.k);
    auto spin = [&](int minimo, int massimo) {
        auto* s = new QSpinBox(boxCampi);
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
    for (int h = 1; h <= 3; ++h)
        CmbEsito->addItem(verifica::NomeEsito(h), h);
    griglia->addWidget(new QLabel(QStringLiteral("Dall'estrazione"), boxCampi), 0, 0);
    griglia->addWidget(TxtDa, 0, 1);
    griglia->addWidget(LabDataDa, 0, 2);
    griglia->addWidget(new QLabel(QStringLiteral("All'estrazione"), boxCampi), 1, 0);
    griglia->addWidget(TxtA, 1, 1);
    griglia->addWidget(LabDataA, 1, 2);
    griglia->addWidget(new QLabel(QStringLiteral("Colpi"), boxCampi), 0, 3);
    griglia->addWidget(TxtColpi, 0, 4);
    griglia->addWidget(new QLabel(QStringLiteral("Esito minimo"), boxCampi), 1, 3);
    griglia->addWidget(CmbEsito, 1, 4);
    griglia->addWidget(new QLabel(QStringLiteral("Passo"), boxCampi), 0, 5);
    griglia->addWidget(TxtPasso, 0, 6);
    LabNota = new QLabel(boxCampi);
    LabNota->setWordWrap(true);
    griglia->addWidget(LabNota, 2, 0, 1, 7);
    griglia->setColumnStretch(2, 1);
    griglia->setColumnMinimumWidth(2, 90);
    layout->addWidget(boxCampi);

    auto* riga = new QHBoxLayout;
    CmdAvvia = new QPushButton(QStringLiteral("AVVIA"), this);
    CmdAvvia->setMinimumWidth(100);
    Barra = new QProgressBar(this);
    Barra->setRange(0, 1);
    Barra->setValue(0);
    LabTempo = new QLabel(this);
    LabTempo->setMinimumWidth(200);
    riga->addWidget(CmdAvvia);
    riga->addWidget(Barra, 1);
    riga->addWidget(LabTempo);
    layout->addLayout(riga);

    LabStato = new QLabel(this);
    LabStato->setWordWrap(true);
    layout->addWidget(LabStato);

    auto* divisore = new QSplitter(Qt::Vertical, this);
    Tabella = new QTableWidget(0, verifica::IntestazioniTabella().size(), divisore);
    Tabella->setHorizontalHeaderLabels(verifica::IntestazioniTabella());
    Tabella->horizontalHeaderItem(5)->setToolTip(
        QStringLiteral("La probabilità che il solo caso dia uno scarto dalla quota attesa almeno "
                       "così grande"));
    Tabella->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Tabella->setSelectionBehavior(QAbstractItemView::SelectRows);
    Tabella->verticalHeader()->hide();
    Tabella->verticalHeader()->setDefaultSectionSize(Tabella->fontMetrics().height() + 6);
    Tabella->horizontalHeader()->setStretchLastSection(true);
    Tabella->setColumnWidth(0, 110);
    for (int c = 1; c <= 5; ++c)
        Tabella->setColumnWidth(c, 80);
    {
        QFile design(QStringLiteral(":/design/KwGraficoXY1.txt"));
        if (!design.open(QIODevice::ReadOnly))
            throw vb::VbError(vb::ErrFileNotFound);
        Grafico = KwGraficoXY::fromDesign(QString::fromUtf8(design.readAll()), divisore);
    }
    Grafico->setMinimumHeight(200);
    divisore->addWidget(Tabella);
    divisore->addWidget(Grafico);
    divisore->setStretchFactor(0, 1);
    divisore->setStretchFactor(1, 1);
    // Room for every wheel and the total without scrolling.
    divisore->setSizes({(Tabella->fontMetrics().height() + 6) * 13 + 8, 260});
    layout->addWidget(divisore, 1);

    auto* fondo = new QHBoxLayout;
    auto* spiegazione = new QLabel(
        QStringLiteral(
            "Ogni caso è la previsione che Vantero avrebbe scritto per quell'estrazione, "
            "giudicata sulle estrazioni successive. Il p-value misura quanto sarebbe raro "
            "uno scarto simile dal puro caso: sotto 0,05 lo scarto difficilmente è caso."),
        this);
    spiegazione->setWordWrap(true);
    CmdEsporta = new QPushButton(QStringLiteral("Esporta…"), this);
    CmdEsporta->setEnabled(false);
    CmdChiudi = new QPushButton(QStringLiteral("Chiudi"), this);
    fondo->addWidget(spiegazione, 1);
    fondo->addWidget(CmdEsporta);
    fondo->addWidget(CmdChiudi);
    layout->addLayout(fondo);

    // Defaults: the last 1000 draws with the colpi after them, a step as long as the colpi.
    TxtColpi->setValue(m_colpi);
    TxtPasso->setValue(m_colpi);
    CmbEsito->setCurrentIndex(1);
    int da = 0, a = 0;
    verifica::IntervalloPredefinito(ultima, m_colpi, ampiezza, da, a);
    TxtDa->setValue(da);
    TxtA->setValue(a);

    m_rinvioStima.setSingleShot(true);
    m_rinvioStima.setInterval(300);
    connect(&m_rinvioStima, &QTimer::timeout, this, [this] { aggiornaStima(); });
    connect(&m_stima, &QFutureWatcher<double>::finished, this, [this] { campiCambiati(); });
    connect(&m_orologio, &QTimer::timeout, this, [this] { avanzamento(); });
    // The finished signal comes from an event posted to the watcher: an error escaping fine()
    // reaches the application's guard like any click's.
    connect(&m_lavoro, &QFutureWatcher<verifica::Risultato>::finished, this, [this] { fine(); });
    connect(CmdAvvia, &QPushButton::clicked, this, [this] { CmdAvvia_Click(); });
    connect(CmdEsporta, &QPushButton::clicked, this, [this] { CmdEsporta_Click(); });
    connect(CmdChiudi, &QPushButton::clicked, this, &QDialog::close);
    for (QSpinBox* s : {TxtDa, TxtA, TxtPasso})
        connect(s, &QSpinBox::valueChanged, this, [this] {
            campiCambiati();
            m_rinvioStima.start();
        });
    connect(TxtColpi, &QSpinBox::valueChanged, this, [this](int c) { colpiCambiati(c); });
    connect(CmbEsito, &QComboBox::currentIndexChanged, this, [this] { campiCambiati(); });

    resize(920, 780);
    campiCambiati();
    aggiornaStima();
}

FrmVerifica::~FrmVerifica() {
    if (m_verifica) {
        m_verifica->ferma();
        m_lavoro.waitForFinished();
    }
}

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

void FrmVerifica::colpiCambiati(int colpi) {
    // Fields still at the defaults of the old colpi follow the new ones.
    const int ultima = m_archivio->drawCount();
    const int ampiezza = stats::AmpiezzaCiclo(m_scelte.cicloTeorico, m_scelte.k);
    int daVecchio = 0, aVecchio = 0, da = 0, a = 0;
    verifica::IntervalloPredefinito(ultima, m_colpi, ampiezza, daVecchio, aVecchio);
    verifica::IntervalloPredefinito(ultima, colpi, ampiezza, da, a);
    const QSignalBlocker b1(TxtDa), b2(TxtA), b3(TxtPasso);
    if (TxtDa->value() == daVecchio && TxtA->value() == aVecchio) {
        TxtDa->setValue(da);
        TxtA->setValue(a);
    }
    if (TxtPasso->value() == m_colpi)
        TxtPasso->setValue(colpi);
    m_colpi = colpi;
    campiCambiati();
    m_rinvioStima.start();
}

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
    const long casi =
        static_cast<long>((imp.a - imp.da) / imp.passo + 1) * static_cast<long>(imp.ruote.size());
    QString nota = QStringLiteral("Casi: %1. ").arg(casi);
    nota += imp.sovrapposti()
                ? QStringLiteral("Passo minore dei colpi, casi sovrapposti: il p-value non vale.")
                : QStringLiteral("Passo non minore dei colpi: i casi non si sovrappongono e il "
                                 "p-value vale.");
    nota += QStringLiteral(" Caso puro: %1% di vincite entro %2 colpi.")
                .arg(verifica::Percento(verifica::ProbabilitaEntro(
                    verifica::ProbabilitaColpo(imp.k, imp.esitoMinimo), imp.colpi)))
                .arg(imp.colpi);
    if (m_stima.isFinished() && !m_stima.future().isCanceled() &&
        m_stima.future().resultCount() > 0) {
        const double perCaso = m_stima.result();
        const int threads = std::max(1, QThread::idealThreadCount());
        const double secondi = perCaso * casi / threads;
        nota += secondi < 1 ? QStringLiteral(" Tempo stimato: meno di un secondo.")
                            : QStringLiteral(" Tempo stimato: circa %1.").arg(durata(secondi));
    }
    LabNota->setText(nota);
}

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

void FrmVerifica::CmdAvvia_Click() {
    if (inCorso()) {
        m_verifica->ferma();
        CmdAvvia->setEnabled(false);
        LabStato->setText(QStringLiteral("Arresto in corso…"));
        return;
    }
    avvia();
}

void FrmVerifica::avvia() {
    verifica::Impostazioni imp = impostazioni();
    const QString errore = verifica::ControllaImpostazioni(imp, m_archivio->drawCount());
    if (!errore.isEmpty()) {
        vb::MsgBox(errore, vb::MsgIcon::Exclamation, QStringLiteral("Verifica storica"));
        return;
    }
    imp.seme = (static_cast<std::uint64_t>(QDateTime::currentMSecsSinceEpoch()) << 16) ^
               reinterpret_cast<std::uintptr_t>(this);
    m_risultato.reset();
    Tabella->setRowCount(0);
    Grafico->ClearGrafico();
    CmdEsporta->setEnabled(false);
    LabStato->setStyleSheet(QString());
    LabStato->setText(QStringLiteral("Verifica in corso…"));

    m_verifica = std::make_unique<verifica::Verifica>(*m_archivio, imp);
    Barra->setRange(0, static_cast<int>(std::max(1L, m_verifica->totale())));
    Barra->setValue(0);
    LabTempo->clear();
    CmdAvvia->setText(QStringLiteral("STOP"));
    abilitaCampi(false);
    m_tempo.start();
    m_orologio.start(200);
    verifica::Verifica* v = m_verifica.get();
    const int threads = std::max(1, QThread::idealThreadCount());
    m_lavoro.setFuture(QtConcurrent::run(&m_pool, [v, threads] { return v->esegui(threads); }));
}

void FrmVerifica::avanzamento() {
    if (!inCorso())
        return;
    const long fatti = m_verifica->fatti(), totale = m_verifica->totale();
    Barra->setValue(static_cast<int>(fatti));
    if (fatti > 0 && totale > fatti) {
        const double secondi = m_tempo.nsecsElapsed() / 1e9;
        LabTempo->setText(QStringLiteral("Tempo rimanente: circa %1")
                              .arg(durata(secondi * (totale - fatti) / fatti)));
    }
}

void FrmVerifica::fine() {
    if (!inCorso())
        return;
    m_orologio.stop();
    verifica::Risultato r = m_lavoro.result();
    m_verifica.reset();
    CmdAvvia->setText(QStringLiteral("AVVIA"));
    CmdAvvia->setEnabled(true);
    abilitaCampi(true);
    Barra->setValue(r.completa() ? Barra->maximum() : static_cast<int>(r.riepilogo.calcolati));
    LabTempo->setText(QStringLiteral("Tempo impiegato: %1").arg(durata(r.secondi)));
    m_risultato = std::move(r);
    mostra(*m_risultato);
    campiCambiati();
    emit concluso();
}

void FrmVerifica::mostra(const verifica::Risultato& r) {
    LabStato->setText(verifica::StatoTesto(r));
    LabStato->setStyleSheet(r.completa() ? QString()
                                         : QStringLiteral("color: #b00000; font-weight: bold"));
    if (!r.errore.isEmpty())
        return;
    const QList<QStringList> righe = verifica::RigheTabella(r);
    Tabella->setRowCount(righe.size());
    for (int i = 0; i < righe.size(); ++i) {
        for (int c = 0; c < righe[i].size(); ++c) {
            auto* cella = new QTableWidgetItem(righe[i][c]);
            if (c >= 1 && c <= 5)
                cella->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (i == righe.size() - 1) {
                QFont f = cella->font();
                f.setBold(true);
                cella->setFont(f);
            }
            Tabella->setItem(i, c, cella);
        }
    }
    CmdEsporta->setEnabled(true);
    disegnaCurva(r.riepilogo);
}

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
    Grafico->setIntestazioneY(QStringLiteral("% casi vinti"));
    Grafico->setMostraLegenda(true);
    Grafico->setValoreMinX(0);
    Grafico->setValoreMaxX(m);
    Grafico->setValoreMinY(0);
    Grafico->setValoreMaxY(alto);
    Grafico->setstepX(std::max(1, m / 10));
    Grafico->setstepY(passoY);
    // Both curves start at no win before the first colpo.
    for (const auto& [curva, colore, nome] :
         {std::tuple{&s.curvaMetodo, kColoreMetodo, QStringLiteral("Metodo")},
          std::tuple{&s.curvaCaso, kColoreCaso, QStringLiteral("Caso")}}) {
        vb::VbArray punti = vb::VbArray::make2D(vb::VbType::Double, 0, m, 1, 2);
        punti.set({0, 1}, 0.0);
        punti.set({0, 2}, 0.0);
        for (int c = 1; c <= m; ++c) {
            punti.set({c, 1}, static_cast<double>(c));
            punti.set({c, 2}, std::min<double>(alto, (*curva)[c - 1] * 100));
        }
        Grafico->DisegnaLineaGrafico(punti, colore, nome, 2);
    }
}

void FrmVerifica::CmdEsporta_Click() {
    if (!m_risultato || !m_risultato->errore.isEmpty())
        return;
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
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
    LabStato->setText(verifica::StatoTesto(*m_risultato) +
                      QStringLiteral(" Esportati %1-tabella.csv e %1-casi.csv.")
                          .arg(QDir::toNativeSeparators(prefisso)));
}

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

void FrmVerifica::reject() {
    fermaEAttendi();
    QDialog::reject();
}
