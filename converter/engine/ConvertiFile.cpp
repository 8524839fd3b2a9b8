#include "converter/engine/ConvertiFile.h"

#include "converter/engine/FrzLayout.h"
#include "converter/engine/Recupero.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <new>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#define FRZ_HAVE_MMAP 1
#endif

namespace {

constexpr int kErrBadRecordLength = 59;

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
vb::Result<void> readWhole(FrzIo& io, const std::string& path, std::uint64_t length,
                           std::vector<std::uint8_t>& out) {
    const auto h = io.openRead(path);
    if (!h)
        return h.error();
    out.resize(length);
    const auto read = io.readAt(*h, 0, out.data(), out.size());
    const auto closed = io.close(*h);
    return read ? closed : read;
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

} // namespace

FrzNomiAppoggio NomiAppoggio(const std::string& path) {
    const std::string name = FrzBaseName(path);
    const std::size_t longest =
        std::max(sizeof kFrzBackupSuffix, sizeof kFrzTempSuffix) - 1; // without the NUL
    if (name.size() + longest <= kFrzMaxNome)
        return {path + kFrzBackupSuffix, path + kFrzTempSuffix, false};
    // 64-bit FNV-1a: two long names of one folder meeting on one hash is out of reach, and
    // the recovery checks the content before it acts on a name anyway.
    std::uint64_t h = 14695981039346656037ull;
    for (const unsigned char c : name) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    const std::string folder = FrzFolderOf(path);
    const std::string stem =
        (folder == "/" ? folder : folder + "/") + ".frelando-" + std::string(hex);
    return {stem + ".bak", stem + ".tmp", true};
}

bool IsNomeAppoggioCorto(const std::string& name) {
    constexpr std::size_t kPrefix = 10; // ".frelando-"
    if (name.size() != kPrefix + 16 + 4 || name.compare(0, kPrefix, ".frelando-") != 0)
        return false;
    const std::string tail = name.substr(kPrefix + 16);
    if (tail != ".bak" && tail != ".tmp")
        return false;
    return std::all_of(name.begin() + kPrefix, name.begin() + kPrefix + 16,
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// What separates a path's components: Windows takes the backslash too.
#ifdef _WIN32
constexpr const char* kSeparatori = "/\\";
#else
constexpr const char* kSeparatori = "/";
#endif

std::string FrzBaseName(const std::string& path) {
    const auto slash = path.find_last_of(kSeparatori);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FrzFolderOf(const std::string& path) {
    const auto slash = path.find_last_of(kSeparatori);
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    // "C:" alone is the drive's current folder, not its root.
    if (slash == 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])))
        return path.substr(0, slash) + "/";
    return path.substr(0, slash);
}

void EliminaFile(const std::string& path, FrzIo& io) {
    (void)io.remove(path);
}

vb::Result<void> ConvertiFile(const std::string& sFile, std::int32_t& n, std::int32_t& nn,
                              FrzIo& io, std::string* skipped) {
    const std::string shown = NomeLeggibile(FrzBaseName(sFile));
    if (skipped)
        skipped->clear();
    const auto measured = io.length(sFile);
    if (!measured)
        return about(measured.error(), shown);
    const std::uint64_t length = *measured;
    // A header alone is the same in both layouts: nothing to rewrite.
    if (!IsOldLayoutLength(length) || length == kFrzHeaderSize) {
        if (skipped && !IsNewLayoutLength(length))
            *skipped = lengthNote(length);
        ++nn;
        return vb::success();
    }
    // A new file of 183·k records has an old-layout length too: only the content tells.
    if (IsNewLayoutLength(length)) {
        std::vector<std::uint8_t> data;
        try {
            if (const auto read = readWhole(io, sFile, length, data); !read)
                return about(read.error(), shown);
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
                           "vada aggiornato";
            else if (skipped && !fitsNew)
                *skipped = "contenuto non valido in nessuno dei due formati";
            ++nn;
            return vb::success();
        }
    }

    // A symbolic link stays a link: the file it points at is the one rewritten, and its
    // backup and new content are made beside it.
    const auto resolved = io.resolve(sFile);
    if (!resolved)
        return about(resolved.error(), shown);
    const std::string& target = *resolved;
    const auto realFolder = io.resolve(FrzFolderOf(sFile));
    const std::string folder = FrzFolderOf(target);
    const bool besideList = realFolder && folder == *realFolder;
    const auto nameOf = [&](const std::string& path) {
        return NomeLeggibile(besideList ? FrzBaseName(path) : path);
    };
    const std::string fileShown = besideList && FrzBaseName(target) == FrzBaseName(sFile)
                                      ? shown
                                      : shown + " (collegamento a " + NomeLeggibile(target) + ")";
    const FrzNomiAppoggio appoggio = NomiAppoggio(target);
    const std::string& backup = appoggio.backup;
    const std::string& temp = appoggio.temp;
    const std::string writing = fileShown + " (scrittura di " + nameOf(temp) + ")";
    const vb::VbError changed(kFrzErrModificato,
                              "File modificato durante la conversione, lasciato com'era: " +
                                  fileShown);

    // The backup is a second name of the old content, never a copy: it costs nothing and at
    // no moment is it the only whole file. Without hard links the rename alone keeps the file
    // whole.
    const auto linked = io.linkNoReplace(target, backup);
    if (!linked) {
        if (linked.error().number() == vb::ErrFileExists)
            return about(vb::VbError(vb::ErrFileExists),
                         nameOf(backup) + " (copia di riserva di " + shown + ")");
        return about(linked.error(), fileShown);
    }
    const bool haveBackup = *linked;

    FrzIo::Handle in = -1;
    FrzIo::Handle out = -1;
    bool created = false;
    // Before the rename the file under its own name was never touched: dropping what this
    // conversion made leaves it exactly as it was.
    auto fail = [&](vb::VbError err) -> vb::Result<void> {
        if (out >= 0)
            (void)io.close(out);
        if (in >= 0)
            (void)io.close(in);
        if (created)
            (void)io.remove(temp);
        if (haveBackup)
            (void)io.remove(backup);
        return err;
    };

    // The file as it was read: any write after that is missing from the new content.
    FrzFileStamp read;
    try {
        const auto opened = io.openRead(target);
        if (!opened)
            return fail(about(opened.error(), fileShown));
        in = *opened;
        const auto stamped = io.stampOpen(in);
        if (!stamped)
            return fail(about(stamped.error(), fileShown));
        read = *stamped;
        if (!IsOldLayoutLength(read.size))
            return fail(length == read.size ? about(vb::VbError(kErrBadRecordLength,
                                                                "Lunghezza di record non valida"),
                                                    fileShown)
                                            : changed);
        const std::size_t count = (read.size - kFrzHeaderSize) / kFrzRecordOldSize;

        const auto made = io.createNew(temp);
        if (!made) {
            if (made.error().number() == vb::ErrFileExists)
                return fail(about(vb::VbError(vb::ErrFileExists),
                                  nameOf(temp) + " (conversione interrotta di " + shown + ")"));
            return fail(about(made.error(), writing));
        }
        out = *made;
        created = true;
        // The file keeps its owner, group and modes; a file system without them keeps its own.
        (void)io.copyAccess(in, out);

        FrzHeader header;
        if (const auto r = io.readAt(in, 0, header.bytes.data(), header.bytes.size()); !r)
            return fail(about(r.error(), fileShown));
        // One buffer for both: the old records are read into its tail and converted forward,
        // each new record landing only on old records already converted.
        RecordBuffer records(count * kFrzRecordNewSize);
        std::uint8_t* oldRecords = records.data() + count * (kFrzRecordNewSize - kFrzRecordOldSize);
        if (const auto r = io.readAt(in, kFrzHeaderSize, oldRecords, count * kFrzRecordOldSize); !r)
            return fail(about(r.error(), fileShown));
        ConvertiRecords(oldRecords, records.data(), count);

        if (const auto r = io.writeAt(out, 0, header.bytes.data(), header.bytes.size()); !r)
            return fail(about(r.error(), writing));
        if (const auto r = io.writeAt(out, kFrzHeaderSize, records.data(), records.size()); !r)
            return fail(about(r.error(), writing));
        // The new content must be on stable storage before it takes the file's name.
        if (const auto r = io.sync(out); !r)
            return fail(about(r.error(), writing));
        const FrzIo::Handle written = out;
        out = -1;
        if (const auto r = io.close(written); !r)
            return fail(about(r.error(), writing));
        const FrzIo::Handle source = in;
        in = -1;
        (void)io.close(source);
    } catch (const std::bad_alloc&) {
        return fail(about(vb::VbError(vb::ErrOutOfMemory), fileShown));
    }

    // Written to (appended, rewritten, replaced) since it was read: the new content would lose
    // what was written, so the file stays as it is now.
    const auto now = io.stamp(target);
    if (!now)
        return fail(about(now.error(), fileShown));
    if (*now != read)
        return fail(changed);

    if (const auto r = io.replace(temp, target); !r)
        return fail(about(r.error(), writing));
    created = false;
    if (const auto r = io.syncFolder(folder); !r) {
        // The new name might not survive a crash: go back to the old content while its second
        // name still holds it. Should that fail too, the backup stays for the next run.
        if (haveBackup && io.replace(backup, target))
            (void)io.syncFolder(folder);
        return about(r.error(), "cartella di " + fileShown);
    }
    if (haveBackup) {
        // A write that came between the check and the rename went to the old file, which its
        // second name still holds: it goes back under the file's name, whole.
        const auto old = io.stamp(backup);
        if (old && *old != read) {
            if (const auto r = io.replace(backup, target); !r)
                return about(r.error(), fileShown +
                                            " (modificato durante la conversione: il "
                                            "contenuto completo \u00e8 in " +
                                            nameOf(backup) + ")");
            (void)io.syncFolder(folder);
            return changed;
        }
        EliminaFile(backup, io);
    }
    ++n;
    return vb::success();
}
