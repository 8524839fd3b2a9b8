#include "core/FineThread.h"

#include <utility>
#include <vector>

namespace vb {

namespace {

// The system's own thread storage runs this destructor at the thread's end (and the main
// thread's at exit) with the storage still whole.
struct DaFare {
    std::vector<std::pair<void (*)(void*), void*>> lista;
    ~DaFare() {
        while (!lista.empty()) {
            const auto [libera, dato] = lista.back();
            lista.pop_back();
            libera(dato);
        }
    }
};

thread_local DaFare daFare;

} // namespace

void allaFineDelThread(void (*libera)(void*), void* dato) {
    daFare.lista.emplace_back(libera, dato);
}

} // namespace vb
