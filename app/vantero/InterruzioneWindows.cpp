#include "app/vantero/Interruzione.h"

#ifdef Q_OS_WIN

#include <QMetaObject>

#include <atomic>

#include <windows.h>

// The console calls the handler on a thread of its own: it only posts to the main thread.
namespace vantero {

namespace {

std::atomic<Interruzione*> g_attiva{nullptr};
std::atomic<bool> g_gia{false};

BOOL WINAPI alControllo(DWORD tipo) {
    if (tipo != CTRL_C_EVENT && tipo != CTRL_BREAK_EVENT && tipo != CTRL_CLOSE_EVENT)
        return FALSE;
    // A second Ctrl-C ends the program the ordinary way.
    if (g_gia.exchange(true))
        return FALSE;
    const int codice = tipo == CTRL_C_EVENT ? 130 : 143;
    QMetaObject::invokeMethod(g_attiva.load(), "arrivata", Qt::QueuedConnection,
                              Q_ARG(int, codice));
    return TRUE;
}

} // namespace

struct Interruzione::Piattaforma {};

Interruzione::Interruzione(QObject* parent) : QObject(parent), m_piattaforma(new Piattaforma) {
    g_attiva = this;
    g_gia = false;
    SetConsoleCtrlHandler(alControllo, TRUE);
}

Interruzione::~Interruzione() {
    SetConsoleCtrlHandler(alControllo, FALSE);
    g_attiva = nullptr;
}

} // namespace vantero

#endif
