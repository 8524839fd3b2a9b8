#pragma once

#include "archive/DrawArchive.h"
#include "core/VbError.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvalis {

// The host's random generator (xoshiro256**) on its own: small enough to copy, so a long loop
// can run from a copy the compiler keeps in registers and hand the state back when done.
class Generatore {
public:
    void seed(std::uint64_t s);
    // A random integer lo <= n <= hi.
    std::int16_t RandomBetween(std::int16_t lo, std::int16_t hi) {
        if (hi < lo)
            throw vb::VbError(vb::ErrInvalidCall);
        const auto span = static_cast<std::uint32_t>(hi - lo) + 1;
        return static_cast<std::int16_t>(lo + static_cast<std::int32_t>(bounded(m_state, span)));
    }
    // One try of the random search: d[0] from 1..range, each next one from the previous..range,
    // the very numbers RandomBetween would give in turn, with the generator kept in registers.
    void RandomPicks(std::int16_t* d, int k, std::int16_t range);
    bool operator==(const Generatore&) const = default;

private:
    static std::uint64_t next(std::uint64_t* s);
    static std::uint32_t bounded(std::uint64_t* s, std::uint32_t span);

    std::uint64_t m_state[4] = {};
};

// The draw-archive host: the scripting object the statistics program asks for every draw datum,
// wheel name, random number, combination count and outcome check.
class ScriptHost {
public:
    ScriptHost();

    // Where the archive is read from: the user's own copy when it exists, else the built-in one.
    static QString userArchivePath();
    static QString builtInArchivePath();

    // Loads the archive. Raises vb::VbError (with the Italian message naming file and line)
    // when it cannot be read; the user's own also when it cannot be the real one (a draw dated
    // after today, a last draw cut short).
    void Startup();
    void Startup(const QString& archivePath);
    void Shutdown();

    std::int32_t DrawCount(std::int16_t unused = 0) const;
    QString WheelName(std::int16_t wheel) const;
    std::int16_t DrawnNumber(std::int32_t draw, std::int16_t wheel, std::int32_t position,
                             std::int16_t unused = 0) const;
    double CombinationCount(std::int16_t n, std::int16_t k) const;

    // A random integer lo <= n <= hi from the host's own generator.
    std::int16_t RandomBetween(std::int16_t lo, std::int16_t hi) {
        return m_gen.RandomBetween(lo, hi);
    }
    void seed(std::uint64_t s) { m_gen.seed(s); }
    // One try of the random search, from the host's generator (see Generatore::RandomPicks).
    void RandomPicks(std::int16_t* d, int k, std::int16_t range) { m_gen.RandomPicks(d, k, range); }
    // The generator itself: a long search copies it out and puts it back.
    Generatore& generatore() { return m_gen; }

    QString JoinNumbers(const std::vector<std::int16_t>& numbers, const QString& sep = "-",
                        bool unused = false) const;
    void SplitNumbers(const QString& text, const QString& sep,
                      std::vector<std::int16_t>& out) const;

    // From draw `firstDraw` on, the first draw where at least `minHits` of the numbers came out
    // on one of the wheels (wheels[1..]); `maxDraws` > 0 limits how many draws are looked at.
    // True with the prize text ("Ambo 05-38") and the draw count; false leaves them empty.
    bool CheckOutcome(const std::vector<std::int16_t>& numbers, const std::vector<QVariant>& wheels,
                      double firstDraw, std::int16_t minHits, std::int16_t maxDraws,
                      QString& outcome, std::int16_t& draws) const;

    const DrawArchive& archive() const;
    bool started() const { return m_archive.has_value(); }
    // The file the archive in use was read from.
    const QString& archivePath() const { return m_archivePath; }
    bool usesUserArchive() const { return m_archivePath == userArchivePath(); }
    // Serves an archive already read and checked (a finished update saved at `path`).
    void adoptArchive(DrawArchive archive, const QString& path);

private:
    void requireArchive() const;

    std::optional<DrawArchive> m_archive;
    QString m_archivePath;
    Generatore m_gen;
};

inline std::uint64_t Generatore::next(std::uint64_t* s) {
    // xoshiro256**: fast, and good enough for drawing picks.
    auto rotl = [](std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); };
    const std::uint64_t result = rotl(s[1] * 5, 7) * 9;
    const std::uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotl(s[3], 45);
    return result;
}

inline std::uint32_t Generatore::bounded(std::uint64_t* s, std::uint32_t span) {
    // Lemire's multiply-and-reject on 32 bits: unbiased over [0, span).
    std::uint64_t m = (next(s) >> 32) * span;
    auto low = static_cast<std::uint32_t>(m);
    if (low < span) {
        const std::uint32_t threshold = (0u - span) % span;
        while (low < threshold) {
            m = (next(s) >> 32) * span;
            low = static_cast<std::uint32_t>(m);
        }
    }
    return static_cast<std::uint32_t>(m >> 32);
}

// Inlined into the search loop even though it loops: a call per try costs as much as the picks.
#if defined(__GNUC__)
[[gnu::always_inline]]
#endif
inline void
Generatore::RandomPicks(std::int16_t* d, int k, std::int16_t range) {
    if (k > 0 && range < 1)
        throw vb::VbError(vb::ErrInvalidCall);
    std::uint64_t s[4] = {m_state[0], m_state[1], m_state[2], m_state[3]};
    std::int16_t low = 1;
    for (int i = 0; i < k; ++i) {
        const auto span = static_cast<std::uint32_t>(range - low) + 1;
        low = static_cast<std::int16_t>(low + static_cast<std::int32_t>(bounded(s, span)));
        d[i] = low;
    }
    for (int i = 0; i < 4; ++i)
        m_state[i] = s[i];
}

} // namespace orvalis
