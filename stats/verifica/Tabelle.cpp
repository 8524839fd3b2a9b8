/*
 * Turns a finished run into text: formatted figures, table rows, a status sentence, two CSV files
 * and a console table. RigheTabella builds the rows once, and both the CSV rows and the console
 * table start from them, so the figures agree everywhere. Headings and cells are matched by
 * position only, so a column added, moved or removed must change in both lists and in the code
 * that picks cells by index. A run carrying an error yields no table rows, and its error text
 * becomes the status.
 */
#include "stats/verifica/Tabelle.h"

#include "archive/CsvExport.h"

#include <QDate>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace verifica {

namespace {
// Percento and TestoPValue both format through this locale, which gives the decimal comma; without
// the option, long figures would also get thousands separators.
QLocale italiano() {
    QLocale l(QLocale::Italian, QLocale::Italy);
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l;
}

// Decimals enough to show two significant digits of `d`, and never fewer than two.
int decimaliPer(double d) {
    // For 0.0085 the logarithm is about -2.07, its floor -3, so 4 decimals: "0,0085". The argument
    // must be above 0, since the logarithm of 0 is not finite; Percento tests for that before
    // calling.
    return std::max(2, 1 - static_cast<int>(std::floor(std::log10(d))));
}

// The cells follow IntestazioniTabella. Without cases the method's share is left blank rather than
// shown as 0, while the share expected by chance is still written.
QStringList rigaCifre(const QString& nome, const Cifre& c, bool sovrapposti) {
    return {nome,
            QString::number(c.casi),
            QString::number(c.vinti),
            c.casi ? Percento(c.quotaMetodo) : QString(),
            Percento(c.quotaCaso),
            sovrapposti ? QString() : TestoPValue(c.pValue),
            sovrapposti ? QString() : TestoPValue(c.pCorretto),
            GiudizioTesto(c, sovrapposti)};
}

// The row of the table file: the window's columns in their first order, then the rest.
QStringList rigaCsv(const QStringList& riga, const Cifre& c, const QStringList& impostazioni) {
    // Cells 6 and 7 are swapped, putting the judgement before the adjusted p-value, just as
    // IntestazioniTabellaCsv does with the headings.
    QStringList out = riga.mid(0, 6);
    out << riga[7] << riga[6] << QString::number(c.aperti) << QString::number(c.nonEstratti);
    return out + impostazioni;
}
} // namespace

QString Percento(double quota) {
    const QLocale l = italiano();
    // From here on the value is a percentage, so the limits below are in percent: a share of
    // 0.000085 is 0.0085 and takes the first branch. Exactly 0 and exactly 100 skip both special
    // branches and print as "0,00" and "100,00".
    const double v = quota * 100;
    if (v > 0 && v < 0.1) {
        if (v < 1e-6)
            return QString::number(v, 'e', 1).replace('.', ','); // "8,5e-09"
        return l.toString(v, 'f', decimaliPer(v));
    }
    if (v > 99.9 && v < 100) {
        // Near 100 the digits that matter are those of the distance from it: 99.998 leaves 0.002,
        // which needs 4 decimals, hence "99,9980".
        const double resto = 100 - v;
        if (resto < 1e-6)
            return QStringLiteral("> 99,999999");
        return l.toString(v, 'f', decimaliPer(resto));
    }
    return l.toString(v, 'f', 2);
}

QString TestoPValue(double p) {
    if (std::isnan(p))
        return {};
    const QLocale l = italiano();
    // Also catches a p-value that has underflowed to 0, which would otherwise read as an exact
    // zero.
    if (p < 1e-300)
        return QStringLiteral("< 1e-300");
    if (p < 0.0001)
        return QString::number(p, 'e', 1).replace('.', ','); // "1,5e-07"

    // Just under 0.05 the judgement is already "sopra"/"sotto il caso": the text must not round
    // up to "0,0500" and contradict it.
    int decimals = 4;
    // With 0.04996, 4 decimals would round to 0.0500, so a fifth is added and the text is
    // "0,04996". The limit of 10 decimals ends the loop for values closer still to 0.05.
    while (p < 0.05 && decimals < 10 &&
           std::round(p * std::pow(10.0, decimals)) >= 0.05 * std::pow(10.0, decimals))
        ++decimals;
    return l.toString(p, 'f', decimals);
}

