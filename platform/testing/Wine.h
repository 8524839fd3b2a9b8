#pragma once

#include <QLibrary>

namespace vbtest {

// True when the Windows build runs under Wine rather than on Windows: a few system services
// (a TLS server through Schannel, the theme's painting, the real faces) are not there to test
// against.
inline bool sottoWine() {
#ifdef _WIN32
    return QLibrary::resolve(QStringLiteral("ntdll"), "wine_get_version") != nullptr;
#else
    return false;
#endif
}

} // namespace vbtest
