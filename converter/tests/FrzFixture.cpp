/*
 * Builds old-layout and new-layout files from seeded random bytes, and works out what an old file
 * must hold once converted. A file is a header followed by fixed-size records; expectedFile()
 * walks an old one record by record through expectedNew(), which moves the fields of kCopiedFields
 * and sign-extends the pairs. fixtureFolder() sets such contents beside their expected results,
 * and writeFixtureFolder() puts them on disk. One generator serves a whole file, so the order of
 * the draws is part of what a seed gives.
 */
#include "converter/tests/FrzFixture.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace frzfix {

// In the old record the pairs take 110 * 2 = 220 bytes from 468, so the fields go on at 688. In
// the new one they take 440, so what follows lies 220 bytes later: 688 becomes 908, and the last
// field ends at 952, the record's size.
const std::vector<Field> kCopiedFields = {
    {"text 1", 0, 0, 20},
    {"16-bit value 1", 20, 20, 2},
    {"16-bit value 2", 22, 22, 2},
    {"flags", 24, 24, 180},
    {"series 1", 204, 204, 44},
    {"series 2", 248, 248, 44},
    {"series 3", 292, 292, 44},
    {"series 4", 336, 336, 44},
    {"currency", 380, 380, 88},
    {"64-bit value", 688, 908, 8},
    {"32-bit value 1", 696, 916, 4},
    {"32-bit value 2", 700, 920, 4},
    {"32-bit value 3", 704, 924, 4},
    {"text 2", 708, 928, 20},
    {"16-bit value 3", 728, 948, 2},
    {"16-bit value 4", 730, 950, 2},
};

namespace {

Bytes randomBytes(std::mt19937& rng, std::size_t n) {
    Bytes b(n);
    for (auto& x : b)
        x = static_cast<std::uint8_t>(rng());
    return b;
}

void randomFlags(std::mt19937& rng, Bytes& rec) {
    // 90 two-byte values fill the 180 bytes of the flags. Both bytes are equal, so the value is 0
    // or -1 in either byte order.
    for (std::size_t k = 0; k < 90; ++k) {
        const std::uint8_t v = (rng() & 1) ? 0xFF : 0x00;
        rec[kFlagsAt + 2 * k] = v;
        rec[kFlagsAt + 2 * k + 1] = v;
    }
}

} // namespace

Bytes header(std::mt19937& rng) {
    return randomBytes(rng, kHeader);
}

Bytes oldRecord(std::mt19937& rng) {
    Bytes rec = randomBytes(rng, kOld);
    randomFlags(rng, rec);
    return rec;
}

Bytes newRecord(std::mt19937& rng) {
    Bytes rec = randomBytes(rng, kNew);
    randomFlags(rng, rec);
    // The low two bytes of a value stay random and the upper two repeat the top bit of the second:
    // 34 92 is followed by FF FF, 34 12 by 00 00.
    for (std::size_t v = 0; v < 110; ++v) {
        const std::size_t at = kPairsAt + 4 * v;
        const std::uint8_t fill = (rec[at + 1] & 0x80) ? 0xFF : 0x00;
        rec[at + 2] = fill;
        rec[at + 3] = fill;
    }
    return rec;
}

// Reads oldRec unchecked, so it must hold at least kOld bytes.
Bytes expectedNew(const Bytes& oldRec) {
    Bytes rec(kNew, 0xEE); // any byte the table misses shows up as EE
    for (const Field& f : kCopiedFields)
        for (std::size_t k = 0; k < f.size; ++k)
            rec[f.newOffset + k] = oldRec[f.oldOffset + k];
    for (std::size_t v = 0; v < 110; ++v) {
        const std::uint8_t lo = oldRec[kPairsAt + 2 * v];
        const std::uint8_t hi = oldRec[kPairsAt + 2 * v + 1];
        const std::uint8_t fill = (hi & 0x80) ? 0xFF : 0x00;
        rec[kPairsAt + 4 * v] = lo;
        rec[kPairsAt + 4 * v + 1] = hi;
        rec[kPairsAt + 4 * v + 2] = fill;
        rec[kPairsAt + 4 * v + 3] = fill;
    }
    return rec;
}

// The same arguments give the same bytes, so a test can rebuild a content instead of keeping it.
Bytes oldFile(std::size_t records, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes b = header(rng);
    for (std::size_t k = 0; k < records; ++k) {
        const Bytes r = oldRecord(rng);
        b.insert(b.end(), r.begin(), r.end());
    }
    return b;
}

Bytes newFile(std::size_t records, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes b = header(rng);
    for (std::size_t k = 0; k < records; ++k) {
        const Bytes r = newRecord(rng);
        b.insert(b.end(), r.begin(), r.end());
    }
    return b;
}

// Needs at least the 611 header bytes, or the first copy runs past the end. Three records grow
// from 2807 bytes to 3467.
Bytes expectedFile(const Bytes& oldBytes) {
    Bytes b(oldBytes.begin(), oldBytes.begin() + kHeader);
    for (std::size_t at = kHeader; at + kOld <= oldBytes.size(); at += kOld) {
        const Bytes r = expectedNew(Bytes(oldBytes.begin() + at, oldBytes.begin() + at + kOld));
        b.insert(b.end(), r.begin(), r.end());
    }
    return b;
}

void writeBytes(const std::filesystem::path& p, const Bytes& b) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    if (!f)
        throw std::runtime_error("cannot write " + p.string());
}

Bytes readBytes(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    if (!f)
        throw std::runtime_error("cannot read " + p.string());
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::vector<FixtureFile> fixtureFolder() {
    std::vector<FixtureFile> files;
    auto same = [&](std::string name, Bytes content) {
        files.push_back({std::move(name), content, content, false});
    };
    auto converted = [&](std::string name, Bytes content) {
        files.push_back({std::move(name), content, expectedFile(content), true});
    };
    converted("Ambo.frz", oldFile(3, 11));
    converted("cinquina.FRZ", oldFile(1, 12));
    // 238 old records have the length of 183 new ones; this content fits only the old layout.
    converted("grande.frz", oldFile(238, 13));
    same("intestazione.frz", oldFile(0, 14)); // 611 bytes
    same("corta.frz", Bytes(100, 0x41));
    // 733 bytes follow the header, a multiple of neither 732 nor 952.
    same("lunghezza.frz", [] {
        Bytes b = oldFile(1, 15);
        b.push_back(0);
        return b;
    }());
    same("nuova.frz", newFile(2, 16));
    // As long as grande.frz, 174827 bytes: only the content tells the two layouts apart.
    same("nuova183.frz", newFile(183, 17));
    return files;
}

void writeFixtureFolder(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    for (const FixtureFile& f : fixtureFolder())
        writeBytes(folder / f.name, f.content);
    // Not in the fixtureFolder() list, so a check of the whole folder must allow for this name.
    writeBytes(folder / "leggimi.txt", Bytes{'n', 'o'});
}

TempFolder::TempFolder(const std::string& prefix) {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / (prefix + std::to_string(rd()));
    std::filesystem::create_directories(path_);
    // canonical() fails on a missing path, so the folder is created first.
    path_ = std::filesystem::canonical(path_);
}

TempFolder::~TempFolder() {
    // With an error_code, a failed removal does not throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::map<std::string, Bytes> TempFolder::contents() const {
    std::map<std::string, Bytes> out;
    for (const auto& e : std::filesystem::directory_iterator(path_))
        out[e.path().filename().string()] = readBytes(e.path());
    return out;
}

std::vector<std::string> TempFolder::names() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(path_))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace frzfix
