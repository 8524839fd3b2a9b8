#include "stats/ui/Form1.h"

#include "archive/ScriptHost.h"
#include "archive/Wheels.h"
#include "archive/update/ArchiveUpdate.h"
#include "core/VbMath.h"
#include "platform/Events.h"
#include "platform/FramePacer.h"
#include "platform/MsgBox.h"
#include "platform/Twips.h"
#include "sortlist/ui/FrecceOrdinamento.h"
#include "stats/engine/CercaColonna.h"
#include "stats/engine/CercaEsatta.h"
#include "stats/ui/Aiuto.h"
#include "stats/ui/DialogoAggiornaArchivio.h"
#include "stats/ui/FrmVerifica.h"
#include "stats/ui/ImpostazioniVantero.h"
#include "stats/ui/ModOrvalisScript.h"
#include "stats/ui/Pictures.h"
#include "stats/ui/RigheMancanti.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QMimeData>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <functional>

namespace {

// The wheel of toggle i (1..11).
static_assert(orvalis::kWheelTable.size() == 11, "one toggle per wheel");
const orvalis::WheelInfo& toggleWheel(int i) {
    return orvalis::kWheelTable[std::size_t(i - 1)];
}

// Lets the window's events through every 10 ms, so STOP and the list answer, and tells the
// search whether to stop. The bar moves only when a frame is due to show it: each change
// repaints the panel, and a finer step is not seen anyway.
struct RunProgress : stats::SearchProgress {
    static constexpr qint64 kEventiMs = 10;
    vb::SSPanel* panel;
    const vb::FramePacer* ritmo;
    const std::int16_t* stop;
    std::function<void()> eventi;
    QElapsedTimer clock;
    qint64 ultimiEventi = -1;
    RunProgress(vb::SSPanel* p, const vb::FramePacer* r, const std::int16_t* s,
                std::function<void()> e)
        : panel(p), ritmo(r), stop(s), eventi(std::move(e)) {
        clock.start();
    }
    bool Avanzamento(std::int16_t percent) override {
        const qint64 now = clock.elapsed();
        if (ultimiEventi < 0 || now - ultimiEventi >= kEventiMs) {
            ultimiEventi = now;
            if (!ritmo || ritmo->due())
                panel->setFloodPercent(percent);
            eventi();
        }
        return *stop != 0;
    }
};

double numericValue(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok)
        throw vb::VbError(vb::ErrTypeMismatch);
    return v;
}

} // namespace

