#include "stats/verifica/Tabelle.h"

#include "archive/CsvExport.h"

#include <QDate>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace verifica {

namespace {
QLocale italiano() {
    return QLocale(QLocale::Italian, QLocale::Italy);
}

QStringList rigaCifre(const QString& nome, const Cifre& c, bool sovrapposti) {
    return {nome,
            QString::number(c.casi),
            QString::number(c.vinti),
            c.casi ? Percento(c.quotaMetodo) : QString(),
            Percento(c.quotaCaso),
            TestoPValue(c.pValue),
            GiudizioTesto(c, sovrapposti)};
}
} // namespace

QString Percento(double quota) {
    QLocale l = italiano();
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(quota * 100, 'f', 2);
}

QString TestoPValue(double p) {
    if (std::isnan(p))
        return {};
    QLocale l = italiano();
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    if (p < 1e-300)
        return QStringLiteral("< 1e-300");
    if (p < 0.0001)
        return QString::number(p, 'e', 1).replace('.', ','); // "1,5e-07"

    // Just under 0.05 the judgement is already "sopra"/"sotto il caso": the text must not round
    // up to "0,0500" and contradict it.
    int decimals = 4;
    while (p < 0.05 && decimals < 10 &&
           std::round(p * std::pow(10.0, decimals)) >= 0.05 * std::pow(10.0, decimals))
        ++decimals;
    return l.toString(p, 'f', decimals);
}

QString TestoData(int yyyymmdd) {
    const QDate d(yyyymmdd / 10000, yyyymmdd / 100 % 100, yyyymmdd % 100);
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QStringList IntestazioniTabella() {
    return {QStringLiteral("Ruota"),    QStringLiteral("Casi"),   QStringLiteral("Vinti"),
            QStringLiteral("% metodo"), QStringLiteral("% caso"), QStringLiteral("p-value"),
            QStringLiteral("Giudizio")};
}

QList<QStringList> RigheTabella(const Risultato& r) {
    QList<QStringList> righe;
    if (!r.errore.isEmpty())
        return righe;
    const bool sovrapposti = r.imp.sovrapposti();
    for (const Cifre& c : r.riepilogo.perRuota)
        righe << rigaCifre(NomeRuota(c.ruota), c, sovrapposti);
    righe << rigaCifre(QStringLiteral("Totale"), r.riepilogo.totale, sovrapposti);
    return righe;
}

QStringList IntestazioniCasi() {
    return {QStringLiteral("Estrazione"), QStringLiteral("Data"),       QStringLiteral("Ruota"),
            QStringLiteral("Numeri"),     QStringLiteral("MaxConsNeg"), QStringLiteral("Colpo"),
            QStringLiteral("Esito")};
}

QList<QStringList> RigheCasi(const Risultato& r) {
    QList<QStringList> righe;
    for (const Caso& c : r.casi) {
        if (c.stato != Stato::Valutato)
            continue;
        righe << QStringList{QString::number(c.estrazione),
                             TestoData(c.data),
                             NomeRuota(c.ruota),
                             c.numeriTesto(),
                             QString::number(c.maxConsNeg),
                             c.colpo ? QString::number(c.colpo) : QString(),
                             c.esitoTesto()};
    }
    return righe;
}

QString StatoTesto(const Risultato& r) {
    if (!r.errore.isEmpty())
        return r.errore;
    const Riepilogo& s = r.riepilogo;
    QString testo = r.interrotta
                        ? QStringLiteral("Interrotta: calcolati %1 casi su %2. Le cifre valgono "
                                         "solo per i casi calcolati.")
                              .arg(s.calcolati)
                              .arg(s.previsti)
                        : QStringLiteral("Completata: %1 casi calcolati.").arg(s.calcolati);
    if (s.totale.aperti)
        testo += QStringLiteral(" Aperti (senza %1 estrazioni dopo): %2.")
                     .arg(r.imp.colpi)
                     .arg(s.totale.aperti);
    if (s.totale.nonEstratti)
        testo += QStringLiteral(" Esclusi (ruota non estratta): %1.").arg(s.totale.nonEstratti);
    return testo;
}

vb::Result<void> EsportaCsv(const QString& prefisso, const Risultato& r) {
    QList<QStringList> tabella = RigheTabella(r);
    if (!r.completa()) {
        QStringList nota(IntestazioniTabella().size());
        nota[0] = StatoTesto(r);
        tabella << nota;
    }
    const auto naming = [&](const vb::VbError& e, const char* file) {
        return orvalis::exportError(
            QStringLiteral("%1%2: %3")
                .arg(prefisso, QLatin1String(file), QString::fromStdString(e.description())));
    };
    if (const auto w = orvalis::writeCsv(prefisso + QStringLiteral("-tabella.csv"),
                                         IntestazioniTabella(), tabella);
        !w)
        return naming(w.error(), "-tabella.csv");
    if (const auto w = orvalis::writeCsv(prefisso + QStringLiteral("-casi.csv"), IntestazioniCasi(),
                                         RigheCasi(r));
        !w)
        return naming(w.error(), "-casi.csv");
    return vb::success();
}

QString TabellaTesto(const Risultato& r) {
    QList<QStringList> righe{IntestazioniTabella()};
    righe << RigheTabella(r);
    QList<int> larghezze(righe.first().size(), 0);
    for (const QStringList& riga : righe)
        for (int i = 0; i < riga.size(); ++i)
            larghezze[i] = std::max<int>(larghezze[i], riga[i].size());
    QString out;
    for (const QStringList& riga : righe) {
        QStringList celle;
        for (int i = 0; i < riga.size(); ++i) {
            // Names and the judgement to the left, figures to the right.
            const bool testo = i == 0 || i == riga.size() - 1;
            celle << (testo ? riga[i].leftJustified(i == 0 ? larghezze[i] : 0)
                            : riga[i].rightJustified(larghezze[i]));
        }
        out += celle.join(QStringLiteral("  ")) + '\n';
    }
    return out;
}

} // namespace verifica
