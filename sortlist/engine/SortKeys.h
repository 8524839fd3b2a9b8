#pragma once

#include <QCollator>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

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

// The place of a cell of a number or date column in the order of its key text, as values:
// sorting compares them without building or collating the text. Equal values, equal texts.
struct ChiaveTipizzata {
    std::uint64_t valore = 0;   // date: YYYYMMDDhhmmss; number: its whole magnitude (<= 19 digits)
    std::uint64_t frazione = 0; // zero or positive number: the first 12 digits after the point
    std::int32_t cifre = 0;     // digits of the magnitude, no leading zeros (dates: 14)
    std::int32_t esteso = -1;   // where the digits beyond those are kept (ChiaviColonna), or -1
    bool negativo = false;
};

// The keys of one column, each computed once, and the order they give.
class ChiaviColonna {
public:
    // Keys of the cells of a number (1) or date (3) column. `collazione` is the list's text
    // order: it decides wherever a key text holds more than digits (a fraction such as "5%"),
    // and the typed values are used only where they order as it does. False when a date cell
    // cannot be read as a date.
    bool calcola(const std::vector<QString>& celle, int tipo, const QCollator& collazione);
    // The same for cells read where they are kept, none of them copied.
    bool calcolaSulPosto(const std::vector<QStringView>& celle, int tipo,
                         const QCollator& collazione);

    // For each place, the 0-based cell that goes there; equal keys keep their relative order,
    // also when descending.
    std::vector<int> ordine(bool discendente) const;

    // <0, 0, >0 as cell a's key text sorts before, with or after cell b's.
    int confronta(int a, int b) const;

    // Whether the typed values order the column; else the collation of the key texts does.
    bool perValori() const { return m_rango.empty(); }

private:
    struct Esteso {
        QString cifre; // the magnitude, when longer than 19 digits
        QString coda;  // fraction digits after the first 12
    };
    int confrontaTipizzate(const ChiaveTipizzata& a, const ChiaveTipizzata& b) const;
    enum class Esito { Valore, Testo, Illeggibile };
    Esito tipizza(QStringView cella, int tipo, ChiaveTipizzata& k);
    static bool valoriComeCollazione(const QCollator& collazione);
    std::optional<std::vector<int>> ordinePerParola(bool discendente) const;

    std::vector<ChiaveTipizzata> m_chiavi;
    std::vector<Esteso> m_esteso;
    std::vector<int> m_rango; // each row's place in the collation, when values cannot stand in
};

} // namespace sortlist
