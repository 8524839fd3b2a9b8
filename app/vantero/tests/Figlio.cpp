/*
 * Starts a program, gathers what it writes and waits for it without stopping this process's event
 * loop. A successful avvia() has to come first; attendi() then repeats the same round: read the
 * output, test the condition, see whether the child has ended, let the events run. The public
 * fields change along the way, and the exit details are filled once, when the end is seen. POSIX
 * systems use fork, pipes and wait4, Windows a QProcess.
 */
#include "app/vantero/tests/Figlio.h"

#ifndef _WIN32

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <vector>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vanterotest {

bool Figlio::avvia(const QString& programma, const QStringList& argomenti,
                   const QProcessEnvironment& ambiente) {
    // Everything the child needs is made before the fork: it only execs.
    std::vector<QByteArray> parole{programma.toLocal8Bit()};
    for (const QString& a : argomenti)
        parole.push_back(a.toLocal8Bit());
    // These pointers lead into the strings of parole, which must therefore stay untouched until
    // execve has used them.
    std::vector<char*> argv;
    for (QByteArray& p : parole)
        argv.push_back(p.data());
    // execve takes no count: a null pointer marks the end of the arguments, and likewise of the
    // environment.
    argv.push_back(nullptr);
    std::vector<QByteArray> voci;
    for (const QString& v : ambiente.toStringList())
        voci.push_back(v.toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& v : voci)
        envp.push_back(v.data());
    envp.push_back(nullptr);

    int out[2], err[2];
    // O_CLOEXEC closes these ends at exec, while the copies made by dup2 lose the flag and stay
    // open. Were a write end inherited by a second Figlio started meanwhile, end of file here
    // would have to wait for that child too.
    if (::pipe2(out, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return false;
    }
    // A program that cannot be executed does not make avvia() fail: the child already exists by
    // then and shows up later as ended with status 127.
    m_pid = ::fork();
    if (m_pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    // The parent's write ends had to be closed first: as long as one is open, read never reports
    // the end of the output.
    m_out = out[0];
    m_err = err[0];
    if (m_pid < 0) {
        ::close(m_out);
        ::close(m_err);
        m_out = m_err = -1;
        return false;
    }
    // leggi() reads until nothing is left, and on a blocking pipe that last read would hold up the
    // event loop.
    for (int fd : {m_out, m_err})
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return true;
}

void Figlio::leggi() {
    char buf[4096];
    for (auto [fd, dove] : {std::pair{&m_out, &uscita}, std::pair{&m_err, &errori}}) {
        while (*fd >= 0) {
            const ssize_t n = ::read(*fd, buf, sizeof buf);
            if (n > 0) {
                dove->append(buf, n);
                continue;
            }
            if (n == 0) { // the child and whatever it started closed it
                ::close(*fd);
                *fd = -1;
            }
            // Reached at end of file, with the descriptor now -1, or when nothing is waiting and
            // read gives -1; then the descriptor stays open for the next round.
            break;
        }
    }
}

void Figlio::raccogli(bool aspetta) {
    // A child can be reaped once only, so after that the stored results stand.
    if (finito || m_pid <= 0)
        return;
    int s = 0;
    rusage uso{};
    // Without waiting, wait4 gives 0 while the child runs; the fields then keep their values.
    if (::wait4(m_pid, &s, aspetta ? 0 : WNOHANG, &uso) != m_pid)
        return;
    finito = true;
    piccoKb = uso.ru_maxrss;
    perSegnale = WIFSIGNALED(s);
    stato = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
}

bool Figlio::attendi(const std::function<bool()>& condizione, int ms) {
    const QDeadlineTimer scadenza(ms);
    for (;;) {
        leggi();
        if (condizione())
            return true;
        raccogli(false);
        // The end of the child is not enough. If it writes and exits just after leggi(), its last
        // output is still in the pipes, so the loop goes round until both are closed and the
        // condition has seen the whole text.
        if (finito && m_out < 0 && m_err < 0)
            return false;
        if (scadenza.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // Woken by output; the short bound lets the event loop and the exit be seen too.
        pollfd attese[2] = {{m_out, POLLIN, 0}, {m_err, POLLIN, 0}};
        ::poll(attese, 2, 10);
    }
}

Figlio::~Figlio() {
    if (m_pid > 0 && !finito) {
        ::kill(m_pid, SIGKILL);
        raccogli(true);
    }
    for (int fd : {m_out, m_err})
        if (fd >= 0)
            ::close(fd);
}

} // namespace vanterotest

#else // _WIN32

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QProcess>

namespace vanterotest {

bool Figlio::avvia(const QString& programma, const QStringList& argomenti,
                   const QProcessEnvironment& ambiente) {
    m_processo = new QProcess;
    m_processo->setProcessEnvironment(ambiente);
    m_processo->start(programma, argomenti);
    if (!m_processo->waitForStarted(30000)) {
        delete m_processo;
        m_processo = nullptr;
        return false;
    }
    return true;
}

void Figlio::leggi() {
    uscita += m_processo->readAllStandardOutput();
    errori += m_processo->readAllStandardError();
}

void Figlio::raccogli(bool aspetta) {
    if (finito || !m_processo)
        return;
    if (aspetta)
        m_processo->waitForFinished(-1);
    if (m_processo->state() != QProcess::NotRunning)
        return;
    // Takes what arrived between the last read and the end, since attendi() returns without
    // reading again once finito is set.
    leggi();
    finito = true;
    perSegnale = m_processo->exitStatus() == QProcess::CrashExit;
    stato = perSegnale ? -1 : m_processo->exitCode();
}

bool Figlio::attendi(const std::function<bool()>& condizione, int ms) {
    const QDeadlineTimer scadenza(ms);
    for (;;) {
        leggi();
        if (condizione())
            return true;
        raccogli(false);
        if (finito || scadenza.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // Woken by output or the end; the short bound lets the event loop run too.
        m_processo->waitForReadyRead(10);
    }
}

Figlio::~Figlio() {
    if (m_processo && !finito) {
        m_processo->kill();
        m_processo->waitForFinished(30000);
    }
    delete m_processo;
}

} // namespace vanterotest

#endif // _WIN32
