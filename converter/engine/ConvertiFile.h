#pragma once

#include "converter/engine/FrzIo.h"
#include "core/Result.h"

#include <cstdint>
#include <string>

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

// Deletes a file; every error is ignored.
void EliminaFile(const std::string& path, FrzIo& io = defaultFrzIo());

// The last component of a path.
std::string FrzBaseName(const std::string& path);
// The folder of a path ("." for a bare name).
std::string FrzFolderOf(const std::string& path);
