#pragma once

#include "archive/Wheels.h"
#include "core/Result.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace orvalis {

// Archive faults are application-defined errors: the description names the file, the 1-based
// line when there is one, and what is wrong there.
inline constexpr int kErrArchive = 1001;

// The largest archive file read from disk, packed or unpacked: the official one is a few
// megabytes, and a device or a runaway file must not fill the memory.
inline constexpr qint64 kMaxArchiveBytes = 64ll * 1024 * 1024;

// The archive of Lotto draws in the official text format, one line per draw and wheel:
// YYYY/MM/DD <TAB> wheel code <TAB> five numbers separated by tabs.
// Draw indexes are the 1-based positions of the distinct dates in ascending order.
class DrawArchive {
public:
    static constexpr int kWheels = 12; // host wheel numbers 1..12; 11 is never used
    // The five numbers of each wheel on one date; a wheel with no draw holds zeros.
    using Draw = std::array<std::array<std::uint8_t, 5>, kWheels>;

    // Reads an archive held in memory; `source` names it in error messages.
    static vb::Result<DrawArchive> parse(const QByteArray& text, const QString& source);
    // Reads an archive file (compressed resources included). Only a regular file is read (a
    // device or a FIFO would never end), and at most kMaxArchiveBytes of it.
    static vb::Result<DrawArchive> load(const QString& path);

    int drawCount() const { return static_cast<int>(m_dates.size()); }
    // The date of a draw as yyyymmdd.
    int date(int draw) const { return m_dates[draw - 1]; }
    // The number drawn on a wheel at a position (1..5); 0 when the wheel has no draw that date,
    // or for any index out of range.
    int number(int draw, int wheel, int position) const {
        if (draw < 1 || draw > drawCount() || wheel < 1 || wheel > kWheels || position < 1 ||
            position > 5)
            return 0;
        return m_numbers[draw - 1][wheel - 1][position - 1];
    }

    const Draw& draw(int draw) const { return m_numbers[draw - 1]; }
    bool operator==(const DrawArchive&) const = default;
    // Adds a draw after the last one (its date must be later).
    void appendDraw(int date, const Draw& numbers);

    // The archive in the official text format, wheels of a date in code order, "\n" line ends.
    QByteArray toText() const;
    // One wheel of a draw as an official line ("2026/08/21\tBA\t1\t2\t3\t4\t5"); empty when
    // the wheel has no draw that date.
    QByteArray lineText(int draw, int wheel) const;

    // The wheels drawn on a draw, one bit per host wheel number (bit 1 Bari .. bit 12 Nazionale).
    std::uint16_t wheelsOf(int draw) const;
    // The wheels a draw must have: those drawn both on the draw before and on the draw after it
    // (only one of them at either end). Wheels start late (Cagliari, Genova, Nazionale) and
    // old draws miss some, so no fixed list holds for every date.
    std::uint16_t expectedWheels(int draw) const;
    // "Firenze, Genova": the wheels of a mask, in the window's order.
    static QString wheelNames(std::uint16_t mask);
    // "manca la ruota di Bari", "mancano le ruote di Firenze, Genova".
    static QString missingWheels(std::uint16_t mask);

    // Why the archive cannot be the real one, or nothing: a draw dated after `today` (yyyymmdd;
    // one day more is allowed for time zones), or a last draw missing wheels that the draw
    // before it has (a file cut in the middle of its last draw). `source` names it.
    vb::Result<void> checkPlausible(int today, const QString& source) const;

    // Today's date as yyyymmdd, from the system clock.
    static int today();
    // A yyyymmdd date moved by `days`.
    static int addDays(int yyyymmdd, int days);

    // Host wheel number of an official wheel code ("BA".."VE", "RN" for Nazionale); 0 if unknown.
    static int wheelOfCode(QByteArrayView code);
    // A yyyymmdd date as the window shows it: "ven 21/08/2026".
    static QString dateText(int yyyymmdd);

private:
    std::vector<int> m_dates;
    std::vector<Draw> m_numbers;
};

} // namespace orvalis
