#include "app/Console.h"

#include <cstdio>
#include <cstdlib>

#include <io.h>
#include <windows.h>

namespace orvalis {

namespace {

UINT g_paginaPrima = 0;

void rimettiPagina() {
    SetConsoleOutputCP(g_paginaPrima);
}

// A stream still bound to a file or a pipe (a redirection) keeps it; one that leads nowhere
// is opened again on the console.
void riapri(FILE* stream, DWORD quale) {
    const HANDLE h = GetStdHandle(quale);
    if (h != nullptr && h != INVALID_HANDLE_VALUE && _fileno(stream) >= 0)
        return;
    if (std::freopen("CONOUT$", "w", stream))
        std::setvbuf(stream, nullptr, stream == stderr ? _IONBF : _IOLBF, 0);
}

} // namespace

void usaConsoleDiPartenza() {
    // Started from Explorer or a shortcut there is no console to attach to, and nothing to
    // print to: the output is lost, as it is on Linux without a terminal.
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    riapri(stdout, STD_OUTPUT_HANDLE);
    riapri(stderr, STD_ERROR_HANDLE);
    // The texts are UTF-8 (accented letters); the console's own page comes back at exit, as the
    // console outlives the program.
    g_paginaPrima = GetConsoleOutputCP();
    if (SetConsoleOutputCP(CP_UTF8))
        std::atexit(rimettiPagina);
}

} // namespace orvalis
