#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

#include <sys/types.h>

class QProcess;

namespace vanterotest {

// The program under test, started with fork and exec, its output and errors on pipes. QProcess
// would do, but ThreadSanitizer (make tsan) cannot follow the vfork-like clone it starts with.
// On Windows (no fork, no sanitizer) it is a QProcess.
// While waiting, this process's event loop keeps running (a local server answers from it).
class Figlio {
public:
    Figlio() = default;
    Figlio(const Figlio&) = delete;
    Figlio& operator=(const Figlio&) = delete;
    ~Figlio(); // a child still running is killed and reaped

    bool avvia(const QString& programma, const QStringList& argomenti,
               const QProcessEnvironment& ambiente);
#ifndef _WIN32
    pid_t pid() const {
        return m_pid;
    }
#endif

    // Until `condizione` holds or the child ends; false when `ms` pass first.
    bool attendi(const std::function<bool()>& condizione, int ms);
    bool attendiFine(int ms) {
        return attendi([] { return false; }, ms) || finito;
    }

    bool finito = false;
    bool perSegnale = false; // ended by a signal, not by exit()
    int stato = -1;          // the exit status
    // Once it has ended, the child's peak resident memory in KiB (POSIX, from wait4); -1 on
    // Windows.
    long piccoKb = -1;
    QByteArray uscita, errori;

private:
    void leggi();
    void raccogli(bool aspetta);

#ifdef _WIN32
    QProcess* m_processo = nullptr;
#else
    pid_t m_pid = -1;
    int m_out = -1, m_err = -1;
#endif
};

} // namespace vanterotest
