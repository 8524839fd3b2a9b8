/*
 * Puts a folder back in order after an interrupted conversion, and words the closing summary of a
 * run. RecuperaCartella lists the folder once, finds backups and unfinished outputs by name, and
 * hands each to Recovery, which compares a file with what ConvertedFile makes of its backup.
 * Backups are settled first, because an unfinished output is removed only beside a file that
 * exists. Outcomes gather in one FrzResoconto, where leftovers that cannot be settled are listed
 * as Indeciso; TestoFine turns such a report into text.
 */
#include "converter/engine/Recupero.h"

#include "converter/engine/ConvertiFile.h"
#include "converter/engine/FrzLayout.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <new>

namespace {

using Bytes = std::vector<std::uint8_t>;

bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() &&
           s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// "*.frz" matches "A.FRZ" too, as in the file list.
bool isFrzName(const std::string& s) {
    if (s.size() <= 4)
        return false;
    std::string tail = s.substr(s.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return tail == ".frz";
}

// Length of the valid UTF-8 sequence at `p`, or 0.
std::size_t utf8Sequence(const unsigned char* p, std::size_t left) {
    // `left` must be at least 1, as the first byte is read unasked. lo and hi bound the second
    // byte alone, which is where overlong forms and values past U+10FFFF show; C0, C1 and F5 to FF
    // can start no sequence.
    const unsigned char c = p[0];
    if (c < 0x80)
        return 1;
    std::size_t len = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0)
            lo = 0xA0;
        if (c == 0xED)
            hi = 0x9F; // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0)
            lo = 0x90;
        if (c == 0xF4)
            hi = 0x8F;
    } else {
        return 0;
    }
    if (left < len || p[1] < lo || p[1] > hi)
        return 0;
    for (std::size_t k = 2; k < len; ++k)
        if (p[k] < 0x80 || p[k] > 0xBF)
            return 0;
    return len;
}

bool isValidText(const std::string& s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    for (std::size_t at = 0; at < s.size();) {
        const std::size_t len = utf8Sequence(p + at, s.size() - at);
        if (len == 0)
            return false;
        at += len;
    }
    return true;
}

vb::Result<void> readAll(FrzIo& io, const std::string& path, Bytes& out) {
    const auto length = io.length(path);
    if (!length)
        return length.error();
    const auto h = io.openRead(path);
    if (!h)
        return h.error();
    // The handle is already open, so running out of memory has to close it before returning.
    try {
        out.resize(*length);
    } catch (const std::bad_alloc&) {
        (void)io.close(*h);
        return vb::VbError(vb::ErrOutOfMemory);
    }
    const auto read = io.readAt(*h, 0, out.data(), out.size());
    const auto closed = io.close(*h);
    // A read error outranks a close error, but a failed close alone still makes the call fail.
    return read ? closed : read;
}

// Settles one leftover per call and adds one entry to the report: through done when something on
// disk changed, through undecided when nothing did, a failed move or removal included. The io and
// the report are held by reference and must outlive the object.
class Recovery {
public:
    Recovery(FrzIo& io, FrzResoconto& out) : m_io(io), m_out(out) {}

