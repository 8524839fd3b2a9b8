// Files converted a batch at a time: one flush of the new contents and one of the folder for the
// whole batch, each file still reported on its own, and a run stopped at any step of a batch
// (killed, or cut off with what was not yet flushed lost) put right by the next one.
#include "converter/engine/ConvertiFile.h"
#include "converter/engine/Recupero.h"
#include "converter/tests/FaultyIo.h"
#include "converter/tests/FrzFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <random>

namespace fs = std::filesystem;
using frzfix::Bytes;

namespace {

// A folder of the test's own.
struct Folder : frzfix::TempFolder {
    Folder() : TempFolder("frz-lotto-") {}
};

struct Content {
    Bytes before;
    Bytes after;
};

// Four files to convert, one already new between them, one that is no formation.
std::map<std::string, Content> someFiles() {
    std::map<std::string, Content> files;
    for (int k = 0; k < 4; ++k) {
        const Bytes old = frzfix::oldFile(2 + 3 * static_cast<std::size_t>(k), 300 + k);
        files[std::string(1, static_cast<char>('a' + k)) + ".frz"] = {old,
                                                                      frzfix::expectedFile(old)};
    }
    const Bytes already = frzfix::newFile(2, 310);
    files["b2.frz"] = {already, already};
    files["corta.frz"] = {Bytes(100, 7), Bytes(100, 7)};
    return files;
}

void write(const Folder& dir, const std::map<std::string, Content>& files) {
    for (const auto& [name, c] : files)
        frzfix::writeBytes(dir.path() / name, c.before);
}

// The whole run over the files, in the order of their names, as the window makes it.
std::vector<FrzEsitoFile> run(const Folder& dir, const std::map<std::string, Content>& files,
                              FrzIo& io, std::size_t batch) {
    std::vector<FrzEsitoFile> out;
    FrzLotto lotto(io, batch);
    const auto take = [&](std::vector<FrzEsitoFile> done) {
        for (FrzEsitoFile& e : done)
            out.push_back(std::move(e));
    };
    for (const auto& [name, c] : files)
        take(lotto.aggiungi(dir.file(name)));
    take(lotto.concludi());
    return out;
}

std::vector<std::string> namesOf(const std::map<std::string, Content>& files) {
    std::vector<std::string> out;
    for (const auto& [name, c] : files)
        out.push_back(name);
    return out;
}

std::size_t count(const std::vector<std::string>& log, const std::string& prefix) {
    return static_cast<std::size_t>(std::count_if(
        log.begin(), log.end(), [&](const auto& s) { return s.rfind(prefix, 0) == 0; }));
}

} // namespace

TEST(FrzLotto, EachBatchIsFlushedOnceAndEveryFileReportedInOrder) {
    for (const std::size_t batch : {1u, 3u, 128u}) {
        SCOPED_TRACE("batch of " + std::to_string(batch));
        Folder dir;
        const auto files = someFiles();
        write(dir, files);
        FaultyIo io;
        const std::vector<FrzEsitoFile> done = run(dir, files, io, batch);

        ASSERT_EQ(done.size(), files.size());
        auto it = files.begin();
        for (const FrzEsitoFile& e : done) {
            SCOPED_TRACE(e.file);
            EXPECT_EQ(e.file, dir.file(it->first)) << "in the order given";
            ASSERT_TRUE(e.esito) << e.esito.error().reportText();
            EXPECT_EQ(e.convertito, it->second.before != it->second.after);
            EXPECT_EQ(e.motivo.empty(), it->first != "corta.frz");
            EXPECT_EQ(frzfix::readBytes(dir.path() / it->first), it->second.after);
            ++it;
        }
        EXPECT_EQ(dir.names(), namesOf(files)) << "no backup, nothing else left";
        // Four files to convert: as many batches as the limit makes, one folder flush each.
        const std::size_t batches = (4 + batch - 1) / batch;
        EXPECT_EQ(count(io.log, "syncFolder "), batches);
        EXPECT_EQ(count(io.log, "sync #"), 4u);
        // Within a batch every new content is flushed before any takes its name, and every
        // name is in place before the folder flush that lets the backups go.
        const auto firstOf = [&](const std::string& p, std::size_t from) {
            for (std::size_t k = from; k < io.log.size(); ++k)
                if (io.log[k].rfind(p, 0) == 0)
                    return k;
            return io.log.size();
        };
        std::size_t at = 0;
        for (std::size_t b = 0; b < batches; ++b) {
            const std::size_t folderSync = firstOf("syncFolder ", at);
            ASSERT_LT(folderSync, io.log.size());
            const std::size_t firstSync = firstOf("sync #", at);
            const std::size_t firstRename = firstOf("replace ", at);
            for (std::size_t k = at; k < folderSync; ++k) {
                const std::string& l = io.log[k];
                if (l.rfind("sync #", 0) == 0) {
                    EXPECT_LT(k, firstRename) << l;
                }
                if (l.rfind("replace ", 0) == 0) {
                    EXPECT_GT(k, firstSync) << l;
                }
                // The backups of the batch before went once its folder flush was done.
                if (l.rfind("remove ", 0) == 0) {
                    EXPECT_LT(k, firstSync) << l;
                }
            }
            at = folderSync + 1;
        }
    }
}

