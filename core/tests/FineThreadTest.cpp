/*
 * Checks work registered to run when a thread ends. Each thread registers heap-allocated Dato
 * records with libera, which notes in the shared Registro what it found and frees the record; the
 * tests compare the notes after join.
 */
#include "core/FineThread.h"

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// What the work at a thread's end saw: its own data whole, and the thread's code already done.
struct Registro {
    std::mutex mutex;
    std::vector<std::string> visti;
};

struct Dato {
    Registro* registro;
    std::string nome;
    // Points at a local of the test, which outlives the thread because the test joins it first.
    const bool* corpoFinito;
    unsigned controllo = 0xC0FFEEu;
};

void libera(void* p) {
    auto* d = static_cast<Dato*>(p);
    {
        const std::lock_guard<std::mutex> lock(d->registro->mutex);
        // A changed controllo or an unfinished body records "primo guasto" instead of "primo", so
        // the tests' comparison of names fails.
        d->registro->visti.push_back(
            d->controllo == 0xC0FFEEu && *d->corpoFinito ? d->nome : d->nome + " guasto");
    }
    delete d;
}

TEST(FineThread, RunsOnceAtTheThreadsEndLatestFirstWithItsDataWhole) {
    Registro registro;
    for (int giro = 0; giro < 50; ++giro) {
        registro.visti.clear();
        bool finito = false;
        std::thread t([&] {
            vb::allaFineDelThread(libera, new Dato{&registro, "primo", &finito});
            vb::allaFineDelThread(libera, new Dato{&registro, "secondo", &finito});
            // Work on the heap in between, as a thread's real work does.
            std::vector<std::string> lavoro(200, std::string(64, 'x'));
            // Set after both registrations; libera reads it on this same thread, so it needs no
            // lock.
            finito = !lavoro.empty();
        });
        t.join();
        ASSERT_EQ(registro.visti, (std::vector<std::string>{"secondo", "primo"})) << giro;
    }
}

TEST(FineThread, AnotherThreadsEndLeavesTheWorkAlone) {
    Registro registro;
    bool finito = false;
    std::mutex passo;
    // Taken before the thread starts, so lungo cannot finish while the short thread comes and
    // goes.
    passo.lock();
    std::thread lungo([&] {
        vb::allaFineDelThread(libera, new Dato{&registro, "lungo", &finito});
        const std::lock_guard<std::mutex> attesa(passo);
        finito = true;
    });
    std::thread([] {}).join();
    {
        const std::lock_guard<std::mutex> lock(registro.mutex);
        EXPECT_TRUE(registro.visti.empty());
    }
    passo.unlock();
    lungo.join();
    EXPECT_EQ(registro.visti, std::vector<std::string>{"lungo"});
}

} // namespace
