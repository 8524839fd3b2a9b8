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
    // Placed on the tool band right of the run button; the button goes on the band itself,
    // under the labels, so the corner beside it stays free for other buttons.
    explicit PannelloArchivio(QWidget* banda);

    // "7370: ven 21/08/2026" for the selected draw.
    void MostraEstrazione(const orvalis::ScriptHost& host, int draw);
    // "Archivio incluso" or "Archivio personale", the draws and the last date.
    void MostraArchivio(const orvalis::ScriptHost& host);
    // Follows the band's width without reaching past its right edge.
    void Adatta(int larghezzaBanda);

    vb::Label* LabDataEstr;
    vb::Label* LabArchivio;
    vb::PictureButton* PbAggiornaArchivio;

private:
    void elide();
    QString m_dataEstr;
    QString m_archivio;
};
