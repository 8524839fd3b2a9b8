#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// How the result list orders a column: numbers by value and dates by time through key texts
// that sort as plain text, everything else as text.
namespace sortlist {

enum TipoColonnaCodice : int { TipoNumero = 1, TipoTesto = 2, TipoData = 3 };

// A cell that reads as a day/month/year date (Italian order, whatever the machine's locale).
bool IsData(const QString& text);

// Only digits, "." and ","; a sign only first, "%" only last.
bool IsNumero(const QString& text);

// The kind of a column decided by its first non-empty cell.
int TipoDaCella(const QString& text);

// The key text of a cell for a number (1) or date (3) column; an empty text for other kinds.
// No value for a date cell that cannot be read as a date.
std::optional<QString> ChiaveOrdinamento(const QString& text, int tipo);

// Every digit d becomes 9 - d.
QString InvertiCifre(const QString& text);

// The text, completed on the right with the template's remaining characters.
QString RiempiStringa(const QString& text, const QString& modello);

// Reads a date and time written the Italian way: day/month/year (separators "/", "-" or ".",
// the month also as an Italian name), then optionally a time h:mm[:ss] (":" or "."); a time
// alone falls on 30/12/1899. Two-digit years: 00-29 are 2000-2029, 30-99 are 1930-1999.
// The result is in UTC: a cell's time is taken as written, with no daylight-saving gap.
std::optional<QDateTime> LeggiDataOra(const QString& text);

// The date and time as "YYYYMMDDHhNnSs": 14 digits.
QString FormattaDataOra(const QDateTime& dt);

// The leading number of a text: blanks ignored, an optional sign, digits with "." as decimal
// point, up to the first other character; 0 when there are no digits. Beyond the range of a
// double: infinite, with the sign.
double LeggiNumero(const QString& text);

} // namespace sortlist
