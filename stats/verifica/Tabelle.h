#pragma once

#include "core/Result.h"
#include "stats/verifica/Verifica.h"

#include <QList>
#include <QString>
#include <QStringList>

// The check's results as the window shows them and as the CSV files and the console write them.
namespace verifica {

// "12,34"; small and near-certain shares keep the digits that tell them from 0 and 100:
// "0,0085", "99,9980", never "0,00" or "100,00" for what is neither.
QString Percento(double quota);
QString TestoPValue(double p);   // "0,0123", "1,2e-07"; empty without cases
QString TestoData(int yyyymmdd); // "31/12/2024"
QString TestoDurata(double secondi);
// "1 caso", "3 casi".
QString Conta(long n, const QString& singolare, const QString& plurale);
// The program's version, as the files record it.
QString Versione();

// The window's and the console's table.
QStringList IntestazioniTabella();
// One row per wheel, then "Totale". With overlapping cases the p-values are left blank: the
// judgement says why.
QList<QStringList> RigheTabella(const Risultato& r);

// Why a wheel is judged on its adjusted p-value, for a run on `ruote` wheels; empty for one.
QString NotaCorrezione(int ruote);

// The settings of a run, as the files carry them after their own columns.
QStringList IntestazioniImpostazioni();
QStringList ValoriImpostazioni(const Risultato& r);

// The table file: the table's columns in their first order, then the adjusted p-value, the
// open and left-out cases and the settings.
QStringList IntestazioniTabellaCsv();
QList<QStringList> RigheTabellaCsv(const Risultato& r);

QStringList IntestazioniCasi();
// One row per judged case, in draw order; open and left-out cases are not written. The files
// add the settings after these columns.
QList<QStringList> RigheCasi(const Risultato& r);

// "Completata: ..." or "Interrotta: ..." or the failure, for the window and the console: the
// judged cases the table counts, then the open and the left-out ones apart.
QString StatoTesto(const Risultato& r);

// "ricerca esatta" or "ricerca casuale (seme 123)": what repeats the run.
QString TestoRicerca(const Impostazioni& imp);

// Writes PREFIX-tabella.csv and PREFIX-casi.csv; a failure's description names the file.
vb::Result<void> EsportaCsv(const QString& prefisso, const Risultato& r);

// The table in fixed-width columns for a console.
QString TabellaTesto(const Risultato& r);

} // namespace verifica
