/*
 * Merges two archives of dated draws, both numbered from 1 and walked in ascending date order. A
 * first pass checks that shared dates hold the same draws and collects the dates found only in the
 * incoming archive; a difference ends it with an error. Only when there is something new does a
 * second pass build the merged archive, leaving both inputs unchanged.
 */
#include "archive/update/ArchiveMerge.h"

#include <climits>

namespace orvalis {

namespace {

QString shown(const DrawArchive& a, int draw, int wheel) {
    const QByteArray line = a.lineText(draw, wheel);
    if (line.isEmpty())
        return QStringLiteral("(nessuna estrazione)");
    return QString::fromLatin1(line).replace('\t', ' ');
}

QString conflictText(const DrawArchive& current, int i, const DrawArchive& incoming, int j,
                     int wheel) {
    return QStringLiteral("Il file non concorda con l'archivio in uso sull'estrazione di %1, "
                          "ruota di %2:\n"
                          "archivio in uso: %3\n"
                          "file: %4")
        .arg(DrawArchive::dateText(current.date(i)), wheelName(wheel), shown(current, i, wheel),
             shown(incoming, j, wheel));
}

} // namespace

vb::Result<MergeResult> mergeArchives(const DrawArchive& current, const DrawArchive& incoming) {
    MergeResult r;
    r.incomingLast = incoming.date(incoming.drawCount());
    const int currentLast = current.date(current.drawCount());

    // One pass over both, in date order: check the common dates, count the new ones.
    int i = 1, j = 1;
    int firstNew = 0;
    while (i <= current.drawCount() || j <= incoming.drawCount()) {
        // An exhausted archive counts as INT_MAX, later than the dates left in the other, which is
        // then walked to its end.
        const int a = i <= current.drawCount() ? current.date(i) : INT_MAX;
        const int b = j <= incoming.drawCount() ? incoming.date(j) : INT_MAX;
        if (a == b) {
            // Whole draws are compared first; the wheels are searched only to name the first that
            // differs.
            if (current.draw(i) != incoming.draw(j))
                for (int w = 1; w <= DrawArchive::kWheels; ++w)
                    if (current.draw(i)[w - 1] != incoming.draw(j)[w - 1])
                        return vb::VbError(kErrArchive,
                                           conflictText(current, i, incoming, j, w).toStdString());
            ++i, ++j;
        } else if (a < b) {
            ++i;
        } else {
            // Dates ascend, so the first new one is also the earliest.
            if (!firstNew)
                firstNew = b;
            ++r.newDraws;
            r.newDates.push_back(b);
            if (b < currentLast)
                r.inserted.push_back(b);
            ++j;
        }
    }

    if (r.newDraws == 0) {
        r.outcome = r.incomingLast < currentLast ? MergeResult::Outcome::NothingNew
                                                 : MergeResult::Outcome::AlreadyCurrent;
        return r;
    }

    DrawArchive merged;
    i = 1, j = 1;
    while (i <= current.drawCount() || j <= incoming.drawCount()) {
        const int a = i <= current.drawCount() ? current.date(i) : INT_MAX;
        const int b = j <= incoming.drawCount() ? incoming.date(j) : INT_MAX;
        // On a shared date one copy is appended and both sides advance; the first pass found them
        // equal.
        if (a <= b) {
            merged.appendDraw(a, current.draw(i));
            ++i;
            if (a == b)
                ++j;
        } else {
            merged.appendDraw(b, incoming.draw(j));
            ++j;
        }
    }
    r.outcome = MergeResult::Outcome::Added;
    // A date inserted before the last one moves later draws: adding 20 to 10 and 30 moves 30 from
    // place 2 to 3.
    r.indexesChanged = firstNew < currentLast;
    r.merged = std::move(merged);
    return r;
}

} // namespace orvalis
