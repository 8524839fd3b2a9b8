#pragma once

#include "converter/engine/FrzIo.h"

#include <string>
#include <vector>

// What a run found left over by an earlier one that was stopped (killed, a power cut), and
// what it did about it.
struct FrzRecupero {
    enum class Esito {
        Ripristinato, // the old content was put back under the file's name
        Ripulito,     // a leftover was removed; the file under its name was already whole
        Indeciso,     // nothing tells which copy is the good one: both left as they were
    };
    Esito esito;
    std::string nome; // the file concerned, as its folder names it
    std::string dettaglio;
};

// The closing report of a run.
struct FrzResoconto {
    // What kept the run itself from doing all of its work (a folder it could not read), each
    // line naming the folder or the file and the cause.
    std::vector<std::string> errori;
    std::vector<FrzRecupero> recuperi;
    // One line per file the run could not handle, each naming the file and why.
    std::vector<std::string> nonConvertiti;
    // How many of those failed on an error (the others were no formation of either layout).
    int falliti = 0;
    // The files written to while they were converted, left as they were then.
    std::vector<std::string> modificati;
    // The files the run rewrote in the new layout, and those it found already there (or holding
    // no records, the same in both layouts).
    int convertiti = 0;
    int giaNuovi = 0;

    bool vuoto() const {
        return errori.empty() && recuperi.empty() && nonConvertiti.empty() && modificati.empty();
    }
    // Whether the closing message must warn: something went wrong, beyond files left alone.
    bool conProblemi() const;
    // Whether the report holds something the user must read even when no closing message was
    // asked for: a warning, or a file left as it was.
    bool daLeggere() const { return conProblemi() || !nonConvertiti.empty(); }
    // Every file left as it was, whatever the reason.
    int nonConvertitiTotale() const {
        return static_cast<int>(nonConvertiti.size() + modificati.size());
    }
    // The files put right after a stopped run (those left undecided are not).
    int recuperati() const;
};

// Puts right what a stopped run left in `folder`, before a new run converts it:
// - "<file>.frelando.tmp" (a conversion not yet finished) is removed when the file is there;
// - "<file>.bak" goes back under the file's name when the file is missing, or is a beginning
//   of the conversion of the backup (empty, a header, cut short); it is removed when the file
//   is its complete conversion or the same file under a second name.
// Anything else is left alone and reported. Names ending in ".frz" that are not valid text
// (the file list cannot show them) are reported in `nonConvertiti`. Fails only when the folder
// cannot be listed.
vb::Result<FrzResoconto> RecuperaCartella(const std::string& folder, FrzIo& io = defaultFrzIo());

// "Fine" and the counts of the run (converted, already in the new layout, not converted, and
// recovered when any), followed by the errors of the run, what was recovered, what changed
// during the conversion and what was not converted, when there is any. A long report lists its
// first lines and says how many more there are.
std::string TestoFine(const FrzResoconto& resoconto);

// A file name as text, on one line: bytes that are not valid text shown as "\xNN", control
// characters as their pictures ("\n" as U+240A), the other controls as "\uNNNN".
std::string NomeLeggibile(const std::string& name);
