#pragma once

#include "FrzIo.h"
#include "core/VbError.h"

#include <cstdint>
#include <optional>
#include <string>

// Converts the formation file `sFile` from the old layout to the new one.
// On success exactly one counter is incremented: `n` (converted) or `nn` (nothing to update).
// On failure neither moves, the file is left as it was under its own name, and the error is
// returned for the window to report.
//
// A file is converted only when its length fits the old layout, it holds at least one record,
// and, when its length fits the new layout as well, its content fits only the old one.
// The new content reaches stable storage before the backup ("<file>.bak") is deleted.
std::optional<vb::VbError> ConvertiFile(const std::string& sFile, std::int32_t& n, std::int32_t& nn,
                                        FrzIo& io = defaultFrzIo());

// Deletes a file; every error is ignored.
void EliminaFile(const std::string& path, FrzIo& io = defaultFrzIo());
