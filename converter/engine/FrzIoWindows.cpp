#include "converter/engine/FrzIoWindows.h"
#include "converter/engine/FrzIo.h"

// The file operations on Windows; FrzIoPosix.cpp is the same on Linux. Only the wide-character
// calls: a narrow path would pass through the ANSI code page and lose any other letter.

#include <QDir>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

constexpr int kErrInputPastEnd = 62;
// An editor, the indexer or a virus scan may hold a file for a moment: a call that meets
// another program's handle is tried again for about a second before it is reported.
constexpr int kSharingRetries = 20;
constexpr auto kSharingPause = std::chrono::milliseconds(50);
// ReadFile and WriteFile take a 32-bit count.
constexpr std::size_t kLargestCall = std::size_t{1} << 30;
// FILETIME counts 100 ns from 1601, the stamps count ns from 1970.
constexpr std::int64_t kFiletimeAt1970 = 116444736000000000;

vb::VbError lastError() {
    return frzWindowsError(GetLastError());
}

bool heldByAnother(DWORD code) {
    return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
}

// Runs `attempt` (false with GetLastError set on failure) until it succeeds or fails for
// another reason than a file another program holds. GetLastError tells the last failure.
template <class Attempt> bool retrying(Attempt attempt) {
    for (int i = 0;; ++i) {
        if (attempt())
            return true;
        const DWORD code = GetLastError();
        if (!heldByAnother(code) || i == kSharingRetries)
            return false;
        std::this_thread::sleep_for(kSharingPause);
        SetLastError(code);
    }
}

// A handle for reading a file's or a folder's metadata (no data access: it opens whatever
// another program's sharing allows). Links are followed unless `ownName` asks for the name.
HANDLE openMeta(const std::wstring& path, bool ownName = false) {
    HANDLE h = INVALID_HANDLE_VALUE;
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (ownName ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    retrying([&] {
        h = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, flags, nullptr);
        return h != INVALID_HANDLE_VALUE;
    });
    return h;
}

// The engine's handles are C runtime descriptors, as on POSIX; each owns its Windows handle.
vb::Result<FrzIo::Handle> descriptorFor(HANDLE h, int flags) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), flags);
    if (fd < 0) {
        CloseHandle(h);
        return frzError(EMFILE);
    }
    return fd;
}

HANDLE windowsHandle(FrzIo::Handle fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

FrzFileStamp stampOf(const BY_HANDLE_FILE_INFORMATION& fi) {
    FrzFileStamp out;
    out.size = (static_cast<std::uint64_t>(fi.nFileSizeHigh) << 32) | fi.nFileSizeLow;
    const std::int64_t ticks = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(fi.ftLastWriteTime.dwHighDateTime) << 32) |
        fi.ftLastWriteTime.dwLowDateTime);
    out.modifiedNs = (ticks - kFiletimeAt1970) * 100;
    out.device = fi.dwVolumeSerialNumber;
    out.inode = (static_cast<std::uint64_t>(fi.nFileIndexHigh) << 32) | fi.nFileIndexLow;
    return out;
}

vb::Result<BY_HANDLE_FILE_INFORMATION> infoOf(HANDLE h) {
    BY_HANDLE_FILE_INFORMATION fi{};
    if (!GetFileInformationByHandle(h, &fi))
        return lastError();
    return fi;
}

