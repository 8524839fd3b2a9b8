/*
 * Keeps at most one archive of draws, with the path it came from, and answers a script's questions
 * about it. Startup or adoptArchive must fill it first: every query that goes through archive()
 * throws when none is held. The combination count and the joining and splitting of number lists
 * need no archive.
 */
#include "archive/ScriptHost.h"

#include "core/Sistema.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <chrono>
#include <random>

namespace orvalis {

namespace {
constexpr const char* kPrizeNames[6] = {"", "Estratto", "Ambo", "Terno", "Quaterna", "Cinquina"};

// Moves x on by a fixed step and returns a scrambled copy of it; x is a reference, so repeated
// calls give successive values.
std::uint64_t splitmix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
} // namespace

ScriptHost::ScriptHost() {
    // Seeded once per host from a high-resolution clock and the system's entropy, so two
    // searches started within the same second never replay one sequence.
    std::random_device rd;
    const auto t = static_cast<std::uint64_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
    // One random word covers the high half of the clock value and another the low half.
    seed(t ^ (static_cast<std::uint64_t>(rd()) << 32) ^ rd());
}

void Generatore::seed(std::uint64_t s) {
    // The by-value s serves as the running splitmix state, so equal seeds fill m_state
    // identically.
    for (auto& word : m_state)
        word = splitmix(s);
}

QString ScriptHost::userArchivePath() {
    return QDir(vb::cartellaDatiUtente()).filePath(QStringLiteral("orvalis/storico.txt"));
}

QString ScriptHost::builtInArchivePath() {
    return QStringLiteral(":/orvalis/storico.txt");
}

// The built-in archive is used only when no user file exists; a damaged user file raises its error
// instead of falling back.
void ScriptHost::Startup() {
    const QString user = userArchivePath();
    if (!QFileInfo::exists(user)) {
        Startup(builtInArchivePath());
        return;
    }
    // An archive that reads well may still not be the real one: a future date or a cut last
    // draw, as earlier versions let in. It counts as damaged, with what is wrong.
    DrawArchive a = DrawArchive::load(user).value();
    a.checkPlausible(DrawArchive::today(), user).value();
    // Stored only after both checks, so a failure leaves the archive held before, and its path, in
    // place.
    m_archive = std::move(a);
    m_archivePath = user;
}

void ScriptHost::Startup(const QString& archivePath) {
    // The host raises, as the scripting object it stands for: the reader's error as it is.
    m_archive = DrawArchive::load(archivePath).value();
    m_archivePath = archivePath;
}

void ScriptHost::adoptArchive(DrawArchive archive, const QString& path) {
    m_archive = std::move(archive);
    m_archivePath = path;
}

void ScriptHost::Shutdown() {
    m_archive.reset();
    m_archivePath.clear();
}

void ScriptHost::requireArchive() const {
    if (!m_archive)
        throw vb::VbError(vb::ErrObjectNotSet);
}

const DrawArchive& ScriptHost::archive() const {
    requireArchive();
    return *m_archive;
}

std::int32_t ScriptHost::DrawCount(std::int16_t) const {
    return archive().drawCount();
}

QString ScriptHost::WheelName(std::int16_t wheel) const {
    if (!wheelByNumber(wheel))
        throw vb::VbError(vb::ErrInvalidCall);
    return wheelName(wheel);
}

// Only a missing archive throws. An index out of range gives 0, just like a wheel with no draw.
std::int16_t ScriptHost::DrawnNumber(std::int32_t draw, std::int16_t wheel, std::int32_t position,
                                     std::int16_t) const {
    return static_cast<std::int16_t>(archive().number(draw, wheel, position));
}

double ScriptHost::CombinationCount(std::int16_t n, std::int16_t k) const {
    if (k < 0 || n < 0 || k > n)
        return 0;
    // Exact in a double for every n up to 90: each partial product is itself a binomial.
    double c = 1;
    // Multiplying before dividing keeps every step whole: for n = 5, k = 2, c goes 1, 4, 10. With
    // k = 0 the loop is skipped and the result is 1.
    for (int i = 1; i <= k; ++i)
        c = c * (n - k + i) / i;
    return c;
}

QString ScriptHost::JoinNumbers(const std::vector<std::int16_t>& numbers, const QString& sep,
                                bool) const {
    QString out;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i)
            out += sep;
        // Padded to two digits: 5 and 12 joined with "." give "05.12".
        out += QStringLiteral("%1").arg(numbers[i], 2, 10, QLatin1Char('0'));
    }
    return out;
}

// Empty pieces are skipped, but one holding only spaces throws. Repeated numbers are kept, and
// after a throw `out` holds the numbers read before the bad piece.
void ScriptHost::SplitNumbers(const QString& text, const QString& sep,
                              std::vector<std::int16_t>& out) const {
    out.clear();
    for (const QString& piece : text.split(sep, Qt::SkipEmptyParts)) {
        bool ok = false;
        const int v = piece.trimmed().toInt(&ok);
        if (!ok || v < 1 || v > 90)
            throw vb::VbError(vb::ErrTypeMismatch);
        out.push_back(static_cast<std::int16_t>(v));
    }
}

// Scans draws forward from firstDraw and, within each, the wheels in the order given; the first
// wheel with enough hits ends the search. When nothing is found, outcome and draws are left
// untouched.
bool ScriptHost::CheckOutcome(const std::vector<std::int16_t>& numbers,
                              const std::vector<QVariant>& wheels, double firstDraw,
                              std::int16_t minHits, std::int16_t maxDraws, QString& outcome,
                              std::int16_t& draws) const {
    const DrawArchive& a = archive();
    const auto first = static_cast<std::int64_t>(firstDraw);
    std::int64_t last = a.drawCount();
    // firstDraw counts as the first of maxDraws: from 100 with a limit of 3, the last draw
    // examined is 102. Zero or less means no limit.
    if (maxDraws > 0)
        last = std::min<std::int64_t>(last, first + maxDraws - 1);
    // At least one hit is required, so the empty name at index 0 of kPrizeNames is never picked.
    const int need = std::max<int>(minHits, 1);

    std::vector<int> ws;
    // Element 0 is never read: the wheels start at index 1, and invalid entries are skipped.
    for (std::size_t i = 1; i < wheels.size(); ++i)
        if (wheels[i].isValid())
            ws.push_back(wheels[i].toInt());

    for (std::int64_t d = std::max<std::int64_t>(first, 1); d <= last; ++d) {
        for (int w : ws) {
            std::vector<std::int16_t> hits;
            for (int pos = 1; pos <= 5; ++pos) {
                const int drawn = a.number(static_cast<int>(d), w, pos);
                // The zero test keeps a 0 in `numbers` from matching a wheel that has no draw.
                if (drawn != 0 && std::find(numbers.begin(), numbers.end(), drawn) != numbers.end())
                    hits.push_back(static_cast<std::int16_t>(drawn));
            }
            if (static_cast<int>(hits.size()) >= need) {
                std::sort(hits.begin(), hits.end());
                outcome = QString::fromLatin1(kPrizeNames[hits.size()]) + ' ' + JoinNumbers(hits);
                // Counted from firstDraw inclusive: a hit on draw 101 when starting from 100 gives
                // 2.
                draws = static_cast<std::int16_t>(d - first + 1);
                return true;
            }
        }
    }
    return false;
}

} // namespace orvalis
