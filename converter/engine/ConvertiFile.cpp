#include "converter/engine/ConvertiFile.h"

#include "converter/engine/FrzLayout.h"

#include <cerrno>
#include <new>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#define FRZ_HAVE_MMAP 1
#endif

namespace {

constexpr int kErrInputPastEnd = 62;
constexpr int kErrBadRecordLength = 59;

vb::VbError errorFromErrno(int e) {
    switch (e) {
    case FrzIo::kShortRead:
        return vb::VbError(kErrInputPastEnd, "Input oltre la fine del file");
    case ENOENT:
        return vb::VbError(vb::ErrFileNotFound);
    case EEXIST:
        return vb::VbError(vb::ErrFileExists);
    case EACCES:
    case EPERM:
    case EROFS:
        return vb::VbError(vb::ErrPermission);
    case ENOSPC:
    case EDQUOT:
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

// The records of one file, held whole. Asked for in huge pages where the system allows: taking
// a large file's memory one small page at a time costs more than its conversion (on a virtual
// machine several times more).
class RecordBuffer {
public:
    explicit RecordBuffer(std::size_t size) : m_size(size) {
        if (size == 0)
            return;
#ifdef FRZ_HAVE_MMAP
        void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
        ::madvise(p, size, MADV_HUGEPAGE);
#endif
        m_data = static_cast<std::uint8_t*>(p);
#else
        m_data = new std::uint8_t[size];
#endif
    }
    ~RecordBuffer() {
        if (!m_data)
            return;
#ifdef FRZ_HAVE_MMAP
        ::munmap(m_data, m_size);
#else
        delete[] m_data;
#endif
    }
    RecordBuffer(const RecordBuffer&) = delete;
    RecordBuffer& operator=(const RecordBuffer&) = delete;

    std::uint8_t* data() {
        return m_data;
    }
    std::size_t size() const {
        return m_size;
    }

private:
    std::uint8_t* m_data = nullptr;
    std::size_t m_size;
};

// Reads a whole file (used only to look at the content of an ambiguous length).
int readWhole(FrzIo& io, const std::string& path, std::uint64_t length,
              std::vector<std::uint8_t>& out) {
    FrzIo::Handle h = -1;
    if (int e = io.openRead(path, h))
        return e;
    out.resize(length);
    int e = io.readAt(h, 0, out.data(), out.size());
    const int ec = io.close(h);
    return e ? e : ec;
}

// The error with the name of the file it concerns, so that a message says which one.
vb::VbError about(const vb::VbError& err, const std::string& what) {
    return vb::VbError(err.number(), err.description() + ": " + what, err.line());
}

// Why a length that fits no layout (or only holds a header) is left alone.
std::string lengthNote(std::uint64_t length) {
    if (length == 0)
        return "file vuoto";
    if (length < kFrzHeaderSize)
        return "troppo corto per un file di formazioni (" + std::to_string(length) + " byte)";
    return "lunghezza di " + std::to_string(length) +
           " byte, n\u00e9 del vecchio n\u00e9 del nuovo formato";
}

// A hard link needs a file system that has them and a user the system lets make them.
bool linkUnavailable(int e) {
    return e == EPERM || e == EOPNOTSUPP || e == ENOTSUP || e == EXDEV || e == EMLINK ||
           e == ENOSYS;
}

} // namespace

std::string FrzBaseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FrzFolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

void EliminaFile(const std::string& path, FrzIo& io) {
    (void)io.remove(path);
}

std::optional<vb::VbError> ConvertiFile(const std::string& sFile, std::int32_t& n, std::int32_t& nn,
                                        FrzIo& io, std::string* skipped) {
    const std::string shown = FrzBaseName(sFile);
    if (skipped)
        skipped->clear();
    std::uint64_t length = 0;
    if (int e = io.length(sFile, length))
        return about(errorFromErrno(e), shown);
    // A header alone is the same in both layouts: nothing to rewrite.
    if (!IsOldLayoutLength(length) || length == kFrzHeaderSize) {
        if (skipped && !IsNewLayoutLength(length))
            *skipped = lengthNote(length);
        ++nn;
        return std::nullopt;
    }
    // A new file of 183·k records has an old-layout length too: only the content tells.
    if (IsNewLayoutLength(length)) {
        std::vector<std::uint8_t> data;
        try {
            if (int e = readWhole(io, sFile, length, data))
                return about(errorFromErrno(e), shown);
        } catch (const std::bad_alloc&) {
            return about(vb::VbError(vb::ErrOutOfMemory), shown);
        }
        const std::uint8_t* records = data.data() + kFrzHeaderSize;
        const std::size_t bytes = data.size() - kFrzHeaderSize;
        if (!RecordsAreOnlyOld(records, bytes)) {
            const bool fitsOld = ContentFitsOldLayout(records, bytes / kFrzRecordOldSize);
            const bool fitsNew = ContentFitsNewLayout(records, bytes / kFrzRecordNewSize);
            if (skipped && fitsOld)
                *skipped = "contenuto valido in entrambi i formati: non si pu\u00f2 dire se "
                           "va aggiornato";
            else if (skipped && !fitsNew)
                *skipped = "contenuto non valido in nessuno dei due formati";
            ++nn;
            return std::nullopt;
        }
    }

    // A symbolic link stays a link: the file it points at is the one rewritten, and its
    // backup and new content are made beside it.
    std::string target;
    if (int e = io.resolve(sFile, target))
        return about(errorFromErrno(e), shown);
    std::string realFolder;
    (void)io.resolve(FrzFolderOf(sFile), realFolder);
    const std::string folder = FrzFolderOf(target);
    const bool besideList = folder == realFolder;
    const auto nameOf = [&](const std::string& path) {
        return besideList ? FrzBaseName(path) : path;
    };
    const std::string fileShown = besideList && FrzBaseName(target) == shown
                                      ? shown
                                      : shown + " (collegamento a " + target + ")";
    const std::string backup = target + kFrzBackupSuffix;
    const std::string temp = target + kFrzTempSuffix;
    const std::string writing = fileShown + " (scrittura di " + nameOf(temp) + ")";

    // The backup is a second name of the old content, never a copy: it costs nothing and at
    // no moment is it the only whole file. Without hard links the rename alone keeps the file
    // whole.
    bool haveBackup = false;
    if (int e = io.linkNoReplace(target, backup)) {
        if (e == EEXIST)
            return about(vb::VbError(vb::ErrFileExists),
                         nameOf(backup) + " (copia di riserva di " + shown + ")");
        if (!linkUnavailable(e))
            return about(errorFromErrno(e), fileShown);
    } else {
        haveBackup = true;
    }

    FrzIo::Handle in = -1;
    FrzIo::Handle out = -1;
    bool created = false;
    // Before the rename the file under its own name was never touched: dropping what this
    // conversion made leaves it exactly as it was.
    auto fail = [&](vb::VbError err) -> std::optional<vb::VbError> {
        if (out >= 0)
            io.close(out);
        if (in >= 0)
            io.close(in);
        if (created)
            io.remove(temp);
        if (haveBackup)
            io.remove(backup);
        return err;
    };

    try {
        if (int e = io.openRead(target, in))
            return fail(about(errorFromErrno(e), fileShown));
        std::uint64_t sourceLength = 0;
        if (int e = io.length(target, sourceLength))
            return fail(about(errorFromErrno(e), fileShown));
        if (!IsOldLayoutLength(sourceLength))
            return fail(about(vb::VbError(kErrBadRecordLength, "Lunghezza di record non valida"),
                              fileShown));
        const std::size_t count = (sourceLength - kFrzHeaderSize) / kFrzRecordOldSize;

        if (int e = io.createNew(temp, out)) {
            if (e == EEXIST)
                return fail(about(vb::VbError(vb::ErrFileExists),
                                  nameOf(temp) + " (conversione interrotta di " + shown + ")"));
            return fail(about(errorFromErrno(e), writing));
        }
        created = true;
        // The file keeps its owner, group and modes; a file system without them keeps its own.
        (void)io.copyAccess(in, out);

        FrzHeader header;
        if (int e = io.readAt(in, 0, header.bytes.data(), header.bytes.size()))
            return fail(about(errorFromErrno(e), fileShown));
        // One buffer for both: the old records are read into its tail and converted forward,
        // each new record landing only on old records already converted.
        RecordBuffer records(count * kFrzRecordNewSize);
        std::uint8_t* oldRecords = records.data() + count * (kFrzRecordNewSize - kFrzRecordOldSize);
        if (int e = io.readAt(in, kFrzHeaderSize, oldRecords, count * kFrzRecordOldSize))
            return fail(about(errorFromErrno(e), fileShown));
        ConvertiRecords(oldRecords, records.data(), count);

        if (int e = io.writeAt(out, 0, header.bytes.data(), header.bytes.size()))
            return fail(about(errorFromErrno(e), writing));
        if (int e = io.writeAt(out, kFrzHeaderSize, records.data(), records.size()))
            return fail(about(errorFromErrno(e), writing));
        // The new content must be on stable storage before it takes the file's name.
        if (int e = io.sync(out))
            return fail(about(errorFromErrno(e), writing));
        const FrzIo::Handle written = out;
        out = -1;
        if (int e = io.close(written))
            return fail(about(errorFromErrno(e), writing));
        const FrzIo::Handle source = in;
        in = -1;
        io.close(source);
    } catch (const std::bad_alloc&) {
        return fail(about(vb::VbError(vb::ErrOutOfMemory), fileShown));
    }

    if (int e = io.replace(temp, target))
        return fail(about(errorFromErrno(e), writing));
    created = false;
    if (int e = io.syncFolder(folder)) {
        // The new name might not survive a crash: go back to the old content while its second
        // name still holds it. Should that fail too, the backup stays for the next run.
        if (haveBackup && io.replace(backup, target) == 0)
            (void)io.syncFolder(folder);
        return about(errorFromErrno(e), "cartella di " + fileShown);
    }
    if (haveBackup)
        EliminaFile(backup, io);
    ++n;
    return std::nullopt;
}
