/*
 * Carries out file operations on the real disk through SystemFrzIo, with faults, hooks and a log
 * added. An operation first asks fails(), which runs the before hook and decides on an error;
 * those that change something or finish a handle then note a line, and last comes the error or the
 * real call. The order matters, as note() goes silent once fails() has declared the run stopped.
 * From that point the checked operations fail, which imitates a killed program whose later steps
 * do not happen. The batch and deferred calls do their work at once, one item after the other, so
 * that counts and log are the same at each run.
 */
#include "converter/tests/FaultyIo.h"

// The names tested are the short ones passed in here, such as "move", "link" or "list", and not
// the method names. A failOp that matches none of them injects nothing.
bool FaultyIo::fails(const char* op) {
    if (before)
        before(op);
    // Points are counted across all operations, and only while stopAt is set. With stopAt = 3 the
    // first two checks pass, and the third and all later ones fail whatever failOp says.
    if (stopAt > 0 && ++m_points >= stopAt)
        m_stopped = true;
    if (m_stopped)
        return true;
    if (failOp != op)
        return false;
    // Calls of operations other than failOp have returned above and are not counted. With
    // failOccurrence = 2 the first call stores 1 and passes, the second raises it to 2 and fails,
    // and the third passes again unless failEvery is set.
    for (auto& [name, count] : m_calls)
        if (name == op)
            return ++count == failOccurrence || failEvery;
    m_calls.emplace_back(op, 1);
    return failOccurrence == 1 || failEvery;
}

// An operation failed by failOp is still logged, as an attempt. One refused because of the stop is
// not, so the log ends with what was done before it.
void FaultyIo::note(std::string line) {
    if (!m_stopped)
        log.push_back(std::move(line));
}

vb::Result<std::uint64_t> FaultyIo::length(const std::string& path) {
    if (fails("length"))
        return frzError(failErrno);
    return SystemFrzIo::length(path);
}

vb::Result<void> FaultyIo::moveNoReplace(const std::string& from, const std::string& to) {
    const bool failing = fails("move");
    note("move " + from + " -> " + to);
    if (failing)
        return frzError(failErrno);
    return SystemFrzIo::moveNoReplace(from, to);
}

vb::Result<FrzIo::Handle> FaultyIo::openRead(const std::string& path) {
    if (fails("openRead"))
        return frzError(failErrno);
    return SystemFrzIo::openRead(path);
}

vb::Result<FrzIo::Handle> FaultyIo::createNew(const std::string& path) {
    const bool failing = fails("createNew");
    note("create " + path);
    if (failing)
        return frzError(failErrno);
    auto made = SystemFrzIo::createNew(path);
    // The handle is known only after the creation, so it is added to the line noted just above. It
    // lets a test match later writes and syncs to this file.
    if (made && !log.empty())
        log.back() += " #" + std::to_string(*made);
    return made;
}

vb::Result<void> FaultyIo::readAt(Handle h, std::uint64_t offset, void* buffer, std::size_t size) {
    if (fails("read"))
        return frzError(failErrno);
    return SystemFrzIo::readAt(h, offset, buffer, size);
}

vb::Result<void> FaultyIo::writeAt(Handle h, std::uint64_t offset, const void* buffer,
                                   std::size_t size) {
    const bool failing = fails("write");
    note("write #" + std::to_string(h));
    // An injected failure first writes half of the bytes, as a full disk may, so the caller has a
    // partial file to clean up. After a stop nothing more reaches the disk.
    if (failing) {
        if (!m_stopped)
            (void)SystemFrzIo::writeAt(h, offset, buffer, size / 2);
        return frzError(failErrno);
    }
    if (!midWrite)
        return SystemFrzIo::writeAt(h, offset, buffer, size);
    // Splits the write so that midWrite sees the file half written. For 7 bytes it runs between
    // the first 3 and the other 4.
    const std::size_t half = size / 2;
    if (const auto r = SystemFrzIo::writeAt(h, offset, buffer, half); !r)
        return r;
    midWrite();
    return SystemFrzIo::writeAt(h, offset + half, static_cast<const char*>(buffer) + half,
                                size - half);
}

vb::Result<void> FaultyIo::sync(Handle h) {
    const bool failing = fails("sync");
    note("sync #" + std::to_string(h));
    if (failing)
        return frzError(failErrno);
    return SystemFrzIo::sync(h);
}

