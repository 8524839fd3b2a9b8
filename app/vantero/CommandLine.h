#pragma once

#include <QString>

#include <optional>

namespace vantero {

// Options that do their work without opening a window (no display needed).
// Returns the exit status when the command line asked for such work (or was wrong), nothing
// when the window should open: no arguments, or only Qt's own window options.
std::optional<int> runCommandLine(int argc, char** argv);

// A wrong command line: the reason on standard error, with the pointer to --help; status 2.
int rigaSbagliata(const QString& perche);

} // namespace vantero
