#pragma once

class QCommandLineParser;

namespace vantero {

// The options of the historical check ("--verifica ..."), for the parser and its help.
void aggiungiOpzioniVerifica(QCommandLineParser& parser);

// Runs the check the options describe on the archive, prints the table and writes the CSV
// files. Returns the exit status: 0 done, 1 failure, 2 bad options.
int eseguiVerifica(const QCommandLineParser& parser);

} // namespace vantero
