#pragma once

#ifdef _WIN32
#include <windows.h>
#endif

namespace vbtest {

// True when the Windows build runs under Wine rather than on Windows: a few system services
// (a TLS server through Schannel) are not there to test against.
inline bool sottoWine() {
#ifdef _WIN32
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

} // namespace vbtest
