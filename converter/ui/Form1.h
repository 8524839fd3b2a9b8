#pragma once

#include "converter/engine/ConvertiFile.h"
#include "converter/engine/Recupero.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPushButton;
class FrzIo;

namespace vb {
class FileListBox;
class KwBrwFld;
} // namespace vb

namespace frelando {

// The converter window: proposes the formation folder, lists its ".frz" files and converts
// them all on "ESEGUI".
class Form1 : public QWidget {
public:
    explicit Form1(QWidget* parent = nullptr);
    ~Form1() override;

    static QString versione();      // "1.0.0", the project's version
    static QString testoVersione(); // "Frelando versione 1.0.0", as --version prints it

    vb::FileListBox* File1;
    QLineEdit* Text1;
    QPushButton* Command1;
    std::array<QLabel*, 5> Label1;
    QPushButton* Command2;
    QGroupBox* Frame1;
    QLabel* LabFrzAgg;
    QLabel* LabFrzProc;
    QLabel* LabFrzAggNo;
    QLabel* LabFrzTot;
    QLabel* Label2;
    vb::KwBrwFld* KwBrwFld1;

    void AggiornaFileList();
    void InitProcess();

    // The file operations of the conversion (tests make them fail).
    void setFileIo(FrzIo* io) { m_io = io; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
    void Command1_Click();
    void Command2_Click();
    // Counts and reports the files whose conversion ended, given in the order of the list.
    void riporta(const std::vector<FrzEsitoFile>& esiti, std::int32_t& n, std::int32_t& nn);
    void recoverFolder();

    FrzIo* m_io;
    // What the run recovered and what it could not convert, for its closing message.
    FrzResoconto m_resoconto;
    bool m_chiudiAllaFine = false; // a close came during the run
    bool m_cartellaLetta = false;  // the list is the one of the folder in Text1
    QString m_motivo;              // why it could not be read, when it could not
    QPointer<QMessageBox> m_avvisoChiusura;
    QStringList m_inCorso; // the names of the files given to the batch, not yet reported
};

} // namespace frelando
