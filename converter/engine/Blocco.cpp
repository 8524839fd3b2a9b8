/*
 * Keeps two runs out of one folder by means of a lock file. prendi tries the lock without waiting
 * and, only when it has it, wraps it in a FrzBloccoCartella, whose destructor releases it; the
 * caller therefore holds the folder for as long as it keeps the returned object. When the lock
 * cannot be had, the result carries an error instead.
 */
#include "converter/engine/Blocco.h"

#include "core/Sistema.h"

#include <QLockFile>
#include <QString>

// Expects a lock already taken: the destructor uses the pointer without testing it.
FrzBloccoCartella::FrzBloccoCartella(std::unique_ptr<QLockFile> lock) : m_lock(std::move(lock)) {}

FrzBloccoCartella::~FrzBloccoCartella() {
    m_lock->unlock();
}

vb::Result<std::unique_ptr<FrzBloccoCartella>>
FrzBloccoCartella::prendi(const std::string& folder) {
    const std::string path = (folder.ends_with('/') ? folder : folder + "/") + kFrzLockName;
    auto lock = std::make_unique<QLockFile>(vb::daNomeNativo(path));
    // A run may last longer than any fixed age: only a dead holder makes a lock stale.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0))
        return std::unique_ptr<FrzBloccoCartella>(new FrzBloccoCartella(std::move(lock)));
    switch (lock->error()) {
    case QLockFile::LockFailedError: {
        std::string who = "in conversione da un altro Frelando";
        qint64 pid = 0;
        QString host;
        QString app;
        // The details may be unreadable, and then the message names no process.
        if (lock->getLockInfo(&pid, &host, &app)) {
            who += " (processo " + std::to_string(pid);
            if (!host.isEmpty())
                who += " su " + host.toStdString();
            who += ")";
        }
        return vb::VbError(kFrzErrCartellaOccupata, who);
    }
    case QLockFile::PermissionError:
        return vb::VbError(vb::ErrPermission,
                           std::string(vb::standardErrorText(vb::ErrPermission)) +
                               ": impossibile creare " + kFrzLockName);
    default:
        return vb::VbError(vb::ErrPathAccess,
                           std::string(vb::standardErrorText(vb::ErrPathAccess)) +
                               ": impossibile creare " + kFrzLockName);
    }
}
