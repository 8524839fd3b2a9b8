#pragma once

// Formation files for the tests, built from the layout table alone (never with the converter).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace frzfix {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kHeader = 611;
constexpr std::size_t kOld = 732;
constexpr std::size_t kNew = 952;
constexpr std::size_t kPairsAt = 468; // the pair table starts here in both records
constexpr std::size_t kFlagsAt = 24;

// A field copied unchanged: where it lies in the old and in the new record, and its size.
struct Field {
    const char* name;
    std::size_t oldOffset;
    std::size_t newOffset;
    std::size_t size;
};
extern const std::vector<Field> kCopiedFields;

Bytes header(std::mt19937& rng);
// Random bytes, except the flags (0 or -1) and, in a new record, the sign-extended pairs.
Bytes oldRecord(std::mt19937& rng);
Bytes newRecord(std::mt19937& rng);
// The old record in the new layout, from the table: fields moved, pair values sign-extended.
Bytes expectedNew(const Bytes& oldRec);

Bytes oldFile(std::size_t records, unsigned seed);
Bytes newFile(std::size_t records, unsigned seed);
Bytes expectedFile(const Bytes& oldFileBytes);

void writeBytes(const std::filesystem::path& p, const Bytes& b);
Bytes readBytes(const std::filesystem::path& p);

// The small fixture folder: what each file holds and what it must hold after a run.
struct FixtureFile {
    std::string name;
    Bytes content;
    Bytes after;
    bool converts;
};
std::vector<FixtureFile> fixtureFolder();
void writeFixtureFolder(const std::filesystem::path& folder);

// A new folder of its own under the temporary folder, removed with everything in it.
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    void put(const std::string& name, const Bytes& b) const { writeBytes(path_ / name, b); }
    // Every name with its content.
    std::map<std::string, Bytes> contents() const;
    // Every name, sorted.
    std::vector<std::string> names() const;

private:
    std::filesystem::path path_;
};

} // namespace frzfix
