/*
 * Checks the rewriting of records from the old layout to the new one, first on bytes in memory,
 * then on files in throwaway folders. Seeded frzfix generators supply the input and the expected
 * bytes, so a failing case can be run again unchanged. A file test calls ConvertiFile with two
 * running counts: n rises when the file was rewritten, nn when it was left alone without an error,
 * and neither moves on a failure. It then compares the file's bytes and the folder's list of
 * names, which would show a forgotten backup or temporary file. Where the order of disk operations
 * or a fault matters, a FaultyIo is passed in, and its log or its injected error drives the test.
 */
#include "converter/engine/ConvertiFile.h"
#include "converter/engine/FrzLayout.h"
#include "converter/tests/FaultyIo.h"
#include "converter/tests/FrzFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using frzfix::Bytes;

namespace {

// Owns one folder on disk for the length of a test or of one table case. Declared inside a loop
// body, it gives each case an empty folder, so leftovers of one case cannot change the name list
// of the next.
class TempFolder {
public:
    // The random number keeps test processes that run at the same time out of each other's folder.
    // The path is made canonical after the folder exists, because canonical fails on a missing
    // path.
    TempFolder() {
        std::random_device rd;
        path_ = fs::temp_directory_path() / ("frz-test-" + std::to_string(rd()));
        fs::create_directories(path_);
        // The conversion names files by their real path.
        path_ = fs::canonical(path_);
    }
    // Runs on an early return from a failed ASSERT too, and removes the folder with all it holds.
    // The folder must be writable by then, which matters to a test that takes permissions away.
    ~TempFolder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Lists the direct entries of a folder, subfolders included, without going down into them.
std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        out.push_back(e.path().filename().string());
    // directory_iterator gives no fixed order, so without the sort a comparison with a literal
    // list could fail by chance.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

// Pairs grow from two 16-bit to two 32-bit numbers, so entry 26 moves from byte 468 + 4 * 26 = 572
// to byte 468 + 8 * 26 = 676.
TEST(ConvertiRecord, PairEntryIsSignExtendedAtItsOffset) {
    std::mt19937 rng(1);
    Bytes oldRec = frzfix::oldRecord(rng);
    // Entry (i = 4, j = 3) is entry 4 + 11 * 2 = 26.
    const std::size_t entry = 26;
    // Low byte first: FF FF is -1 and 2C 01 is 0x012C = 300. One negative and one positive value
    // are needed to tell sign extension from zero extension.
    const Bytes oldPair = {0xFF, 0xFF, 0x2C, 0x01}; // (-1, 300)
    std::copy(oldPair.begin(), oldPair.end(), oldRec.begin() + 468 + 4 * entry);

    FrzRecordNew newRec;
    ConvertiRecord(FrzRecordOld::read(oldRec.data()), newRec);
    EXPECT_EQ(newRec.pairs[frzPairIndex(4, 3)].first, -1);
    EXPECT_EQ(newRec.pairs[frzPairIndex(4, 3)].second, 300);
    Bytes out(kFrzRecordNewSize);
    newRec.write(out.data());
    // Widening without the sign would give FF FF 00 00, that is 65535, for the first number. The
    // bytes are checked besides the fields so that a mistake in write() cannot hide behind a right
    // value in memory.
    const Bytes expected = {0xFF, 0xFF, 0xFF, 0xFF, 0x2C, 0x01, 0x00, 0x00};
    EXPECT_EQ(Bytes(out.begin() + 468 + 8 * entry, out.begin() + 468 + 8 * entry + 8), expected);
}

// Compares the copied fields one by one before the whole record: the first check names the field
// that went wrong, the second also covers the widened pairs and any byte that belongs to no listed
// field.
TEST(ConvertiRecord, EveryFieldLandsWhereTheLayoutSays) {
    for (unsigned seed : {2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        const Bytes oldRec = frzfix::oldRecord(rng);
        Bytes out(kFrzRecordNewSize, 0);
        ConvertiRecords(oldRec.data(), out.data(), 1);
        const Bytes expected = frzfix::expectedNew(oldRec);
        for (const auto& f : frzfix::kCopiedFields) {
            SCOPED_TRACE(f.name);
            EXPECT_TRUE(std::equal(out.begin() + f.newOffset, out.begin() + f.newOffset + f.size,
                                   expected.begin() + f.newOffset));
        }
        EXPECT_EQ(out, expected);
    }
}

// An old file is a 611-byte header plus a whole number of 732-byte records, zero included, so 611
// passes and 610 does not. Two new records give 1904 bytes after the header, no multiple of 732.
// With 183 new records the length is also that of an old file, 952 * 183 = 732 * 238 = 174216, so
// a true here does not prove that the content is old.
TEST(FrzLayout, OldLayoutLengthTest) {
    const struct {
        std::uint64_t length;
        bool old;
    } cases[] = {{0, false},
                 {100, false},
                 {610, false},
                 {611, true},
                 {611 + 732, true},
                 {611 + 732 + 1, false},
                 {611 + 732 * 5, true},
                 {611 + 952 * 2, false},
                 {611 + 952 * 183, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(IsOldLayoutLength(c.length), c.old);
    }
}

// The same two counts go through the whole folder and are compared after each file, which catches
// a file counted twice or under the wrong heading at the file where it happens.
TEST(ConvertiFile, FixtureFolderEndsAsTheLayoutSays) {
    TempFolder dir;
    frzfix::writeFixtureFolder(dir.path());
    const auto before = names(dir.path());
    std::int32_t n = 0;
    std::int32_t nn = 0;
    std::int32_t expectedN = 0;
    std::int32_t expectedNn = 0;
    for (const auto& f : frzfix::fixtureFolder()) {
        SCOPED_TRACE(f.name);
        const auto converted = ConvertiFile((dir.path() / f.name).string(), n, nn);
        ASSERT_TRUE(converted) << converted.error().reportText();
        (f.converts ? expectedN : expectedNn)++;
        EXPECT_EQ(n, expectedN);
        EXPECT_EQ(nn, expectedNn);
        EXPECT_EQ(frzfix::readBytes(dir.path() / f.name), f.after);
    }
    EXPECT_EQ(names(dir.path()), before) << "no backup left, nothing else created";
}

// A file of 611 bytes has the old layout's length but no record to convert, so it counts as
// needing nothing.
TEST(ConvertiFile, HeaderOnlyFileIsNeverMoved) {
    TempFolder dir;
    const fs::path file = dir.path() / "vuota.frz";
    const Bytes content = frzfix::oldFile(0, 21);
    frzfix::writeBytes(file, content);
    FaultyIo io;
    std::int32_t n = 0;
    std::int32_t nn = 0;
    EXPECT_TRUE(ConvertiFile(file.string(), n, nn, io));
    EXPECT_EQ(n, 0);
    EXPECT_EQ(nn, 1);
    // FaultyIo logs links, creations, writes, renames and removals but not reads, so an empty log
    // proves that the file was at most read. The message is built when the check fails, so front()
    // is not called on an empty log.
    EXPECT_TRUE(io.log.empty()) << io.log.front();
    EXPECT_EQ(frzfix::readBytes(file), content);
}

// 183 new records and 238 old ones take the same 174216 bytes, and so do their multiples, such as
// 366 and 476. The length cannot decide in these cases and the records themselves must be looked
// at.
TEST(ConvertiFile, AmbiguousLengthIsDecidedByContent) {
    const struct {
        const char* what;
        Bytes content;
        bool converts;
    } cases[] = {
        {"new layout, 183 records", frzfix::newFile(183, 31), false},
        {"new layout, 366 records", frzfix::newFile(366, 32), false},
        {"old layout, 238 records", frzfix::oldFile(238, 33), true},
        // Zeros fit both layouts: nothing tells which, so the file is left alone.
        {"all zero", Bytes(611 + 952 * 183, 0), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        const fs::path file = dir.path() / "f.frz";
        frzfix::writeBytes(file, c.content);
        std::int32_t n = 0;
        std::int32_t nn = 0;
        EXPECT_TRUE(ConvertiFile(file.string(), n, nn));
        EXPECT_EQ(n, c.converts ? 1 : 0);
        EXPECT_EQ(nn, c.converts ? 0 : 1);
        EXPECT_EQ(frzfix::readBytes(file),
                  c.converts ? frzfix::expectedFile(c.content) : c.content);
        // The name list also catches a backup made before the content was judged and then
        // forgotten.
        EXPECT_EQ(names(dir.path()), std::vector<std::string>{"f.frz"});
    }
}

// Converting must be repeatable: a converted file taken for an old one would have its pairs
// widened a second time and its records ruined.
TEST(ConvertiFile, SecondRunChangesNothing) {
    TempFolder dir;
    frzfix::writeFixtureFolder(dir.path());
    std::int32_t n = 0;
    std::int32_t nn = 0;
    for (const auto& f : frzfix::fixtureFolder())
        ASSERT_TRUE(ConvertiFile((dir.path() / f.name).string(), n, nn));
    // The first pass has already moved both counts. From zero, the second pass must put the whole
    // folder under nn and nothing under n.
    n = nn = 0;
    for (const auto& f : frzfix::fixtureFolder()) {
        SCOPED_TRACE(f.name);
        ASSERT_TRUE(ConvertiFile((dir.path() / f.name).string(), n, nn));
        EXPECT_EQ(frzfix::readBytes(dir.path() / f.name), f.after);
    }
    EXPECT_EQ(n, 0);
    EXPECT_EQ(nn, static_cast<std::int32_t>(frzfix::fixtureFolder().size()));
}

// Fails one step of the conversion per case, in a fresh folder, and expects the same end whatever
// the step: old bytes, old counts and no extra name. The expected text also fixes which file is
// blamed, since trouble with the new content adds the temporary file's name and trouble with the
// source does not.
TEST(ConvertiFile, FailureLeavesTheFileAsItWas) {
    const struct {
        const char* op;
        int occurrence;
        int err;
        const char* report;
    } cases[] = {
        {"link", 1, EACCES, "70- Autorizzazione negata: a.frz"},
        {"openRead", 1, EIO, "57- Errore di I/O della periferica: a.frz"},
        {"createNew", 1, EACCES,
         "70- Autorizzazione negata: a.frz (scrittura di a.frz.frelando.tmp)"},
        {"read", 2, EIO, "57- Errore di I/O della periferica: a.frz"},
        {"write", 1, ENOSPC, "61- Disco pieno: a.frz (scrittura di a.frz.frelando.tmp)"},
        // half of the records written
        {"write", 2, ENOSPC, "61- Disco pieno: a.frz (scrittura di a.frz.frelando.tmp)"},
        {"sync", 1, EIO,
         "57- Errore di I/O della periferica: a.frz (scrittura di a.frz.frelando.tmp)"},
        {"close", 1, EIO,
         "57- Errore di I/O della periferica: a.frz (scrittura di a.frz.frelando.tmp)"},
        {"replace", 1, EIO,
         "57- Errore di I/O della periferica: a.frz (scrittura di a.frz.frelando.tmp)"},
        // After the rename: the old content goes back under its name.
        {"syncFolder", 1, EIO, "57- Errore di I/O della periferica: cartella di a.frz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.op) + " #" + std::to_string(c.occurrence));
        TempFolder dir;
        const fs::path file = dir.path() / "a.frz";
        const Bytes content = frzfix::oldFile(40, 41);
        frzfix::writeBytes(file, content);
        FaultyIo io;
        io.failOp = c.op;
        // Occurrences count from 1 and only for the chosen operation, so "write" 2 lets the first
        // write through and breaks the second, whatever other operations come between.
        io.failOccurrence = c.occurrence;
        io.failErrno = c.err;
        // Starting values other than zero, and different from each other, show a count that was
        // reset or swapped as well as one that was raised.
        std::int32_t n = 5;
        std::int32_t nn = 7;
        const auto converted = ConvertiFile(file.string(), n, nn, io);
        ASSERT_FALSE(converted);
        EXPECT_EQ(converted.error().reportText(), c.report);
        EXPECT_EQ(n, 5);
        EXPECT_EQ(nn, 7);
        EXPECT_EQ(frzfix::readBytes(file), content);
        // Covers the backup name as well as the temporary one: both must be gone after a failure,
        // or the next conversion of this file would stop on a name already taken.
        EXPECT_EQ(names(dir.path()), std::vector<std::string>{"a.frz"});
    }
}

TEST(ConvertiFile, UnwritableFolderLeavesTheFileAsItWas) {
#ifdef _WIN32
    GTEST_SKIP() << "a read-only folder on Windows still takes new files: access is its ACL's";
#else
    // Root may create files in a folder without write permission, so the conversion would succeed
    // and the test would fail for no fault of the code.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the super-user; the injected EACCES covers it";
    TempFolder dir;
    const fs::path file = dir.path() / "a.frz";
    const Bytes content = frzfix::oldFile(2, 71);
    frzfix::writeBytes(file, content);
    // Without the write bit no entry can be added, renamed or removed, while the file inside can
    // still be found and read. The conversion therefore stops at the first name it tries to
    // create.
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    std::int32_t n = 0;
    std::int32_t nn = 0;
    const auto converted = ConvertiFile(file.string(), n, nn);
    // Write permission comes back before the first ASSERT, because a failed one returns at once
    // and the folder's destructor could then not delete the file.
    fs::permissions(dir.path(), fs::perms::owner_all);
    ASSERT_FALSE(converted);
    EXPECT_EQ(converted.error().reportText(), "70- Autorizzazione negata: a.frz");
    EXPECT_EQ(n + nn, 0);
    EXPECT_EQ(frzfix::readBytes(file), content);
    EXPECT_EQ(names(dir.path()), std::vector<std::string>{"a.frz"});
#endif
}

// A backup or an interrupted conversion already under the names the conversion needs: the file
// is stopped with error 58 naming what is in the way, and nothing in the folder changes.
TEST(ConvertiFile, NameInTheWayStopsTheFileAndStaysUntouched) {
    // The message names the leftover first and the file it belongs to in brackets, so the user
    // knows which name to deal with.
    struct Case {
        const char* inTheWay;
        Bytes leftover;
        int seed;
        const char* message;
    };
    const Case cases[] = {
        {"a.frz.bak",
         {'v', 'e', 'c', 'c', 'h', 'i', 'o'},
         51,
         "58- File gi\u00e0 esistente: a.frz.bak (copia di riserva di a.frz)"},
        {"a.frz.frelando.tmp",
         {'m', 'e', 'z', 'z', 'o'},
         52,
         "58- File gi\u00e0 esistente: a.frz.frelando.tmp (conversione interrotta di a.frz)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inTheWay);
        TempFolder dir;
        const fs::path file = dir.path() / "a.frz";
        const Bytes content = frzfix::oldFile(2, c.seed);
        frzfix::writeBytes(file, content);
        frzfix::writeBytes(dir.path() / c.inTheWay, c.leftover);
        std::int32_t n = 0;
        std::int32_t nn = 0;
        const auto converted = ConvertiFile(file.string(), n, nn);
        ASSERT_FALSE(converted);
        EXPECT_EQ(converted.error().reportText(), c.message);
        EXPECT_EQ(n + nn, 0);
        EXPECT_EQ(frzfix::readBytes(file), content);
        // The leftover may be the last good copy of something, so its bytes are compared too:
        // overwriting it would keep the name list right and still lose data.
        EXPECT_EQ(frzfix::readBytes(dir.path() / c.inTheWay), c.leftover);
        EXPECT_EQ(names(dir.path()), (std::vector<std::string>{"a.frz", c.inTheWay}));
    }
}

// Renaming new content over the link's own name would replace the link with a plain file and leave
// the real one old. The conversion has to work on the path the link leads to.
TEST(ConvertiFile, LinkStaysALinkAndItsFileIsConverted) {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links on Windows need administrator rights or developer mode";
#else
    TempFolder dir;
    fs::create_directories(dir.path() / "lista");
    fs::create_directories(dir.path() / "dati");
    const fs::path real = dir.path() / "dati" / "vera.frz";
    const fs::path link = dir.path() / "lista" / "a.frz";
    const Bytes content = frzfix::oldFile(4, 81);
    frzfix::writeBytes(real, content);
    // The target is relative to the folder that holds the link, so it climbs out of lista before
    // entering dati. Reading the link back later checks that this text was kept, not turned into a
    // full path.
    fs::create_symlink("../dati/vera.frz", link);
    std::int32_t n = 0;
    std::int32_t nn = 0;
    const auto converted = ConvertiFile(link.string(), n, nn);
    ASSERT_TRUE(converted) << converted.error().reportText();
    EXPECT_EQ(n, 1);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "../dati/vera.frz");
    EXPECT_EQ(frzfix::readBytes(real), frzfix::expectedFile(content));
    // Both folders are listed because a backup or temporary file could be left beside the link as
    // well as beside the real file.
    EXPECT_EQ(names(dir.path() / "lista"), std::vector<std::string>{"a.frz"});
    EXPECT_EQ(names(dir.path() / "dati"), std::vector<std::string>{"vera.frz"});
#endif
}

// The new content is another file renamed into place, and a file created by root belongs to root.
// Owner, group and mode therefore have to be carried over from the old file on purpose.
TEST(ConvertiFile, ConvertedFileKeepsItsOwnerAndGroup) {
#ifdef _WIN32
    GTEST_SKIP() << "owners and groups (chown) are POSIX; Windows files take their folder's ACL";
#else
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the super-user can give a file to someone else";
    TempFolder dir;
    const fs::path file = dir.path() / "altrui.frz";
    frzfix::writeBytes(file, frzfix::oldFile(2, 82));
    ASSERT_EQ(::chown(file.c_str(), 4321, 8765), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    std::int32_t n = 0;
    std::int32_t nn = 0;
    ASSERT_TRUE(ConvertiFile(file.string(), n, nn));
    // A file left alone would keep its owner too, so the checks below mean something only once the
    // file is known to have been rewritten.
    ASSERT_EQ(n, 1);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 8765u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
#endif
}

// Separates files that need no update, which give an empty reason, from those that are no
// formation or cannot be decided, which give a text for the user. Both kinds count in nn and
// neither is an error.
TEST(ConvertiFile, FileLeftAloneSaysWhyWhenItIsNoFormation) {
    const struct {
        const char* what;
        Bytes content;
        const char* reason; // "" for a file that simply needs no update
    } cases[] = {
        {"empty", {}, "file vuoto"},
        {"short", Bytes(100, 0x41), "troppo corto per un file di formazioni (100 byte)"},
        {"odd length", Bytes(611 + 732 + 1, 0),
         "lunghezza di 1344 byte, n\u00e9 del vecchio n\u00e9 del nuovo formato"},
        {"all zero, both layouts", Bytes(611 + 952 * 183, 0),
         "contenuto valido in entrambi i formati: non si pu\u00f2 dire se vada aggiornato"},
        {"header only", frzfix::oldFile(0, 91), ""},
        {"new layout", frzfix::newFile(2, 92), ""},
        {"new layout, 183 records", frzfix::newFile(183, 93), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        const fs::path file = dir.path() / "f.frz";
        frzfix::writeBytes(file, c.content);
        std::int32_t n = 0;
        std::int32_t nn = 0;
        // The old text must be gone after the call even when there is no reason to give, so a
        // caller may use one string for many files.
        std::string skipped = "left from before";
        EXPECT_TRUE(ConvertiFile(file.string(), n, nn, defaultFrzIo(), &skipped));
        EXPECT_EQ(nn, 1);
        EXPECT_EQ(skipped, c.reason);
        EXPECT_EQ(frzfix::readBytes(file), c.content);
    }
}

TEST(ConvertiFile, MissingFileIsReported) {
    TempFolder dir;
    std::int32_t n = 0;
    std::int32_t nn = 0;
    const auto converted = ConvertiFile((dir.path() / "manca.frz").string(), n, nn);
    ASSERT_FALSE(converted);
    EXPECT_EQ(converted.error().reportText(), "53- Impossibile trovare il file: manca.frz");
    EXPECT_EQ(n + nn, 0);
}

// Reads the log of one successful conversion as a timeline. At each moment a power cut must leave
// either the old content or the complete new content on disk, and the order of the steps is what
// ensures it.
TEST(ConvertiFile, NewContentIsDurableBeforeTheBackupGoes) {
    TempFolder dir;
    const fs::path file = dir.path() / "a.frz";
    frzfix::writeBytes(file, frzfix::oldFile(3, 61));
    FaultyIo io;
    std::int32_t n = 0;
    std::int32_t nn = 0;
    ASSERT_TRUE(ConvertiFile(file.string(), n, nn, io));
    EXPECT_EQ(n, 1);

    // Gives the position in the log of the first line that starts with the prefix; rfind with
    // position 0 tests the beginning and nothing further. A missing line fails the test and gives
    // the log's size, which is past the last line.
    const auto at = [&](const std::string& prefix) {
        const auto it = std::find_if(io.log.begin(), io.log.end(),
                                     [&](const std::string& s) { return s.rfind(prefix, 0) == 0; });
        EXPECT_NE(it, io.log.end()) << prefix;
        return it - io.log.begin();
    };
    // FaultyIo ends this line with "#" and the handle it got, and write and sync lines carry the
    // same mark. That ties them to the new file rather than to another open one.
    const std::string created = io.log.at(at("create "));
    const std::string handle = created.substr(created.find('#'));
    // Searches from the end and turns the result into a position from the start. In a log of 10
    // lines with the last write at 6, the search stops 3 steps in, rend() is 7 steps further, and
    // 7 - 1 = 6.
    const auto lastWrite =
        io.log.rend() - std::find(io.log.rbegin(), io.log.rend(), "write " + handle) - 1;
    const auto synced = at("sync " + handle);
    // The engine's form of a path: forward slashes on every system.
    const std::string folder = dir.path().generic_string();
    const std::string target = file.generic_string();
    const auto renamed = at("replace " + target + ".frelando.tmp -> " + target);
    const auto folderSynced = at("syncFolder " + folder);
    const auto removed = at("remove " + target + ".bak");
    // The backup must exist before the rename takes the old content's name away. The new bytes
    // must be synced before that rename, or the name could lead to content that is not yet on
    // disk, and the folder must be synced before the backup goes, or a power cut could undo the
    // rename with no old copy left.
    EXPECT_LT(at("link " + target + " -> " + target + ".bak"), renamed);
    EXPECT_LT(lastWrite, synced);
    EXPECT_LT(synced, renamed);
    EXPECT_LT(renamed, folderSynced);
    EXPECT_LT(folderSynced, removed);
    EXPECT_EQ(created, io.log.at(at("create ")));
    EXPECT_EQ(created.rfind("create " + target + ".frelando.tmp #", 0), 0u) << created;
    EXPECT_EQ(names(dir.path()), std::vector<std::string>{"a.frz"});
}

// The temporary file that takes the name is created with default permissions, often readable by
// others. Unless the old ones are copied, a private file would become public by being converted.
TEST(ConvertiFile, ConvertedFileKeepsItsPermissions) {
#ifdef _WIN32
    GTEST_SKIP() << "permission bits are POSIX; Windows files take their folder's ACL";
#else
    TempFolder dir;
    const fs::path file = dir.path() / "privata.frz";
    frzfix::writeBytes(file, frzfix::oldFile(3, 5));
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::replace);
    std::int32_t n = 0;
    std::int32_t nn = 0;
    ASSERT_TRUE(ConvertiFile(file.string(), n, nn));
    ASSERT_EQ(n, 1);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write);
#endif
}

// Another program writes to the file while it is converted: the new content would lack what
// it wrote, so the file is left exactly as it is then, and nothing else stays behind.
TEST(ConvertiFile, FileChangedDuringTheConversionIsLeftAsItIs) {
    const Bytes tail = {'n', 'u', 'o', 'v', 'o'};
    // An ASSERT inside a lambda leaves the lambda and not the test, so the caller goes on after a
    // failed open. The later comparison of the bytes then fails as well.
    const auto append = [&](const fs::path& file) {
        std::ofstream f(file, std::ios::binary | std::ios::app);
        ASSERT_TRUE(f);
        f.write(reinterpret_cast<const char*>(tail.data()),
                static_cast<std::streamsize>(tail.size()));
    };
    const struct {
        const char* what;
        const char* when; // the operation the change comes before
        int kind;         // 0 appended, 1 only its time moved, 2 another file under its name
    } cases[] = {
        {"appended after the read", "sync", 0},
        {"same size, new time", "sync", 1},
        {"another file put in its place", "close", 2},
        // Past the check, before the rename: the write lands on the old file, still held by
        // its backup name.
        {"appended just before the rename", "replace", 0},
    };
    for (const auto& c : cases) {
#ifdef _WIN32
        // Windows puts no other file in the place of one the conversion holds open.
        if (c.kind == 2)
            continue;
#endif
        SCOPED_TRACE(c.what);
        TempFolder dir;
        const fs::path file = dir.path() / "a.frz";
        const Bytes content = frzfix::oldFile(6, 131);
        frzfix::writeBytes(file, content);
        const Bytes other = frzfix::oldFile(6, 132);
        Bytes expected = content;
        FaultyIo io;
        bool done = false;
        // FaultyIo calls this before it carries out an operation, so the change lands at a known
        // point of the conversion. The done flag keeps it to the first match, since an operation
        // such as close can come more than once.
        io.before = [&](const std::string& op) {
            if (done || op != c.when)
                return;
            done = true;
            if (c.kind == 0) {
                append(file);
                expected.insert(expected.end(), tail.begin(), tail.end());
            } else if (c.kind == 1) {
                // The size stays the same, so the time alone can give the change away. A jump of
                // 400 days is large enough for file systems that store times coarsely.
                fs::last_write_time(file, fs::last_write_time(file) - std::chrono::hours(24 * 400));
            } else {
                // The other file also holds 6 records, so its length equals the first one's and a
                // check of the length would miss the exchange. It is written under its own name
                // and then renamed, which puts a different file in place rather than new bytes in
                // the same one.
                frzfix::writeBytes(dir.path() / "altro", other);
                fs::rename(dir.path() / "altro", file);
                expected = other;
            }
        };
        std::int32_t n = 0;
        std::int32_t nn = 0;
        const auto converted = ConvertiFile(file.string(), n, nn, io);
        // Guards against a case whose operation is not reached: the change would not have happened
        // and the rest would test nothing.
        ASSERT_TRUE(done);
        ASSERT_FALSE(converted);
        EXPECT_EQ(converted.error().number(), kFrzErrModificato);
        EXPECT_EQ(converted.error().reportText(),
                  "1101- File modificato durante la conversione, lasciato com'era: a.frz");
        EXPECT_EQ(n + nn, 0);
        EXPECT_EQ(frzfix::readBytes(file), expected);
        EXPECT_EQ(names(dir.path()), std::vector<std::string>{"a.frz"});
    }
}

// The longest names a folder holds have no room for ".bak" or ".frelando.tmp": they convert
// through short names made from them.
TEST(ConvertiFile, LongestNameConvertsThroughShortNames) {
    // ".frelando.tmp" adds 13 bytes and a name may hold 255, so 242 is the longest that still
    // takes it: 242 + 13 = 255. From 243 on short names are needed, and 255 is the longest name
    // there can be.
    for (const std::size_t size : {242u, 243u, 250u, 255u}) {
        SCOPED_TRACE(size);
        TempFolder dir;
        const std::string name = std::string(size - 4, 'n') + ".frz";
        const fs::path file = dir.path() / name;
        const Bytes content = frzfix::oldFile(3, 141);
        frzfix::writeBytes(file, content);
        FaultyIo io;
        std::int32_t n = 0;
        std::int32_t nn = 0;
        const auto converted = ConvertiFile(file.string(), n, nn, io);
        ASSERT_TRUE(converted) << converted.error().reportText();
        EXPECT_EQ(n, 1);
        EXPECT_EQ(frzfix::readBytes(file), frzfix::expectedFile(content));
        EXPECT_EQ(names(dir.path()), std::vector<std::string>{name});
        // As the engine writes paths: forward slashes on every system.
        const std::string target = file.generic_string();
        const FrzNomiAppoggio a = NomiAppoggio(target);
        EXPECT_EQ(a.corti, size > 242);
        // The backup and the new content were made under the names recovery looks for.
        EXPECT_NE(std::find(io.log.begin(), io.log.end(), "link " + target + " -> " + a.backup),
                  io.log.end());
        EXPECT_NE(std::find(io.log.begin(), io.log.end(), "replace " + a.temp + " -> " + target),
                  io.log.end());
    }
}

// The two names differ only in their letters and both fill the 255 bytes, so the short names
// cannot be made by cutting and adding an ending. They must differ between files, and be the same
// at each call so that a later run finds what a stopped one left.
TEST(ConvertiFile, ShortNamesAreOneFileEachAndKnownAsSuch) {
    const std::string a = "/c/" + std::string(251, 'a') + ".frz";
    const std::string b = "/c/" + std::string(251, 'b') + ".frz";
    const FrzNomiAppoggio na = NomiAppoggio(a);
    const FrzNomiAppoggio nb = NomiAppoggio(b);
    EXPECT_NE(na.backup, nb.backup);
    EXPECT_NE(na.temp, na.backup);
    EXPECT_EQ(NomiAppoggio(a).temp, na.temp) << "the same name each time";
    for (const std::string& path : {na.backup, na.temp, nb.backup}) {
        // The short names stay in the file's own folder, since a rename or a hard link does not
        // reach across file systems.
        EXPECT_EQ(FrzFolderOf(path), "/c");
        EXPECT_TRUE(IsNomeAppoggioCorto(FrzBaseName(path))) << path;
        EXPECT_LT(FrzBaseName(path).size(), 40u);
    }
    // Near misses that must not be taken for short names: another ending, too few digits, a "g"
    // where a hexadecimal digit belongs. Taking one for a leftover could put a file of another
    // origin at risk.
    for (const char* other : {".frelando.lock", ".frelando-0123.tmp", "a.frz.bak",
                              ".frelando-0123456789abcdeg.bak", ".frelando-0123456789abcdef.txt"})
        EXPECT_FALSE(IsNomeAppoggioCorto(other)) << other;
}
