#pragma once

#include "archive/ScriptHost.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <vector>

namespace vb {
class ListView;
}

// The one link to the draw-archive host: it holds the host object from OpenHost to CloseHost
// and passes each call on unchanged. A call with no host raises "object not set".
namespace ModOrvalisScript {

void OpenHost();
// As OpenHost; when the user's own archive cannot be read, `continuaConIncluso` gets the error
// and decides: true serves the included archive (the user's file stays as it is), false raises
// AvvioRifiutato.
void OpenHost(const std::function<bool(const QString& errore)>& continuaConIncluso);
// The user chose to quit rather than start without the archive of their own.
struct AvvioRifiutato : vb::VbError {
    using vb::VbError::VbError;
};
// Serves an archive just saved by an update, without reading it again.
void AdoptArchive(orvalis::DrawArchive archive, const QString& path);
void CloseHost();
bool HostOpen();
orvalis::ScriptHost& Host();

std::int32_t DrawCount(std::int16_t unused);
QString WheelName(std::int16_t wheel);
std::int16_t DrawnNumber(std::int32_t draw, std::int16_t wheel, std::int32_t position,
                         std::int16_t unused);
double CombinationCount(std::int16_t n, std::int16_t k);
QString JoinNumbers(const std::vector<std::int16_t>& numbers, const QString& sep, bool unused);
void SplitNumbers(const QString& text, const QString& sep, std::vector<std::int16_t>& out);
bool CheckOutcome(const std::vector<std::int16_t>& numbers, const std::vector<QVariant>& wheels,
                  double firstDraw, std::int16_t minHits, std::int16_t maxDraws, QString& outcome,
                  std::int16_t& draws);

// What produced a row, kept as its tag: the choices of the run that wrote it and the archive it
// read. The exports write it beside the list's own columns, so a file says how to redo it.
struct OrigineRiga {
    std::int32_t estrazione = 0;
    int data = 0; // of the draw, yyyymmdd
    std::int16_t quantita = 0;
    std::int16_t ampiezza = 0; // draws in the window
    bool esatta = false;
    int archivioFinoAl = 0; // the archive's last date, yyyymmdd
};

// The headers of the columns an export adds after the list's own.
QStringList IntestazioniOrigine();

// Exports the list's columns and rows, in display order, to a file the user names: CSV, or an
// Excel workbook where the counts are numbers, the dates dates and the other columns text.
// A failure is told in a message box naming the file and the reason; cancelling does nothing.
void ExportList(vb::ListView& list);
// The list's headers and rows, as the exports write them: the list's own columns, then what
// produced each row (IntestazioniOrigine; empty for a row without an OrigineRiga tag).
void ListContents(const vb::ListView& list, QStringList& headers, QList<QStringList>& rows);
// When the program must end on an error: the rows on screen written to a CSV file of their own
// in `folder`; the sentence that tells the user where they are, or that they are lost. Empty
// with no rows.
QString RescueList(const vb::ListView& list, const QString& folder);

} // namespace ModOrvalisScript

Q_DECLARE_METATYPE(ModOrvalisScript::OrigineRiga)