// Metadata of what the name leads to, links followed; a folder is refused as POSIX refuses it.
vb::Result<BY_HANDLE_FILE_INFORMATION> fileInfo(const std::string& path) {
    const HANDLE h = openMeta(frzWindowsPath(path));
    if (h == INVALID_HANDLE_VALUE)
        return lastError();
    const auto fi = infoOf(h);
    CloseHandle(h);
    if (fi && (fi->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return frzError(EISDIR);
    return fi;
}

vb::Result<void> checked(bool succeeded) {
    if (succeeded)
        return vb::success();
    return lastError();
}

std::string utf8(const wchar_t* text, std::size_t size) {
    return QString::fromWCharArray(text, static_cast<qsizetype>(size)).toStdString();
}

} // namespace

vb::VbError frzWindowsError(std::uint32_t code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
        return frzError(ENOENT);
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
        return frzError(ENOTDIR);
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return frzError(EEXIST);
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_PRIVILEGE_NOT_HELD:
        return frzError(EACCES);
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return vb::VbError(vb::ErrPermission, vb::standardErrorText(vb::ErrPermission) +
                                                  " (il file \u00e8 aperto in un altro programma)");
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return frzError(ENOSPC);
    case ERROR_CRC:
    case ERROR_IO_DEVICE:
    case ERROR_GEN_FAILURE:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_SECTOR_NOT_FOUND:
        return frzError(EIO);
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_NO_SYSTEM_RESOURCES:
        return frzError(ENOMEM);
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
        return frzError(ENAMETOOLONG);
    default:
        return frzError(-1);
    }
}

std::wstring frzWindowsPath(const std::string& path) {
    QString p = QDir::fromNativeSeparators(
        QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())));
    if (QDir::isRelativePath(p))
        p = QDir::current().absoluteFilePath(p);
    // The \\?\ form takes the path as written: no "." or "..", only backslashes.
    p = QDir::toNativeSeparators(QDir::cleanPath(p));
    if (p.startsWith(QLatin1String("\\\\")))
        return (QStringLiteral("\\\\?\\UNC\\") + p.mid(2)).toStdWString();
    return (QStringLiteral("\\\\?\\") + p).toStdWString();
}

vb::Result<std::uint64_t> SystemFrzIo::length(const std::string& path) {
    const auto fi = fileInfo(path);
    if (!fi)
        return fi.error();
    return stampOf(*fi).size;
}

vb::Result<void> SystemFrzIo::moveNoReplace(const std::string& from, const std::string& to) {
    const std::wstring f = frzWindowsPath(from);
    const std::wstring t = frzWindowsPath(to);
    // Without MOVEFILE_REPLACE_EXISTING an existing name refuses the move.
    return checked(
        retrying([&] { return MoveFileExW(f.c_str(), t.c_str(), MOVEFILE_WRITE_THROUGH); }));
}

vb::Result<FrzIo::Handle> SystemFrzIo::openRead(const std::string& path) {
    const std::wstring p = frzWindowsPath(path);
    HANDLE h = INVALID_HANDLE_VALUE;
    // Others may go on writing and renaming, as on POSIX: the stamps tell when they did.
    if (!retrying([&] {
            h = CreateFileW(p.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            return h != INVALID_HANDLE_VALUE;
        }))
        return lastError();
    return descriptorFor(h, _O_RDONLY | _O_BINARY);
}

vb::Result<FrzIo::Handle> SystemFrzIo::createNew(const std::string& path) {
    const std::wstring p = frzWindowsPath(path);
    const HANDLE h =
        CreateFileW(p.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return lastError();
    return descriptorFor(h, _O_RDWR | _O_BINARY);
}

vb::Result<void> SystemFrzIo::readAt(Handle fd, std::uint64_t offset, void* buffer,
                                     std::size_t size) {
    const HANDLE h = windowsHandle(fd);
    auto* p = static_cast<char*>(buffer);
    while (size > 0) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD got = 0;
        if (!ReadFile(h, p, static_cast<DWORD>(std::min(size, kLargestCall)), &got, &at)) {
            if (GetLastError() != ERROR_HANDLE_EOF)
                return lastError();
            got = 0;
        }
        if (got == 0)
            return vb::VbError(kErrInputPastEnd, "Input oltre la fine del file");
        p += got;
        offset += got;
        size -= got;
    }
    return vb::success();
}

vb::Result<void> SystemFrzIo::writeAt(Handle fd, std::uint64_t offset, const void* buffer,
                                      std::size_t size) {
    const HANDLE h = windowsHandle(fd);
    const auto* p = static_cast<const char*>(buffer);
    while (size > 0) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD put = 0;
        if (!WriteFile(h, p, static_cast<DWORD>(std::min(size, kLargestCall)), &put, &at))
            return lastError();
        p += put;
        offset += put;
        size -= put;
    }
    return vb::success();
}