namespace vantero {

QString Form1::windowTitleFor(int major, int minor, int revision) {
    return QStringLiteral(" Vantero - ") + QStringLiteral("Versione ") + QString::number(major) +
           '.' + QString::number(minor) + '.' + QString::number(revision);
}

Form1::Form1(QWidget* parent) : QWidget(parent) {
    setObjectName("Form1");
    setFont(vb::formFont());
    resize(vb::twipsToPixelsX(14865), vb::twipsToPixelsY(7620));

    // Top band: the tool panel.
    SSPanel1 = new vb::SSPanel(this);
    vb::placeTwips(SSPanel1, 0, 0, 14865, 945);

    const char* labelTexts[3] = {"Estr. pronostico", "Quantità numeri", "Ampiezza derivata"};
    const double labelGeom[3][4] = {
        {90, 60, 1185, 315}, {3870, 60, 1215, 315}, {5910, 60, 1455, 315}};
    for (int i = 0; i < 3; ++i) {
        Label1[i] = new vb::Label(SSPanel1);
        Label1[i]->setCaption(QString::fromUtf8(labelTexts[i]));
        Label1[i]->setBackColor(16777152);
        Label1[i]->setBorderSingle(true);
        vb::placeTwips(Label1[i], labelGeom[i][0], labelGeom[i][1], labelGeom[i][2],
                       labelGeom[i][3]);
    }
    LabIdEstr = new vb::Label(SSPanel1);
    LabIdEstr->setBackColor(8454143);
    LabIdEstr->setBorderSingle(true);
    LabIdEstr->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    vb::placeTwips(LabIdEstr, 1290, 60, 735, 315);

    HScroll1 = new vb::HScrollBar(SSPanel1);
    vb::placeTwips(HScroll1, 2040, 60, 1815, 315);

    CmbQuantita = new vb::ComboList(SSPanel1);
    vb::placeTwips(CmbQuantita, 5100, 60, 795, 315);
    CmbAmpiezzaDerivata = new vb::ComboList(SSPanel1);
    vb::placeTwips(CmbAmpiezzaDerivata, 7350, 60, 2325, 315);

    Command1 = new vb::PictureButton(SSPanel1);
    Command1->setCaption(QStringLiteral("ESEGUI"));
    Command1->setPicture(ImmagineSpunta32());
    vb::placeTwips(Command1, 9720, 60, 1815, 795);

    PanArchivio = new PannelloArchivio(SSPanel1);

    SSPanel2 = new vb::SSPanel(SSPanel1);
    vb::placeTwips(SSPanel2, 90, 420, 9585, 405);
    for (int i = 1; i <= 11; ++i) {
        ChkRuota[i] = new vb::ToggleCheck(QString::fromLatin1(toggleWheel(i).sigla), SSPanel2);
        vb::placeTwips(ChkRuota[i], 90 + 360 * (i - 1), 60, 345, 285);
    }
    ChkClearList = new vb::CheckBox(QStringLiteral("Pulisci lista ad ogni esecuzione"), SSPanel2);
    vb::placeTwips(ChkClearList, 4260, 120, 3255, 225);
    ChkRicercaEsatta = new vb::CheckBox(QStringLiteral("Ricerca esatta"), SSPanel2);
    vb::placeTwips(ChkRicercaEsatta, 7600, 120, 1300, 225);
    PbExport = new vb::PictureButton(SSPanel2);
    PbExport->setPicture(ImmagineEsporta16());
    vb::placeTwips(PbExport, 8970, 60, 555, 285);

    PbVerifica = new vb::PictureButton(SSPanel1);
    PbVerifica->setPicture(ImmagineVerifica16());
    PbVerifica->setToolTip(QStringLiteral("Verifica storica…"));
    PbVerifica->setAccessibleName(QStringLiteral("Verifica storica…"));
    vb::placeTwips(PbVerifica, 13300, 600, 950, 270);

    // Results.
    ListView1 = new vb::ListView(this);
    vb::placeTwips(ListView1, 30, 960, 14805, 2505);
    ListView1->addColumn(QString(), QStringLiteral("Ruota"), 2000);
    ListView1->addColumn(QString(), QStringLiteral("Numeri"), 3000);
    ListView1->addColumn(QString(), QStringLiteral("MaxConsNeg"), 1440, Qt::AlignRight);
    ListView1->addColumn(QString(), QStringLiteral("Derivata"), 2000);
    ListView1->addColumn(QString(), QStringLiteral("Colpi"), 1440);
    ListView1->addColumn(QString(), QStringLiteral("Esito"), 1440);
    ImageList3 = sortlist::CreaImageListFrecce();
    ListView1->setColumnHeaderIcons(&ImageList3);

    // The chart, with the values stored in the window's design.
    KwGraficoXY1 = new KwGraficoXY(this);
    {
        QFile design(QStringLiteral(":/design/KwGraficoXY1.txt"));
        if (!design.open(QIODevice::ReadOnly))
            throw vb::VbError(vb::ErrFileNotFound);
        KwGraficoXY1->ReadProperties(
            vb::PropertyBag::fromText(QString::fromUtf8(design.readAll())));
    }
    vb::placeTwips(KwGraficoXY1, 60, 3510, 11355, 2385);

    mnu = new QMenu(QStringLiteral("mnu"), this);
    mnu->setObjectName("mnu");
    mnuCopia = mnu->addAction(QStringLiteral("Copia numeri"));
    mnuCopia->setObjectName("mnuCopia");

    // Bottom band: the progress panel.
    PanPerc = new vb::SSPanel(this);
    PanPerc->setBackColor(14215660);
    PanPerc->setForeColor(vb::SystemColor(18));
    PanPerc->setFloodColor(vb::RGB(0, 0, 128));
    LabRuota = new vb::Label(PanPerc);
    LabRuota->setFont(vb::formFont(9.75, true));
    LabRuota->setForeColor(16777215);
    LabRuota->setAutoSize(true);
    LabRuota->setAttribute(Qt::WA_TranslucentBackground);
    vb::placeTwips(LabRuota, 90, 30, 90, 240);
    LabRuota->setCaption(QStringLiteral("-"));

    // The draw selector is worked from the keyboard too: arrows 1 draw, pages 10, Home/End.
    HScroll1->setFocusPolicy(Qt::StrongFocus);
    HScroll1->setSingleStep(1);

    // All the wheels at once, from the pop-up menu of any toggle or Ctrl+A on one.
    mnuRuote = new QMenu(this);
    mnuRuote->setObjectName("mnuRuote");
    // Only shown: the key is each toggle's own shortcut.
    mnuSelezionaTutte = mnuRuote->addAction(QStringLiteral("Seleziona tutte\tCtrl+A"));
    mnuDeselezionaTutte = mnuRuote->addAction(QStringLiteral("Deseleziona tutte"));
    connect(mnuSelezionaTutte, &QAction::triggered, this, [this] { impostaRuote(true); });
    connect(mnuDeselezionaTutte, &QAction::triggered, this, [this] { impostaRuote(false); });
    for (int i = 1; i <= 11; ++i) {
        ChkRuota[i]->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(ChkRuota[i], &QWidget::customContextMenuRequested, this,
                [this, i](const QPoint& at) { mnuRuote->popup(ChkRuota[i]->mapToGlobal(at)); });
        auto* tutte = new QShortcut(QKeySequence::SelectAll, ChkRuota[i]);
        tutte->setContext(Qt::WidgetShortcut);
        connect(tutte, &QShortcut::activated, this, [this] { impostaRuote(true); });
    }

    Aiuto::creaPulsante(*this);
    Aiuto::impostaSuggerimenti(*this);

    // A resize of the chart must not leave it empty.
    KwGraficoXY1->installEventFilter(this);

    // Keyboard order as the eye reads the band: what to analyse, how, then the run; the rest
    // after it. The list keeps its place after the export button (where it was built); the
    // buttons of the corner go after it, and the chart takes no focus.
    QList<QWidget*> order{HScroll1};
    for (int i = 1; i <= 11; ++i)
        order << ChkRuota[i];
    order << CmbQuantita << CmbAmpiezzaDerivata << ChkClearList << ChkRicercaEsatta << Command1
          << PbExport;
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    setTabOrder(ListView1->view(), PanArchivio->PbAggiornaArchivio);
    setTabOrder(PanArchivio->PbAggiornaArchivio, PbVerifica);
    setTabOrder(PbVerifica, PbAiuto);

    // Events. An error escaping a handler reaches the application's guard (vb::Application).
    connect(Command1, &QToolButton::clicked, this, [this] { Command1_Click(); });
    for (int i = 1; i <= 11; ++i)
        connect(ChkRuota[i], &vb::ToggleCheck::Click, this, [this] { AbilitaButton(); });
    connect(HScroll1, &vb::HScrollBar::Change, this, [this] { HScroll1_Change(); });
    connect(LabIdEstr, &vb::Label::Change, this,
            [this] { Azzera(QStringLiteral("è cambiata l'estrazione")); });
    connect(CmbQuantita, &vb::ComboList::Click, this, [this] {
        Azzera(QStringLiteral("è cambiata la quantità di numeri"));
        SuggerimentiAmpiezza();
    });
    connect(CmbAmpiezzaDerivata, &vb::ComboList::Click, this,
            [this] { Azzera(QStringLiteral("è cambiata l'ampiezza")); });
    connect(ChkRicercaEsatta, &vb::CheckBox::Click, this,
            [this] { Azzera(QStringLiteral("è cambiato il tipo di ricerca")); });
    // Texts of another length may need another arrangement of the band.
    connect(PanArchivio, &PannelloArchivio::TestiCambiati, this, [this] { DisponiBanda(); });
    connect(PbExport, &QToolButton::clicked, this, [this] { PbExport_Click(); });
    connect(PbVerifica, &QToolButton::clicked, this, [this] { PbVerifica_Click(); });
    connect(ListView1, &vb::ListView::itemClick, this, [this] { DisegnaGrafico(); });
    connect(ListView1, &vb::ListView::mouseDown, this,
            [this](int button) { ListView1_MouseDown(button); });
    connect(mnuCopia, &QAction::triggered, this, [this] { mnuCopia_Click(); });
    connect(PanArchivio->PbAggiornaArchivio, &QToolButton::clicked, this,
            [this] { PbAggiornaArchivio_Click(); });

    // An error that ends the program must not take the results on screen with it.
    vb::setFatalContext([this] { return testoUscitaForzata(); });
}

QString Form1::testoUscitaForzata() const {
    QStringList righe;
    const QString cartellaDati = QFileInfo(orvalis::ScriptHost::userArchivePath()).absolutePath();
    if (ModOrvalisScript::HostOpen()) {
        const orvalis::ScriptHost& host = ModOrvalisScript::Host();
        righe << (host.usesUserArchive()
                      ? QStringLiteral("L'archivio delle estrazioni in uso resta nel file \"%1\".")
                            .arg(QDir::toNativeSeparators(orvalis::ScriptHost::userArchivePath()))
                      : QStringLiteral("In uso era l'archivio incluso nel programma."));
    }
    const QString salvate = ModOrvalisScript::RescueList(*ListView1, cartellaDati);
    if (!salvate.isEmpty())
        righe << salvate;
    return righe.join('\n');
}

Form1::~Form1() {
    vb::setFatalContext({});
    // Terminate: unbind the sorter from the list, then release it.
    if (mSortLista)
        mSortLista->setListViewObj(nullptr);
    mSortLista.reset();
}

void Form1::Form_Load() {
    PreparaFinestra();
    CompletaAvvio();
}

void Form1::PreparaFinestra() {
    setWindowTitle(
        windowTitleFor(VANTERO_VERSION_MAJOR, VANTERO_VERSION_MINOR, VANTERO_VERSION_REVISION));
    LoadCombo();
    LoadColori();
    // No draws yet: the selector has nothing to move over (it keeps its place as the window's
    // first control), and nothing that runs on the archive or reads it can be pressed.
    HScroll1->setRange(0, 0);
    Command1->setEnabled(false);
    PanArchivio->PbAggiornaArchivio->setEnabled(false);
    PbVerifica->setEnabled(false);
    PanArchivio->MostraLettura();
    // The list and the chart's empty axes come with the archive: drawing them would hold back
    // the window's first sight.
    ListView1->hide();
    KwGraficoXY1->hide();
    AbilitaPbExport();
    mSortLista = std::make_unique<ClsSortListView>();
    mSortLista->setListViewObj(ListView1);
    mSortLista->setEseguiOrdinamento(true);
    connect(mSortLista.get(), &ClsSortListView::OrdinamentoNonRiuscito, this,
            [this](qint16 col, const QString& motivo) {
                const QString colonna =
                    col >= 1 && col <= ListView1->columnCount()
                        ? QStringLiteral(" per \"%1\"").arg(ListView1->column(col)->text())
                        : QString();
                PanPerc->setCaption(
                    QStringLiteral("Ordinamento%1 non riuscito: %2").arg(colonna, motivo));
            });
    // The last session's choices; the draw stays on the latest one.
    m_geometriaRicordata = ImpostazioniVantero::carica(*this);
    // From now on every choice is saved as it changes: an abrupt end loses none of them.
    const auto salva = [this] { ImpostazioniVantero::salvaScelte(*this); };
    for (int i = 1; i <= 11; ++i)
        connect(ChkRuota[i], &vb::ToggleCheck::Click, this, salva);
    connect(CmbQuantita, &vb::ComboList::Click, this, salva);
    connect(CmbAmpiezzaDerivata, &vb::ComboList::Click, this, salva);
    connect(ChkClearList, &vb::CheckBox::Click, this, salva);
    connect(ChkRicercaEsatta, &vb::CheckBox::Click, this, salva);
}

void Form1::CompletaAvvio() {
    // Decoding the icon's pictures need not delay the window: it may appear a moment later.
    setWindowIcon(QIcon(ImmagineIconaVantero()));
    // Temporary files of an update killed while it wrote; none while another one runs.
    orvalis::removeLeftoverFiles(orvalis::ScriptHost::userArchivePath());
    // A damaged archive of the user's own need not lock them out: they may go on with the
    // included one, leaving the file as it is.
    ModOrvalisScript::OpenHost([](const QString& errore) {
        return vb::MsgBox(errore + QStringLiteral(
                                       "\n\nL'archivio personale non si può usare. Continuare con "
                                       "l'archivio incluso nel programma?\n"
                                       "Il file danneggiato resta com'è; \"Aggiorna archivio…\" lo "
                                       "sostituisce conservandone una copia (.bak). "
                                       "Scegliere No per uscire."),
                          vb::MsgIcon::Exclamation, QString(),
                          vb::MsgButtons::YesNo) == vb::MsgResult::Yes;
    });
    HScroll1->setMinimum(1);
    MostraUltimaEstrazione();
    ListView1->show();
    KwGraficoXY1->show();
    m_archivioPronto = true;
    Command1->setEnabled(true);
    PanArchivio->PbAggiornaArchivio->setEnabled(true);
    PbVerifica->setEnabled(true);
    AbilitaButton();
    AbilitaPbExport();
}

void Form1::LoadCombo() {
    CmbQuantita->clear();
    for (int k = 3; k <= 10; ++k)
        CmbQuantita->addItem(QString::number(k));
    CmbQuantita->setListIndex(0);
    CmbAmpiezzaDerivata->clear();
    CmbAmpiezzaDerivata->addItem(QStringLiteral("CicloTeoricoEstratto"));
    CmbAmpiezzaDerivata->addItem(QStringLiteral("CiclTeoEstr/QNum"));
    CmbAmpiezzaDerivata->setListIndex(0);
    SuggerimentiAmpiezza();
}

void Form1::SuggerimentiAmpiezza() {
    if (CmbAmpiezzaDerivata->count() < 2)
        return;
    bool ok = false;
    const int k = CmbQuantita->currentText().toInt(&ok);
    CmbAmpiezzaDerivata->setItemData(
        0,
        QStringLiteral("%1 estrazioni, il ciclo teorico di un numero su una ruota")
            .arg(stats::AmpiezzaCiclo(true, 3)),
        Qt::ToolTipRole);
    if (!ok || k <= 0)
        return;
    const int breve = stats::AmpiezzaCiclo(false, static_cast<std::int16_t>(k));
    const QLocale it(QLocale::Italian, QLocale::Italy);
    const QString regola = 18 % k == 0 ? QStringLiteral("18 / %1").arg(k)
                                       : QStringLiteral("18 / %1 = %2, più uno, arrotondato")
                                             .arg(k)
                                             .arg(it.toString(18.0 / k, 'g', 3));
    CmbAmpiezzaDerivata->setItemData(
        1, QStringLiteral("%1 estrazioni con %2 numeri (%3)").arg(breve).arg(k).arg(regola),
        Qt::ToolTipRole);
}

void Form1::LoadColori() {
    mColori = {65280, 33023, 255, 16711935, 12632064, 8388736, 16576, 4210752, 8388736, 64};
}

int Form1::ruoteScelte() const {
    int checked = 0;
    for (int i = 1; i <= 11; ++i)
        checked += ChkRuota[i]->value();
    return checked;
}

namespace {
QString testoListaSvuotata(const QString& motivo) {
    return QStringLiteral(
               "Lista svuotata: %1; le righe di prima non corrisponderebbero più alle scelte")
        .arg(motivo);
}

const QString kSceltaRuota = QStringLiteral("Scegli almeno una ruota per avviare la ricerca");
} // namespace

QString Form1::statoInAttesa() const {
    return ruoteScelte() == 0 ? kSceltaRuota : QString();
}

void Form1::AbilitaButton() {
    const int checked = ruoteScelte();
    // Before the archive there is no draw to run on: "ESEGUI" waits for it.
    if (m_archivioPronto && numericValue(LabIdEstr->caption()) > mAmpiezzaCiclo)
        Command1->setEnabled(checked > 0);
    // A disabled "ESEGUI" says why.
    if (checked == 0)
        PanPerc->setCaption(kSceltaRuota);
    else if (PanPerc->caption() == kSceltaRuota)
        PanPerc->setCaption(QString());
}

void Form1::AbilitaPbExport() {
    PbExport->setEnabled(ListView1->count() > 0);
}

void Form1::Azzera(const QString& motivo) {
    const bool cerano = ListView1->count() > 0;
    ListView1->clear();
    // Drawing the empty axes again would change nothing.
    if (!m_graficoVuoto) {
        KwGraficoXY1->ClearGrafico();
        m_graficoVuoto = true;
    }
    // Rows gone without a word would look like a fault: the panel says why, once.
    if (cerano && !motivo.isEmpty())
        PanPerc->setCaption(testoListaSvuotata(motivo));
    else
        PanPerc->setCaption(statoInAttesa());
}

std::int16_t Form1::GetIdRuotaByName(const QString& sNome) const {
    for (const orvalis::WheelInfo& w : orvalis::kWheelTable)
        if (sNome == QLatin1String(w.name))
            return static_cast<std::int16_t>(w.number);
    return 0;
}

double Form1::selectedDraw() const {
    return numericValue(LabIdEstr->caption());
}

void Form1::HScroll1_Change() {
    LabIdEstr->setCaption(QString::number(HScroll1->value()));
    if (ModOrvalisScript::HostOpen())
        PanArchivio->MostraEstrazione(ModOrvalisScript::Host(), HScroll1->value());
}

void Form1::setInputsEnabled(bool on) {
    HScroll1->setEnabled(on);
    CmbQuantita->setEnabled(on);
    CmbAmpiezzaDerivata->setEnabled(on);
    for (int i = 1; i <= 11; ++i)
        ChkRuota[i]->setEnabled(on);
    ChkClearList->setEnabled(on);
    ChkRicercaEsatta->setEnabled(on);
    PanArchivio->PbAggiornaArchivio->setEnabled(on);
    PbVerifica->setEnabled(on);
    // The list being filled is neither sorted nor exported halfway: the run sorts it at the end.
    ListView1->setColumnClicksEnabled(on);
    if (on)
        AbilitaPbExport();
    else
        PbExport->setEnabled(false);
}

void Form1::Command1_Click() {
    if (Command1->caption() != QLatin1String("ESEGUI")) {
        mStopRichiesto = -1;
        return;
    }
    Command1->setCaption(QStringLiteral("STOP"));
    m_running = true;
    // From here to the end of the run the window is painted at most about 30 times a second.
    m_ritmo = std::make_unique<vb::FramePacer>(this);
    setInputsEnabled(false);
    TrattieniLista(true);
    vb::DoEvents();
    EseguiStat();
    DisegnaGrafico();
    TrattieniLista(false);
    AbilitaPbExport();
    setInputsEnabled(true);
    m_running = false;
    Command1->setCaption(QStringLiteral("ESEGUI"));
    m_ritmo.reset(); // what the run changed is painted once, by the event loop
    if (m_closeAfterRun)
        QTimer::singleShot(0, this, &QWidget::close);
}

void Form1::EseguiStat() {
    QElapsedTimer durata;
    durata.start();
    mStopRichiesto = 0;
    m_tentativi = 0;
    if (ChkClearList->value() == 1)
        ListView1->clear();
    m_esecuzione = {};
    m_esecuzione.estrazione = vb::nearest<std::int32_t>(selectedDraw());
    m_esecuzione.quantita = vb::nearest<std::int16_t>(numericValue(CmbQuantita->currentText()));
    m_esecuzione.esatta = ChkRicercaEsatta->value() == 1;
    for (int i = 1; i <= 11; ++i)
        if (ChkRuota[i]->value() == 1)
            m_esecuzione.ruote.push_back(static_cast<std::int16_t>(toggleWheel(i).number));
    mAmpiezzaCiclo =
        stats::AmpiezzaCiclo(CmbAmpiezzaDerivata->listIndex() == 0, m_esecuzione.quantita);
    {
        const orvalis::DrawArchive& a = ModOrvalisScript::Host().archive();
        const int e = m_esecuzione.estrazione;
        m_esecuzione.data = e >= 1 && e <= a.drawCount() ? a.date(e) : 0;
        m_esecuzione.archivioFinoAl = a.drawCount() > 0 ? a.date(a.drawCount()) : 0;
    }

    PanPerc->setCaption(QString());
    RigheMancanti mancanti;
    const std::vector<std::int16_t>& ruote = m_esecuzione.ruote;
    for (std::size_t i = 0; i < ruote.size(); ++i) {
        if (CalcolaPresCiclo(ruote[i]))
            CercaColonna(m_esecuzione.quantita, ruote[i]);
        else
            mancanti.annota(orvalis::wheelName(ruote[i]), m_statoFinestra);
        if (mStopRichiesto) {
            for (std::size_t j = i + 1; j < ruote.size(); ++j)
                mancanti.interrotte << orvalis::wheelName(ruote[j]);
            break;
        }
    }
    // Once at the end: between two wheels nothing is painted, and each change measures it.
    LabRuota->setCaption(QString());
    // By "MaxConsNeg", ascending, also after a stop.
    mSortLista->Ordina(3, 0);
    // A wheel left without a row is said, never passed over in silence; a run with nothing
    // to report says that it ended, and how long it took.
    QString messaggio = mancanti.messaggio();
    if (messaggio.isEmpty() && ruote.empty())
        messaggio = statoInAttesa();
    if (messaggio.isEmpty()) {
        const QLocale it(QLocale::Italian, QLocale::Italy);
        const int n = static_cast<int>(ruote.size());
        const QString quante =
            n == 1 ? QStringLiteral("1 ruota") : QStringLiteral("%1 ruote").arg(n);
        // Tenths of a second; "0,0 s" would read as no work at all.
        const qint64 ms = durata.elapsed();
        const QString tempo = ms < 100 ? QStringLiteral("meno di 0,1 s")
                                       : it.toString(double(ms) / 1000.0, 'f', 1) + " s";
        messaggio = mStopRichiesto
                        ? QStringLiteral("Ricerca fermata: %1 in %2; l'ultima con la migliore "
                                         "combinazione trovata fino allo STOP")
                              .arg(quante, tempo)
                        : QStringLiteral("Completata: %1 in %2").arg(quante, tempo);
    }
    PanPerc->setCaption(messaggio);
}

void Form1::TrattieniLista(bool on) {
    // Its rows area repaints itself whenever its updates come back on.
    ListView1->view()->viewport()->setUpdatesEnabled(!on);
    m_listaTrattenuta = on;
    m_righeNuove = false;
}

void Form1::Respira() {
    // Events run every time; the window is painted only when a frame is due, and the list's
    // rows with it only when new ones came.
    const bool quadro = !m_ritmo || m_ritmo->due();
    QWidget* righe = ListView1->view()->viewport();
    const bool mostra = quadro && m_listaTrattenuta && m_righeNuove;
    if (mostra) {
        m_righeNuove = false;
        righe->setUpdatesEnabled(true);
    }
    vb::DoEvents();
    if (quadro && m_ritmo)
        m_ritmo->paint();
    if (mostra)
        righe->setUpdatesEnabled(false);
}

bool Form1::CalcolaPresCiclo(std::int16_t Ruota) {
    m_statoFinestra =
        stats::VerificaPresCiclo(mPresCiclo, mAmpiezzaCiclo, m_esecuzione.estrazione,
                                 [Ruota](std::int32_t draw, std::int32_t position) {
                                     return ModOrvalisScript::DrawnNumber(draw, Ruota, position, 0);
                                 });
    return m_statoFinestra.completa();
}

void Form1::CercaColonna(std::int16_t nClasse, std::int16_t nRuota) {
    const QString ruota = ModOrvalisScript::WheelName(nRuota);
    LabRuota->setCaption(ruota);
    Respira();

    std::vector<std::int16_t> migliori;
    stats::Derivata derivata;
    std::int16_t best = 0;
    if (m_esecuzione.esatta) {
        stats::MaschereNumeri maschere{};
        for (int n = 1; n <= 90; ++n)
            maschere[n] = mPresCiclo.mask(n);
        const auto esatto = stats::CercaEsatta(maschere, mAmpiezzaCiclo, nClasse);
        if (!esatto)
            throw vb::VbError(vb::ErrInvalidCall);
        migliori.assign(esatto->numeri.begin(), esatto->numeri.end());
        stats::CalcolaDerivata(derivata, migliori, mPresCiclo);
        best = stats::CalcolaMaxConsecNeg(derivata);
        PanPerc->setFloodPercent(100);
        Respira();
    } else {
        const double budget = stats::BudgetRicerca(ModOrvalisScript::CombinationCount(90, nClasse));
        // The search draws from a copy of the host's generator, handed back whenever events
        // run (anything they do with the host's numbers follows on) and at the end.
        orvalis::Generatore& generatore = ModOrvalisScript::Host().generatore();
        stats::SorgenteGeneratore<orvalis::Generatore> rng(generatore);
        RunProgress progress(PanPerc, m_ritmo.get(), &mStopRichiesto, [&] {
            generatore = rng.gen;
            Respira();
            rng.gen = generatore;
        });
        stats::RisultatoRicerca r =
            stats::CercaCombinazioneCon(mPresCiclo, nClasse, budget, rng, progress);
        generatore = rng.gen;
        m_tentativi += r.tentativi;
        migliori = std::move(r.numeri);
        derivata = std::move(r.derivata);
        best = r.maxConsNeg;
    }

    const QString numeri = ModOrvalisScript::JoinNumbers(migliori, QStringLiteral("-"), false);
    vb::ListItem* item = ListView1->addItem(ruota);
    m_righeNuove = true;
    ModOrvalisScript::OrigineRiga origine;
    origine.estrazione = m_esecuzione.estrazione;
    origine.data = m_esecuzione.data;
    origine.quantita = m_esecuzione.quantita;
    origine.ampiezza = mAmpiezzaCiclo;
    origine.esatta = m_esecuzione.esatta;
    origine.archivioFinoAl = m_esecuzione.archivioFinoAl;
    item->setTag(QVariant::fromValue(origine));
    item->setSubItem(1, numeri);
    item->setSubItem(2, QString::number(best));
    item->setSubItem(3, QString::fromStdString(stats::StringaDerivata(derivata)));

    std::vector<std::int16_t> numbers;
    ModOrvalisScript::SplitNumbers(numeri, QStringLiteral("-"), numbers);
    const std::vector<QVariant> wheels{QVariant(), QVariant(nRuota)};
    QString esito;
    std::int16_t colpi = 0;
    if (ModOrvalisScript::CheckOutcome(numbers, wheels, m_esecuzione.estrazione + 1, 1, 0, esito,
                                       colpi)) {
        item->setSubItem(4, QString::number(colpi));
        item->setSubItem(5, esito);
    } else {
        // Empty is not a fault: the draws that would tell are still to come.
        const int seguenti = ModOrvalisScript::DrawCount(0) - m_esecuzione.estrazione;
        const QString perche =
            seguenti <= 0
                ? QStringLiteral("Nessun esito ancora: le estrazioni successive non sono ancora "
                                 "avvenute (questa è l'ultima dell'archivio)")
            : seguenti == 1
                ? QStringLiteral("Nessun esito ancora: nessun numero uscito nell'unica "
                                 "estrazione successiva dell'archivio; le altre non sono ancora "
                                 "avvenute")
                : QStringLiteral("Nessun esito ancora: nessun numero uscito nelle %1 estrazioni "
                                 "successive dell'archivio; le altre non sono ancora avvenute")
                      .arg(seguenti);
        item->setCellToolTip(4, perche);
        item->setCellToolTip(5, perche);
    }

    PanPerc->setFloodPercent(0);
}

void Form1::DisegnaGrafico() {
    vb::ListItem* item = ListView1->selectedItem();
    if (!item) {
        KwGraficoXY1->ClearGrafico();
        m_graficoVuoto = true;
        return;
    }
    m_graficoVuoto = false;
    const QString numeri = item->subItem(1);
    // Every scale set redraws the empty chart; one that is already right is left alone, and
    // when none changes a single clear does: one drawing of the axes, not six, per run.
    bool vuoto = false;
    const auto scala = [&](std::int32_t ora, std::int32_t voluto,
                           void (KwGraficoXY::*imposta)(std::int32_t)) {
        if (ora != voluto) {
            (KwGraficoXY1->*imposta)(voluto);
            vuoto = true;
        }
    };
    scala(KwGraficoXY1->ValoreMinX(), 1, &KwGraficoXY::setValoreMinX);
    scala(KwGraficoXY1->ValoreMaxX(), mAmpiezzaCiclo, &KwGraficoXY::setValoreMaxX);
    scala(KwGraficoXY1->ValoreMaxY(), 2, &KwGraficoXY::setValoreMaxY);
    scala(KwGraficoXY1->stepX(), 1, &KwGraficoXY::setstepX);
    scala(KwGraficoXY1->stepY(), 1, &KwGraficoXY::setstepY);
    if (!vuoto)
        KwGraficoXY1->ClearGrafico();

    const QStringList pieces = numeri.split('-');
    // The rows on screen always belong to the draw selected now: a change of draw empties them.
    const std::int16_t ruota = GetIdRuotaByName(item->text());
    stats::VerificaPresCiclo(m_presGrafico, mAmpiezzaCiclo,
                             vb::nearest<std::int32_t>(selectedDraw()),
                             [ruota](std::int32_t draw, std::int32_t position) {
                                 return ModOrvalisScript::DrawnNumber(draw, ruota, position, 0);
                             });
    int c = 0;
    for (const QString& piece : pieces) {
        bool ok = false;
        const double v = piece.trimmed().toDouble(&ok);
        const auto n = ok ? vb::nearest<std::int16_t>(v) : std::int16_t(0);
        if (n <= 0)
            continue;
        vb::VbArray valori = vb::VbArray::make2D(vb::VbType::Integer, 1, mAmpiezzaCiclo, 1, 2);
        for (int p = 1; p <= mAmpiezzaCiclo; ++p) {
            valori.set({p, 1}, p);
            valori.set({p, 2}, n <= 90 ? m_presGrafico.cell(n, p) : 0);
        }
        KwGraficoXY1->DisegnaLineaGrafico(valori, mColori[c],
                                          QStringLiteral("Numero ") + QString::number(n), 2);
        ++c;
    }
}

void Form1::ListView1_MouseDown(int Button) {
    if (!ListView1->selectedItem())
        return;
    if (Button == 2) {
        // The press may have moved the selection: the chart follows it, as after a left click.
        DisegnaGrafico();
        mnu->popup(QCursor::pos());
    }
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    // A resize draws the chart empty: the selected row comes back once the resizes are over.
    if (watched == KwGraficoXY1 && event->type() == QEvent::Resize && !m_ridisegnoPianificato) {
        m_ridisegnoPianificato = true;
        QTimer::singleShot(0, this, [this] {
            m_ridisegnoPianificato = false;
            if (ListView1->selectedItem())
                DisegnaGrafico();
        });
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::impostaRuote(bool scelte) {
    for (int i = 1; i <= 11; ++i)
        ChkRuota[i]->setValue(scelte ? 1 : 0);
}

void Form1::mnuCopia_Click() {
    QClipboard* clip = QGuiApplication::clipboard();
    clip->clear();
    // Plain text alone: no other column, no line end.
    auto* data = new QMimeData;
    data->setText(ListView1->selectedItem()->subItem(1));
    clip->setMimeData(data);
}

void Form1::PbExport_Click() {
    ModOrvalisScript::ExportList(*ListView1);
}

void Form1::PbAggiornaArchivio_Click() {
    if (m_running)
        return;
    const orvalis::ScriptHost& host = ModOrvalisScript::Host();
    const auto& a = host.archive();
    DialogoAggiornaArchivio dialogo(a,
                                    DialogoAggiornaArchivio::descrizione(a, host.usesUserArchive()),
                                    orvalis::ScriptHost::userArchivePath(), this);
    dialogo.onAggiornato = [this](orvalis::UpdateResult& r) { ArchivioAggiornato(r); };
    dialogo.exec();
}

void Form1::ArchivioAggiornato(orvalis::UpdateResult& r) {
    ModOrvalisScript::AdoptArchive(std::move(*r.archive), orvalis::ScriptHost::userArchivePath());
    const bool cerano = ListView1->count() > 0;
    // Rows computed on the old indexes must not stay beside new ones.
    if (r.indexesChanged)
        Azzera();
    // The newest draw is selected, which empties the list too.
    MostraUltimaEstrazione();
    AbilitaButton();
    if (cerano && ListView1->count() == 0)
        PanPerc->setCaption(testoListaSvuotata(QStringLiteral("l'archivio è stato aggiornato")));
}

void Form1::MostraUltimaEstrazione() {
    const auto count = ModOrvalisScript::DrawCount(0);
    if (count > 32767)
        throw vb::VbError(vb::ErrOverflow);
    HScroll1->setMaximum(static_cast<std::int16_t>(count));
    HScroll1->setValue(HScroll1->maximum());
    PanArchivio->MostraArchivio(ModOrvalisScript::Host());
    PanArchivio->MostraEstrazione(ModOrvalisScript::Host(), HScroll1->value());
}

void Form1::PbVerifica_Click() {
    FrmVerifica::Scelte scelte;
    for (int i = 1; i <= 11; ++i)
        if (ChkRuota[i]->value() == 1)
            scelte.ruote.push_back(toggleWheel(i).number);
    scelte.k = vb::nearest<std::int16_t>(numericValue(CmbQuantita->currentText()));
    scelte.cicloTeorico = CmbAmpiezzaDerivata->listIndex() == 0;
    scelte.esatta = ChkRicercaEsatta->value() == 1;
    m_verifica = new FrmVerifica(ModOrvalisScript::Host().archive(), scelte, this);
    m_verifica->setAttribute(Qt::WA_DeleteOnClose);
    m_verifica->setWindowModality(Qt::WindowModal);
    m_verifica->show();
}

void Form1::closeEvent(QCloseEvent* e) {
    if (m_verifica)
        m_verifica->close(); // stops its work first
    if (m_running) {
        // The run still needs the host: stop it, and close once it has unwound.
        mStopRichiesto = -1;
        m_closeAfterRun = true;
        e->ignore();
        return;
    }
    ImpostazioniVantero::salva(*this);
    ModOrvalisScript::CloseHost();
    e->accept();
}

void Form1::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The two aligned panels follow the window's width.
    const int panH = vb::twipsToPixelsY(315);
    PanPerc->setGeometry(0, height() - panH, width(), panH);
    DisponiBanda();
}

void Form1::DisponiBanda() {
    if (!PbAiuto)
        return; // still being built
    // Design measures in twips: the archive corner right of "ESEGUI", its labels above, the
    // three buttons below them, the "?" ending at 14780.
    const int larghezza = width();
    const int margine = vb::twipsToPixelsX(60);
    const int sinistra = vb::twipsToPixelsX(11600);
    const int spazioEtichette = larghezza - sinistra - margine;
    int altezza = vb::twipsToPixelsY(945);
    if (larghezza >= vb::twipsToPixelsX(14780) + margine &&
        PanArchivio->larghezzaImpilata() <= spazioEtichette) {
        PanArchivio->move(sinistra, vb::twipsToPixelsY(60));
        PanArchivio->Impila(std::min(
            std::max(vb::twipsToPixelsX(3200), PanArchivio->larghezzaImpilata()), spazioEtichette));
        vb::placeTwips(PanArchivio->PbAggiornaArchivio, 11600, 600, 1650, 270);
        vb::placeTwips(PbVerifica, 13300, 600, 950, 270);
        vb::placeTwips(PbAiuto, 14300, 600, 480, 270);
    } else {
        // Too narrow: rather than shortening the texts to "7…", the corner moves below the
        // band's controls, left to right, a new row whenever the next piece does not fit.
        const int inizio = vb::twipsToPixelsX(90);
        const int fine = larghezza - margine;
        const int riga = PannelloArchivio::altezzaRiga();
        if (PanArchivio->larghezzaAffiancata() <= fine - inizio)
            PanArchivio->Affianca();
        else
            PanArchivio->Impila(std::min(PanArchivio->larghezzaImpilata(), fine - inizio));
        PanArchivio->PbAggiornaArchivio->resize(vb::twipsRect(0, 0, 1650, 270).size());
        PbVerifica->resize(vb::twipsRect(0, 0, 950, 270).size());
        PbAiuto->resize(vb::twipsRect(0, 0, 480, 270).size());
        int x = inizio;
        int y = vb::twipsToPixelsY(945);
        int basso = y;
        QWidget* const ordine[] = {PanArchivio, PanArchivio->PbAggiornaArchivio, PbVerifica,
                                   PbAiuto};
        for (QWidget* w : ordine) {
            if (x > inizio && x + w->width() > fine) {
                x = inizio;
                y = basso + vb::twipsToPixelsY(60);
            }
            w->move(x, y);
            x += w->width() + PannelloArchivio::spazio();
            basso = std::max(basso, y + std::max(w->height(), riga));
        }
        altezza = basso + vb::twipsToPixelsY(75);
    }
    // The list starts one pixel below the band, as in the design (960 twips under 945); a
    // window too low for it keeps the band's last height with the list.
    if (!Form_Resize(altezza + vb::twipsToPixelsY(960) - vb::twipsToPixelsY(945)))
        altezza = SSPanel1->height();
    SSPanel1->setGeometry(0, 0, larghezza, altezza);
}

void Form1::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    if (m_geometriaRicordata)
        return;
    // Centred on the screen the first time it shows, unless it has its last place.
    if (const QScreen* s = screen()) {
        const QRect area = s->availableGeometry();
        const QRect frame = frameGeometry();
        QPoint corner = area.center() - frame.center() + frame.topLeft();
        // Wider or taller than the screen: the title bar stays on it.
        corner.setX(std::max(corner.x(), area.left()));
        corner.setY(std::max(corner.y(), area.top()));
        move(corner - frame.topLeft() + pos());
    }
}

bool Form1::Form_Resize(int listTop) {
    // In twips, as the design measures: the list takes the height the chart and the status
    // panel leave, the chart keeps its height one pixel below the list.
    const double T = vb::TPPY();
    const double scaleW = vb::pixelsToTwipsX(width());
    const double scaleH = vb::pixelsToTwipsY(height());
    const double top = vb::pixelsToTwipsY(listTop);
    const double listLeft = vb::pixelsToTwipsX(ListView1->x());
    const double chartH = vb::pixelsToTwipsY(KwGraficoXY1->height());
    const double panH = vb::pixelsToTwipsY(PanPerc->height());

    const double listH = scaleH - (top + chartH + panH + 3 * T);
    // Too low a window would give the list a negative height: keep the last good layout.
    if (listH < 0)
        return false;
    ListView1->setGeometry(ListView1->x(), listTop, ListView1->width(), vb::twipsToPixelsY(listH));
    const double listW = scaleW - 2 * listLeft;
    if (listW < 0)
        return true;
    ListView1->resize(vb::twipsToPixelsX(listW), ListView1->height());
    KwGraficoXY1->move(KwGraficoXY1->x(), vb::twipsToPixelsY(top + listH + T));
    KwGraficoXY1->resize(ListView1->width(), KwGraficoXY1->height());
    return true;
}

int apriFinestra() {
    Form1 form;
    vb::guarded([&] { form.PreparaFinestra(); });
    // Seen at once: the archive is read right after the window's first painting, and the
    // question over a damaged one comes on top of the window.
    vb::afterFirstExposure(&form, [&form] {
        if (!form.isVisible())
            return;           // closed already
        vb::guarded([&form] { // no work without a working host
            try {
                form.CompletaAvvio();
            } catch (const ModOrvalisScript::AvvioRifiutato&) {
                QCoreApplication::exit(1);
            }
        });
    });
    form.show();
    return QCoreApplication::exec();
}

} // namespace vantero
