// The conversion killed at random moments: after each kill the next run's recovery must leave
// every file whole under its own name, old or exactly converted, and nothing else.
#include "converter/engine/Recupero.h"
#include "converter/tests/FrzFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;
using frzfix::Bytes;

namespace {

struct Content {
    Bytes before;
    Bytes after;
};

pid_t startChild(const fs::path& folder) {
    const std::string exe = FRZ_KILL_CHILD;
    const std::string arg = folder.string();
    char* argv[] = {const_cast<char*>(exe.c_str()), const_cast<char*>(arg.c_str()), nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ) != 0)
        return -1;
    return pid;
}

void resetFolder(const fs::path& folder, const std::map<std::string, Content>& files) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const auto& [name, c] : files)
        frzfix::writeBytes(folder / name, c.before);
}

} // namespace

TEST(KillTest, EveryFileEndsOldOrConvertedAfterAKill) {
    const fs::path folder = fs::temp_directory_path() / ("frz-kill-" + std::to_string(::getpid()));
    std::map<std::string, Content> files;
    // Large enough that a kill lands mid-file most of the time.
    for (int k = 0; k < 3; ++k) {
        const Bytes old = frzfix::oldFile(1000, 100 + k);
        files["grande" + std::to_string(k) + ".frz"] = {old, frzfix::expectedFile(old)};
    }
    const Bytes small = frzfix::oldFile(2, 110);
    files["piccola.frz"] = {small, frzfix::expectedFile(small)};
    const Bytes already = frzfix::newFile(3, 111);
    files["nuova.frz"] = {already, already};

    // How long an uninterrupted run takes here, start-up included: the shorter of two, so
    // that a slow first start (cold caches) does not put the kills after the end.
    auto full = std::chrono::microseconds::max();
    for (int k = 0; k < 2; ++k) {
        resetFolder(folder, files);
        const auto t0 = std::chrono::steady_clock::now();
        const pid_t pid = startChild(folder);
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        full = std::min(full, std::chrono::duration_cast<std::chrono::microseconds>(
                                  std::chrono::steady_clock::now() - t0));
        for (const auto& [name, c] : files)
            ASSERT_EQ(frzfix::readBytes(folder / name), c.after) << name;
    }

    std::mt19937 rng(20240610);
    std::uniform_int_distribution<long long> when(0, full.count());
    int killedMidRun = 0;
    int filesLeftOld = 0;
    int recoveries = 0;
    const int trials = 24;
    for (int trial = 0; trial < trials; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        resetFolder(folder, files);
        const pid_t pid = startChild(folder);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(when(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        if (WIFSIGNALED(status))
            ++killedMidRun;

        const FrzResoconto report = RecuperaCartella(folder.string()).value();
        for (const FrzRecupero& r : report.recuperi) {
            EXPECT_NE(r.esito, FrzRecupero::Esito::Indeciso) << r.nome << ": " << r.dettaglio;
            ++recoveries;
        }

        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        std::vector<std::string> expected;
        for (const auto& [name, c] : files)
            expected.push_back(name);
        EXPECT_EQ(names, expected) << "nothing missing, nothing left over";
        for (const auto& [name, c] : files) {
            if (!fs::exists(folder / name))
                continue;
            const Bytes now = frzfix::readBytes(folder / name);
            EXPECT_TRUE(now == c.before || now == c.after)
                << name << ": " << now.size() << " bytes, neither old nor converted";
            if (now == c.before && c.before != c.after)
                ++filesLeftOld;
        }
    }
    // The kills must have hit conversions in progress, or the test proves nothing.
    EXPECT_GE(killedMidRun, trials / 3);
    EXPECT_GT(filesLeftOld, 0);
    EXPECT_GT(recoveries, 0);
    fs::remove_all(folder);
}
