#pragma once

#include "converter/engine/FrzIo.h"

#include <functional>
#include <string>
#include <vector>

// The real file system, with a log of every change and one operation that can be made to fail.
// A failing write writes half of its bytes first, as a full disk does.
class FaultyIo : public SystemFrzIo {
public:
    std::string failOp;     // "move", "link", "replace", "openRead", "createNew", "read", "write",
                            // "sync", "close", "syncFolder", "list", "stamp"; empty: nothing fails
    int failOccurrence = 1; // which call of that operation fails (1 = the first)
    bool failEvery = false; // every call of that operation fails
    int failErrno = 5;      // EIO
    std::vector<std::string> log;
    // Called as every operation starts, with its name as above (and "length", "remove",
    // "copyAccess", "resolve", "info", "stamp"): a test changes the folder at that moment, a child
    // process stops there.
    std::function<void(const std::string& op)> before;
    // Called half-way through every write, its first half on disk: where a kill cuts it.
    std::function<void()> midWrite;
    // From this operation of the run on (counted as `before` sees them, 1 = the first) nothing
    // reaches the disk and every call fails: where a kill or a power cut stops a run.
    long stopAt = 0;
    bool stopped() const { return m_stopped; }

    vb::Result<std::uint64_t> length(const std::string& path) override;
    vb::Result<void> moveNoReplace(const std::string& from, const std::string& to) override;
    vb::Result<Handle> openRead(const std::string& path) override;
    vb::Result<Handle> createNew(const std::string& path) override;
    vb::Result<void> readAt(Handle h, std::uint64_t offset, void* buffer,
                            std::size_t size) override;
    vb::Result<void> writeAt(Handle h, std::uint64_t offset, const void* buffer,
                             std::size_t size) override;
    vb::Result<void> sync(Handle h) override;
    // Each file of the batch is a "sync" of its own (logged, and failing, one by one); those
    // that pass are flushed together.
    std::vector<vb::Result<void>> syncAll(const std::vector<Handle>& handles) override;
    // The same, done before syncAllLater returns: the log holds each flush where the run asked
    // for it.
    void syncAllLater(const std::vector<Handle>& handles) override;
    bool syncAllReady() override;
    std::vector<vb::Result<void>> syncAllWait() override;
    vb::Result<void> close(Handle h) override;
    vb::Result<void> syncFolder(const std::string& folder) override;
    vb::Result<void> remove(const std::string& path) override;
    // Each path is a "remove" of its own, in order.
    std::vector<vb::Result<void>> removeAll(const std::vector<std::string>& paths) override;
    // The same, done before it returns: the log holds each removal where the run asked for it.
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
    // Runs the hook, then says whether this call is the one that fails.
    bool fails(const char* op);
    // Logs a change, unless the run is stopped.
    void note(std::string line);
    std::vector<std::pair<std::string, int>> m_calls;
    std::vector<vb::Result<void>> m_synced;
    long m_points = 0;
    bool m_stopped = false;
};
