#pragma once

#include <QByteArray>
#include <QString>

#include <string>

// Where the two systems differ for every layer: the user's data folder and the form of a file
// name handed to C and C++ libraries. SistemaPosix.cpp and SistemaWindows.cpp, one per system.
namespace vb {

// The folder of the user's data, without a trailing separator: ~/.local/share (or
// $XDG_DATA_HOME) on Linux, %APPDATA% (AppData\Roaming, which follows the user from machine
// to machine) on Windows. Qt's GenericDataLocation is AppData\Local there.
QString cartellaDatiUtente();

// A file name as the C and C++ libraries take it (the engines' std::string paths,
// libxlsxwriter): the name's own bytes on Linux, UTF-8 on Windows, where each of them turns
// UTF-8 into wide characters (the ANSI code page would lose any letter outside it).
QByteArray nomeNativo(const QString& path);
QString daNomeNativo(const std::string& path);

} // namespace vb
