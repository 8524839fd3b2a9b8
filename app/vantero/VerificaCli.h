#pragma once

#include <QCommandLineOption>
#include <QList>

class QCommandLineParser;

namespace vantero {

// The options of the historical check: "--verifica" first, then those that describe it.
QList<QCommandLineOption> opzioniVerifica();
void aggiungiOpzioniVerifica(QCommandLineParser& parser);

// Runs the check the options describe on the archive, prints the table and writes the CSV
// files. Returns the exit status: 0 done, 1 failure, 2 bad options; stopped by Ctrl-C or
// SIGTERM, what was computed is still printed and written, and the status is 130 or 143.
int eseguiVerifica(const QCommandLineParser& parser);

} // namespace vantero