// A failure in one file of a batch is that file's alone: reported by its name as a run of
// single files reports it, the file left as it was, the others converted.
TEST(FrzLotto, AFailureInOneFileOfABatchIsReportedForThatFile) {
    const struct {
        const char* op;
        int occurrence;
        int err;
        const char* report; // for b.frz, the second file of the batch
    } cases[] = {
        {"link", 2, EACCES, "70- Autorizzazione negata: b.frz"},
        {"createNew", 2, EACCES,
         "70- Autorizzazione negata: b.frz (scrittura di b.frz.frelando.tmp)"},
        {"write", 4, ENOSPC, "61- Disco pieno: b.frz (scrittura di b.frz.frelando.tmp)"},
        {"sync", 2, EIO,
         "57- Errore di I/O della periferica: b.frz (scrittura di b.frz.frelando.tmp)"},
        // The new content's close comes before its source's: a.frz takes the first two.
        {"close", 3, EIO,
         "57- Errore di I/O della periferica: b.frz (scrittura di b.frz.frelando.tmp)"},
        {"replace", 2, EIO,
         "57- Errore di I/O della periferica: b.frz (scrittura di b.frz.frelando.tmp)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.op) + " #" + std::to_string(c.occurrence));
        Folder dir;
        std::map<std::string, Content> files;
        for (const char* name : {"a.frz", "b.frz", "c.frz"}) {
            const Bytes old = frzfix::oldFile(3, static_cast<unsigned>(name[0]));
            files[name] = {old, frzfix::expectedFile(old)};
        }
        write(dir, files);
        FaultyIo io;
        io.failOp = c.op;
        io.failOccurrence = c.occurrence;
        io.failErrno = c.err;
        const std::vector<FrzEsitoFile> done = run(dir, files, io, 8);
        ASSERT_EQ(done.size(), 3u);
        for (const FrzEsitoFile& e : done) {
            const std::string name = FrzBaseName(e.file);
            SCOPED_TRACE(name);
            if (name == "b.frz") {
                ASSERT_FALSE(e.esito);
                EXPECT_EQ(e.esito.error().reportText(), c.report);
                EXPECT_FALSE(e.convertito);
                EXPECT_EQ(frzfix::readBytes(dir.path() / name), files[name].before);
            } else {
                EXPECT_TRUE(e.esito) << e.esito.error().reportText();
                EXPECT_TRUE(e.convertito);
                EXPECT_EQ(frzfix::readBytes(dir.path() / name), files[name].after);
            }
        }
        EXPECT_EQ(dir.names(), namesOf(files));
    }
}

// The folder flush is the batch's: when it fails, every file of the batch goes back to its old
// content and is reported, each by its name.
TEST(FrzLotto, AFailedFolderFlushPutsTheWholeBatchBack) {
    Folder dir;
    std::map<std::string, Content> files;
    for (const char* name : {"a.frz", "b.frz", "c.frz"}) {
        const Bytes old = frzfix::oldFile(2, static_cast<unsigned>(name[0]) + 20);
        files[name] = {old, frzfix::expectedFile(old)};
    }
    write(dir, files);
    FaultyIo io;
    io.failOp = "syncFolder";
    const std::vector<FrzEsitoFile> done = run(dir, files, io, 8);
    ASSERT_EQ(done.size(), 3u);
    for (const FrzEsitoFile& e : done) {
        const std::string name = FrzBaseName(e.file);
        ASSERT_FALSE(e.esito) << name;
        EXPECT_EQ(e.esito.error().reportText(),
                  "57- Errore di I/O della periferica: cartella di " + name);
        EXPECT_EQ(frzfix::readBytes(dir.path() / name), files[name].before) << name;
    }
    EXPECT_EQ(dir.names(), namesOf(files));
}

// A link and the file it names, both in one batch: the file is converted once, through the
// first name, and the second finds it already new, as a run of single files does.
TEST(FrzLotto, TwoNamesOfOneFileInABatchConvertItOnce) {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links on Windows need administrator rights or developer mode";
#else
    Folder dir;
    const Bytes old = frzfix::oldFile(3, 330);
    frzfix::writeBytes(dir.path() / "vera.frz", old);
    fs::create_symlink("vera.frz", dir.path() / "a.frz");
    FaultyIo io;
    FrzLotto lotto(io, 8);
    std::vector<FrzEsitoFile> done = lotto.aggiungi(dir.file("a.frz"));
    EXPECT_TRUE(done.empty()) << "a.frz waits for its batch";
    for (FrzEsitoFile& e : lotto.aggiungi(dir.file("vera.frz")))
        done.push_back(std::move(e));
    for (FrzEsitoFile& e : lotto.concludi())
        done.push_back(std::move(e));
    ASSERT_EQ(done.size(), 2u);
    ASSERT_TRUE(done[0].esito) << done[0].esito.error().reportText();
    EXPECT_TRUE(done[0].convertito);
    ASSERT_TRUE(done[1].esito) << done[1].esito.error().reportText();
    EXPECT_FALSE(done[1].convertito) << "already new";
    EXPECT_EQ(done[1].motivo, "");
    EXPECT_TRUE(fs::is_symlink(dir.path() / "a.frz"));
    EXPECT_EQ(frzfix::readBytes(dir.path() / "vera.frz"), frzfix::expectedFile(old));
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"a.frz", "vera.frz"}));
#endif
}

