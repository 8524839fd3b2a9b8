/*
 * Brings the user's archive up to date from a download or from a file picked on disk. Both ways
 * end in applica(), which has the text merged into the archive on disk and, when an archive comes
 * back for the window to take, hands the result to onAggiornato. m_annullato lets scaricato() tell
 * a stop by the user from a failure, and occupato() switches the controls between downloading and
 * idle. A failed update leaves the dialog open for another try, while a successful one closes it
 * after the final message.
 */
#include "stats/ui/DialogoAggiornaArchivio.h"

#include "archive/ScriptHost.h"
#include "archive/update/ArchiveDownload.h"
#include "archive/update/ArchiveSource.h"
#include "platform/Controls.h"
#include "platform/MsgBox.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

const char* const kChiaveIndirizzo = "archivio/indirizzo";
const char* const kChiaveCartella = "archivio/cartella";

// Sizes use powers of 1000, one decimal and the Italian comma: 1500000 bytes read 1,5 MB.
QString dimensione(qint64 bytes) {
    return QLocale(QLocale::Italian, QLocale::Italy)
        .formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

// A busy pointer for the short work of reading, checking and saving.
struct Clessidra {
    // Qt stacks override cursors, so each set needs one restore. The destructor gives it on every
    // way out of the scope, early returns and exceptions included.
    Clessidra() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Clessidra() { QApplication::restoreOverrideCursor(); }
};

} // namespace

QString DialogoAggiornaArchivio::descrizione(const orvalis::DrawArchive& a, bool personale) {
    const QString origine =
        personale ? QStringLiteral("archivio personale") : QStringLiteral("archivio incluso");
    // Without draws there is no last date to ask for: the call below would pass index 0, and draws
    // count from 1.
    if (a.drawCount() == 0)
        return QStringLiteral("%1, nessuna estrazione").arg(origine);
    return QStringLiteral("%1, %2 estrazioni, ultima %3")
        .arg(origine)
        .arg(a.drawCount())
        .arg(orvalis::DrawArchive::dateText(a.date(a.drawCount())));
}

QString DialogoAggiornaArchivio::indirizzoMemorizzato() {
    return QSettings()
        .value(kChiaveIndirizzo, QString::fromLatin1(orvalis::kDefaultArchiveAddress))
        .toString();
}

void DialogoAggiornaArchivio::memorizzaIndirizzo(const QString& indirizzo) {
    QSettings().setValue(kChiaveIndirizzo, indirizzo);
}

DialogoAggiornaArchivio::DialogoAggiornaArchivio(const orvalis::DrawArchive& inUso,
                                                 const QString& descrizioneInUso,
                                                 const QString& percorsoUtente, QWidget* parent)
    : QDialog(parent), m_inUso(inUso), m_percorsoUtente(percorsoUtente),
      m_download(new orvalis::ArchiveDownload(this)) {
    setObjectName("DialogoAggiornaArchivio");
    setWindowTitle(QStringLiteral("Aggiorna archivio"));
    setModal(true);
    setFont(vb::formFont());

    LabInUso = new QLabel(QStringLiteral("In uso: %1.").arg(descrizioneInUso), this);
    LabInUso->setObjectName("LabInUso");
    LabInUso->setWordWrap(true);

    auto* scarica = new QGroupBox(QStringLiteral("Scarica"), this);
    TxtIndirizzo = new QLineEdit(indirizzoMemorizzato(), scarica);
    TxtIndirizzo->setObjectName("TxtIndirizzo");
    TxtIndirizzo->setMinimumWidth(420);
    TxtIndirizzo->setToolTip(QStringLiteral(
        "Indirizzo dell'archivio ufficiale: storico.zip contiene tutte le estrazioni dal 1939, "
        "storico01-oggi.zip quelle dal 2001"));
    PbScarica = new QPushButton(QStringLiteral("Scarica"), scarica);
    PbScarica->setObjectName("PbScarica");
    auto* righeScarica = new QGridLayout(scarica);
    righeScarica->addWidget(new QLabel(QStringLiteral("Indirizzo:"), scarica), 0, 0);
    righeScarica->addWidget(TxtIndirizzo, 0, 1);
    righeScarica->addWidget(PbScarica, 0, 2);

    auto* daFile = new QGroupBox(QStringLiteral("Da file"), this);
    PbDaFile = new QPushButton(QStringLiteral("Da file…"), daFile);
    PbDaFile->setObjectName("PbDaFile");
    auto* spiegaFile = new QLabel(
        QStringLiteral("Il file .zip dell'archivio ufficiale salvato dal browser, o il file di "
                       "testo (.txt) che contiene."),
        daFile);
    spiegaFile->setWordWrap(true);
    auto* rigaFile = new QHBoxLayout(daFile);
    rigaFile->addWidget(spiegaFile, 1);
    rigaFile->addWidget(PbDaFile);

    Progresso = new QProgressBar(this);
    Progresso->setObjectName("Progresso");
    Progresso->setRange(0, 1);
    Progresso->setValue(0);
    Progresso->setTextVisible(false);
    LabStato = new QLabel(this);
    LabStato->setObjectName("LabStato");
    LabStato->setText(QStringLiteral("Nulla viene modificato se il file non è valido o non "
                                     "concorda con l'archivio in uso."));
    LabStato->setWordWrap(true);

    PbAnnulla = new QPushButton(QStringLiteral("Chiudi"), this);
    PbAnnulla->setObjectName("PbAnnulla");
    // Push buttons in a QDialog are auto-default: with the focus here, Enter would press this one.
    // With that turned off, Enter goes to the default button, PbScarica, set below.
    PbAnnulla->setAutoDefault(false);
    auto* rigaFondo = new QHBoxLayout;
    rigaFondo->addStretch(1);
    rigaFondo->addWidget(PbAnnulla);

    auto* tutto = new QVBoxLayout(this);
    tutto->addWidget(LabInUso);
    tutto->addWidget(scarica);
    tutto->addWidget(daFile);
    tutto->addWidget(Progresso);
    tutto->addWidget(LabStato);
    tutto->addLayout(rigaFondo);
    PbScarica->setDefault(true);

    connect(PbScarica, &QPushButton::clicked, this, [this] { Scarica(); });
    connect(PbDaFile, &QPushButton::clicked, this, [this] { DaFile_Click(); });
    connect(PbAnnulla, &QPushButton::clicked, this, [this] { Annulla(); });
    connect(
        m_download, &orvalis::ArchiveDownload::progress, this, [this](qint64 got, qint64 total) {
            // With a known total the bar works in thousandths, which keeps its value small however
            // many bytes arrive: 3000000 of 12000000 gives 250. Without one, the range 0 to 0 is
            // Qt's busy bar, and only the bytes received are shown.
            if (total > 0) {
                Progresso->setRange(0, 1000);
                Progresso->setValue(static_cast<int>(got * 1000 / total));
                LabStato->setText(
                    QStringLiteral("Ricevuti %1 su %2").arg(dimensione(got), dimensione(total)));
            } else {
                Progresso->setRange(0, 0);
                LabStato->setText(QStringLiteral("Ricevuti %1").arg(dimensione(got)));
            }
        });
    connect(m_download, &orvalis::ArchiveDownload::finished, this,
            &DialogoAggiornaArchivio::scaricato);
}

