#pragma once

#include "core/VbError.h"

#include <cstdint>
#include <string>

// Windows build only: what FrzIoWindows.cpp adds to the shared interface, named here so that
// its tests can reach it.

// The error a Windows error code (GetLastError) becomes: the same numbers and texts the POSIX
// build reports for the same fault (see frzError). A file held open by another program reads
// as denied access, and says so.
vb::VbError frzWindowsError(std::uint32_t code);

// The path the wide-character calls get: separators turned, made absolute, and in the \\?\ form,
// which reaches past the old limit of 260 characters. `path` is UTF-8, as every path of the
// engine.
std::wstring frzWindowsPath(const std::string& path);
