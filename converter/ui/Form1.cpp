#include "converter/ui/Form1.h"

#include "converter/engine/Blocco.h"
#include "converter/engine/ConvertiFile.h"
#include "converter/engine/Percorsi.h"
#include "core/Sistema.h"
#include "platform/Events.h"
#include "platform/FileListBox.h"
#include "platform/KwBrwFld.h"
#include "platform/MsgBox.h"
#include "platform/ProgramIcon.h"
#include "platform/StdFont.h"
#include "platform/Twips.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

namespace {

const QString kChiaveCartella = QStringLiteral("frelando/cartella");

// The yellow note: when, and how often, to run the program.
const char* const kAvviso =
    "Questo programma va lanciato se si stanno usando le formazioni statistiche create dalle "
    "versioni di Orvalis fino alla 1.3.7 in una versione successiva, dalla 1.3.8 in poi. Va "
    "lanciato una sola volta, per aggiornare le vecchie formazioni statistiche alla nuova "
    "struttura del file.";

QLabel* makeLabel(QWidget* parent, const QString& text, double left, double top, double width,
                  double height) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    vb::placeTwips(l, left, top, width, height);
    return l;
}

// A result label: single border, the number right-aligned when asked.
QLabel* makeBoxLabel(QWidget* parent, double left, double top, double width, double height,
                     bool rightAligned) {
    QLabel* l = makeLabel(parent, QString(), left, top, width, height);
    l->setWordWrap(false);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setLineWidth(1);
    l->setAlignment((rightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
    return l;
}

} // namespace

namespace frelando {

QString Form1::versione() {
    return QStringLiteral(FRELANDO_VERSION);
}

QString Form1::testoVersione() {
    return QStringLiteral("Frelando versione %1").arg(versione());
}

Form1::Form1(QWidget* parent) : QWidget(parent), m_io(&defaultFrzIo()) {
    setWindowTitle(QStringLiteral("Frelando statistiche - Versione %1").arg(versione()));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Decoding the icon's pictures, every size up to 256 pixels, need not delay the window: it
    // takes its icon a moment after it first shows.
    vb::afterFirstExposure(this, [this] {
        setWindowIcon(vb::programIcon(QStringLiteral("io.github.orvalis.Frelando")));
    });
    // The design's measures were made for an 8-point sans serif of Arial's width: a wider
    // default font would cut the labels short.
    QFont f = font();
    // Windows' own MS Sans Serif is a bitmap face that Qt draws with letters missing: the
    // scalable face it stands for comes first.
    f.setFamilies({vb::renderFamily(QStringLiteral("MS Sans Serif")),
                   QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Arial"),
                   QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"),
                   QStringLiteral("Helvetica")});
    f.setPointSize(8);
    setFont(f);
    setFixedSize(vb::twipsToPixelsX(6975), vb::twipsToPixelsY(7395));

    File1 = new vb::FileListBox(QStringLiteral("*.frz"), this);
    vb::placeTwips(File1, 60, 480, 6885, 3600);

    Text1 = new QLineEdit(this);
    vb::placeTwips(Text1, 1590, 60, 4425, 345);

    Command1 = new QPushButton(QStringLiteral("---"), this);
    vb::placeTwips(Command1, 6060, 60, 885, 375);

    Label1[0] = makeLabel(this, QStringLiteral("Percorso formazioni"), 60, 90, 1485, 315);

    Command2 = new QPushButton(QStringLiteral("ESEGUI"), this);
    vb::placeTwips(Command2, 60, 6090, 2085, 585);

    Frame1 = new QGroupBox(this);
    vb::placeTwips(Frame1, 60, 4110, 6885, 1935);

    Label1[1] = makeLabel(Frame1, QStringLiteral("Formazioni aggiornate"), 120, 1110, 1815, 315);
    LabFrzAgg = makeBoxLabel(Frame1, 5490, 1050, 1305, 375, true);
    Label1[2] = makeLabel(Frame1, QStringLiteral("Formazione processata"), 90, 240, 1815, 315);
    LabFrzProc = makeBoxLabel(Frame1, 1830, 210, 4965, 375, false);
    LabFrzAggNo = makeBoxLabel(Frame1, 5490, 1470, 1305, 375, true);
    Label1[3] = makeLabel(Frame1, QStringLiteral("Formazioni che non devono essere aggiornate"),
                          120, 1530, 5055, 315);
    LabFrzTot = makeBoxLabel(Frame1, 5490, 630, 1305, 375, true);
    Label1[4] = makeLabel(Frame1, QStringLiteral("Formazioni totali"), 120, 690, 1815, 315);

    Label2 = makeLabel(this, QString::fromUtf8(kAvviso), 60, 6720, 6885, 615);
    Label2->setAutoFillBackground(true);
    QPalette pal = Label2->palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 128)); // 8454143
    Label2->setPalette(pal);

    KwBrwFld1 = new vb::KwBrwFld(this);

    // Labels take no focus: the tab order runs over the list, the text and the two buttons.
    setTabOrder(File1, Text1);
    setTabOrder(Text1, Command1);
    setTabOrder(Command1, Command2);
    File1->setFocus();

    connect(Text1, &QLineEdit::textChanged, this, [this] { AggiornaFileList(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });

    Form_Load();
}

Form1::~Form1() {
    delete KwBrwFld1;
}

void Form1::Form_Load() {
    // The folder of the last session, while it is still there.
    const QString ultima = QSettings().value(kChiaveCartella).toString();
    if (!ultima.isEmpty() && QFileInfo(ultima).isDir()) {
        Text1->setText(QDir::toNativeSeparators(ultima));
        return;
    }
    // As the system writes it: C:\Users\...\orvalis\formazioni\ on Windows.
    Text1->setText(
        QDir::toNativeSeparators(AggiungiSlash(GetCartellaSpeciale(kCartellaDatiApplicazione)) +
                                 QStringLiteral("orvalis/formazioni/")));
}

void Form1::AggiornaFileList() {
    const QString cartella = Text1->text().trimmed();
    const QString prima = m_cartellaLetta ? File1->Path() : QString();
    try {
        File1->setPath(cartella); // reads the folder again, also when it is the same one
    } catch (const vb::VbError& err) {
        // The list and the counts of the last folder would read as this one's.
        m_cartellaLetta = false;
        m_motivo = QString::fromStdString(err.reportText());
        File1->clear();
        for (QLabel* l : {LabFrzTot, LabFrzAgg, LabFrzAggNo, LabFrzProc})
            l->clear();
        LabFrzProc->setToolTip(QString());
        // Half a name typed is no news; a name that is there and cannot be listed is.
        const QFileInfo info(cartella);
        if (cartella.isEmpty() || !info.exists())
            return;
        const QString nome = vb::FileListBox::visibleName(cartella);
        const QString perche =
            info.isDir() ? QStringLiteral("cartella \"%1\" non leggibile (%2)").arg(nome, m_motivo)
                         : QStringLiteral("\"%1\" non \u00e8 una cartella").arg(nome);
        LabFrzProc->setText(perche);
        LabFrzProc->setToolTip(perche);
        return;
    }
    // The counts of a run belong to its folder.
    if (File1->Path() != prima) {
        for (QLabel* l : {LabFrzAgg, LabFrzAggNo, LabFrzProc})
            l->clear();
        LabFrzProc->setToolTip(QString());
    }
    LabFrzTot->setText(QString::number(File1->ListCount()));
    m_cartellaLetta = true;
    // Remembered at once, not at the close: a program killed later still proposes it.
    QSettings().setValue(kChiaveCartella, cartella);
}

void Form1::Command1_Click() {
    const QString folder = KwBrwFld1->SfogliaCartella(Text1);
    if (folder.isEmpty())
        return;
    Text1->setText(folder);
    AggiornaFileList();
}

void Form1::Command2_Click() {
    // A folder that is not there would leave the list of the last good one: convert nothing.
    const QString cartella = Text1->text().trimmed();
    if (cartella.isEmpty() || !QFileInfo(cartella).isDir()) {
        vb::MsgBox(QStringLiteral("La cartella \"%1\" non esiste.").arg(cartella),
                   vb::MsgIcon::Exclamation);
        return;
    }
    // Read again (which remembers it): the list must be this folder's as it is now, never the
    // last one that could be read.
    AggiornaFileList();
    if (!m_cartellaLetta) {
        vb::MsgBox(QStringLiteral("La cartella \"%1\" non si pu\u00f2 leggere (%2).\n\n"
                                  "Nessun file \u00e8 stato toccato.")
                       .arg(vb::FileListBox::visibleName(cartella), m_motivo),
                   vb::MsgIcon::Exclamation);
        return;
    }
    // The folder stays put during a run: the list must not change under the files being
    // converted.
    Command2->setEnabled(false);
    Text1->setEnabled(false);
    Command1->setEnabled(false);
    LabFrzAgg->clear();
    LabFrzAggNo->clear();
    LabFrzProc->clear();
    vb::DoEvents();
    InitProcess();
    Text1->setEnabled(true);
    Command1->setEnabled(true);
    Command2->setEnabled(true);
    if (m_chiudiAllaFine) {
        if (m_avvisoChiusura)
            m_avvisoChiusura->close();
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

void Form1::InitProcess() {
    std::int32_t n = 0;
    std::int32_t nn = 0;
    m_resoconto = FrzResoconto();
    // One run per folder, from the recovery on: another run's backups and new contents would
    // look like leftovers.
    const QString cartella = File1->Path();
    auto blocco = FrzBloccoCartella::prendi(vb::nomeNativo(cartella).toStdString());
    if (!blocco) {
        const vb::VbError& err = blocco.error();
        const QString perche = err.number() == kFrzErrCartellaOccupata
                                   ? QString::fromStdString(err.description())
                                   : QString::fromStdString(err.reportText());
        vb::MsgBox(QStringLiteral("La cartella \"%1\" non si pu\u00f2 convertire ora: %2.\n\n"
                                  "Nessun file \u00e8 stato toccato.")
                       .arg(vb::FileListBox::visibleName(cartella), perche),
                   vb::MsgIcon::Exclamation);
        return;
    }
    recoverFolder();
    // The files go to the disk a batch at a time: a flush of each file would cost far more
    // than its conversion. Each is still counted and reported on its own, in the list's order.
    FrzLotto lotto(*m_io);
    m_inCorso.clear();
    const int count = File1->ListCount();
    for (int i = 0; i < count; ++i) {
        File1->setListIndex(i);
        LabFrzProc->setText(File1->item(i)->text());
        QString sFile = File1->Path();
        if (!sFile.endsWith(QDir::separator()))
            sFile += QDir::separator();
        sFile += File1->List(i);
        m_inCorso << sFile;
        riporta(lotto.aggiungi(vb::nomeNativo(sFile).toStdString()), n, nn);
        vb::DoEvents();
    }
    riporta(lotto.concludi(), n, nn);
    blocco->reset();
    if (m_chiudiAllaFine) {
        if (m_avvisoChiusura)
            m_avvisoChiusura->close();
        // The note promised a window that closes by itself: a box would keep it open for
        // nothing, unless it tells of files left as they were, or of a fault.
        if (!m_resoconto.daLeggere())
            return;
    }
    // Every failure of the run is in the closing message; its icon says there is one.
    vb::MsgBox(QString::fromStdString(TestoFine(m_resoconto)),
               m_resoconto.conProblemi() ? vb::MsgIcon::Exclamation : vb::MsgIcon::None, QString(),
               vb::MsgButtons::Ok);
}

// Puts right what a stopped run left behind before anything is converted. A file put back
// under its name joins the list, and every recovered file is shown in bold.
void Form1::recoverFolder() {
    auto ripresa = RecuperaCartella(vb::nomeNativo(File1->Path()).toStdString(), *m_io);
    // Leftovers of a stopped run may be there unseen: say so. The files of the list go on,
    // each reporting its own error; a leftover in the way stops its file untouched.
    if (!ripresa) {
        m_resoconto.errori.push_back(
            QStringLiteral("cartella \"%1\" non leggibile, quanto lasciato da un'esecuzione "
                           "interrotta non \u00e8 stato controllato (%2)")
                .arg(vb::FileListBox::visibleName(File1->Path()),
                     QString::fromStdString(ripresa.error().reportText()))
                .toStdString());
        return;
    }
    m_resoconto = std::move(*ripresa);
    QStringList recovered;
    for (const FrzRecupero& r : m_resoconto.recuperi)
        if (r.esito != FrzRecupero::Esito::Indeciso)
            recovered << QString::fromStdString(r.nome);
    if (recovered.isEmpty())
        return;
    try {
        File1->Refresh();
        LabFrzTot->setText(QString::number(File1->ListCount()));
    } catch (const vb::VbError& err) {
        // The files put back are not in the list, so this run does not convert them.
        m_resoconto.errori.push_back(
            QStringLiteral("elenco di \"%1\" non riletto dopo il recupero, i file recuperati "
                           "non sono stati convertiti (%2)")
                .arg(vb::FileListBox::visibleName(File1->Path()),
                     QString::fromStdString(err.reportText()))
                .toStdString());
    }
    for (int i = 0; i < File1->ListCount(); ++i) {
        const std::string nome = NomeLeggibile(vb::nomeNativo(File1->List(i)).toStdString());
        if (!recovered.contains(QString::fromStdString(nome)))
            continue;
        QListWidgetItem* item = File1->item(i);
        QFont bold = item->font();
        bold.setBold(true);
        item->setFont(bold);
        item->setToolTip(QStringLiteral("Recuperato da un'esecuzione interrotta"));
    }
}

void Form1::riporta(const std::vector<FrzEsitoFile>& esiti, std::int32_t& n, std::int32_t& nn) {
    for (const FrzEsitoFile& esito : esiti) {
        const QString sFile = m_inCorso.takeFirst();
        const std::string nome =
            NomeLeggibile(vb::nomeNativo(QFileInfo(sFile).fileName()).toStdString());
        if (esito.esito) {
            if (esito.convertito) {
                ++n;
                ++m_resoconto.convertiti;
            } else if (esito.motivo.empty()) {
                ++nn;
                ++m_resoconto.giaNuovi;
            } else {
                ++nn;
                m_resoconto.nonConvertiti.push_back(nome + ": " + esito.motivo);
            }
        } else if (esito.esito.error().number() == kFrzErrModificato) {
            m_resoconto.modificati.push_back(nome);
        } else {
            // Told once, in the closing message: a box per file would stop the run at each one.
            m_resoconto.nonConvertiti.push_back(esito.esito.error().reportText());
            ++m_resoconto.falliti;
        }
    }
    if (esiti.empty())
        return;
    LabFrzAgg->setText(QString::number(n));
    LabFrzAggNo->setText(QString::number(nn));
}

void Form1::closeEvent(QCloseEvent* event) {
    if (!Command2->isEnabled()) {
        // A file half converted must be finished: say so, and close once the run is over.
        event->ignore();
        if (!m_chiudiAllaFine) {
            m_chiudiAllaFine = true;
            // Not modal: the conversion goes on while the message shows.
            m_avvisoChiusura = new QMessageBox(
                QMessageBox::Information, windowTitle(),
                QStringLiteral(
                    "La conversione sta terminando: la finestra si chiuder\u00e0 da "
                    "sola alla fine. Se qualche file non sar\u00e0 convertito, o ci sar\u00e0 un "
                    "errore, un messaggio lo dir\u00e0 prima."),
                QMessageBox::Ok, this);
            m_avvisoChiusura->setObjectName("AvvisoChiusura");
            m_avvisoChiusura->setWindowModality(Qt::NonModal);
            m_avvisoChiusura->setAttribute(Qt::WA_DeleteOnClose);
            m_avvisoChiusura->show();
        }
        return;
    }
    // A folder made after it was typed; a name of no folder would only hide the last good one.
    if (QFileInfo(Text1->text().trimmed()).isDir())
        QSettings().setValue(kChiaveCartella, Text1->text().trimmed());
    QWidget::closeEvent(event);
}

} // namespace frelando