vb::Result<void> SystemFrzIo::sync(Handle fd) {
    return checked(FlushFileBuffers(windowsHandle(fd)));
}

std::vector<vb::Result<void>> SystemFrzIo::syncAll(const std::vector<Handle>& handles) {
    // Windows has no flush of a whole volume short of administrator rights: one per file.
    std::vector<vb::Result<void>> out;
    out.reserve(handles.size());
    for (const Handle fd : handles)
        out.push_back(SystemFrzIo::sync(fd));
    return out;
}

vb::Result<void> SystemFrzIo::close(Handle fd) {
    if (_close(fd) == 0)
        return vb::success();
    return frzError(errno);
}

vb::Result<void> SystemFrzIo::syncFolder(const std::string& folder) {
    // A folder cannot be flushed on Windows; its entries need not be: every rename here is
    // made with MOVEFILE_WRITE_THROUGH, which returns once the new name is on disk. What is
    // left is to tell a folder that went away.
    const std::wstring p = frzWindowsPath(folder);
    const DWORD attributes = GetFileAttributesW(p.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return lastError();
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return frzError(ENOTDIR);
    return vb::success();
}

vb::Result<void> SystemFrzIo::remove(const std::string& path) {
    const std::wstring p = frzWindowsPath(path);
    return checked(retrying([&] { return DeleteFileW(p.c_str()); }));
}

std::vector<vb::Result<void>> SystemFrzIo::removeAll(const std::vector<std::string>& paths) {
    std::vector<vb::Result<void>> out;
    out.reserve(paths.size());
    for (const std::string& path : paths)
        out.push_back(SystemFrzIo::remove(path));
    return out;
}

// The flush and the removals are done before syncAllLater and removeLater return: only the
// flush's outcome is kept, for syncAllWait.
struct SystemFrzIo::Later {
    std::vector<vb::Result<void>> outcome;
};

SystemFrzIo::SystemFrzIo() : m_later(std::make_unique<Later>()) {}

SystemFrzIo::~SystemFrzIo() = default;

void SystemFrzIo::removeLater(const std::vector<std::string>& paths) {
    (void)SystemFrzIo::removeAll(paths);
}

void SystemFrzIo::removeWait() {}

void SystemFrzIo::syncAllLater(const std::vector<Handle>& handles) {
    m_later->outcome = SystemFrzIo::syncAll(handles);
}

bool SystemFrzIo::syncAllReady() {
    return true;
}

std::vector<vb::Result<void>> SystemFrzIo::syncAllWait() {
    return std::move(m_later->outcome);
}

vb::Result<void> SystemFrzIo::copyAccess(Handle from, Handle to) {
    // Access on Windows is the folder's, inherited by every new file; what a file carries of
    // its own are its attributes. Read-only is left out: it would stop the new content from
    // taking the file's name.
    FILE_BASIC_INFO source{};
    if (!GetFileInformationByHandleEx(windowsHandle(from), FileBasicInfo, &source, sizeof source))
        return lastError();
    FILE_BASIC_INFO target{}; // times left at zero: unchanged
    target.FileAttributes =
        (source.FileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_ARCHIVE)) |
        FILE_ATTRIBUTE_NORMAL;
    if (target.FileAttributes != FILE_ATTRIBUTE_NORMAL)
        target.FileAttributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL);
    return checked(
        SetFileInformationByHandle(windowsHandle(to), FileBasicInfo, &target, sizeof target));
}

vb::Result<bool> SystemFrzIo::linkNoReplace(const std::string& from, const std::string& to) {
    const std::wstring f = frzWindowsPath(from);
    const std::wstring t = frzWindowsPath(to);
    if (CreateHardLinkW(t.c_str(), f.c_str(), nullptr))
        return true;
    switch (const DWORD code = GetLastError()) {
    // FAT32 and exFAT have no second names, nor has a link across volumes or past the limit.
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
    case ERROR_NOT_SAME_DEVICE:
    case ERROR_TOO_MANY_LINKS:
        return false;
    default:
        return frzWindowsError(code);
    }
}

