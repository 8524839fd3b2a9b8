#include "ConvertiFile.h"

#include "FrzLayout.h"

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

    std::uint8_t* data() { return m_data; }
    std::size_t size() const { return m_size; }

private:
    std::uint8_t* m_data = nullptr;
    std::size_t m_size;
};

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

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

// Old records at `data + 611` that fit the old layout and not the new one.
bool onlyOldContent(const std::vector<std::uint8_t>& data) {
    const std::uint8_t* records = data.data() + kFrzHeaderSize;
    const std::size_t bytes = data.size() - kFrzHeaderSize;
    return ContentFitsOldLayout(records, bytes / kFrzRecordOldSize) &&
           !ContentFitsNewLayout(records, bytes / kFrzRecordNewSize);
}

} // namespace

void EliminaFile(const std::string& path, FrzIo& io) {
    (void)io.remove(path);
}

std::optional<vb::VbError> ConvertiFile(const std::string& sFile, std::int32_t& n, std::int32_t& nn,
                                        FrzIo& io) {
    std::uint64_t length = 0;
    if (int e = io.length(sFile, length))
        return errorFromErrno(e);
    // A header alone is the same in both layouts: nothing to rewrite.
    if (!IsOldLayoutLength(length) || length == kFrzHeaderSize) {
        ++nn;
        return std::nullopt;
    }
    // A new file of 183·k records has an old-layout length too: only the content tells.
    if (IsNewLayoutLength(length)) {
        std::vector<std::uint8_t> data;
        try {
            if (int e = readWhole(io, sFile, length, data))
                return errorFromErrno(e);
        } catch (const std::bad_alloc&) {
            return vb::VbError(vb::ErrOutOfMemory);
        }
        if (!onlyOldContent(data)) {
            ++nn;
            return std::nullopt;
        }
    }

    const std::string backup = sFile + ".bak";
    if (int e = io.moveNoReplace(sFile, backup))
        return errorFromErrno(e);

    // From here on the old content lives only under the backup name: every failure puts it
    // back, so a failed file is left exactly as it was.
    FrzIo::Handle in = -1;
    FrzIo::Handle out = -1;
    bool created = false;
    auto fail = [&](vb::VbError err) -> std::optional<vb::VbError> {
        if (out >= 0)
            io.close(out);
        if (in >= 0)
            io.close(in);
        if (created)
            io.remove(sFile);
        if (io.moveNoReplace(backup, sFile) == 0)
            io.syncFolder(folderOf(sFile));
        return err;
    };

    try {
        if (int e = io.openRead(backup, in))
            return fail(errorFromErrno(e));
        std::uint64_t backupLength = 0;
        if (int e = io.length(backup, backupLength))
            return fail(errorFromErrno(e));
        if (!IsOldLayoutLength(backupLength))
            return fail(vb::VbError(kErrBadRecordLength, "Lunghezza di record non valida"));
        const std::size_t count = (backupLength - kFrzHeaderSize) / kFrzRecordOldSize;

        if (int e = io.createNew(sFile, out))
            return fail(errorFromErrno(e));
        created = true;
        // The file keeps who may read and write it; a file system without modes keeps its own.
        (void)io.copyMode(in, out);

        FrzHeader header;
        if (int e = io.readAt(in, 0, header.bytes.data(), header.bytes.size()))
            return fail(errorFromErrno(e));
        // One buffer for both: the old records are read into its tail and converted forward,
        // each new record landing only on old records already converted.
        RecordBuffer records(count * kFrzRecordNewSize);
        std::uint8_t* oldRecords = records.data() + count * (kFrzRecordNewSize - kFrzRecordOldSize);
        if (int e = io.readAt(in, kFrzHeaderSize, oldRecords, count * kFrzRecordOldSize))
            return fail(errorFromErrno(e));
        ConvertiRecords(oldRecords, records.data(), count);

        if (int e = io.writeAt(out, 0, header.bytes.data(), header.bytes.size()))
            return fail(errorFromErrno(e));
        if (int e = io.writeAt(out, kFrzHeaderSize, records.data(), records.size()))
            return fail(errorFromErrno(e));
        // The backup may go only once the new content and its name would survive a crash.
        if (int e = io.sync(out))
            return fail(errorFromErrno(e));
        const FrzIo::Handle written = out;
        out = -1;
        if (int e = io.close(written))
            return fail(errorFromErrno(e));
        if (int e = io.syncFolder(folderOf(sFile)))
            return fail(errorFromErrno(e));
        const FrzIo::Handle backupHandle = in;
        in = -1;
        io.close(backupHandle);
    } catch (const std::bad_alloc&) {
        return fail(vb::VbError(vb::ErrOutOfMemory));
    }

    EliminaFile(backup, io);
    ++n;
    return std::nullopt;
}
