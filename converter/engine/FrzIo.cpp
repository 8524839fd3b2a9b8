#include "converter/engine/FrzIo.h"

#include <cerrno>

// What both implementations share: the one table of system errors (POSIX numbers; the Windows
// codes are told through it, see FrzIoWindows.cpp) and the program's one real file system.

vb::VbError frzError(int e) {
    switch (e) {
    case ENOENT:
        return vb::VbError(vb::ErrFileNotFound);
    case EEXIST:
        return vb::VbError(vb::ErrFileExists);
    case EACCES:
    case EPERM:
    case EROFS:
        return vb::VbError(vb::ErrPermission);
    case ENOSPC:
#ifdef EDQUOT // a quota is a full disk to its user; Windows has no such number
    case EDQUOT:
#endif
        return vb::VbError(vb::ErrDiskFull);
    case EIO:
        return vb::VbError(vb::ErrDeviceIO);
    case ENOMEM:
        return vb::VbError(vb::ErrOutOfMemory);
    case ENAMETOOLONG:
        return vb::VbError(vb::ErrBadFileName);
    case ENOTDIR:
        return vb::VbError(vb::ErrPathNotFound);
    default:
        return vb::VbError(vb::ErrPathAccess);
    }
}

vb::Result<bool> frzLinkRefused(int e) {
    // A hard link needs a file system that has them and a user the system lets make them.
    if (e == EPERM || e == EOPNOTSUPP || e == ENOTSUP || e == EXDEV || e == EMLINK || e == ENOSYS)
        return false;
    return frzError(e);
}

FrzIo& defaultFrzIo() {
    static SystemFrzIo io;
    return io;
}
