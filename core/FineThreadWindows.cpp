#include "core/FineThread.h"

#include <windows.h>

#include <utility>
#include <vector>

namespace vb {

namespace {

using Lista = std::vector<std::pair<void (*)(void*), void*>>;

// Called by the system when a thread that set the slot ends, with the slot's value: nothing of
// the thread's emulated storage is read.
void WINAPI esegui(void* valore) {
    auto* lista = static_cast<Lista*>(valore);
    if (lista == nullptr)
        return;
    while (!lista->empty()) {
        const auto [libera, dato] = lista->back();
        lista->pop_back();
        libera(dato);
    }
    delete lista;
}

DWORD slot() {
    static const DWORD indice = FlsAlloc(esegui);
    return indice;
}

} // namespace

void allaFineDelThread(void (*libera)(void*), void* dato) {
    const DWORD indice = slot();
    // No slot to be had (the system has a thousand and more): the memory stays until the
    // program ends.
    if (indice == FLS_OUT_OF_INDEXES)
        return;
    auto* lista = static_cast<Lista*>(FlsGetValue(indice));
    if (lista == nullptr) {
        lista = new Lista;
        FlsSetValue(indice, lista);
    }
    lista->emplace_back(libera, dato);
}

} // namespace vb