// The file system itself, its flushes and removals going on while the next batch is made: every
// file ends converted, reported in the order given, and nothing else is left, whichever batch
// finishes first.
TEST(FrzLotto, BatchesFlushedWhileTheNextIsMadeEndAsOneAtATime) {
    for (const std::size_t batch : {1u, 2u, 128u}) {
        SCOPED_TRACE("batch of " + std::to_string(batch));
        Folder dir;
        const auto files = someFiles();
        write(dir, files);
        SystemFrzIo io;
        const std::vector<FrzEsitoFile> done = run(dir, files, io, batch);
        ASSERT_EQ(done.size(), files.size());
        auto it = files.begin();
        for (const FrzEsitoFile& e : done) {
            EXPECT_EQ(e.file, dir.file(it->first)) << "in the order given";
            ASSERT_TRUE(e.esito) << e.esito.error().reportText();
            EXPECT_EQ(e.convertito, it->second.before != it->second.after) << it->first;
            EXPECT_EQ(frzfix::readBytes(dir.path() / it->first), it->second.after) << it->first;
            ++it;
        }
        EXPECT_EQ(dir.names(), namesOf(files)) << "no backup, nothing else left";
    }
}

namespace {

// Removals asked for later are only done when waited for: as a slow disk would leave them.
class LazyRemovalIo : public FaultyIo {
public:
    void removeLater(const std::vector<std::string>& paths) override {
        m_pending.insert(m_pending.end(), paths.begin(), paths.end());
    }
    void removeWait() override {
        (void)removeAll(m_pending);
        m_pending.clear();
    }

private:
    std::vector<std::string> m_pending;
};

} // namespace

