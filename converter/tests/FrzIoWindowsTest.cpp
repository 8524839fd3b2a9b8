// The Windows file operations (built on Windows only): what the POSIX tests cannot reach.
#include "converter/engine/FrzIoWindows.h"
#include "converter/engine/ConvertiFile.h"
#include "converter/engine/FrzIo.h"
#include "converter/tests/FrzFixture.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include <windows.h>

using frzfix::Bytes;

namespace {

// A folder of the test's own; `sotto` adds components below it (created) and gives its UTF-8
// path, as the engine takes it.
class Cartella {
public:
    // EXPECT, since the ASSERT macros return without a value and so cannot stand in a constructor
    // or in a function that returns something.
    Cartella() { EXPECT_TRUE(m_dir.isValid()); }
    std::string percorso() const { return m_dir.path().toStdString(); }
    std::string sotto(const QStringList& parti) const {
        QString p = m_dir.path();
        for (const QString& parte : parti) {
            // CreateDirectoryW makes only the last component of a path, so the path grows by one
            // name a turn and the parent is there before its child.
            p += '/' + parte;
            const std::wstring w = frzWindowsPath(p.toStdString());
            EXPECT_TRUE(CreateDirectoryW(w.c_str(), nullptr)) << GetLastError();
        }
        return p.toStdString();
    }

private:
    QTemporaryDir m_dir;
};

// A failed ASSERT ends this helper only; the calling test goes on. The handle must be closed
// before a test opens the file without sharing, which Windows refuses while another handle has it
// open for writing.
void scrivi(FrzIo& io, const std::string& path, const Bytes& b) {
    const auto h = io.createNew(path);
    ASSERT_TRUE(h) << h.error().reportText();
    ASSERT_TRUE(io.writeAt(*h, 0, b.data(), b.size()));
    ASSERT_TRUE(io.close(*h));
}

// A file that cannot be measured or opened reads as empty. The contents compared here have at
// least a header, so that still fails the comparison.
Bytes leggi(FrzIo& io, const std::string& path) {
    const auto size = io.length(path);
    if (!size)
        return {};
    Bytes out(*size);
    const auto h = io.openRead(path);
    if (!h)
        return {};
    EXPECT_TRUE(io.readAt(*h, 0, out.data(), out.size()));
    EXPECT_TRUE(io.close(*h));
    return out;
}

// Sorted so that whole lists can be compared: one leftover name beside the expected file fails the
// test.
std::vector<std::string> nomi(FrzIo& io, const std::string& folder) {
    auto list = io.listFolder(folder).value();
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

// The folder picker and the special folders give Windows paths, with backslashes.
TEST(FrzIoWindows, PathsWithBackslashesSplitAsWithSlashes) {
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
    };
    // The split is at the last separator of either kind, and those before it stay as written. The
    // root keeps a slash, because "C:" alone means the drive's current folder.
    const Case cases[] = {
        {"C:\\dati\\a.frz", "C:\\dati", "a.frz"},
        {"C:\\dati/sotto\\b.frz", "C:\\dati/sotto", "b.frz"},
        {"C:\\c.frz", "C:/", "c.frz"},
        {"\\\\server\\share\\d.frz", "\\\\server\\share", "d.frz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FrzFolderOf(c.path), c.folder);
        EXPECT_EQ(FrzBaseName(c.path), c.name);
    }
}

TEST(FrzIoWindows, ErrorCodesReadAsThePosixBuildReportsThem) {
    struct Case {
        DWORD code;
        int posix;
    };
    // Several Windows codes share one POSIX number, as a full disk does under two codes. Comparing
    // the report texts checks the wording along with the number.
    const Case cases[] = {
        {ERROR_FILE_NOT_FOUND, ENOENT},
        {ERROR_PATH_NOT_FOUND, ENOTDIR},
        {ERROR_FILE_EXISTS, EEXIST},
        {ERROR_ALREADY_EXISTS, EEXIST},
        {ERROR_ACCESS_DENIED, EACCES},
        {ERROR_WRITE_PROTECT, EACCES},
        {ERROR_DISK_FULL, ENOSPC},
        {ERROR_HANDLE_DISK_FULL, ENOSPC},
        {ERROR_CRC, EIO},
        {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
        {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
        {ERROR_INVALID_NAME, ENAMETOOLONG},
        {ERROR_INVALID_PARAMETER, EINVAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(frzWindowsError(c.code).reportText(), frzError(c.posix).reportText());
    }
    // No POSIX number for it: denied access, and why.
    const vb::VbError held = frzWindowsError(ERROR_SHARING_VIOLATION);
    EXPECT_EQ(held.number(), vb::ErrPermission);
    // Only this phrase is required, so the rest of the description can change without failing the
    // test.
    EXPECT_NE(held.description().find("aperto in un altro programma"), std::string::npos);
}

TEST(FrzIoWindows, AFileHeldByAnotherProgramIsNamedAndLeftAsItWas) {
    Cartella dir;
    SystemFrzIo io;
    const std::string file = dir.percorso() + "/tenuto.frz";
    const Bytes content = frzfix::oldFile(3, 301);
    scrivi(io, file, content);
    // Another program's handle that shares nothing, held for the whole conversion.
    const std::wstring w = frzWindowsPath(file);
    // A share mode of 0 binds later opens in the same process too, so this handle can play the
    // other program without starting one.
    const HANDLE altro = CreateFileW(w.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(altro, INVALID_HANDLE_VALUE) << GetLastError();
    std::int32_t n = 0;
    std::int32_t nn = 0;
    const auto converted = ConvertiFile(file, n, nn, io);
    // Closed before the first ASSERT, which would leave the test with the handle open. leggi()
    // below could not open the file either, and the temporary folder could not be removed.
    CloseHandle(altro);
    ASSERT_FALSE(converted);
    EXPECT_EQ(converted.error().number(), vb::ErrPermission);
    EXPECT_NE(converted.error().description().find("tenuto.frz"), std::string::npos)
        << converted.error().reportText();
    // A refused file adds to neither counter.
    EXPECT_EQ(n + nn, 0);
    EXPECT_EQ(leggi(io, file), content);
    EXPECT_EQ(nomi(io, dir.percorso()), std::vector<std::string>{"tenuto.frz"});
}

TEST(FrzIoWindows, LongPathsAndAnyLetterConvert) {
    Cartella dir;
    SystemFrzIo io;
    // Well past the 260 characters a path without the \\?\ form may have.
    QStringList parti;
    for (int i = 0; i < 6; ++i)
        parti << QStringLiteral("cartella lunga perch\u00e9 \u65e5\u672c %1 ").arg(i).repeated(2);
    const std::string folder = dir.sotto(parti);
    // Measured as a QString because Windows counts UTF-16 units; the UTF-8 string is longer in
    // bytes and would overstate the length.
    ASSERT_GT(QString::fromStdString(folder).size(), 300);
    // The last character before the extension takes four bytes in UTF-8 and a surrogate pair in
    // UTF-16, so a conversion that handles single units only would spoil the name.
    const std::string name =
        QString::fromUtf8("formazione \xE2\x82\xAC \xF0\x9F\x98\x80.frz").toStdString();
    const std::string file = folder + "/" + name;
    const Bytes content = frzfix::oldFile(4, 302);
    scrivi(io, file, content);

    std::int32_t n = 0;
    std::int32_t nn = 0;
    const auto converted = ConvertiFile(file, n, nn, io);
    ASSERT_TRUE(converted) << converted.error().reportText();
    // The counter goes up by files, not records: this file holds four.
    EXPECT_EQ(n, 1);
    EXPECT_EQ(leggi(io, file), frzfix::expectedFile(content));
    EXPECT_EQ(nomi(io, folder), std::vector<std::string>{name});
}

TEST(FrzIoWindows, TheBackupIsASecondNameOfTheSameFile) {
    Cartella dir;
    SystemFrzIo io;
    const std::string file = dir.percorso() + "/a.frz";
    const std::string second = dir.percorso() + "/a.frz.bak";
    scrivi(io, file, frzfix::oldFile(1, 303));
    // The result has two levels: an error, or a bool that is false where the volume cannot link.
    // Only the second skips the test.
    const auto linked = io.linkNoReplace(file, second);
    ASSERT_TRUE(linked) << linked.error().reportText();
    if (!*linked)
        GTEST_SKIP() << "this volume has no hard links (FAT32, exFAT)";
    const FrzFileInfo a = io.info(file).value();
    const FrzFileInfo b = io.info(second).value();
    // A file number is unique only within its volume, so both values must match to prove that the
    // two names lead to one file.
    EXPECT_EQ(a.device, b.device);
    EXPECT_EQ(a.inode, b.inode);
    // A name in the way is refused, never replaced.
    const auto again = io.linkNoReplace(file, second);
    // A taken name comes back as an error, not as the false that stands for a volume without
    // links.
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().number(), vb::ErrFileExists);
    // The second name goes, as a conversion's backup goes, and the file stays whole.
    ASSERT_TRUE(io.remove(second));
    EXPECT_EQ(nomi(io, dir.percorso()), std::vector<std::string>{"a.frz"});
    // The data lives until its last name goes. The expected bytes are built again from seed 303.
    EXPECT_EQ(leggi(io, file), frzfix::oldFile(1, 303));
}
