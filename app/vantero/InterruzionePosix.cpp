#include "app/vantero/Interruzione.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

// The handler may do nothing but write the signal's number to a pipe; the event loop reads it
// on the main thread, where the work can be stopped.
namespace vantero {

namespace {

volatile std::sig_atomic_t g_scrittura = -1;

extern "C" void alSegnale(int numero) {
    const int salvato = errno;
    const unsigned char byte = static_cast<unsigned char>(numero);
    [[maybe_unused]] const auto n = ::write(g_scrittura, &byte, 1);
    errno = salvato;
}

} // namespace

struct Interruzione::Piattaforma {
    int tubo[2] = {-1, -1};
    struct sigaction prima[2] = {};
    std::unique_ptr<QSocketNotifier> lettore;
};

Interruzione::Interruzione(QObject* parent) : QObject(parent), m_piattaforma(new Piattaforma) {
    Piattaforma& p = *m_piattaforma;
    if (::pipe(p.tubo) != 0)
        return; // then the signals keep their usual effect
    for (int fd : p.tubo) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    g_scrittura = p.tubo[1];
    p.lettore = std::make_unique<QSocketNotifier>(p.tubo[0], QSocketNotifier::Read);
    connect(p.lettore.get(), &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        while (::read(m_piattaforma->tubo[0], &byte, 1) == 1)
            arrivata(byte == SIGINT ? 130 : 128 + byte);
    });
    struct sigaction sa = {};
    sa.sa_handler = alSegnale;
    sigemptyset(&sa.sa_mask);
    // A second signal ends the program the ordinary way.
    sa.sa_flags = SA_RESTART | SA_RESETHAND;
    ::sigaction(SIGINT, &sa, &p.prima[0]);
    ::sigaction(SIGTERM, &sa, &p.prima[1]);
}

Interruzione::~Interruzione() {
    Piattaforma& p = *m_piattaforma;
    if (p.tubo[0] < 0)
        return;
    ::sigaction(SIGINT, &p.prima[0], nullptr);
    ::sigaction(SIGTERM, &p.prima[1], nullptr);
    p.lettore.reset();
    g_scrittura = -1;
    ::close(p.tubo[0]);
    ::close(p.tubo[1]);
}

} // namespace vantero