DialogoAggiornaArchivio::~DialogoAggiornaArchivio() = default;

bool DialogoAggiornaArchivio::scaricando() const {
    return m_download->running();
}

void DialogoAggiornaArchivio::setAttesaMassima(int ms) {
    m_download->setIdleTimeout(ms);
}

// Scarica() calls it with true and scaricato() with false before anything else. Only the caption
// of PbAnnulla changes here; what a click does is decided in Annulla() by whether a download is
// running. Going idle also resets the range, or the busy bar would keep moving.
void DialogoAggiornaArchivio::occupato(bool on) {
    TxtIndirizzo->setEnabled(!on);
    PbScarica->setEnabled(!on);
    PbDaFile->setEnabled(!on);
    PbAnnulla->setText(on ? QStringLiteral("Annulla") : QStringLiteral("Chiudi"));
    if (!on) {
        Progresso->setRange(0, 1);
        Progresso->setValue(0);
    }
}

void DialogoAggiornaArchivio::Scarica() {
    const QString testo = TxtIndirizzo->text().trimmed();
    const QUrl url = orvalis::ArchiveDownload::addressFromText(testo);
    if (!url.isValid()) {
        vb::MsgBox(
            QStringLiteral("Indirizzo \"%1\" non valido: usare un indirizzo http:// o https://.")
                .arg(testo),
            vb::MsgIcon::Exclamation, windowTitle());
        return;
    }
    // Stored before the transfer starts, so a valid address is remembered even if the download
    // then fails.
    memorizzaIndirizzo(testo);
    m_fonte = url.toDisplayString();
    occupato(true);
    Progresso->setRange(0, 0);
    LabStato->setText(QStringLiteral("Collegamento a %1…").arg(url.host()));
    m_download->start(url);
}

void DialogoAggiornaArchivio::Annulla() {
    if (m_download->running()) {
        // Set before cancel(), so that scaricato() finds it even if the signal arrives within the
        // call. The dialog stays open.
        m_annullato = true;
        m_download->cancel();
    } else {
        QDialog::reject();
    }
}

// Esc and the window's close button arrive here through QDialog, not through Annulla().
void DialogoAggiornaArchivio::reject() {
    // Closing the dialog while it downloads stops the download first.
    if (m_download->running()) {
        m_annullato = true;
        m_download->cancel();
    }
    QDialog::reject();
}

