// The conversion killed at every point of a run: after each kill the next run's recovery must
// leave every file whole under its own name, old or exactly converted, and nothing else. The
// child stops itself at the chosen point and only then is killed, so every kill lands inside
// the run however loaded the machine is.
#include "converter/engine/Blocco.h"
#include "converter/engine/Recupero.h"
#include "converter/tests/FrzFixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

namespace fs = std::filesystem;
using frzfix::Bytes;

namespace {

struct Content {
    Bytes before;
    Bytes after;
};

// The child run. Killed as the system kills a program (SIGKILL, TerminateProcess) by
// QProcess::kill, and killed on leaving whatever a failed assertion skipped.
class Child {
public:
    explicit Child(const std::vector<std::string>& args) {
        QStringList list;
        for (const std::string& a : args)
            list << QString::fromStdString(a);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(FRZ_KILL_CHILD), list);
    }
    ~Child() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(-1);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() { return m_process.waitForStarted(-1); }
    // True once the run stands still at its point; false if it ended first.
    bool stopped() {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(-1))
                return m_process.canReadLine();
        }
        return m_process.readLine().trimmed() == "fermo";
    }
    void resume() {
        m_process.write("\n");
        m_process.waitForBytesWritten(-1);
    }
    void kill() {
        m_process.kill();
        m_process.waitForFinished(-1);
    }
    // The exit status of a run that ended by itself, -1 for one that crashed or was killed.
    int finished() {
        m_process.closeWriteChannel();
        m_process.waitForFinished(-1);
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    bool killed() const { return m_process.exitStatus() == QProcess::CrashExit; }
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
};

std::string processTag() {
    return std::to_string(QCoreApplication::applicationPid());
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
    const fs::path folder = fs::temp_directory_path() / ("frz-kill-" + processTag());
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
    // The longest name a folder holds: converted through short names.
    const Bytes longest = frzfix::oldFile(4, 112);
    files[std::string(251, 'z') + ".frz"] = {longest, frzfix::expectedFile(longest)};

    // An uninterrupted run counts the points a kill can land on.
    resetFolder(folder, files);
    {
        Child counted({folder.string(), "0", countFile.string()});
        ASSERT_TRUE(counted.started());
        ASSERT_EQ(counted.finished(), 0);
    }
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
        {
            Child run({folder.string(), std::to_string(at)});
            ASSERT_TRUE(run.started());
            ASSERT_TRUE(run.stopped()) << "the run reaches its point";
            run.kill();
            if (run.killed())
                ++killedMidRun;
        }

        {
            // As the next run does: the dead run's lock is taken over, and goes at the end.
            const auto lock = FrzBloccoCartella::prendi(folder.string()).value();
            const FrzResoconto report = RecuperaCartella(folder.string()).value();
            for (const FrzRecupero& r : report.recuperi) {
                EXPECT_NE(r.esito, FrzRecupero::Esito::Indeciso) << r.nome << ": " << r.dettaglio;
                ++recoveries;
            }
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

// Two runs on one folder: the second, started while the first is half-way through a file,
// refuses and touches nothing; the first then finishes every file.
TEST(KillTest, ASecondRunOnAFolderInUseTouchesNothing) {
    const fs::path folder = fs::temp_directory_path() / ("frz-due-" + processTag());
    std::map<std::string, Content> files;
    for (int k = 0; k < 3; ++k) {
        const Bytes old = frzfix::oldFile(5 + k, 120 + k);
        files["f" + std::to_string(k) + ".frz"] = {old, frzfix::expectedFile(old)};
    }
    const struct {
        const char* where;
        const char* leftovers; // what the first run has in the folder there
    } cases[] = {
        {"replace:2", "the backup and the new content of f1.frz"},
        {"midWrite:3", "half the new content of f1.frz"},
        {"remove:1", "the backup of f0.frz, already converted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        resetFolder(folder, files);
        Child first({folder.string(), c.where});
        ASSERT_TRUE(first.started());
        ASSERT_TRUE(first.stopped());

        std::map<std::string, Bytes> before;
        for (const auto& e : fs::directory_iterator(folder))
            before[e.path().filename().string()] = frzfix::readBytes(e.path());
        ASSERT_GT(before.size(), files.size() + 1) << c.leftovers << " and the lock";

        {
            Child second({folder.string()});
            ASSERT_TRUE(second.started());
            EXPECT_EQ(second.finished(), 3) << "refused";
        }
        std::map<std::string, Bytes> after;
        for (const auto& e : fs::directory_iterator(folder))
            after[e.path().filename().string()] = frzfix::readBytes(e.path());
        EXPECT_TRUE(after == before) << "the second run touched the folder";

        // Nor may anyone else take the lock of a live run.
        const auto third = FrzBloccoCartella::prendi(folder.string());
        ASSERT_FALSE(third);
        EXPECT_EQ(third.error().number(), kFrzErrCartellaOccupata);
        EXPECT_NE(third.error().description().find("processo " + std::to_string(first.pid())),
                  std::string::npos)
            << third.error().description();

        first.resume();
        ASSERT_EQ(first.finished(), 0);
        for (const auto& [name, content] : files)
            EXPECT_EQ(frzfix::readBytes(folder / name), content.after) << name;
        std::vector<std::string> expected;
        for (const auto& [name, content] : files)
            expected.push_back(name);
        EXPECT_EQ(namesIn(folder), expected) << "no leftover, and the lock is gone";
    }
    fs::remove_all(folder);
}
