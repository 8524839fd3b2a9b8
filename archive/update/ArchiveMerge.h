#pragma once

#include "archive/DrawArchive.h"
#include "core/Result.h"

#include <QString>

#include <optional>
#include <vector>

namespace orvalis {

// What a newer copy of the archive brings to the one in use.
struct MergeResult {
    enum class Outcome {
        Added,          // new draws: `merged` holds the archive to use
        AlreadyCurrent, // same last draw, nothing new
        NothingNew,     // nothing new, and the file ends before the archive in use
    };
    Outcome outcome = Outcome::AlreadyCurrent;
    std::optional<DrawArchive> merged;
    int newDraws = 0;
    bool indexesChanged = false; // a new draw falls before the last draw in use
    int incomingLast = 0;        // yyyymmdd
    std::vector<int> newDates;   // every new draw's date (yyyymmdd), in order
    std::vector<int> inserted;   // the new dates before the last draw in use: filled gaps
};

// Draws on dates present in both must agree wheel by wheel. Draws of either side are kept: a
// file that starts later (the one from 2001 on) leaves the older draws in use as they are, and
// a draw on a date the archive in use lacks is added wherever it falls (a gap being filled).
// A date present in both that disagrees is an archive error (kErrArchive) that says where.
vb::Result<MergeResult> mergeArchives(const DrawArchive& current, const DrawArchive& incoming);

} // namespace orvalis
