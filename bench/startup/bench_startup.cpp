// From exec to the first window exposed, in processes of their own: Vantero and Frelando against
// a bare Qt Widgets window. Each child runs headless (offscreen) with a private home, and quits at
// the first Expose; its CPU time (user + system, all threads) comes from wait4, the wall time from
// around fork and wait. Best of 61 interleaved rounds: a start is short, and the host's own
// moments move single ones by a tenth or more.
#include "bench/common/Ratio.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Tempi {
    double cpu = 0, muro = 0;
    bool ok = false;
};

Tempi avvia(const char* programma, const std::string& casa) {
    const double t0 = bench::wallSeconds();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("HOME", casa.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (casa + "/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (casa + "/.local/share").c_str(), 1);
        setenv("XDG_CACHE_HOME", (casa + "/.cache").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", casa.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        execl(programma, programma, static_cast<char*>(nullptr));
        _exit(127);
    }
    int stato = 0;
    rusage uso{};
    wait4(pid, &stato, 0, &uso);
    Tempi t;
    t.muro = bench::wallSeconds() - t0;
    t.cpu = static_cast<double>(uso.ru_utime.tv_sec + uso.ru_stime.tv_sec) +
            static_cast<double>(uso.ru_utime.tv_usec + uso.ru_stime.tv_usec) / 1e6;
    t.ok = WIFEXITED(stato) && WEXITSTATUS(stato) == 0;
    return t;
}

} // namespace

int main(int argc, char** argv) {
    const int giri = argc > 1 ? std::max(7, std::atoi(argv[1])) : 61;
    char modello[] = "/tmp/bench-startup-XXXXXX";
    const char* cartella = mkdtemp(modello);
    if (cartella == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string casa = cartella;
    const char* programmi[] = {STARTUP_MINIMAL, STARTUP_VANTERO, STARTUP_FRELANDO};
    constexpr int kProgrammi = 3;
    bench::Best cpu[kProgrammi], muro[kProgrammi];
    // A first start of each fills the disk cache and Qt's own caches in the private home.
    for (const char* p : programmi)
        if (!avvia(p, casa).ok) {
            std::fprintf(stderr, "%s did not reach its window\n", p);
            return 1;
        }
    for (int giro = 0; giro < giri; ++giro)
        for (int i = 0; i < kProgrammi; ++i) {
            const Tempi t = avvia(programmi[i], casa);
            if (!t.ok) {
                std::fprintf(stderr, "%s did not reach its window\n", programmi[i]);
                return 1;
            }
            cpu[i].add(t.cpu);
            muro[i].add(t.muro);
        }
    std::system(("rm -rf '" + casa + "'").c_str());
    std::printf("best of %d rounds: minimal %.1f ms CPU, %.1f ms wall; Vantero %.1f ms CPU, %.1f "
                "ms wall; Frelando %.1f ms CPU, %.1f ms wall\n",
                giri, cpu[0].value() * 1e3, muro[0].value() * 1e3, cpu[1].value() * 1e3,
                muro[1].value() * 1e3, cpu[2].value() * 1e3, muro[2].value() * 1e3);
    bench::printRatio("Vantero, start to first window", cpu[1].value(), "minimal Qt window",
                      cpu[0].value(), 1.5);
    bench::printRatio("Vantero, start to first window (wall)", muro[1].value(), "minimal Qt window",
                      muro[0].value(), 1.5);
    bench::printRatio("Frelando, start to first window", cpu[2].value(), "minimal Qt window",
                      cpu[0].value());
    return 0;
}
