#pragma once

#include "core/Result.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What the recovery needs to know of a name.
struct FrzFileInfo {
    std::uint64_t size = 0; // of the file a link points at
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool isLink = false; // the name itself is a symbolic link
};

// What tells that a file changed: a write moves its size or its modification time, a file
// put in its place has another identity.
struct FrzFileStamp {
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0; // since the epoch
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    bool operator==(const FrzFileStamp&) const = default;
};

// The file operations the conversion needs, behind an interface so that tests can make any
// one of them fail (a write that stops half-way, a sync that fails) and check that no file is
// lost. A failed operation gives the error the user reads: see frzError.
class FrzIo {
public:
    using Handle = int;

    virtual ~FrzIo() = default;

    virtual vb::Result<std::uint64_t> length(const std::string& path) = 0;
    // Renames, refusing when `to` already exists (error 58).
    virtual vb::Result<void> moveNoReplace(const std::string& from, const std::string& to) = 0;
    virtual vb::Result<Handle> openRead(const std::string& path) = 0;
    // Creates a new, empty file; fails when the name exists.
    virtual vb::Result<Handle> createNew(const std::string& path) = 0;
    // Fails with error 62 when the file ends before the bytes asked for.
    virtual vb::Result<void> readAt(Handle h, std::uint64_t offset, void* buffer,
                                    std::size_t size) = 0;
    virtual vb::Result<void> writeAt(Handle h, std::uint64_t offset, const void* buffer,
                                     std::size_t size) = 0;
    // Flushes the file's data to stable storage.
    virtual vb::Result<void> sync(Handle h) = 0;
    // Flushes the data of several files at once, far cheaper than a sync of each: one outcome
    // per handle, in their order, so that a failure still names its file.
    virtual std::vector<vb::Result<void>> syncAll(const std::vector<Handle>& handles) = 0;
    // Starts flushing files as syncAll does and returns at once, so that the caller can go on
    // with other files meanwhile. The handles stay in use until syncAllWait; one flush at a time,
    // and this and the removals below for one caller at a time.
    virtual void syncAllLater(const std::vector<Handle>& handles) = 0;
    // Whether the flush started by syncAllLater is over: syncAllWait would not wait.
    virtual bool syncAllReady() = 0;
    // Waits for the flush started by syncAllLater and gives what syncAll would have given.
    virtual std::vector<vb::Result<void>> syncAllWait() = 0;
    virtual vb::Result<void> close(Handle h) = 0;
    // Makes the folder's entries (a new or renamed name) durable.
    virtual vb::Result<void> syncFolder(const std::string& folder) = 0;
    virtual vb::Result<void> remove(const std::string& path) = 0;
    // Removes several files: one outcome per path, in their order. Freeing the blocks of a file
    // already on disk may wait on the device, so the removals need not come one at a time.
    virtual std::vector<vb::Result<void>> removeAll(const std::vector<std::string>& paths) = 0;
    // Removes files no one waits for (old contents whose new ones are in place for good), every
    // error ignored: the removals may go on while the caller carries on, until removeWait.
    virtual void removeLater(const std::vector<std::string>& paths) = 0;
    // Returns once every removal asked of removeLater is done.
    virtual void removeWait() = 0;
    // Gives `to` the owner and group (as far as the user may) and the permission bits of `from`.
    virtual vb::Result<void> copyAccess(Handle from, Handle to) = 0;
    // A second name for the same file, refusing when `to` already exists (error 58). False when
    // the file system or the user cannot make second names at all: the caller does without.
    virtual vb::Result<bool> linkNoReplace(const std::string& from, const std::string& to) = 0;
    // Renames, replacing `to` in one step.
    virtual vb::Result<void> replace(const std::string& from, const std::string& to) = 0;
    // The absolute path with every symbolic link followed.
    virtual vb::Result<std::string> resolve(const std::string& path) = 0;
    virtual vb::Result<FrzFileInfo> info(const std::string& path) = 0;
    // The stamp of an open file, and of the file a name leads to (links followed).
    virtual vb::Result<FrzFileStamp> stampOpen(Handle h) = 0;
    virtual vb::Result<FrzFileStamp> stamp(const std::string& path) = 0;
    // Every name in the folder, as the file system holds it (any bytes).
    virtual vb::Result<std::vector<std::string>> listFolder(const std::string& folder) = 0;
};

// The error a system error number becomes, as the window reports it ("61- Disco pieno").
vb::VbError frzError(int errnoValue);
// What a refused second name means: a file system or a user without them (false) or an error.
vb::Result<bool> frzLinkRefused(int errnoValue);

// The real file system: FrzIoPosix.cpp on Linux, FrzIoWindows.cpp on Windows (wide-character
// paths, the long-path form, and a file held open by another program waited for briefly).
class SystemFrzIo : public FrzIo {
public:
    SystemFrzIo();
    ~SystemFrzIo() override;
    SystemFrzIo(const SystemFrzIo&) = delete;
    SystemFrzIo& operator=(const SystemFrzIo&) = delete;

    vb::Result<std::uint64_t> length(const std::string& path) override;
    vb::Result<void> moveNoReplace(const std::string& from, const std::string& to) override;
    vb::Result<Handle> openRead(const std::string& path) override;
    vb::Result<Handle> createNew(const std::string& path) override;
    vb::Result<void> readAt(Handle h, std::uint64_t offset, void* buffer,
                            std::size_t size) override;
    vb::Result<void> writeAt(Handle h, std::uint64_t offset, const void* buffer,
                             std::size_t size) override;
    vb::Result<void> sync(Handle h) override;
    std::vector<vb::Result<void>> syncAll(const std::vector<Handle>& handles) override;
    void syncAllLater(const std::vector<Handle>& handles) override;
    bool syncAllReady() override;
    std::vector<vb::Result<void>> syncAllWait() override;
    vb::Result<void> close(Handle h) override;
    vb::Result<void> syncFolder(const std::string& folder) override;
    vb::Result<void> remove(const std::string& path) override;
    std::vector<vb::Result<void>> removeAll(const std::vector<std::string>& paths) override;
    void removeLater(const std::vector<std::string>& paths) override;
    void removeWait() override;
    vb::Result<void> copyAccess(Handle from, Handle to) override;
    vb::Result<bool> linkNoReplace(const std::string& from, const std::string& to) override;
    vb::Result<void> replace(const std::string& from, const std::string& to) override;
    vb::Result<std::string> resolve(const std::string& path) override;
    vb::Result<FrzFileInfo> info(const std::string& path) override;
    vb::Result<FrzFileStamp> stampOpen(Handle h) override;
    vb::Result<FrzFileStamp> stamp(const std::string& path) override;
    vb::Result<std::vector<std::string>> listFolder(const std::string& folder) override;

private:
    struct Later; // the flush and the removals still going
    std::unique_ptr<Later> m_later;
};

FrzIo& defaultFrzIo();
