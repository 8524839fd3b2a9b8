#pragma once

#include <QWidget>

namespace orvalis {
class ScriptHost;
}
namespace vb {
class Label;
class PictureButton;
} // namespace vb

// The archive corner of the tool band: the date of the selected draw, which archive is in use
// with its size and last date, and the button that brings it up to date.
class PannelloArchivio : public QWidget {
    Q_OBJECT
public:
    // On the tool band; the button goes on the band itself, so the window places it apart
    // (under the labels, or beside them on a narrow window).
    explicit PannelloArchivio(QWidget* banda);

    // "7370: ven 21/08/2026" for the selected draw.
    void MostraEstrazione(const orvalis::ScriptHost& host, int draw);
    // "Archivio incluso" or "Archivio personale", the draws and the last date.
    void MostraArchivio(const orvalis::ScriptHost& host);
    // While the archive is being read.
    void MostraLettura();

    // The labels one above the other, `larghezza` wide (the design's arrangement), or side by
    // side, each as wide as its text; the panel takes their size. A text longer than its label
    // is shortened with "…" (the tool tips keep it whole).
    void Impila(int larghezza);
    void Affianca();
    // The width the whole texts need in each arrangement.
    int larghezzaImpilata() const;
    int larghezzaAffiancata() const;
    // Height of the labels side by side; the spacing between them.
    static int altezzaRiga();
    static int spazio();

    vb::Label* LabDataEstr;
    vb::Label* LabArchivio;
    vb::PictureButton* PbAggiornaArchivio;

signals:
    // A text changed: its width may ask for another arrangement.
    void TestiCambiati();

private:
    int larghezzaDi(const vb::Label* l, const QString& text) const;
    void elide();
    QString m_dataEstr;
    QString m_archivio;
};