void DialogoAggiornaArchivio::scaricato(const vb::Result<QByteArray>& dati) {
    occupato(false);
    // Reads and clears the flag in one step, so the next download starts without it. It is tested
    // before the error, so a stop by the user shows in the status line only, with no message box.
    if (std::exchange(m_annullato, false)) {
        LabStato->setText(QStringLiteral("Scaricamento annullato: nulla è cambiato."));
        return;
    }
    if (!dati) {
        LabStato->setText(orvalis::errorText(dati.error()));
        fallito(orvalis::failedUpdate(orvalis::errorText(dati.error())));
        return;
    }
    LabStato->setText(QStringLiteral("Ricevuti %1 da %2").arg(dimensione(dati->size()), m_fonte));
    // The lambda is run on the spot to bound the wait cursor, which is gone before fallito() opens
    // a box.
    const auto testo = [&] {
        Clessidra c;
        return orvalis::extractArchiveText(*dati, m_fonte);
    }();
    if (!testo) {
        fallito(orvalis::failedUpdate(orvalis::errorText(testo.error())));
        return;
    }
    applica(*testo);
}

// The one place where the dialog shows a failed update.
void DialogoAggiornaArchivio::fallito(const vb::VbError& errore) {
    vb::MsgBox(orvalis::errorText(errore), vb::MsgIcon::Critical, windowTitle());
}

void DialogoAggiornaArchivio::DaFile_Click() {
    QString path;
    // While a ScopedSceltaFile is active its function gives the path; no file dialog opens and no
    // folder is stored.
    if (const auto* scelta = ScopedSceltaFile::active()) {
        path = (*scelta)();
    } else {
        QSettings settings;
        QString cartella = settings.value(kChiaveCartella).toString();
        // An empty string needs its own test, since QDir takes it as the current folder, which
        // would pass as existing. The order is the last folder used, then Downloads, then home.
        if (cartella.isEmpty() || !QDir(cartella).exists())
            cartella = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        if (!QDir(cartella).exists())
            cartella = QDir::homePath();
        path = QFileDialog::getOpenFileName(
            this, QStringLiteral("Archivio delle estrazioni"), cartella,
            QStringLiteral("Archivio delle estrazioni (*.zip *.txt);;Tutti i file (*)"));
        // An empty path means the choice was cancelled, and the remembered folder stays as it was.
        if (!path.isEmpty())
            settings.setValue(kChiaveCartella, QFileInfo(path).absolutePath());
    }
    if (!path.isEmpty())
        ImportaFile(path);
}

void DialogoAggiornaArchivio::ImportaFile(const QString& path) {
    const auto testo = [&] {
        Clessidra c;
        return orvalis::readArchiveFile(path);
    }();
    if (!testo) {
        LabStato->setText(orvalis::errorText(testo.error()));
        fallito(orvalis::failedUpdate(orvalis::errorText(testo.error())));
        return;
    }
    applica(*testo);
}

namespace {
// The draws of `before` are the first ones of `after`, with their indexes.
bool stessiIndici(const orvalis::DrawArchive& before, const orvalis::DrawArchive& after) {
    // Returning here for a shorter archive also keeps the loop within the draws of after. Draws
    // added at the end pass; one inserted at index 2 moves the old draw 2 to 3, so the comparison
    // fails. An empty before passes.
    if (after.drawCount() < before.drawCount())
        return false;
    for (int d = 1; d <= before.drawCount(); ++d)
        if (before.date(d) != after.date(d) || before.draw(d) != after.draw(d))
            return false;
    return true;
}
} // namespace

void DialogoAggiornaArchivio::applica(const orvalis::ArchiveText& testo) {
    auto r = [&] {
        Clessidra c;
        // Merged with the archive on disk as it is now, not the copy taken when the dialog
        // opened: another Vantero may have written since.
        auto esito = orvalis::updateUserArchive(
            testo, {m_percorsoUtente, orvalis::ScriptHost::builtInArchivePath()});
        if (esito) {
            // Written now, or found newer than the window's copy: the window takes it.
            const bool scritto = esito->status == orvalis::UpdateResult::Status::Updated;
            // Nothing was written, but the archive found on disk differs from the window's: moving
            // it into archive lets the block below treat both cases alike.
            if (!scritto && esito->found && *esito->found != m_inUso)
                esito->archive = std::move(esito->found);
            if (esito->archive) {
                // Must come before m_inUso is replaced, or the new archive would be compared with
                // itself and no shift would be seen. A flag already true is kept.
                esito->indexesChanged =
                    esito->indexesChanged || !stessiIndici(m_inUso, *esito->archive);
                // From now on the window uses the archive on disk, the user's own: the header
                // says so before the final message shows.
                m_inUso = *esito->archive;
                LabInUso->setText(QStringLiteral("In uso: %1.").arg(descrizione(m_inUso, true)));
                // The callback is optional. It runs while the wait cursor is still up and before
                // the final message.
                if (onAggiornato)
                    onAggiornato(*esito);
            }
        }
        return esito;
    }();
    if (!r) {
        // The error already says that the archive in use is as it was.
        LabStato->setText(orvalis::errorText(r.error()));
        fallito(r.error());
        return;
    }
    LabStato->setText(r->message);
    // Reached also when nothing new had to be written. The dialog closes only after the message
    // has been shown.
    vb::MsgBox(r->message, vb::MsgIcon::Information, windowTitle());
    accept();
}