    // `file` and its backup `bak`; `shown` and `bakShown` name them in the report.
    void backup(const std::string& file, const std::string& bak, const std::string& shown,
                const std::string& bakShown) {
        const auto bakInfo = m_io.info(bak);
        if (!bakInfo)
            return undecided(bakShown, "non leggibile: lasciato com'\u00e8");
        const FrzFileInfo& bi = *bakInfo;
        const auto fileInfo = m_io.info(file);
        // Only a file known to be missing may have its backup moved in. Any other error leaves its
        // state open, and then both files are left alone below.
        const bool fileMissing = !fileInfo && fileInfo.error().number() == vb::ErrFileNotFound;
        // This must come before the contents are compared: there the two names would look like an
        // identical copy and end as undecided.
        if (fileInfo && fileInfo->device == bi.device && fileInfo->inode == bi.inode) {
            // A second name of the same file: a conversion stopped before the new content
            // took the file's name.
            if (!m_io.remove(bak))
                return undecided(bakShown,
                                 "secondo nome di " + shown + " che non si pu\u00f2 togliere");
            return done(FrzRecupero::Esito::Ripulito, shown,
                        "tolto " + bakShown +
                            " rimasto da una conversione interrotta; il file \u00e8 intatto");
        }
        if (!fileInfo && !fileMissing)
            return undecided(shown,
                             "non leggibile, accanto a " + bakShown + ": lasciati com'erano");

        Bytes old;
        if (!readAll(m_io, bak, old))
            return undecided(bakShown, "non leggibile: lasciato com'\u00e8");
        // ConvertedFile below relies on this test for a valid length.
        if (!FileNeedsConversion(old.data(), old.size()))
            return undecided(bakShown,
                             "non \u00e8 una formazione del vecchio formato: lasciato com'\u00e8");

        if (fileMissing) {
            if (!m_io.moveNoReplace(bak, file))
                return undecided(bakShown, "non si pu\u00f2 riportare sotto il nome " + shown);
            return done(FrzRecupero::Esito::Ripristinato, shown,
                        "mancava: riportato da " + bakShown + " (ancora da aggiornare)");
        }

        Bytes now;
        if (!readAll(m_io, file, now))
            return undecided(shown,
                             "non leggibile, accanto a " + bakShown + ": lasciati com'erano");
        // The conversion is repeated in memory as a yardstick: equal bytes mean the file is
        // complete, a shorter matching start means the writing stopped midway, and anything else
        // cannot be explained from the backup.
        const Bytes converted = ConvertedFile(old.data(), old.size());
        if (now == converted) {
            if (bi.isLink) {
                // An earlier run replaced a link by a converted copy and left the file it
                // points at in the old layout: the link comes back, and this run converts it.
                if (!m_io.replace(bak, file))
                    return undecided(bakShown, "non si pu\u00f2 riportare sotto il nome " + shown);
                return done(FrzRecupero::Esito::Ripristinato, shown,
                            "ripristinato il collegamento salvato in " + bakShown);
            }
            if (!m_io.remove(bak))
                return undecided(bakShown, "copia di riserva che non si pu\u00f2 togliere");
            return done(FrzRecupero::Esito::Ripulito, shown,
                        "conversione completa: tolto " + bakShown);
        }
        // For a backup of two records, 2075 bytes, the full result is 2515. A file of 1563 bytes
        // that matches its start holds the header and one record, so the backup takes its place;
        // an empty file counts as such a start too. The size test also keeps std::equal within
        // `converted`.
        if (now.size() < converted.size() &&
            std::equal(now.begin(), now.end(), converted.begin())) {
            if (!m_io.replace(bak, file))
                return undecided(bakShown, "non si pu\u00f2 riportare sotto il nome " + shown);
            return done(FrzRecupero::Esito::Ripristinato, shown,
                        "conversione interrotta (" + std::to_string(now.size()) + " byte su " +
                            std::to_string(converted.size()) + "): riportato il contenuto di " +
                            bakShown);
        }
        undecided(bakShown, now == old ? "copia identica di " + shown + ": lasciata com'\u00e8"
                                       : "diverso da " + shown +
                                             " e nessuno dei due \u00e8 la conversione dell'altro: "
                                             "lasciati com'erano");
    }

    void temp(const std::string& file, const std::string& tmp, const std::string& shown,
              const std::string& tmpShown) {
        // Without the file, the unfinished output may be the last trace of it, so it stays. The io
        // is asked rather than the earlier listing, so a file that backup has just put back counts
        // as present.
        if (!m_io.info(file))
            return undecided(tmpShown, "conversione interrotta senza il file " + shown +
                                           ": lasciata com'\u00e8");
        if (!m_io.remove(tmp))
            return undecided(tmpShown, "conversione interrotta che non si pu\u00f2 togliere");
        done(FrzRecupero::Esito::Ripulito, shown,
             "tolta la conversione interrotta " + tmpShown + "; il file \u00e8 intatto");
    }

    bool changed() const { return m_changed; }

    void undecided(const std::string& shown, std::string what) {
        m_out.recuperi.push_back({FrzRecupero::Esito::Indeciso, shown, std::move(what)});
    }

private:
    // The flag tells RecuperaCartella that something was moved or removed, which calls for a sync
    // of the folder.
    void done(FrzRecupero::Esito esito, const std::string& shown, std::string what) {
        m_changed = true;
        m_out.recuperi.push_back({esito, shown, std::move(what)});
    }

    FrzIo& m_io;
    FrzResoconto& m_out;
    bool m_changed = false;
};

} // namespace

// Makes a name fit for one line of the report. The result is for showing only: the paths given to
// the io are built from the raw names.
std::string NomeLeggibile(const std::string& name) {
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(name.data());
    for (std::size_t at = 0; at < name.size();) {
        const std::size_t len = utf8Sequence(p + at, name.size() - at);
        // Only one byte is skipped, since the next may start a valid sequence: FF 41 comes out as
        // \xFF followed by A.
        if (len == 0) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", p[at]);
            out += hex;
            ++at;
        } else if (len == 1 && (p[at] < 0x20 || p[at] == 0x7F)) {
            // A control character would break the line or vanish: its picture stands in.
            const unsigned picture = p[at] == 0x7F ? 0x2421 : 0x2400 + p[at];
            // These three bytes are the UTF-8 form of the picture: a line feed, 0A, becomes
            // U+240A, written E2 90 8A.
            out += static_cast<char>(0xE0 | (picture >> 12));
            out += static_cast<char>(0x80 | ((picture >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (picture & 0x3F));
            ++at;
        } else if (len == 2 && p[at] == 0xC2 && p[at + 1] < 0xA0) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04X", p[at + 1]);
            out += code;
            at += len;
        } else {
            out.append(name, at, len);
            at += len;
        }
    }
    return out;
}

