/*
 * Gathers the wheels without a row by reason, one annota call each, and messaggio joins the
 * reasons into one text. Wheels that miss the same number of draws share a group and so a
 * sentence.
 */
#include "stats/ui/RigheMancanti.h"

void RigheMancanti::annota(const QString& ruota, const stats::StatoFinestra& stato) {
    // One width serves the whole message, the last one noted, so the calls of a run must share the
    // same window.
    ampiezza = stato.ampiezza;
    if (stato.motivo == stats::StatoFinestra::Motivo::PrimaDellArchivio) {
        primaDellArchivio = true;
        return;
    }
    // With a window of 9, 9 missing draws become -1 and 3 stay 3.
    const int quante = stato.estrazioniMancanti >= stato.ampiezza ? -1 : stato.estrazioniMancanti;
    // Groups keep the order in which their counts first came up, and wheels the order of the
    // calls.
    for (auto& gruppo : nonEstratte)
        if (gruppo.first == quante) {
            gruppo.second << ruota;
            return;
        }
    nonEstratte.append({quante, QStringList{ruota}});
}

QString RigheMancanti::messaggio() const {
    QStringList parti;
    // The same for every wheel: the window itself does not fit.
    if (primaDellArchivio)
        parti << QStringLiteral("Estrazione troppo vicina all'inizio dell'archivio per una "
                                "finestra di %1 estrazioni")
                     .arg(ampiezza);
    for (const auto& [quante, ruote] : nonEstratte) {
        const QString dove =
            quante < 0 ? QStringLiteral("in tutta la finestra")
            : quante == 1
                ? QStringLiteral("in 1 estrazione della finestra di %1").arg(ampiezza)
                : QStringLiteral("in %1 estrazioni della finestra di %2").arg(quante).arg(ampiezza);
        parti << QStringLiteral("Nessuna riga per %1: ruota non estratta %2")
                     .arg(ruote.join(QStringLiteral(", ")), dove);
    }
    if (!interrotte.isEmpty())
        parti << QStringLiteral("Ricerca interrotta: nessuna riga per %1")
                     .arg(interrotte.join(QStringLiteral(", ")));
    return parti.join(QStringLiteral("; "));
}
