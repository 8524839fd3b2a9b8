#pragma once

#include "archive/DrawArchive.h"
#include "archive/update/ArchiveUpdate.h"
#include "platform/ScopedSeam.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace orvalis {
class ArchiveDownload;
}

// Brings the archive in use up to date, from the official address or from a file the user
// picked (the zip saved by a browser, or its text). Nothing is written unless the whole file
// reads well and agrees with the archive on disk, which is read again at that moment.
class DialogoAggiornaArchivio : public QDialog {
    Q_OBJECT
public:
    // `percorsoUtente` is where the updated archive is saved.
    DialogoAggiornaArchivio(const orvalis::DrawArchive& inUso, const QString& descrizioneInUso,
                            const QString& percorsoUtente, QWidget* parent = nullptr);
    ~DialogoAggiornaArchivio() override;

    // Called before the final message shows, once the archive on disk differs from the one the
    // dialog was given (written now, or earlier by another Vantero): `archive` holds it.
    std::function<void(orvalis::UpdateResult&)> onAggiornato;

    // "archivio personale, 7370 estrazioni, ultima ven 21/08/2026": what the header names.
    static QString descrizione(const orvalis::DrawArchive& archivio, bool personale);

    // The address remembered between sessions (the official one until the user changes it).
    static QString indirizzoMemorizzato();
    static void memorizzaIndirizzo(const QString& indirizzo);

    // The seam for tests: while a ScopedSceltaFile lives, it answers in place of the file dialog
    // ("" = cancelled).
    using ScopedSceltaFile = vb::ScopedSeam<std::function<QString()>, struct SceltaFileSeam>;

    // Reads a picked file and applies it; the outcome is told in a message box.
    void ImportaFile(const QString& path);
    void Scarica();
    void Annulla();
    bool scaricando() const;
    // Idle time before a silent download gives up (30 s unless a test shortens it).
    void setAttesaMassima(int ms);

    QLabel* LabInUso; // the archive in use, as it is after the last update
    QLineEdit* TxtIndirizzo;
    QPushButton* PbScarica;
    QPushButton* PbDaFile;
    QProgressBar* Progresso;
    QLabel* LabStato;
    QPushButton* PbAnnulla;

protected:
    void reject() override;

private:
    void DaFile_Click();
    void applica(const orvalis::ArchiveText& testo);
    void scaricato(const vb::Result<QByteArray>& dati);
    // Shows a failed update (failedUpdate's error) in a critical box.
    void fallito(const vb::VbError& errore);
    void occupato(bool on);

    orvalis::DrawArchive m_inUso; // what the window shows; the update reads the disk again
    QString m_percorsoUtente;
    orvalis::ArchiveDownload* m_download;
    QString m_fonte; // the address being downloaded
    bool m_annullato = false;
};