// A file written in the old layout again once its batch is done, and given again while its old
// backup is still being removed: it waits for that removal and is converted again.
TEST(FrzLotto, AFileGivenAgainWaitsForTheRemovalOfItsLastBackup) {
    Folder dir;
    const Bytes first = frzfix::oldFile(3, 350);
    const Bytes second = frzfix::oldFile(4, 351);
    const Bytes other = frzfix::oldFile(2, 352);
    frzfix::writeBytes(dir.path() / "a.frz", first);
    frzfix::writeBytes(dir.path() / "b.frz", other);
    LazyRemovalIo io;
    std::vector<FrzEsitoFile> done;
    {
        FrzLotto lotto(io, 1);
        const auto take = [&](std::vector<FrzEsitoFile> some) {
            for (FrzEsitoFile& e : some)
                done.push_back(std::move(e));
        };
        take(lotto.aggiungi(dir.file("a.frz")));
        take(lotto.aggiungi(dir.file("b.frz"))); // a.frz takes its new content meanwhile
        if (!fs::exists(dir.path() / "a.frz.bak"))
            GTEST_SKIP() << "no second names on this file system: no backup to wait for";
        frzfix::writeBytes(dir.path() / "a.frz", second);
        take(lotto.aggiungi(dir.file("a.frz")));
        take(lotto.concludi());
    }
    ASSERT_EQ(done.size(), 3u);
    for (const FrzEsitoFile& e : done) {
        ASSERT_TRUE(e.esito) << e.file << ": " << e.esito.error().reportText();
        EXPECT_TRUE(e.convertito) << e.file;
    }
    EXPECT_EQ(frzfix::readBytes(dir.path() / "a.frz"), frzfix::expectedFile(second));
    EXPECT_EQ(frzfix::readBytes(dir.path() / "b.frz"), frzfix::expectedFile(other));
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"a.frz", "b.frz"}));
}

namespace {

// What a power cut takes from a run stopped where `io` stopped: what was not flushed. New
// contents never flushed are cut short; names changed in the folder since its last flush
// (a rename, a second name made or removed) may come undone: with `namesLost` they do.
void powerCut(const FaultyIo& io, const std::map<std::string, Content>& files, bool namesLost) {
    std::size_t lastFolderSync = 0;
    for (std::size_t k = 0; k < io.log.size(); ++k)
        if (io.log[k].rfind("syncFolder ", 0) == 0)
            lastFolderSync = k + 1;
    const auto after = [&](const std::string& p) {
        std::vector<std::string> out;
        for (std::size_t k = lastFolderSync; k < io.log.size(); ++k)
            if (io.log[k].rfind(p, 0) == 0)
                out.push_back(io.log[k].substr(p.size()));
        return out;
    };
    // Temporary files whose data never reached the disk.
    for (const std::string& line : [&] {
             std::vector<std::string> all;
             for (const std::string& l : io.log)
                 if (l.rfind("create ", 0) == 0)
                     all.push_back(l.substr(7));
             return all;
         }()) {
        const auto hash = line.rfind(" #");
        const std::string temp = line.substr(0, hash);
        const std::string handle = line.substr(hash + 1);
        const bool flushed =
            std::find(io.log.begin(), io.log.end(), "sync " + handle) != io.log.end();
        if (flushed)
            continue;
        // Wherever that content is now: a rename takes it under the file's name.
        std::string where = temp;
        for (const std::string& l : io.log)
            if (l.rfind("replace " + temp + " -> ", 0) == 0)
                where = l.substr(("replace " + temp + " -> ").size());
        if (fs::exists(where))
            fs::resize_file(where, fs::file_size(where) / 2);
    }
    if (!namesLost)
        return;
    // Renames since the last folder flush: the name leads to the old content again (its
    // second name still holds it), the new one is back under the temporary name.
    for (const std::string& r : after("replace ")) {
        const auto arrow = r.find(" -> ");
        const std::string temp = r.substr(0, arrow);
        const std::string file = r.substr(arrow + 4);
        const std::string backup = NomiAppoggio(file).backup;
        if (temp != NomiAppoggio(file).temp || !fs::exists(backup))
            continue;
        fs::rename(file, temp);
        fs::create_hard_link(backup, file);
    }
    // Second names made since then are lost, when the file still holds the old content.
    for (const std::string& l : after("link ")) {
        const auto arrow = l.find(" -> ");
        const std::string file = l.substr(0, arrow);
        const std::string backup = l.substr(arrow + 4);
        if (fs::exists(backup) && fs::exists(file) && fs::equivalent(file, backup))
            fs::remove(backup);
    }
    // Backups removed since then are back.
    for (const std::string& path : after("remove ")) {
        const std::string name = FrzBaseName(path);
        const std::string base = name.size() > 4 ? name.substr(0, name.size() - 4) : name;
        if (const auto it = files.find(base); it != files.end() && !fs::exists(path))
            frzfix::writeBytes(path, it->second.before);
    }
}

} // namespace

