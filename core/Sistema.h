#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

class QCollator;

// Where the two systems differ for every layer: the user's data folder and the form of a file
// name handed to C and C++ libraries. SistemaPosix.cpp and SistemaWindows.cpp, one per system.
namespace vb {

// The folder of the user's data, without a trailing separator: ~/.local/share (or
// $XDG_DATA_HOME) on Linux, %APPDATA% (AppData\Roaming, which follows the user from machine
// to machine) on Windows. Qt's GenericDataLocation is AppData\Local there.
QString cartellaDatiUtente();

// A file name as the engines' std::string paths hold it: the name's own bytes on Linux, UTF-8
// on Windows, where the engines turn it into wide characters (the ANSI code page would lose
// any letter outside it).
QByteArray nomeNativo(const QString& path);
QString daNomeNativo(const std::string& path);

// An existing file or folder as a C library that opens files with the narrow fopen() takes it
// (libxlsxwriter, as MinGW builds it): the name's own bytes on Linux. On Windows such a call
// reads the ANSI code page, so a path with any letter outside ASCII goes as its short (8.3)
// form, which is ASCII throughout.
QByteArray nomePerFopen(const QString& path);

// The folder of the running program's own file, without a trailing separator, found from the
// system (no QCoreApplication needed): /proc/self/exe on Linux, the module file name on
// Windows. Empty when the system cannot say.
QString cartellaProgramma();

// The program's arguments as the user typed them, before any QCoreApplication exists: argv's
// bytes on Linux; on Windows the wide command line, since argv holds them in the ANSI code page
// and a letter outside it ("Niccol\u00f2") arrives as '?'.
QStringList argomentiProgramma(int argc, char** argv);

// The place of each row's text in the collation's order, 0 first, texts that collate equal
// sharing one place; `ranghi` receives how many places there are. The order is the system's own
// comparison of two texts, as a list control sorts them.
std::vector<int> ranghiCollazione(const QCollator& collazione, const std::vector<QString>& righe,
                                  int& ranghi);

// Where the programs keep their settings, set once before the first QSettings: Qt's own place
// on Linux (~/.config/orvalis); on Windows an INI file in the data folder
// (%APPDATA%\orvalis\<program>.ini) rather than the registry, so that the settings are a file of
// the user's beside the archive, and follow %APPDATA% as the data do.
void preparaImpostazioni();

} // namespace vb
