#include "converter/engine/ConvertiFile.h"

#include "converter/engine/FrzLayout.h"
#include "converter/engine/Recupero.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <new>
#include <vector>

namespace {

constexpr int kErrBadRecordLength = 59;

// The records are converted this many at a time, through one buffer the batch keeps: a large
// file never needs memory of its size, and the buffer's pages stay mapped from file to file.
constexpr std::size_t kFrzRecordsPerPass = 512;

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

// A file whose new content is written and waits for the rest of its batch.
struct FrzLotto::Attesa {
    std::size_t esito = 0; // its place in m_esiti
    std::string target;    // the file rewritten (a link's file)
    std::string folder;
    std::string backup;
    std::string temp;
    std::string fileShown;
    std::string writing;
    std::string backupShown;
    bool haveBackup = false;
    bool created = false;
    FrzIo::Handle in = -1;
    FrzIo::Handle out = -1;
    FrzFileStamp read;
    std::uint64_t bytes = 0;
    bool renamed = false;

    vb::VbError changed() const {
        return vb::VbError(kFrzErrModificato,
                           "File modificato durante la conversione, lasciato com'era: " +
                               fileShown);
    }
};

FrzLotto::FrzLotto(FrzIo& io, std::size_t maxFile, std::uint64_t maxByte)
    : m_io(io), m_maxFile(std::max<std::size_t>(maxFile, 1)), m_maxByte(maxByte) {}

FrzLotto::~FrzLotto() {
    // A flush still going uses the handles: it ends before they are closed.
    if (!m_inVolo.empty() && !m_subito)
        (void)m_io.syncAllWait();
    for (auto* waiting : {&m_inVolo, &m_attese})
        for (auto& a : *waiting)
            (void)lascia(*a, vb::VbError(vb::ErrPathAccess));
    m_io.removeWait();
}

// Before the rename the file under its own name was never touched: dropping what its
// conversion made leaves it exactly as it was.
vb::VbError FrzLotto::lascia(Attesa& a, vb::VbError err) {
    if (a.out >= 0)
        (void)m_io.close(a.out);
    if (a.in >= 0)
        (void)m_io.close(a.in);
    a.out = a.in = -1;
    if (a.created)
        (void)m_io.remove(a.temp);
    if (a.haveBackup)
        (void)m_io.remove(a.backup);
    a.created = a.haveBackup = false;
    return err;
}

FrzLotto::Passo FrzLotto::prepara(FrzEsitoFile& esito, Attesa& a) {
    FrzIo& io = m_io;
    const std::string& sFile = esito.file;
    const std::string shown = NomeLeggibile(FrzBaseName(sFile));
    const auto finito = [&](vb::Result<void> r) {
        esito.esito = std::move(r);
        return Passo::Finito;
    };
    const auto measured = io.info(sFile);
    if (!measured)
        return finito(about(measured.error(), shown));
    const std::uint64_t length = measured->size;
    // A header alone is the same in both layouts: nothing to rewrite.
    if (!IsOldLayoutLength(length) || length == kFrzHeaderSize) {
        if (!IsNewLayoutLength(length))
            esito.motivo = lengthNote(length);
        return finito(vb::success());
    }
    // A new file of 183·k records has an old-layout length too: only the content tells.
    if (IsNewLayoutLength(length)) {
        std::vector<std::uint8_t> data;
        try {
            if (const auto read = readWhole(io, sFile, length, data); !read)
                return finito(about(read.error(), shown));
        } catch (const std::bad_alloc&) {
            return finito(about(vb::VbError(vb::ErrOutOfMemory), shown));
        }
        const std::uint8_t* records = data.data() + kFrzHeaderSize;
        const std::size_t bytes = data.size() - kFrzHeaderSize;
        if (!RecordsAreOnlyOld(records, bytes)) {
            const bool fitsOld = ContentFitsOldLayout(records, bytes / kFrzRecordOldSize);
            const bool fitsNew = ContentFitsNewLayout(records, bytes / kFrzRecordNewSize);
            if (fitsOld)
                esito.motivo = "contenuto valido in entrambi i formati: non si pu\u00f2 dire se "
                               "vada aggiornato";
            else if (!fitsNew)
                esito.motivo = "contenuto non valido in nessuno dei due formati";
            return finito(vb::success());
        }
    }

    // A symbolic link stays a link: the file it points at is the one rewritten, and its
    // backup and new content are made beside it. The folder is resolved once a batch, and a
    // name that is no link names a file of that folder; Windows gives a name back as the folder
    // spells it (its letter case), so there every name is resolved.
    const std::string listed = FrzFolderOf(sFile);
    if (m_cartellaReale.empty() || m_cartella != listed) {
        const auto r = io.resolve(listed);
        m_cartella = listed;
        m_cartellaReale = r ? *r : std::string();
    }
    const std::string& realFolder = m_cartellaReale;
#ifdef _WIN32
    constexpr bool kOgniNome = true;
#else
    constexpr bool kOgniNome = false;
#endif
    if (measured->isLink || realFolder.empty() || kOgniNome) {
        const auto resolved = io.resolve(sFile);
        if (!resolved)
            return finito(about(resolved.error(), shown));
        a.target = *resolved;
    } else {
        a.target = (realFolder == "/" ? realFolder : realFolder + "/") + FrzBaseName(sFile);
    }
    const std::string& target = a.target;
    // Two names of one file in a batch: the second is looked at once the first is done, when
    // it reads as the new layout, as it would after the first in a run of single files.
    for (const auto* waiting : {&m_inVolo, &m_attese})
        for (const auto& other : *waiting)
            if (other->target == target)
                return Passo::DopoIlLotto;
    a.folder = FrzFolderOf(target);
    const bool besideList = !realFolder.empty() && a.folder == realFolder;
    const auto nameOf = [&](const std::string& path) {
        return NomeLeggibile(besideList ? FrzBaseName(path) : path);
    };
    a.fileShown = besideList && FrzBaseName(target) == FrzBaseName(sFile)
                      ? shown
                      : shown + " (collegamento a " + NomeLeggibile(target) + ")";
    const FrzNomiAppoggio appoggio = NomiAppoggio(target);
    a.backup = appoggio.backup;
    a.temp = appoggio.temp;
    a.backupShown = nameOf(a.backup);
    a.writing = a.fileShown + " (scrittura di " + nameOf(a.temp) + ")";
    const std::string& fileShown = a.fileShown;
    const std::string& writing = a.writing;

    // The same file, converted again since its batch: its old backup must be gone first.
    if (std::binary_search(m_removing.begin(), m_removing.end(), a.backup)) {
        io.removeWait();
        m_removing.clear();
    }
    const auto fail = [&](vb::VbError err) { return finito(lascia(a, std::move(err))); };

    // The file as it was read: any write after that is missing from the new content.
    try {
        // Opened before anything is made beside it: a file another program holds is left
        // alone with nothing added, even where that program's handle would also keep a second
        // name from going.
        const auto opened = io.openRead(target);
        if (!opened)
            return fail(about(opened.error(), fileShown));
        a.in = *opened;

        // The backup is a second name of the old content, never a copy: it costs nothing and
        // at no moment is it the only whole file. Without hard links the rename alone keeps the
        // file whole.
        const auto linked = io.linkNoReplace(target, a.backup);
        if (!linked) {
            if (linked.error().number() == vb::ErrFileExists)
                return fail(about(vb::VbError(vb::ErrFileExists),
                                  a.backupShown + " (copia di riserva di " + shown + ")"));
            return fail(about(linked.error(), fileShown));
        }
        a.haveBackup = *linked;
        const auto stamped = io.stampOpen(a.in);
        if (!stamped)
            return fail(about(stamped.error(), fileShown));
        a.read = *stamped;
        if (!IsOldLayoutLength(a.read.size))
            return fail(length == a.read.size ? about(vb::VbError(kErrBadRecordLength,
                                                                  "Lunghezza di record non valida"),
                                                      fileShown)
                                              : a.changed());
        const std::size_t count = (a.read.size - kFrzHeaderSize) / kFrzRecordOldSize;

        const auto made = io.createNew(a.temp);
        if (!made) {
            if (made.error().number() == vb::ErrFileExists)
                return fail(about(vb::VbError(vb::ErrFileExists),
                                  nameOf(a.temp) + " (conversione interrotta di " + shown + ")"));
            return fail(about(made.error(), writing));
        }
        a.out = *made;
        a.created = true;
        // The file keeps its owner, group and modes; a file system without them keeps its own.
        (void)io.copyAccess(a.in, a.out);

        FrzHeader header;
        if (const auto r = io.readAt(a.in, 0, header.bytes.data(), header.bytes.size()); !r)
            return fail(about(r.error(), fileShown));
        // One buffer for both: the old records are read into its tail and converted forward,
        // each new record landing only on old records already converted.
        m_buffer.resize(std::min(count, kFrzRecordsPerPass) * kFrzRecordNewSize);
        std::size_t done = 0;
        do {
            const std::size_t n = std::min(count - done, kFrzRecordsPerPass);
            std::uint8_t* records = m_buffer.data();
            std::uint8_t* oldRecords = records + n * (kFrzRecordNewSize - kFrzRecordOldSize);
            if (const auto r = io.readAt(a.in, kFrzHeaderSize + done * kFrzRecordOldSize,
                                         oldRecords, n * kFrzRecordOldSize);
                !r)
                return fail(about(r.error(), fileShown));
            ConvertiRecords(oldRecords, records, n);
            if (done == 0)
                if (const auto r = io.writeAt(a.out, 0, header.bytes.data(), header.bytes.size());
                    !r)
                    return fail(about(r.error(), writing));
            if (const auto r = io.writeAt(a.out, kFrzHeaderSize + done * kFrzRecordNewSize, records,
                                          n * kFrzRecordNewSize);
                !r)
                return fail(about(r.error(), writing));
            done += n;
        } while (done < count);
        a.bytes = kFrzHeaderSize + count * kFrzRecordNewSize;
    } catch (const std::bad_alloc&) {
        return fail(about(vb::VbError(vb::ErrOutOfMemory), fileShown));
    }
    return Passo::InAttesa;
}

std::vector<FrzEsitoFile> FrzLotto::aggiungi(const std::string& sFile) {
    // The batch flushed meanwhile takes its names now, and its old contents go while this one
    // is made.
    if (!m_inVolo.empty() && m_io.syncAllReady())
        finisciLotto(false);
    FrzEsitoFile esito;
    esito.file = sFile;
    m_esiti.push_back(std::move(esito));
    auto a = std::make_unique<Attesa>();
    a->esito = m_esiti.size() - 1;
    Passo passo = prepara(m_esiti.back(), *a);
    if (passo == Passo::DopoIlLotto) {
        chiudiLotto(false);
        *a = Attesa();
        a->esito = m_esiti.size() - 1;
        passo = prepara(m_esiti.back(), *a);
    }
    if (passo == Passo::InAttesa) {
        m_byte += a->bytes;
        m_attese.push_back(std::move(a));
        if (m_attese.size() >= m_maxFile || m_byte >= m_maxByte)
            avviaLotto(false);
    }
    return pronti();
}

std::vector<FrzEsitoFile> FrzLotto::concludi() {
    chiudiLotto(true);
    m_io.removeWait();
    m_removing.clear();
    return pronti();
}

std::vector<FrzEsitoFile> FrzLotto::pronti() {
    // Given back in order: a file done is held until every file before it is.
    const std::size_t ready = !m_inVolo.empty()   ? m_inVolo.front()->esito
                              : !m_attese.empty() ? m_attese.front()->esito
                                                  : m_esiti.size();
    std::vector<FrzEsitoFile> out(std::make_move_iterator(m_esiti.begin()),
                                  std::make_move_iterator(m_esiti.begin() + ready));
    m_esiti.erase(m_esiti.begin(), m_esiti.begin() + ready);
    for (auto* waiting : {&m_inVolo, &m_attese})
        for (auto& a : *waiting)
            a->esito -= ready;
    return out;
}

void FrzLotto::chiudiLotto(bool ultimo) {
    avviaLotto(true);
    finisciLotto(ultimo);
}

void FrzLotto::avviaLotto(bool subito) {
    // One flush at a time: the batch before takes its names first.
    finisciLotto(false);
    if (m_attese.empty())
        return;
    m_inVolo = std::move(m_attese);
    m_attese.clear();
    m_byte = 0;
    m_cartellaReale.clear();
    // The new contents must be on stable storage before they take their files' names; the next
    // batch is made meanwhile, unless the flush is waited for at once.
    std::vector<FrzIo::Handle> outs;
    for (const auto& a : m_inVolo)
        outs.push_back(a->out);
    m_subito = subito;
    if (subito)
        m_flush = m_io.syncAll(outs);
    else
        m_io.syncAllLater(outs);
}

void FrzLotto::finisciLotto(bool ultimo) {
    if (m_inVolo.empty())
        return;
    FrzIo& io = m_io;
    const auto esito = [&](const Attesa& a) -> vb::Result<void>& { return m_esiti[a.esito].esito; };
    std::vector<Attesa*> alive;
    for (auto& a : m_inVolo)
        alive.push_back(a.get());
    const auto keep = [&](auto stillAlive) {
        alive.erase(
            std::remove_if(alive.begin(), alive.end(), [&](Attesa* a) { return !stillAlive(*a); }),
            alive.end());
    };

    const std::vector<vb::Result<void>> synced = m_subito ? std::move(m_flush) : io.syncAllWait();
    for (std::size_t i = 0; i < alive.size(); ++i)
        if (!synced[i])
            esito(*alive[i]) = lascia(*alive[i], about(synced[i].error(), alive[i]->writing));
    keep([&](Attesa& a) {
        if (!esito(a))
            return false;
        const FrzIo::Handle written = a.out;
        a.out = -1;
        if (const auto r = io.close(written); !r) {
            esito(a) = lascia(a, about(r.error(), a.writing));
            return false;
        }
        const FrzIo::Handle source = a.in;
        a.in = -1;
        (void)io.close(source);
        return true;
    });

    // Written to (appended, rewritten, replaced) since it was read: the new content would lose
    // what was written, so the file stays as it is now.
    std::vector<std::string> folders;
    keep([&](Attesa& a) {
        const auto now = io.stamp(a.target);
        if (!now) {
            esito(a) = lascia(a, about(now.error(), a.fileShown));
            return false;
        }
        if (*now != a.read) {
            esito(a) = lascia(a, a.changed());
            return false;
        }
        if (const auto r = io.replace(a.temp, a.target); !r) {
            esito(a) = lascia(a, about(r.error(), a.writing));
            return false;
        }
        a.created = false;
        a.renamed = true;
        if (std::find(folders.begin(), folders.end(), a.folder) == folders.end())
            folders.push_back(a.folder);
        return true;
    });

    // One flush of each folder for all of its new names.
    for (const std::string& folder : folders) {
        const auto r = io.syncFolder(folder);
        if (r)
            continue;
        // The new names might not survive a crash: back to the old contents while their second
        // names still hold them. Should that fail too, the backups stay for the next run.
        bool back = false;
        for (Attesa* a : alive) {
            if (a->folder != folder)
                continue;
            if (a->haveBackup && io.replace(a->backup, a->target))
                back = true;
            esito(*a) = about(r.error(), "cartella di " + a->fileShown);
        }
        if (back)
            (void)io.syncFolder(folder);
    }
    keep([&](Attesa& a) { return static_cast<bool>(esito(a)); });

    std::vector<std::string> backups;
    for (Attesa* a : alive) {
        if (a->haveBackup) {
            // A write that came between the check and the rename went to the old file, which
            // its second name still holds: it goes back under the file's name, whole.
            const auto old = io.stamp(a->backup);
            if (old && *old != a->read) {
                if (const auto r = io.replace(a->backup, a->target); !r) {
                    esito(*a) = about(r.error(), a->fileShown +
                                                     " (modificato durante la conversione: il "
                                                     "contenuto completo \u00e8 in " +
                                                     a->backupShown + ")");
                    continue;
                }
                (void)io.syncFolder(a->folder);
                esito(*a) = a->changed();
                continue;
            }
            backups.push_back(a->backup);
        }
        m_esiti[a->esito].convertito = true;
    }
    // Their new contents are in place for good: the old ones go, every error ignored, while the
    // next batch is made (freeing a file's blocks may wait on the device); those of the batch
    // before are gone first. The run's last batch has nothing left to do meanwhile.
    m_inVolo.clear();
    io.removeWait();
    m_removing.clear();
    if (backups.empty())
        return;
    if (ultimo) {
        (void)io.removeAll(backups);
        return;
    }
    io.removeLater(backups);
    std::sort(backups.begin(), backups.end());
    m_removing = std::move(backups);
}

vb::Result<void> ConvertiFile(const std::string& sFile, std::int32_t& n, std::int32_t& nn,
                              FrzIo& io, std::string* skipped) {
    if (skipped)
        skipped->clear();
    // A batch of one, flushed by concludi on the spot: nothing to do meanwhile.
    FrzLotto lotto(io, 2);
    std::vector<FrzEsitoFile> done = lotto.aggiungi(sFile);
    for (FrzEsitoFile& e : lotto.concludi())
        done.push_back(std::move(e));
    FrzEsitoFile& esito = done.front();
    if (!esito.esito)
        return esito.esito;
    ++(esito.convertito ? n : nn);
    if (skipped)
        *skipped = esito.motivo;
    return vb::success();
}
