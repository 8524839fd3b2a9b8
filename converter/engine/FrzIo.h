#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What the recovery needs to know of a name.
struct FrzFileInfo {
    std::uint64_t size = 0; // of the file a link points at
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool isLink = false; // the name itself is a symbolic link
};

// The file operations the conversion needs, behind an interface so that tests can make any
// one of them fail (a write that stops half-way, a sync that fails) and check that no file is
// lost. Every operation returns 0 on success or an errno value.
class FrzIo {
public:
    using Handle = int;

    // Returned by readAt when the file ends before the bytes asked for.
    static constexpr int kShortRead = -1;

    virtual ~FrzIo() = default;

    virtual int length(const std::string& path, std::uint64_t& out) = 0;
    // Renames, refusing when `to` already exists (EEXIST).
    virtual int moveNoReplace(const std::string& from, const std::string& to) = 0;
    virtual int openRead(const std::string& path, Handle& out) = 0;
    // Creates a new, empty file; fails when the name exists.
    virtual int createNew(const std::string& path, Handle& out) = 0;
    virtual int readAt(Handle h, std::uint64_t offset, void* buffer, std::size_t size) = 0;
    virtual int writeAt(Handle h, std::uint64_t offset, const void* buffer, std::size_t size) = 0;
    // Flushes the file's data to stable storage.
    virtual int sync(Handle h) = 0;
    virtual int close(Handle h) = 0;
    // Makes the folder's entries (a new or renamed name) durable.
    virtual int syncFolder(const std::string& folder) = 0;
    virtual int remove(const std::string& path) = 0;
    // Gives `to` the owner and group (as far as the user may) and the permission bits of `from`.
    virtual int copyAccess(Handle from, Handle to) = 0;
    // A second name for the same file, refusing when `to` already exists (EEXIST).
    virtual int linkNoReplace(const std::string& from, const std::string& to) = 0;
    // Renames, replacing `to` in one step.
    virtual int replace(const std::string& from, const std::string& to) = 0;
    // The absolute path with every symbolic link followed.
    virtual int resolve(const std::string& path, std::string& out) = 0;
    virtual int info(const std::string& path, FrzFileInfo& out) = 0;
    // Every name in the folder, as the file system holds it (any bytes).
    virtual int listFolder(const std::string& folder, std::vector<std::string>& out) = 0;
};

// The real file system.
class PosixFrzIo : public FrzIo {
public:
    int length(const std::string& path, std::uint64_t& out) override;
    int moveNoReplace(const std::string& from, const std::string& to) override;
    int openRead(const std::string& path, Handle& out) override;
    int createNew(const std::string& path, Handle& out) override;
    int readAt(Handle h, std::uint64_t offset, void* buffer, std::size_t size) override;
    int writeAt(Handle h, std::uint64_t offset, const void* buffer, std::size_t size) override;
    int sync(Handle h) override;
    int close(Handle h) override;
    int syncFolder(const std::string& folder) override;
    int remove(const std::string& path) override;
    int copyAccess(Handle from, Handle to) override;
    int linkNoReplace(const std::string& from, const std::string& to) override;
    int replace(const std::string& from, const std::string& to) override;
    int resolve(const std::string& path, std::string& out) override;
    int info(const std::string& path, FrzFileInfo& out) override;
    int listFolder(const std::string& folder, std::vector<std::string>& out) override;
};

FrzIo& defaultFrzIo();
