/*
 * Keeps the whole texts for the date and the archive in m_dataEstr and m_archivio, and puts in the
 * two labels what fits of them. The Mostra methods build a new text, shorten it to the label's
 * present width and then emit TestiCambiati, so that a listener can measure again and choose
 * between Impila and Affianca. Those two set the sizes and shorten again from the whole texts, so
 * a label that grows gets back what it had lost.
 */
#include "stats/ui/PannelloArchivio.h"

#include "archive/ScriptHost.h"
#include "platform/Controls.h"
#include "platform/Twips.h"
#include "stats/ui/Pictures.h"

#include <QDir>
#include <QFontMetrics>

#include <algorithm>

namespace {
// Design measures in twips: the labels one above the other, and the gap between them side by
// side.
constexpr double kDateHeight = 270;
// The second label starts 15 twips under the first one (270), and 285 + 225 = 510 twips is the
// height of the stacked panel.
constexpr double kSourceTop = 285, kSourceHeight = 225;
constexpr double kGap = 90;
} // namespace

PannelloArchivio::PannelloArchivio(QWidget* banda) : QWidget(banda) {
    setObjectName("PannelloArchivio");

    LabDataEstr = new vb::Label(this);
    LabDataEstr->setObjectName("LabDataEstr");
    LabDataEstr->setBackColor(8454143); // as the draw index it belongs to
    LabDataEstr->setBorderSingle(true);
    LabDataEstr->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    LabDataEstr->setToolTip(QStringLiteral("Data dell'estrazione scelta per il pronostico"));

    LabArchivio = new vb::Label(this);
    LabArchivio->setObjectName("LabArchivio");
    LabArchivio->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // A child of the band, not of this panel: resizing the panel neither moves nor clips it, and
    // hiding the panel leaves it visible.
    PbAggiornaArchivio = new vb::PictureButton(banda);
    PbAggiornaArchivio->setObjectName("PbAggiornaArchivio");
    PbAggiornaArchivio->setCaption(QStringLiteral("Aggiorna archivio…"));
    PbAggiornaArchivio->setToolButtonStyle(Qt::ToolButtonTextOnly);
    PbAggiornaArchivio->setToolTip(
        QStringLiteral("Scarica l'archivio ufficiale delle estrazioni, o lo legge da un file, "
                       "e aggiunge le estrazioni nuove"));
}

// Draws count from 1. With 30 draws, 0 and 31 empty the label instead of asking the archive for a
// date it does not have.
void PannelloArchivio::MostraEstrazione(const orvalis::ScriptHost& host, int draw) {
    const auto& a = host.archive();
    m_dataEstr =
        draw >= 1 && draw <= a.drawCount()
            ? QStringLiteral("%1: %2").arg(draw).arg(orvalis::DrawArchive::dateText(a.date(draw)))
            : QString();
    elide();
    emit TestiCambiati();
}

void PannelloArchivio::MostraArchivio(const orvalis::ScriptHost& host) {
    const auto& a = host.archive();
    const bool personale = host.usesUserArchive();
    const QString origine =
        personale ? QStringLiteral("Archivio personale") : QStringLiteral("Archivio incluso");
    // Reads the last draw without a range check, so the archive must hold at least one. The text
    // opens with a three-letter weekday and a space, which mid(4) drops below: "sab 29/02/2020"
    // becomes "29/02/2020".
    const QString ultima = orvalis::DrawArchive::dateText(a.date(a.drawCount()));
    // Short enough for the band; the weekday shows on the line above for the latest draw.
    m_archivio =
        QStringLiteral("%1: %2 estr. al %3").arg(origine).arg(a.drawCount()).arg(ultima.mid(4));
    const QString estensione = QStringLiteral("%1 estrazioni, dal %2 al %3")
                                   .arg(a.drawCount())
                                   .arg(orvalis::DrawArchive::dateText(a.date(1)), ultima);
    // Extent and path go in through one arg call, so a path that itself contains "%1" is not taken
    // for a placeholder.
    LabArchivio->setToolTip(
        personale ? QStringLiteral("Archivio personale: %1\n%2")
                        .arg(estensione, QDir::toNativeSeparators(host.archivePath()))
                  : QStringLiteral("Archivio incluso nel programma: %1").arg(estensione));
    elide();
    emit TestiCambiati();
}

void PannelloArchivio::MostraLettura() {
    m_archivio = QStringLiteral("Lettura dell'archivio…");
    // The old tool tip describes the archive shown before; MostraArchivio sets a new one.
    LabArchivio->setToolTip(QString());
    elide();
    emit TestiCambiati();
}

int PannelloArchivio::altezzaRiga() {
    return vb::twipsToPixelsY(kDateHeight);
}

int PannelloArchivio::spazio() {
    return vb::twipsToPixelsX(kGap);
}

// The 6 is the 4 pixels elide() keeps free plus 2 to spare. A text of 100 pixels in a frame of 1
// asks for 108, where elide() finds room for 102.
int PannelloArchivio::larghezzaDi(const vb::Label* l, const QString& text) const {
    // The text, the frame on both sides and the margin elide() keeps.
    return QFontMetrics(l->font()).horizontalAdvance(text) + 2 * l->frameWidth() + 6;
}

// Measured on the whole texts, not on the captions: a label already shortened would otherwise
// report that it fits.
int PannelloArchivio::larghezzaImpilata() const {
    return std::max(larghezzaDi(LabDataEstr, m_dataEstr), larghezzaDi(LabArchivio, m_archivio));
}

int PannelloArchivio::larghezzaAffiancata() const {
    return larghezzaDi(LabDataEstr, m_dataEstr) + spazio() + larghezzaDi(LabArchivio, m_archivio);
}

void PannelloArchivio::Impila(int larghezza) {
    // Laid out here, not on the resize event: a hidden widget gets that only once shown.
    resize(larghezza, vb::twipsToPixelsY(kSourceTop + kSourceHeight));
    LabDataEstr->setGeometry(0, 0, larghezza, vb::twipsToPixelsY(kDateHeight));
    LabArchivio->setGeometry(0, vb::twipsToPixelsY(kSourceTop), larghezza,
                             vb::twipsToPixelsY(kSourceHeight));
    elide();
}

void PannelloArchivio::Affianca() {
    // The same sum as larghezzaAffiancata(), so a caller that compared that width with its space
    // gets a panel of exactly that size.
    const int data = larghezzaDi(LabDataEstr, m_dataEstr);
    const int archivio = larghezzaDi(LabArchivio, m_archivio);
    resize(data + spazio() + archivio, altezzaRiga());
    LabDataEstr->setGeometry(0, 0, data, altezzaRiga());
    LabArchivio->setGeometry(data + spazio(), 0, archivio, altezzaRiga());
    elide();
}

void PannelloArchivio::elide() {
    // Whole texts in the tool tips; the labels show what fits.
    const auto fit = [](vb::Label* l, const QString& text) {
        // A label narrower than its frame and margin would give a negative room; 0 is the least
        // passed on.
        const int room = std::max(0, l->width() - 2 * l->frameWidth() - 4);
        l->setCaption(QFontMetrics(l->font()).elidedText(text, Qt::ElideRight, room));
    };
    fit(LabDataEstr, m_dataEstr);
    fit(LabArchivio, m_archivio);
}
