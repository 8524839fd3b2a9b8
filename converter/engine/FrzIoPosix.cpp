#include "converter/engine/FrzIo.h"

// The file operations on Linux (and any POSIX system); FrzIoWindows.cpp is the same on Windows.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#ifdef __linux__
#include <sys/utsname.h>
#endif

namespace {

constexpr int kErrInputPastEnd = 62;

// The outcome of a system call that sets errno on failure.
vb::Result<void> checked(bool succeeded) {
    if (succeeded)
        return vb::success();
    return frzError(errno);
}

FrzFileStamp stampOf(const struct stat& st) {
    FrzFileStamp out;
    out.size = static_cast<std::uint64_t>(st.st_size);
    out.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    out.device = static_cast<std::uint64_t>(st.st_dev);
    out.inode = static_cast<std::uint64_t>(st.st_ino);
    return out;
}

#ifdef __linux__
// syncfs tells of a failed write only since Linux 5.8: on an older system a lost write would
// pass unseen, so each file is flushed on its own there.
bool syncfsReportsErrors() {
    static const bool reports = [] {
        utsname u{};
        int major = 0;
        int minor = 0;
        if (::uname(&u) != 0 || std::sscanf(u.release, "%d.%d", &major, &minor) != 2)
            return false;
        return major > 5 || (major == 5 && minor >= 8);
    }();
    return reports;
}
#endif

// Unlinks every path, giving each one's errno (0 when removed). Some devices take milliseconds
// to free a file's blocks (a discard on each): a few removals at once wait for them together.
// Not too many: each holds the folder for a moment, and the next batch is being made in it.
std::vector<int> unlinkAll(const std::vector<std::string>& paths) {
    constexpr std::size_t kAtOnce = 16;
    std::vector<int> errors(paths.size(), 0);
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < paths.size(); i = next++)
            if (::unlink(paths[i].c_str()) != 0)
                errors[i] = errno;
    };
    std::vector<std::thread> helpers;
    try {
        for (std::size_t k = 1; k < std::min(paths.size(), kAtOnce); ++k)
            helpers.emplace_back(work);
    } catch (const std::system_error&) {
        // No thread to be had: this one does them all.
    }
    work();
    for (std::thread& t : helpers)
        t.join();
    return errors;
}

} // namespace

vb::Result<std::uint64_t> SystemFrzIo::length(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return frzError(errno);
    if (S_ISDIR(st.st_mode))
        return frzError(EISDIR);
    return static_cast<std::uint64_t>(st.st_size);
}

vb::Result<void> SystemFrzIo::moveNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return vb::success();
    if (errno != EINVAL && errno != ENOSYS)
        return frzError(errno);
    // A file system without the flag: a hard link refuses an existing name just the same.
    if (::link(from.c_str(), to.c_str()) != 0)
        return frzError(errno);
    if (::unlink(from.c_str()) != 0) {
        const int e = errno;
        ::unlink(to.c_str());
        return frzError(e);
    }
    return vb::success();
}

vb::Result<FrzIo::Handle> SystemFrzIo::openRead(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return frzError(errno);
    return fd;
}

vb::Result<FrzIo::Handle> SystemFrzIo::createNew(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return frzError(errno);
    return fd;
}

vb::Result<void> SystemFrzIo::readAt(Handle h, std::uint64_t offset, void* buffer,
                                     std::size_t size) {
    auto* p = static_cast<char*>(buffer);
    while (size > 0) {
        const ssize_t got = ::pread(h, p, size, static_cast<off_t>(offset));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return frzError(errno);
        }
        if (got == 0)
            return vb::VbError(kErrInputPastEnd, "Input oltre la fine del file");
        p += got;
        offset += static_cast<std::uint64_t>(got);
        size -= static_cast<std::size_t>(got);
    }
    return vb::success();
}

vb::Result<void> SystemFrzIo::writeAt(Handle h, std::uint64_t offset, const void* buffer,
                                      std::size_t size) {
    const auto* p = static_cast<const char*>(buffer);
    const std::uint64_t start = offset;
    while (size > 0) {
        const ssize_t put = ::pwrite(h, p, size, static_cast<off_t>(offset));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return frzError(errno);
        }
        p += put;
        offset += static_cast<std::uint64_t>(put);
        size -= static_cast<std::size_t>(put);
    }
#ifdef __linux__
    // A large file's data is sent to the disk a megabyte at a time while the rest is still being
    // made, so the flush that follows has only the last of it to wait for.
    constexpr std::uint64_t kAvvio = 1u << 20;
    if (offset / kAvvio != start / kAvvio) {
        const std::uint64_t from = start / kAvvio * kAvvio;
        (void)::sync_file_range(h, static_cast<off_t>(from), static_cast<off_t>(offset - from),
                                SYNC_FILE_RANGE_WRITE);
    }
#endif
    return vb::success();
}

vb::Result<void> SystemFrzIo::sync(Handle h) {
    return checked(::fsync(h) == 0);
}

std::vector<vb::Result<void>> SystemFrzIo::syncAll(const std::vector<Handle>& handles) {
    std::vector<vb::Result<void>> out(handles.size());
#ifdef __linux__
    // Once the data is written, a further fsync still waits on the disk's cache: many small
    // files take one flush of their file system instead, about the cost of a single fsync.
    // A failure there may be any file's: each of ours is then flushed alone to tell.
    if (handles.size() > 1 && syncfsReportsErrors()) {
        std::vector<dev_t> done;
        bool failed = false;
        for (const Handle h : handles) {
            struct stat st {};
            if (::fstat(h, &st) != 0) {
                failed = true;
                break;
            }
            if (std::find(done.begin(), done.end(), st.st_dev) != done.end())
                continue;
            if (::syncfs(h) != 0) {
                failed = true;
                break;
            }
            done.push_back(st.st_dev);
        }
        if (!failed)
            return out;
    }
#endif
    for (std::size_t i = 0; i < handles.size(); ++i)
        out[i] = SystemFrzIo::sync(handles[i]);
    return out;
}

