#pragma once

// On Windows both programs are of the windowed kind, which starts without a console: what the
// command line prints would go nowhere. Called once a command-line option is known to be
// there, before anything is printed: standard output and error then reach the console the
// program was started from (left alone when they were redirected to a file or a pipe).
// Nothing to do on Linux. ConsolePosix.cpp and ConsoleWindows.cpp, one per system.
namespace orvalis {

void usaConsoleDiPartenza();

} // namespace orvalis
