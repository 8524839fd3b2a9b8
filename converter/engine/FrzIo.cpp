#include "converter/engine/FrzIo.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int PosixFrzIo::length(const std::string& path, std::uint64_t& out) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return errno;
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    out = static_cast<std::uint64_t>(st.st_size);
    return 0;
}

int PosixFrzIo::moveNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the flag: a hard link refuses an existing name just the same.
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno;
    if (::unlink(from.c_str()) != 0) {
        const int e = errno;
        ::unlink(to.c_str());
        return e;
    }
    return 0;
}

int PosixFrzIo::openRead(const std::string& path, Handle& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    out = fd;
    return 0;
}

int PosixFrzIo::createNew(const std::string& path, Handle& out) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    out = fd;
    return 0;
}

int PosixFrzIo::readAt(Handle h, std::uint64_t offset, void* buffer, std::size_t size) {
    auto* p = static_cast<char*>(buffer);
    while (size > 0) {
        const ssize_t got = ::pread(h, p, size, static_cast<off_t>(offset));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (got == 0)
            return kShortRead;
        p += got;
        offset += static_cast<std::uint64_t>(got);
        size -= static_cast<std::size_t>(got);
    }
    return 0;
}

int PosixFrzIo::writeAt(Handle h, std::uint64_t offset, const void* buffer, std::size_t size) {
    const auto* p = static_cast<const char*>(buffer);
    while (size > 0) {
        const ssize_t put = ::pwrite(h, p, size, static_cast<off_t>(offset));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        p += put;
        offset += static_cast<std::uint64_t>(put);
        size -= static_cast<std::size_t>(put);
    }
    return 0;
}

int PosixFrzIo::sync(Handle h) {
    return ::fsync(h) == 0 ? 0 : errno;
}

int PosixFrzIo::close(Handle h) {
    return ::close(h) == 0 ? 0 : errno;
}

int PosixFrzIo::syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int rc = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return rc;
}

int PosixFrzIo::remove(const std::string& path) {
    return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

FrzIo& defaultFrzIo() {
    static PosixFrzIo io;
    return io;
}

int PosixFrzIo::copyAccess(Handle from, Handle to) {
    struct stat st {};
    if (::fstat(from, &st) != 0)
        return errno;
    // Only the super-user may give a file away; anyone else keeps what the system allows, and
    // a file system without owners keeps its own.
    (void)::fchown(to, st.st_uid, st.st_gid);
    // After the owner: a change of owner clears the set-id bits.
    return ::fchmod(to, st.st_mode & 07777) == 0 ? 0 : errno;
}

int PosixFrzIo::linkNoReplace(const std::string& from, const std::string& to) {
    return ::link(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int PosixFrzIo::replace(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int PosixFrzIo::resolve(const std::string& path, std::string& out) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return errno;
    out = real;
    std::free(real);
    return 0;
}

int PosixFrzIo::info(const std::string& path, FrzFileInfo& out) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return errno;
    out.isLink = S_ISLNK(st.st_mode);
    if (out.isLink && ::stat(path.c_str(), &st) != 0)
        return errno;
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    out.size = static_cast<std::uint64_t>(st.st_size);
    out.device = static_cast<std::uint64_t>(st.st_dev);
    out.inode = static_cast<std::uint64_t>(st.st_ino);
    return 0;
}

int PosixFrzIo::listFolder(const std::string& folder, std::vector<std::string>& out) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return errno;
    out.clear();
    errno = 0;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..")
            out.push_back(name);
        errno = 0;
    }
    const int e = errno;
    ::closedir(dir);
    return e;
}
