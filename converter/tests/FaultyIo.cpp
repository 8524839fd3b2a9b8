#include "converter/tests/FaultyIo.h"

bool FaultyIo::fails(const char* op) {
    for (auto& [name, count] : m_calls)
        if (name == op)
            return ++count == failOccurrence && failOp == op;
    m_calls.emplace_back(op, 1);
    return failOccurrence == 1 && failOp == op;
}

int FaultyIo::length(const std::string& path, std::uint64_t& out) {
    return PosixFrzIo::length(path, out);
}

int FaultyIo::moveNoReplace(const std::string& from, const std::string& to) {
    log.push_back("move " + from + " -> " + to);
    if (fails("move"))
        return failErrno;
    return PosixFrzIo::moveNoReplace(from, to);
}

int FaultyIo::openRead(const std::string& path, Handle& out) {
    if (fails("openRead"))
        return failErrno;
    return PosixFrzIo::openRead(path, out);
}

int FaultyIo::createNew(const std::string& path, Handle& out) {
    log.push_back("create " + path);
    if (fails("createNew"))
        return failErrno;
    const int e = PosixFrzIo::createNew(path, out);
    if (e == 0)
        log.back() += " #" + std::to_string(out);
    return e;
}

int FaultyIo::readAt(Handle h, std::uint64_t offset, void* buffer, std::size_t size) {
    if (fails("read"))
        return failErrno;
    return PosixFrzIo::readAt(h, offset, buffer, size);
}

int FaultyIo::writeAt(Handle h, std::uint64_t offset, const void* buffer, std::size_t size) {
    log.push_back("write #" + std::to_string(h));
    if (fails("write")) {
        PosixFrzIo::writeAt(h, offset, buffer, size / 2);
        return failErrno;
    }
    return PosixFrzIo::writeAt(h, offset, buffer, size);
}

int FaultyIo::sync(Handle h) {
    log.push_back("sync #" + std::to_string(h));
    if (fails("sync"))
        return failErrno;
    return PosixFrzIo::sync(h);
}

int FaultyIo::close(Handle h) {
    log.push_back("close #" + std::to_string(h));
    const int e = PosixFrzIo::close(h);
    if (fails("close"))
        return failErrno;
    return e;
}

int FaultyIo::syncFolder(const std::string& folder) {
    log.push_back("syncFolder " + folder);
    if (fails("syncFolder"))
        return failErrno;
    return PosixFrzIo::syncFolder(folder);
}

int FaultyIo::remove(const std::string& path) {
    log.push_back("remove " + path);
    return PosixFrzIo::remove(path);
}

int FaultyIo::linkNoReplace(const std::string& from, const std::string& to) {
    log.push_back("link " + from + " -> " + to);
    if (fails("link"))
        return failErrno;
    return PosixFrzIo::linkNoReplace(from, to);
}

int FaultyIo::replace(const std::string& from, const std::string& to) {
    log.push_back("replace " + from + " -> " + to);
    if (fails("replace"))
        return failErrno;
    return PosixFrzIo::replace(from, to);
}
