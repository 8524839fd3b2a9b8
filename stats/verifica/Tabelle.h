#pragma once

#include "core/Result.h"
#include "stats/verifica/Verifica.h"

#include <QList>
#include <QString>
#include <QStringList>

// The check's results as the window shows them and as the CSV files and the console write them.
namespace verifica {

QString Percento(double quota);  // "12,34"
QString TestoPValue(double p);   // "0,0123", "1,2e-07"; empty without cases
QString TestoData(int yyyymmdd); // "31/12/2024"

QStringList IntestazioniTabella();
// One row per wheel, then "Totale".
QList<QStringList> RigheTabella(const Risultato& r);

QStringList IntestazioniCasi();
// One row per judged case, in draw order; open and left-out cases are not written.
QList<QStringList> RigheCasi(const Risultato& r);

// "Completata: ..." or "Interrotta: ..." or the failure, for the window and the console.
QString StatoTesto(const Risultato& r);

// Writes PREFIX-tabella.csv and PREFIX-casi.csv; a failure's description names the file.
vb::Result<void> EsportaCsv(const QString& prefisso, const Risultato& r);

// The table in fixed-width columns for a console.
QString TabellaTesto(const Risultato& r);

} // namespace verifica
