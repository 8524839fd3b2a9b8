#include "stats/ui/PannelloArchivio.h"

#include "archive/ScriptHost.h"
#include "platform/Controls.h"
#include "platform/Twips.h"
#include "stats/ui/Pictures.h"

#include <QDir>
#include <QFontMetrics>

#include <algorithm>

namespace {
// Design measures in twips, inside the tool band.
constexpr double kLeft = 11600, kWidth = 3200;
constexpr double kDateTop = 60, kDateHeight = 270;
constexpr double kSourceTop = 345, kSourceHeight = 225;
constexpr double kButtonTop = 600, kButtonWidth = 1650, kButtonHeight = 270;
constexpr double kRightMargin = 60;
} // namespace

PannelloArchivio::PannelloArchivio(QWidget* banda) : QWidget(banda) {
    setObjectName("PannelloArchivio");
    vb::placeTwips(this, kLeft, kDateTop, kWidth, kSourceTop + kSourceHeight - kDateTop);

    LabDataEstr = new vb::Label(this);
    LabDataEstr->setObjectName("LabDataEstr");
    LabDataEstr->setBackColor(8454143); // as the draw index it belongs to
    LabDataEstr->setBorderSingle(true);
    LabDataEstr->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    LabDataEstr->setToolTip(QStringLiteral("Data dell'estrazione scelta per il pronostico"));

    LabArchivio = new vb::Label(this);
    LabArchivio->setObjectName("LabArchivio");
    LabArchivio->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    PbAggiornaArchivio = new vb::PictureButton(banda);
    PbAggiornaArchivio->setObjectName("PbAggiornaArchivio");
    PbAggiornaArchivio->setCaption(QStringLiteral("Aggiorna archivio…"));
    PbAggiornaArchivio->setToolButtonStyle(Qt::ToolButtonTextOnly);
    PbAggiornaArchivio->setToolTip(
        QStringLiteral("Scarica l'archivio ufficiale delle estrazioni, o leggilo da un file, "
                       "e aggiungi le estrazioni nuove"));
    vb::placeTwips(PbAggiornaArchivio, kLeft, kButtonTop, kButtonWidth, kButtonHeight);

    Adatta(banda->width());
}

void PannelloArchivio::MostraEstrazione(const orvalis::ScriptHost& host, int draw) {
    const auto& a = host.archive();
    m_dataEstr =
        draw >= 1 && draw <= a.drawCount()
            ? QStringLiteral("%1: %2").arg(draw).arg(orvalis::DrawArchive::dateText(a.date(draw)))
            : QString();
    elide();
}

void PannelloArchivio::MostraArchivio(const orvalis::ScriptHost& host) {
    const auto& a = host.archive();
    const bool personale = host.usesUserArchive();
    const QString origine =
        personale ? QStringLiteral("Archivio personale") : QStringLiteral("Archivio incluso");
    const QString ultima = orvalis::DrawArchive::dateText(a.date(a.drawCount()));
    // Short enough for the band; the weekday shows on the line above for the latest draw.
    m_archivio =
        QStringLiteral("%1: %2 estr. al %3").arg(origine).arg(a.drawCount()).arg(ultima.mid(4));
    LabArchivio->setToolTip(QStringLiteral("%1: %2 estrazioni, dal %3 al %4\n%5")
                                .arg(origine)
                                .arg(a.drawCount())
                                .arg(orvalis::DrawArchive::dateText(a.date(1)), ultima,
                                     personale ? QDir::toNativeSeparators(host.archivePath())
                                               : QStringLiteral("incluso nel programma")));
    elide();
}

void PannelloArchivio::Adatta(int larghezzaBanda) {
    // Never past the band's right edge: the labels shorten, the button keeps its place.
    const int left = vb::twipsToPixelsX(kLeft);
    const int room = std::max(0, larghezzaBanda - left - vb::twipsToPixelsX(kRightMargin));
    resize(std::min(vb::twipsToPixelsX(kWidth), room), height());
    setVisible(room > 0);
    PbAggiornaArchivio->resize(std::min(vb::twipsToPixelsX(kButtonWidth), room),
                               PbAggiornaArchivio->height());
    PbAggiornaArchivio->setVisible(room > 0);
    // Laid out here, not on the resize event: a hidden widget gets that only once shown.
    LabDataEstr->setGeometry(0, 0, width(), vb::twipsToPixelsY(kDateHeight));
    LabArchivio->setGeometry(0, vb::twipsToPixelsY(kSourceTop - kDateTop), width(),
                             vb::twipsToPixelsY(kSourceHeight));
    elide();
}

void PannelloArchivio::elide() {
    // Whole texts in the tool tips; the labels show what fits.
    const auto fit = [](vb::Label* l, const QString& text) {
        const int room = std::max(0, l->width() - 2 * l->frameWidth() - 4);
        l->setCaption(QFontMetrics(l->font()).elidedText(text, Qt::ElideRight, room));
    };
    fit(LabDataEstr, m_dataEstr);
    fit(LabArchivio, m_archivio);
}
