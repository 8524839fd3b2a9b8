#pragma once

#include "converter/engine/FrzIo.h"

#include <string>
#include <vector>

// The real file system, with a log of every change and one operation that can be made to fail.
// A failing write writes half of its bytes first, as a full disk does.
class FaultyIo : public PosixFrzIo {
public:
    std::string failOp;     // "move", "link", "replace", "openRead", "createNew", "read", "write",
                            // "sync", "close", "syncFolder"; empty: nothing fails
    int failOccurrence = 1; // which call of that operation fails (1 = the first)
    int failErrno = 5;      // EIO
    std::vector<std::string> log;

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
    int linkNoReplace(const std::string& from, const std::string& to) override;
    int replace(const std::string& from, const std::string& to) override;

private:
    bool fails(const char* op);
    std::vector<std::pair<std::string, int>> m_calls;
};