// Each handle counts as its own "sync", so a fault can hit one file of a batch. With handles 7, 8,
// 9 and the second failing, passing is {7, 9} and at is {0, 2}, so the second result of the real
// call goes to out[2].
std::vector<vb::Result<void>> FaultyIo::syncAll(const std::vector<Handle>& handles) {
    std::vector<vb::Result<void>> out(handles.size());
    std::vector<Handle> passing;
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < handles.size(); ++i) {
        const bool failing = fails("sync");
        note("sync #" + std::to_string(handles[i]));
        if (failing) {
            out[i] = frzError(failErrno);
        } else {
            passing.push_back(handles[i]);
            at.push_back(i);
        }
    }
    if (passing.empty())
        return out;
    auto synced = SystemFrzIo::syncAll(passing);
    for (std::size_t k = 0; k < passing.size(); ++k)
        out[at[k]] = std::move(synced[k]);
    return out;
}

// Syncs before returning and keeps the results for syncAllWait, which hands them over once and
// leaves the list empty.
void FaultyIo::syncAllLater(const std::vector<Handle>& handles) {
    m_synced = syncAll(handles);
}

bool FaultyIo::syncAllReady() {
    return true;
}

std::vector<vb::Result<void>> FaultyIo::syncAllWait() {
    return std::move(m_synced);
}

vb::Result<void> FaultyIo::close(Handle h) {
    const bool failing = fails("close");
    note("close #" + std::to_string(h));
    // The real handle is closed even when an error is reported or the run is stopped, as the
    // system does for a killed program. Left open, it could keep the test's folder from being
    // deleted on Windows.
    auto closed = SystemFrzIo::close(h);
    if (failing)
        return frzError(failErrno);
    return closed;
}

vb::Result<void> FaultyIo::syncFolder(const std::string& folder) {
    const bool failing = fails("syncFolder");
    note("syncFolder " + folder);
    if (failing)
        return frzError(failErrno);
    return SystemFrzIo::syncFolder(folder);
}

vb::Result<void> FaultyIo::remove(const std::string& path) {
    const bool failing = fails("remove");
    note("remove " + path);
    if (failing)
        return frzError(failErrno);
    return SystemFrzIo::remove(path);
}

// Goes through remove() for each path, so each one is counted, logged and able to fail by itself,
// and a failure does not stop the others.
std::vector<vb::Result<void>> FaultyIo::removeAll(const std::vector<std::string>& paths) {
    std::vector<vb::Result<void>> out;
    for (const std::string& path : paths)
        out.push_back(remove(path));
    return out;
}

void FaultyIo::removeLater(const std::vector<std::string>& paths) {
    (void)removeAll(paths);
}

// Nothing is pending here, since removeLater has already removed the files.
void FaultyIo::removeWait() {}

vb::Result<void> FaultyIo::copyAccess(Handle from, Handle to) {
    if (fails("copyAccess"))
        return frzError(failErrno);
    return SystemFrzIo::copyAccess(from, to);
}

vb::Result<bool> FaultyIo::linkNoReplace(const std::string& from, const std::string& to) {
    const bool failing = fails("link");
    note("link " + from + " -> " + to);
    // A refused link has its own conversion from errno, as the result can also be a plain false
    // and not just an error.
    if (failing)
        return frzLinkRefused(failErrno);
    return SystemFrzIo::linkNoReplace(from, to);
}

vb::Result<void> FaultyIo::replace(const std::string& from, const std::string& to) {
    const bool failing = fails("replace");
    note("replace " + from + " -> " + to);
    if (failing)
        return frzError(failErrno);
    return SystemFrzIo::replace(from, to);
}

vb::Result<std::string> FaultyIo::resolve(const std::string& path) {
    if (fails("resolve"))
        return frzError(failErrno);
    return SystemFrzIo::resolve(path);
}

vb::Result<FrzFileInfo> FaultyIo::info(const std::string& path) {
    if (fails("info"))
        return frzError(failErrno);
    return SystemFrzIo::info(path);
}

vb::Result<std::vector<std::string>> FaultyIo::listFolder(const std::string& folder) {
    if (fails("list"))
        return frzError(failErrno);
    return SystemFrzIo::listFolder(folder);
}

// Shares the name "stamp" with the check by path below, so failOccurrence counts both kinds
// together in the order they are called.
vb::Result<FrzFileStamp> FaultyIo::stampOpen(Handle h) {
    if (fails("stamp"))
        return frzError(failErrno);
    return SystemFrzIo::stampOpen(h);
}

vb::Result<FrzFileStamp> FaultyIo::stamp(const std::string& path) {
    if (fails("stamp"))
        return frzError(failErrno);
    return SystemFrzIo::stamp(path);
}
