#pragma once

#include <optional>

namespace vantero {

// Options that do their work without opening a window (no display needed).
// Returns the exit status when the command line asked for such work, nothing when the
// window should open.
std::optional<int> runCommandLine(int argc, char** argv);

} // namespace vantero
