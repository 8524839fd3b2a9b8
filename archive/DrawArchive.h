#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace orvalis {

// A fault found while reading an archive: the file, the 1-based line and what is wrong there.
struct ArchiveError {
    QString file;
    int line = 0; // 0: the file as a whole (it could not be read)
    QString fault;

    QString message() const;
};

// The archive of Lotto draws in the official text format, one line per draw and wheel:
// YYYY/MM/DD <TAB> wheel code <TAB> five numbers separated by tabs.
// Draw indexes are the 1-based positions of the distinct dates in ascending order.
class DrawArchive {
public:
    static constexpr int kWheels = 12; // host wheel numbers 1..12; 11 is never used

    // Reads an archive held in memory; `source` names it in error messages.
    static std::optional<DrawArchive> parse(const QByteArray& text, const QString& source,
                                            ArchiveError* error);
    // Reads an archive file (compressed resources included).
    static std::optional<DrawArchive> load(const QString& path, ArchiveError* error);

    int drawCount() const { return static_cast<int>(m_dates.size()); }
    // The date of a draw as yyyymmdd.
    int date(int draw) const { return m_dates[draw - 1]; }
    // The number drawn on a wheel at a position (1..5); 0 when the wheel has no draw that date,
    // or for any index out of range.
    int number(int draw, int wheel, int position) const
    {
        if (draw < 1 || draw > drawCount() || wheel < 1 || wheel > kWheels || position < 1 ||
            position > 5)
            return 0;
        return m_numbers[draw - 1][wheel - 1][position - 1];
    }

    // Host wheel number of an official wheel code ("BA".."VE", "RN" for Nazionale); 0 if unknown.
    static int wheelOfCode(QByteArrayView code);

private:
    using Draw = std::array<std::array<std::uint8_t, 5>, kWheels>;
    std::vector<int> m_dates;
    std::vector<Draw> m_numbers;
};

} // namespace orvalis