// Only a failed listing makes the call fail. The listing is not refreshed, so names moved or
// removed on the way are still in it; backup and temp ask the io for the present state.
vb::Result<FrzResoconto> RecuperaCartella(const std::string& folder, FrzIo& io) {
    FrzResoconto report;
    auto listed = io.listFolder(folder);
    if (!listed)
        return listed.error();
    std::vector<std::string>& names = *listed;
    // The binary search in `present` needs this order.
    std::sort(names.begin(), names.end());
    const std::string prefix = endsWith(folder, "/") ? folder : folder + "/";
    const auto resolvedFolder = io.resolve(folder);
    const std::string realFolder = resolvedFolder ? *resolvedFolder : std::string();

    Recovery recovery(io, report);
    const std::string bak = kFrzBackupSuffix;
    const std::string tmp = kFrzTempSuffix;
    // The short names a long name converts through, each with its file.
    std::vector<std::pair<std::string, FrzNomiAppoggio>> shortNames;
    // A short support name does not show which file it serves, so the link is found by working
    // forward from each .frz name.
    for (const std::string& name : names)
        if (isFrzName(name))
            if (FrzNomiAppoggio a = NomiAppoggio(prefix + name); a.corti)
                shortNames.emplace_back(name, std::move(a));
    const auto present = [&](const std::string& path) {
        return std::binary_search(names.begin(), names.end(), FrzBaseName(path));
    };
    // Backups first: a file put back from its backup makes its leftover new content removable.
    for (const std::string& name : names) {
        // For a name shorter than the suffix the subtraction wraps and substr gives the whole
        // name; endsWith then rejects it before `base` is used.
        const std::string base = name.substr(0, name.size() - bak.size());
        if (endsWith(name, bak) && isFrzName(base))
            recovery.backup(prefix + base, prefix + name, NomeLeggibile(base), NomeLeggibile(name));
    }
    for (const auto& [name, a] : shortNames)
        if (present(a.backup))
            recovery.backup(prefix + name, a.backup, NomeLeggibile(name),
                            FrzBaseName(a.backup) + " (copia di riserva di " + NomeLeggibile(name) +
                                ")");
    for (const std::string& name : names) {
        // Unlike in the backup loop, the base need not end in .frz, so an unfinished output beside
        // a link's target in this folder is dealt with here too. The size test leaves out a name
        // that is nothing but the suffix.
        if (endsWith(name, tmp) && name.size() > tmp.size()) {
            const std::string base = name.substr(0, name.size() - tmp.size());
            recovery.temp(prefix + base, prefix + name, NomeLeggibile(base), NomeLeggibile(name));
        }
    }
    for (const auto& [name, a] : shortNames)
        if (present(a.temp))
            recovery.temp(prefix + name, a.temp, NomeLeggibile(name),
                          FrzBaseName(a.temp) + " (conversione interrotta di " +
                              NomeLeggibile(name) + ")");
    // A short name whose file is gone: nothing tells what it was.
    for (const std::string& name : names) {
        if (!IsNomeAppoggioCorto(name))
            continue;
        const bool known = std::any_of(shortNames.begin(), shortNames.end(), [&](const auto& s) {
            return FrzBaseName(s.second.backup) == name || FrzBaseName(s.second.temp) == name;
        });
        if (!known)
            recovery.undecided(name, "copia di appoggio di un file che non c'\u00e8 pi\u00f9: "
                                     "lasciata com'\u00e8");
    }
    for (const std::string& name : names) {
        if (!isFrzName(name))
            continue;
        if (!isValidText(name))
            report.nonConvertiti.push_back(
                NomeLeggibile(name) +
                ": nome non valido come testo (caratteri fuori codifica), non convertito");
        // A link keeps the leftovers of its conversion beside the file it points at.
        const auto info = io.info(prefix + name);
        if (!info || !info->isLink)
            continue;
        const auto resolved = io.resolve(prefix + name);
        if (!resolved)
            continue;
        const std::string& target = *resolved;
        // Both sides come from resolved paths, so a folder that is itself reached through a link
        // can still match. `here` also decides whether the report shows the bare name or the whole
        // path.
        const bool here = FrzFolderOf(target) == realFolder;
        if (here && isFrzName(FrzBaseName(target)))
            continue; // its leftovers were seen above
        const auto shownOf = [&](const std::string& path) {
            return NomeLeggibile(here ? FrzBaseName(path) : path);
        };
        const FrzNomiAppoggio a = NomiAppoggio(target);
        // The target may lie outside the listed folder, so the io is asked. A second link to the
        // same target finds no backup once the first has settled it.
        if (io.info(a.backup))
            recovery.backup(target, a.backup, shownOf(target), shownOf(a.backup));
        if (!here && io.info(a.temp))
            recovery.temp(target, a.temp, shownOf(target), shownOf(a.temp));
    }
    if (recovery.changed())
        (void)io.syncFolder(folder);
    return report;
}