// Stopped at every operation of a run of several batches, by a kill (everything done so far
// stays) or by a power cut (what was not flushed is lost): the next run's recovery leaves
// every file whole, old or new, and nothing else; the run after it converts them all.
TEST(FrzLotto, StoppedAtAnyStepOfABatchTheNextRunFinishesTheJob) {
    const auto files = someFiles();
    const std::size_t batch = 2;
    long points = 0;
    {
        Folder dir;
        write(dir, files);
        FaultyIo io;
        io.before = [&](const std::string&) { ++points; };
        (void)run(dir, files, io, batch);
    }
    ASSERT_GT(points, 60) << "every operation of four conversions";

    int leftOld = 0;
    int converted = 0;
    for (long at = 1; at <= points; ++at) {
        for (const bool cut : {false, true}) {
            SCOPED_TRACE(std::string(cut ? "power cut" : "kill") + " at operation " +
                         std::to_string(at));
            Folder dir;
            write(dir, files);
            {
                FaultyIo io;
                io.stopAt = at;
                (void)run(dir, files, io, batch);
                ASSERT_TRUE(io.stopped());
                if (cut)
                    powerCut(io, files, at % 2 == 0); // each way on every other stop
            }

            const FrzResoconto report = RecuperaCartella(dir.path().string()).value();
            for (const FrzRecupero& r : report.recuperi)
                EXPECT_NE(r.esito, FrzRecupero::Esito::Indeciso) << r.nome << ": " << r.dettaglio;
            EXPECT_EQ(dir.names(), namesOf(files)) << "nothing missing, nothing left over";
            for (const auto& [name, c] : files) {
                if (!fs::exists(dir.path() / name))
                    continue;
                const Bytes now = frzfix::readBytes(dir.path() / name);
                EXPECT_TRUE(now == c.before || now == c.after)
                    << name << ": " << now.size() << " bytes, neither old nor converted";
                if (c.before != c.after)
                    ++(now == c.before ? leftOld : converted);
            }

            FaultyIo io;
            for (const FrzEsitoFile& e : run(dir, files, io, batch))
                EXPECT_TRUE(e.esito) << e.esito.error().reportText();
            for (const auto& [name, c] : files)
                EXPECT_EQ(frzfix::readBytes(dir.path() / name), c.after) << name;
            EXPECT_EQ(dir.names(), namesOf(files));
        }
    }
    // Stops before, within and after the batches: both outcomes met.
    EXPECT_GT(leftOld, 0);
    EXPECT_GT(converted, 0);
}
