#pragma once

#include "core/Result.h"

#include <memory>
#include <string>

class QLockFile;

// The lock file a run keeps in its folder. Not a formation file nor a leftover of one.
inline constexpr char kFrzLockName[] = ".frelando.lock";
// The folder is being converted by another run.
inline constexpr int kFrzErrCartellaOccupata = 1102;

// One run per folder: a run holds its folder's lock from before the recovery to its end, so
// that a second run never takes the first one's backups and new contents for leftovers.
class FrzBloccoCartella {
public:
    // Takes the lock of `folder`. A lock left by a process that no longer runs is taken over;
    // one held by a live run gives error kFrzErrCartellaOccupata, which names that process
    // and its machine when the lock says them.
    static vb::Result<std::unique_ptr<FrzBloccoCartella>> prendi(const std::string& folder);

    // Releases the lock: its file goes.
    ~FrzBloccoCartella();
    FrzBloccoCartella(const FrzBloccoCartella&) = delete;
    FrzBloccoCartella& operator=(const FrzBloccoCartella&) = delete;

private:
    explicit FrzBloccoCartella(std::unique_ptr<QLockFile> lock);
    std::unique_ptr<QLockFile> m_lock;
};