// Leftovers put back or tidied up are no problem on their own, nor are entries in nonConvertiti;
// an undecided leftover is, since it still waits for someone to look at it.
bool FrzResoconto::conProblemi() const {
    if (!errori.empty() || falliti > 0 || !modificati.empty())
        return true;
    return std::any_of(recuperi.begin(), recuperi.end(), [](const FrzRecupero& r) {
        return r.esito == FrzRecupero::Esito::Indeciso;
    });
}

int FrzResoconto::recuperati() const {
    return static_cast<int>(
        std::count_if(recuperi.begin(), recuperi.end(), [](const FrzRecupero& r) {
            return r.esito != FrzRecupero::Esito::Indeciso;
        }));
}

namespace {

// "1 file convertito", "3 file convertiti": "file" does not change, the participle does.
std::string quantiFile(int count, const std::string& singolare, const std::string& plurale) {
    return std::to_string(count) + " file " + (count == 1 ? singolare : plurale);
}

} // namespace

std::string TestoFine(const FrzResoconto& resoconto) {
    std::string text = "Fine\n";
    const int nonConvertiti = resoconto.nonConvertitiTotale();
    if (resoconto.convertiti + resoconto.giaNuovi + nonConvertiti == 0) {
        text += "\nNessun file di formazioni nella cartella.";
    } else {
        text += "\n" + quantiFile(resoconto.convertiti, "convertito", "convertiti");
        text += "\n" + quantiFile(resoconto.giaNuovi, "gi\u00e0 nel nuovo formato",
                                  "gi\u00e0 nel nuovo formato");
        text += "\n" + quantiFile(nonConvertiti, "non convertito", "non convertiti");
    }
    // Most runs find nothing to recover: a line of zero would only raise a doubt.
    if (const int recovered = resoconto.recuperati(); recovered > 0)
        text += "\n" + quantiFile(recovered, "recuperato da un'esecuzione interrotta",
                                  "recuperati da un'esecuzione interrotta");
    // A folder full of odd files must not make a box taller than the screen: the lines are
    // shared among the sections, each keeping a few of its own, and the counts above take four.
    constexpr std::size_t kMaxLines = 21;
    constexpr std::size_t kMinPerSection = 3;
    std::vector<std::string> recovered;
    std::vector<std::string> undecided;
    for (const FrzRecupero& r : resoconto.recuperi)
        (r.esito == FrzRecupero::Esito::Indeciso ? undecided : recovered)
            .push_back(r.nome + ": " + r.dettaglio);
    // The order is a ranking: earlier sections draw on the shared lines first.
    const std::pair<const char*, const std::vector<std::string>*> sections[] = {
        {"Errori:", &resoconto.errori},
        {"Recuperati da un'esecuzione interrotta:", &recovered},
        {"Da controllare (lasciati com'erano):", &undecided},
        {"Modificati durante la conversione (lasciati come sono, da convertire di nuovo):",
         &resoconto.modificati},
        {"Non convertiti:", &resoconto.nonConvertiti},
    };
    std::size_t left = kMaxLines;
    for (const auto& [title, lines] : sections) {
        if (lines->empty())
            continue;
        // With 30, 10 and 5 lines in three sections, the first shows 21 and uses up the allowance,
        // and the others still show 3 each.
        const std::size_t shown = std::min(lines->size(), std::max(left, kMinPerSection));
        // A section may show more than is left, so the subtraction is capped: 2 left and 3 shown
        // gives 0, where a plain unsigned subtraction would wrap.
        left -= std::min(left, shown);
        text += "\n\n";
        text += title;
        for (std::size_t k = 0; k < shown; ++k)
            text += "\n- " + (*lines)[k];
        // A single hidden line has its own wording: 22 errors alone give 21 lines and "e un
        // altro", 23 give "e altri 2".
        if (lines->size() == shown + 1)
            text += "\n\u2026 e un altro";
        else if (lines->size() > shown)
            text += "\n\u2026 e altri " + std::to_string(lines->size() - shown);
    }
    return text;
}