vb::Result<void> SystemFrzIo::replace(const std::string& from, const std::string& to) {
    const std::wstring f = frzWindowsPath(from);
    const std::wstring t = frzWindowsPath(to);
    // One step, like rename(): the old content goes, the new takes the name, both on disk when
    // the call returns. A target another program holds open stays as it was.
    return checked(retrying([&] {
        return MoveFileExW(f.c_str(), t.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    }));
}

namespace {

// True when no folder on the way to `path`, nor the name itself, is a link (a reparse point):
// then the path as written is the file's own.
bool noLinkOnTheWay(const std::wstring& path) {
    // What is left when every folder is cut: \\?\C: or \\?\UNC\server\share.
    const std::wstring unc = L"\\\\?\\UNC\\";
    std::size_t root = 6; // \\?\C:
    if (path.rfind(unc, 0) == 0) {
        root = path.find(L'\\', path.find(L'\\', unc.size()) + 1);
        if (root == std::wstring::npos)
            root = path.size();
    }
    std::wstring at = path;
    while (at.size() > root) {
        const DWORD attributes = GetFileAttributesW(at.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            return false;
        at.resize(std::max(at.find_last_of(L'\\'), root));
    }
    return true;
}

} // namespace

vb::Result<std::string> SystemFrzIo::resolve(const std::string& path) {
    const std::wstring wide = frzWindowsPath(path);
    const HANDLE h = openMeta(wide);
    if (h == INVALID_HANDLE_VALUE)
        return lastError();
    std::wstring out(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetFinalPathNameByHandleW(h, out.data(), static_cast<DWORD>(out.size()),
                                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) {
            const DWORD code = GetLastError();
            CloseHandle(h);
            // Some systems (Wine) give no final name past MAX_PATH characters; a path without
            // any link on it is its own final name.
            if (code == ERROR_MORE_DATA && noLinkOnTheWay(wide)) {
                out = wide;
                break;
            }
            return frzWindowsError(code);
        }
        if (n < out.size()) {
            out.resize(n);
            CloseHandle(h);
            break;
        }
        out.resize(n);
    }
    // Back to the engine's form: no \\?\ prefix, forward slashes.
    QString p = QString::fromStdWString(out);
    if (p.startsWith(QLatin1String("\\\\?\\UNC\\")))
        p = QStringLiteral("\\\\") + p.mid(8);
    else if (p.startsWith(QLatin1String("\\\\?\\")))
        p = p.mid(4);
    return QDir::fromNativeSeparators(p).toStdString();
}

vb::Result<FrzFileInfo> SystemFrzIo::info(const std::string& path) {
    const std::wstring p = frzWindowsPath(path);
    const DWORD attributes = GetFileAttributesW(p.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return lastError();
    const auto fi = fileInfo(path);
    if (!fi)
        return fi.error();
    const FrzFileStamp s = stampOf(*fi);
    FrzFileInfo out;
    out.isLink = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    out.size = s.size;
    out.device = s.device;
    out.inode = s.inode;
    return out;
}

vb::Result<FrzFileStamp> SystemFrzIo::stampOpen(Handle fd) {
    const auto fi = infoOf(windowsHandle(fd));
    if (!fi)
        return fi.error();
    return stampOf(*fi);
}

vb::Result<FrzFileStamp> SystemFrzIo::stamp(const std::string& path) {
    const auto fi = fileInfo(path);
    if (!fi)
        return fi.error();
    return stampOf(*fi);
}

vb::Result<std::vector<std::string>> SystemFrzIo::listFolder(const std::string& folder) {
    const std::wstring pattern = frzWindowsPath(folder) + L"\\*";
    WIN32_FIND_DATAW found{};
    const HANDLE h = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                      FindExSearchNameMatch, nullptr, 0);
    std::vector<std::string> out;
    if (h == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_FILE_NOT_FOUND) // a drive's empty root has no "." either
            return out;
        return lastError();
    }
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            out.push_back(utf8(name.data(), name.size()));
    } while (FindNextFileW(h, &found));
    const DWORD code = GetLastError();
    FindClose(h);
    if (code != ERROR_NO_MORE_FILES)
        return frzWindowsError(code);
    return out;
}