vb::Result<void> SystemFrzIo::close(Handle h) {
    return checked(::close(h) == 0);
}

vb::Result<void> SystemFrzIo::syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return frzError(errno);
    const int rc = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    if (rc != 0)
        return frzError(rc);
    return vb::success();
}

vb::Result<void> SystemFrzIo::remove(const std::string& path) {
    return checked(::unlink(path.c_str()) == 0);
}

std::vector<vb::Result<void>> SystemFrzIo::removeAll(const std::vector<std::string>& paths) {
    const std::vector<int> errors = unlinkAll(paths);
    std::vector<vb::Result<void>> out(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i)
        if (errors[i] != 0)
            out[i] = frzError(errors[i]);
    return out;
}

struct SystemFrzIo::Later {
    std::thread worker;
    std::thread flusher;
    std::atomic<bool> flushed{true};
    std::vector<vb::Result<void>> outcome;
};

SystemFrzIo::SystemFrzIo() : m_later(std::make_unique<Later>()) {}

SystemFrzIo::~SystemFrzIo() {
    if (m_later->flusher.joinable())
        m_later->flusher.join();
    removeWait();
}

void SystemFrzIo::syncAllLater(const std::vector<Handle>& handles) {
    Later& l = *m_later;
    if (l.flusher.joinable())
        l.flusher.join();
    l.flushed = false;
    try {
        l.flusher = std::thread([&l, handles, this] {
            l.outcome = SystemFrzIo::syncAll(handles);
            l.flushed = true;
        });
    } catch (const std::system_error&) {
        l.outcome = SystemFrzIo::syncAll(handles);
        l.flushed = true;
    }
}

bool SystemFrzIo::syncAllReady() {
    return m_later->flushed;
}

std::vector<vb::Result<void>> SystemFrzIo::syncAllWait() {
    Later& l = *m_later;
    if (l.flusher.joinable())
        l.flusher.join();
    return std::move(l.outcome);
}

void SystemFrzIo::removeLater(const std::vector<std::string>& paths) {
    if (m_later->worker.joinable())
        m_later->worker.join();
    try {
        m_later->worker = std::thread([paths] { (void)unlinkAll(paths); });
    } catch (const std::system_error&) {
        (void)unlinkAll(paths);
    }
}

void SystemFrzIo::removeWait() {
    if (m_later->worker.joinable())
        m_later->worker.join();
}

vb::Result<void> SystemFrzIo::copyAccess(Handle from, Handle to) {
    struct stat st {};
    if (::fstat(from, &st) != 0)
        return frzError(errno);
    // Most new files already have the owner and modes of the old: each change would be one
    // more write of the new file's inode.
    struct stat now {};
    const bool known = ::fstat(to, &now) == 0;
    // Only the super-user may give a file away; anyone else keeps what the system allows, and
    // a file system without owners keeps its own.
    const bool owned = known && now.st_uid == st.st_uid && now.st_gid == st.st_gid;
    if (!owned)
        (void)::fchown(to, st.st_uid, st.st_gid);
    // After the owner: a change of owner clears the set-id bits.
    if (owned && (now.st_mode & 07777) == (st.st_mode & 07777))
        return vb::success();
    return checked(::fchmod(to, st.st_mode & 07777) == 0);
}

vb::Result<bool> SystemFrzIo::linkNoReplace(const std::string& from, const std::string& to) {
    if (::link(from.c_str(), to.c_str()) == 0)
        return true;
    return frzLinkRefused(errno);
}

vb::Result<void> SystemFrzIo::replace(const std::string& from, const std::string& to) {
    return checked(::rename(from.c_str(), to.c_str()) == 0);
}

vb::Result<std::string> SystemFrzIo::resolve(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return frzError(errno);
    std::string out = real;
    std::free(real);
    return out;
}

vb::Result<FrzFileInfo> SystemFrzIo::info(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return frzError(errno);
    FrzFileInfo out;
    out.isLink = S_ISLNK(st.st_mode);
    if (out.isLink && ::stat(path.c_str(), &st) != 0)
        return frzError(errno);
    if (S_ISDIR(st.st_mode))
        return frzError(EISDIR);
    out.size = static_cast<std::uint64_t>(st.st_size);
    out.device = static_cast<std::uint64_t>(st.st_dev);
    out.inode = static_cast<std::uint64_t>(st.st_ino);
    return out;
}

vb::Result<FrzFileStamp> SystemFrzIo::stampOpen(Handle h) {
    struct stat st {};
    if (::fstat(h, &st) != 0)
        return frzError(errno);
    return stampOf(st);
}

vb::Result<FrzFileStamp> SystemFrzIo::stamp(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return frzError(errno);
    return stampOf(st);
}

vb::Result<std::vector<std::string>> SystemFrzIo::listFolder(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return frzError(errno);
    std::vector<std::string> out;
    errno = 0;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..")
            out.push_back(name);
        errno = 0;
    }
    const int e = errno;
    ::closedir(dir);
    if (e != 0)
        return frzError(e);
    return out;
}
