// The conversion killed at every point of a run: after each kill the next run's recovery must
// leave every file whole under its own name, old or exactly converted, and nothing else. The
// child stops itself at the chosen point and only then is killed, so every kill lands inside
// the run however loaded the machine is.
#include "converter/engine/Recupero.h"
#include "converter/tests/FrzFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>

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

pid_t startChild(const std::vector<std::string>& args) {
    std::vector<std::string> all = {FRZ_KILL_CHILD};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    return pid;
}

void resetFolder(const fs::path& folder, const std::map<std::string, Content>& files) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const auto& [name, c] : files)
        frzfix::writeBytes(folder / name, c.before);
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(KillTest, EveryFileEndsOldOrConvertedAfterAKill) {
    const fs::path folder = fs::temp_directory_path() / ("frz-kill-" + std::to_string(::getpid()));
    const fs::path countFile = folder.string() + ".conta";
    std::map<std::string, Content> files;
    for (int k = 0; k < 3; ++k) {
        const Bytes old = frzfix::oldFile(20 + 7 * k, 100 + k);
        files["grande" + std::to_string(k) + ".frz"] = {old, frzfix::expectedFile(old)};
    }
    const Bytes small = frzfix::oldFile(2, 110);
    files["piccola.frz"] = {small, frzfix::expectedFile(small)};
    const Bytes already = frzfix::newFile(3, 111);
    files["nuova.frz"] = {already, already};

    // An uninterrupted run counts the points a kill can land on.
    resetFolder(folder, files);
    const pid_t counted = startChild({folder.string(), "0", countFile.string()});
    ASSERT_GT(counted, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(counted, &status, 0), counted);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (const auto& [name, c] : files)
        ASSERT_EQ(frzfix::readBytes(folder / name), c.after) << name;
    long points = 0;
    std::ifstream(countFile) >> points;
    fs::remove(countFile);
    ASSERT_GT(points, 40) << "every operation of four conversions";

    int killedMidRun = 0;
    int filesLeftOld = 0;
    int filesConverted = 0;
    int recoveries = 0;
    for (long at = 1; at <= points; ++at) {
        SCOPED_TRACE("killed at point " + std::to_string(at));
        resetFolder(folder, files);
        const pid_t pid = startChild({folder.string(), std::to_string(at)});
        ASSERT_GT(pid, 0);
        ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
        ASSERT_TRUE(WIFSTOPPED(status)) << "the run reaches its point";
        ::kill(pid, SIGKILL);
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            ++killedMidRun;

        const FrzResoconto report = RecuperaCartella(folder.string()).value();
        for (const FrzRecupero& r : report.recuperi) {
            EXPECT_NE(r.esito, FrzRecupero::Esito::Indeciso) << r.nome << ": " << r.dettaglio;
            ++recoveries;
        }

        std::vector<std::string> expected;
        for (const auto& [name, c] : files)
            expected.push_back(name);
        EXPECT_EQ(namesIn(folder), expected) << "nothing missing, nothing left over";
        for (const auto& [name, c] : files) {
            if (!fs::exists(folder / name))
                continue;
            const Bytes now = frzfix::readBytes(folder / name);
            EXPECT_TRUE(now == c.before || now == c.after)
                << name << ": " << now.size() << " bytes, neither old nor converted";
            if (c.before != c.after)
                ++(now == c.before ? filesLeftOld : filesConverted);
        }
    }
    EXPECT_EQ(killedMidRun, points) << "every kill hit the run";
    // Kills before, during and after the conversions: both outcomes, and leftovers to clear.
    EXPECT_GT(filesLeftOld, 0);
    EXPECT_GT(filesConverted, 0);
    EXPECT_GT(recoveries, 0);
    fs::remove_all(folder);
}