QString TestoData(int yyyymmdd) {
    // 20241231 splits into 2024, 12 and 31. A number that is no real date, such as 0, gives an
    // empty text.
    const QDate d(yyyymmdd / 10000, yyyymmdd / 100 % 100, yyyymmdd % 100);
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QString TestoDurata(double secondi) {
    if (secondi < 1)
        return QStringLiteral("meno di un secondo");
    // Rounding comes before the choice of unit, so 59.7 becomes "1 min 0 s" and never "60 s". From
    // an hour up the leftover seconds are dropped: 3725 gives "1 h 2 min".
    const long s = std::lround(secondi);
    if (s < 60)
        return QStringLiteral("%1 s").arg(s);
    if (s < 3600)
        return QStringLiteral("%1 min %2 s").arg(s / 60).arg(s % 60);
    return QStringLiteral("%1 h %2 min").arg(s / 3600).arg(s % 3600 / 60);
}

// Only 1 takes the singular; 0 takes the plural.
QString Conta(long n, const QString& singolare, const QString& plurale) {
    return QStringLiteral("%1 %2").arg(n).arg(n == 1 ? singolare : plurale);
}

QString Versione() {
    // The macro must expand to a string literal, or QStringLiteral does not compile.
    return QStringLiteral(VANTERO_VERSIONE);
}

QStringList IntestazioniTabella() {
    return {QStringLiteral("Ruota"),
            QStringLiteral("Casi"),
            QStringLiteral("Vinti"),
            QStringLiteral("% metodo"),
            QStringLiteral("% caso"),
            QStringLiteral("p-value"),
            QStringLiteral("p-value corretto"),
            QStringLiteral("Giudizio")};
}

QList<QStringList> RigheTabella(const Risultato& r) {
    QList<QStringList> righe;
    if (!r.errore.isEmpty())
        return righe;
    const bool sovrapposti = r.imp.sovrapposti();
    for (const Cifre& c : r.riepilogo.perRuota)
        righe << rigaCifre(NomeRuota(c.ruota), c, sovrapposti);
    // The total comes last, after the wheels in the order of perRuota; RigheTabellaCsv counts on
    // this to pair rows with figures.
    righe << rigaCifre(QStringLiteral("Totale"), r.riepilogo.totale, sovrapposti);
    return righe;
}

QString NotaCorrezione(int ruote) {
    if (ruote < 2)
        return {};
    return QStringLiteral("Con %1 ruote, qualche ruota fuori linea è normale per puro caso: il "
                          "giudizio di ogni ruota si basa sul p-value corretto.")
        .arg(ruote);
}

// These names pair one to one with ValoriImpostazioni, and both CSV files append them after their
// own columns.
QStringList IntestazioniImpostazioni() {
    return {QStringLiteral("Quantità"),        QStringLiteral("Ampiezza"),
            QStringLiteral("Ricerca"),         QStringLiteral("Seme"),
            QStringLiteral("Colpi"),           QStringLiteral("Esito minimo"),
            QStringLiteral("Dall'estrazione"), QStringLiteral("Data iniziale"),
            QStringLiteral("All'estrazione"),  QStringLiteral("Data finale"),
            QStringLiteral("Passo"),           QStringLiteral("Archivio fino al"),
            QStringLiteral("Versione")};
}

QStringList ValoriImpostazioni(const Risultato& r) {
    const Impostazioni& imp = r.imp;
    // The seed stays blank for an exact search, but its cell is kept so that the later values do
    // not slide under the wrong headings.
    return {QString::number(imp.k),
            QStringLiteral("%1 (%2)")
                .arg(imp.ampiezza())
                .arg(imp.cicloTeorico ? QStringLiteral("CicloTeoricoEstratto")
                                      : QStringLiteral("CiclTeoEstr/QNum")),
            imp.esatta ? QStringLiteral("esatta") : QStringLiteral("casuale"),
            imp.esatta ? QString() : QString::number(imp.seme),
            QString::number(imp.colpi),
            NomeEsito(imp.esitoMinimo),
            QString::number(imp.da),
            TestoData(r.dataDa),
            QString::number(imp.a),
            TestoData(r.dataA),
            QString::number(imp.passo),
            TestoData(r.ultimaData),
            Versione()};
}

QStringList IntestazioniTabellaCsv() {
    QStringList out = IntestazioniTabella();
    out.move(6, 7); // "Giudizio" back in its first place, before the new columns
    return out + QStringList{QStringLiteral("Aperti"), QStringLiteral("Esclusi")} +
           IntestazioniImpostazioni();
}

QList<QStringList> RigheTabellaCsv(const Risultato& r) {
    QList<QStringList> righe;
    if (!r.errore.isEmpty())
        return righe;
    const QStringList impostazioni = ValoriImpostazioni(r);
    const QList<QStringList> tabella = RigheTabella(r);
    for (int i = 0; i < tabella.size(); ++i) {
        // The table has one row more than perRuota, so the last index falls through to the total.
        const Cifre& c = i < static_cast<int>(r.riepilogo.perRuota.size())
                             ? r.riepilogo.perRuota[static_cast<std::size_t>(i)]
                             : r.riepilogo.totale;
        righe << rigaCsv(tabella[i], c, impostazioni);
    }
    if (!r.completa()) {
        // The extra row is blank as far as the settings, which therefore stay under their
        // headings; the first cell tells a reader of the file alone that the run is partial.
        QStringList nota(IntestazioniTabellaCsv().size() - impostazioni.size());
        nota[0] = StatoTesto(r);
        righe << nota + impostazioni;
    }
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
        // A colpo of 0 is written as a blank cell, not as a number.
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

// An error replaces the whole text; otherwise the open and left-out counts are added only when
// they are not 0. A run stopped after 5 of 20 cases, 4 judged and 1 open with 10 colpi, ends with
// "Giudicati: 4. Aperti (senza 10 estrazioni dopo): 1."
QString StatoTesto(const Risultato& r) {
    if (!r.errore.isEmpty())
        return r.errore;
    const Riepilogo& s = r.riepilogo;
    QString testo;
    if (r.interrotta)
        testo = QStringLiteral("Interrotta: %1 su %2. Le cifre valgono solo per i casi calcolati. "
                               "Giudicati: %3.")
                    .arg(s.calcolati == 1 ? QStringLiteral("calcolato 1 caso")
                                          : QStringLiteral("calcolati %1 casi").arg(s.calcolati))
                    .arg(s.previsti)
                    .arg(s.totale.casi);
    else
        testo = QStringLiteral("Completata: %1.")
                    .arg(Conta(s.totale.casi, QStringLiteral("caso giudicato"),
                               QStringLiteral("casi giudicati")));
    if (s.totale.aperti)
        testo +=
            QStringLiteral(" Aperti (senza %1 dopo): %2.")
                .arg(Conta(r.imp.colpi, QStringLiteral("estrazione"), QStringLiteral("estrazioni")))
                .arg(s.totale.aperti);
    if (s.totale.nonEstratti)
        testo += QStringLiteral(" Esclusi (ruota non estratta): %1.").arg(s.totale.nonEstratti);
    return testo;
}

QString TestoRicerca(const Impostazioni& imp) {
    return imp.esatta ? QStringLiteral("ricerca esatta")
                      : QStringLiteral("ricerca casuale (seme %1)").arg(imp.seme);
}

vb::Result<void> EsportaCsv(const QString& prefisso, const Risultato& r) {
    // Wraps the writer's own reason with the path of the file that failed, since two files share
    // the prefix.
    const auto naming = [&](const vb::VbError& e, const char* file) {
        return orvalis::exportError(
            QStringLiteral("%1%2: %3")
                .arg(prefisso, QLatin1String(file), QString::fromStdString(e.description())));
    };
    // The table goes first, and a failure here returns before the cases are tried. If the second
    // file fails, the table already written is left in place.
    if (const auto w = orvalis::writeCsv(prefisso + QStringLiteral("-tabella.csv"),
                                         IntestazioniTabellaCsv(), RigheTabellaCsv(r));
        !w)
        return naming(w.error(), "-tabella.csv");
    QList<QStringList> casi = RigheCasi(r);
    // The settings are repeated on every row, so any single row still tells which run it came
    // from.
    const QStringList impostazioni = ValoriImpostazioni(r);
    for (QStringList& riga : casi)
        riga += impostazioni;
    if (const auto w = orvalis::writeCsv(prefisso + QStringLiteral("-casi.csv"),
                                         IntestazioniCasi() + IntestazioniImpostazioni(), casi);
        !w)
        return naming(w.error(), "-casi.csv");
    return vb::success();
}

QString TabellaTesto(const Risultato& r) {
    QList<QStringList> righe{IntestazioniTabella()};
    righe << RigheTabella(r);
    // Widths need a first pass over all the rows, headings included, because a column is as wide
    // as its longest cell. After an error only the heading line is printed.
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
            // The judgement is justified to width 0, which leaves it unpadded, so lines do not end
            // in filler spaces.
            celle << (testo ? riga[i].leftJustified(i == 0 ? larghezze[i] : 0)
                            : riga[i].rightJustified(larghezze[i]));
        }
        out += celle.join(QStringLiteral("  ")) + '\n';
    }
    return out;
}

} // namespace verifica
