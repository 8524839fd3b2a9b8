#pragma once

#include "converter/engine/FrzIo.h"
#include "core/Result.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Beside a file being converted, until the new content takes its name. Never matches "*.frz".
inline constexpr char kFrzTempSuffix[] = ".frelando.tmp";
// The backup: a second name of the old content while the new one replaces it.
inline constexpr char kFrzBackupSuffix[] = ".bak";
// The longest name a folder holds.
inline constexpr std::size_t kFrzMaxNome = 255;
// The file changed while it was converted: it is left as it is now.
inline constexpr int kFrzErrModificato = 1101;

// The names beside a file that its conversion uses: "<name>.bak" and "<name>.frelando.tmp",
// or, for a name too long to take the suffix, ".frelando-<hash of the name>.bak" and ".tmp",
// which the recovery finds again from the file's name.
struct FrzNomiAppoggio {
    std::string backup;
    std::string temp;
    bool corti = false; // the short, hashed names
};
FrzNomiAppoggio NomiAppoggio(const std::string& path);
// Whether a name in a folder is one of the short names above.
bool IsNomeAppoggioCorto(const std::string& name);

// Converts the formation file `sFile` from the old layout to the new one.
// On success exactly one counter is incremented: `n` (converted) or `nn` (nothing to update).
// On failure neither moves, the file is left as it was under its own name, and the error,
// naming the file in the way, is returned for the window to report.
//
// A file that changes while it is converted (its size, its modification time, or another file
// put under its name) is left as it is then, and error kFrzErrModificato names it.
//
// A file is converted only when its length fits the old layout, it holds at least one record,
// and, when its length fits the new layout as well, its content fits only the old one.
// The new content is written beside the file and takes its name in one rename once it is on
// stable storage, so at no instant is the file missing or incomplete. A symbolic link stays
// a link: the file it points at is converted.
//
// `skipped`, when given, receives why a file counted in `nn` is no formation file of either
// layout ("" for one already in the new layout or holding no records).
vb::Result<void> ConvertiFile(const std::string& sFile, std::int32_t& n, std::int32_t& nn,
                              FrzIo& io = defaultFrzIo(), std::string* skipped = nullptr);

// What became of one file of a batch, as ConvertiFile tells it.
struct FrzEsitoFile {
    std::string file;        // as it was given
    vb::Result<void> esito;  // the error naming the file, when it failed
    bool convertito = false; // on success: rewritten in the new layout (else counted in nn)
    std::string motivo;      // why a file counted in nn is no formation ("" otherwise)
};

// How many files, and how many bytes of new content, a batch takes at most before it is
// flushed: every file waiting holds two handles open, and the next batch is made while one is
// flushed.
inline constexpr std::size_t kFrzLottoFile = 128;
inline constexpr std::uint64_t kFrzLottoByte = 64ull << 20;

// Converts files as ConvertiFile does, a batch at a time: the new contents of a batch are
// written beside their files, flushed to stable storage together, then each takes its file's
// name, and each folder is flushed once for the whole batch. The next batch is made while one
// is flushed, and while the old contents of the one before are removed. Every file still ends
// whole, old or new, and each one is reported on its own, exactly as ConvertiFile reports it.
class FrzLotto {
public:
    explicit FrzLotto(FrzIo& io = defaultFrzIo(), std::size_t maxFile = kFrzLottoFile,
                      std::uint64_t maxByte = kFrzLottoByte);
    // Files still waiting are dropped: left as they were, nothing of theirs stays behind.
    ~FrzLotto();
    FrzLotto(const FrzLotto&) = delete;
    FrzLotto& operator=(const FrzLotto&) = delete;

    // Takes the next file. Gives back the files whose conversion ended, in the order they were
    // given: a file waiting for its batch holds back those after it until the batch is done.
    std::vector<FrzEsitoFile> aggiungi(const std::string& sFile);
    // Finishes the files still waiting and gives them back.
    std::vector<FrzEsitoFile> concludi();

private:
    struct Attesa;
    enum class Passo { Finito, InAttesa, DopoIlLotto };

    Passo prepara(FrzEsitoFile& esito, Attesa& a);
    // Flushes the batch being made and waits for it to be done (with its removals, when it is
    // the run's last).
    void chiudiLotto(bool ultimo);
    // Starts flushing the batch being made, once the one before is done; `subito` waits for
    // the flush.
    void avviaLotto(bool subito);
    // Waits for the batch being flushed and gives its files their new contents; the old ones
    // are removed in the background, or at once for the run's last batch.
    void finisciLotto(bool ultimo);
    vb::VbError lascia(Attesa& a, vb::VbError err);
    std::vector<FrzEsitoFile> pronti();

    FrzIo& m_io;
    std::size_t m_maxFile;
    std::uint64_t m_maxByte;
    std::uint64_t m_byte = 0;
    // Every file given and not yet given back; those of the batch being flushed, and those of
    // the batch being made, come after it.
    std::vector<FrzEsitoFile> m_esiti;
    std::vector<std::unique_ptr<Attesa>> m_inVolo;
    std::vector<std::unique_ptr<Attesa>> m_attese;
    // Whether the batch being flushed was flushed at once, and the outcome then.
    bool m_subito = false;
    std::vector<vb::Result<void>> m_flush;
    std::vector<std::uint8_t> m_buffer;
    // The folder of the last file given, as given and with every link followed ("" until known).
    std::string m_cartella;
    std::string m_cartellaReale;
    // The backups of the last batch, perhaps still being removed (sorted).
    std::vector<std::string> m_removing;
};

// Deletes a file; every error is ignored.
void EliminaFile(const std::string& path, FrzIo& io = defaultFrzIo());

// The last component of a path.
std::string FrzBaseName(const std::string& path);
// The folder of a path ("." for a bare name).
std::string FrzFolderOf(const std::string& path);
