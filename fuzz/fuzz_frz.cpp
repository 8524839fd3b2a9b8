// Converting a formation file, whatever its bytes: afterwards the folder holds that file alone,
// either with its old bytes or with their exact conversion to the new layout. The expected
// conversion is built here from the layouts, never with the converter's own record code.
#include "converter/engine/ConvertiFile.h"
#include "fuzz/FuzzCheck.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kHeader = 611;
constexpr std::size_t kOldRecord = 732;
constexpr std::size_t kNewRecord = 952;
constexpr std::size_t kHead = 468;       // fields both layouts share
constexpr std::size_t kFlags = 24;       // 90 16-bit flags from here
constexpr std::size_t kPairValues = 110; // 16-bit in the old layout, 32-bit in the new
constexpr std::size_t kTail = 44;
// 238 old records are exactly as long as 183 new ones.
constexpr std::size_t kAmbiguousOld = 238;
constexpr std::size_t kAmbiguousNew = 183;

std::string g_folder;
std::string g_file;

std::vector<std::string> folderEntries() {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(g_folder.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.emplace_back(e->d_name);
        ::closedir(d);
    }
    return names;
}

void emptyFolder() {
    for (const std::string& name : folderEntries())
        ::unlink((g_folder + "/" + name).c_str());
}

void removeFolder() {
    emptyFolder();
    ::rmdir(g_folder.c_str());
}

// Fills `out` with the fuzzer's bytes, over and over.
void fill(std::vector<std::uint8_t>& out, const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        std::fill(out.begin(), out.end(), 0);
        return;
    }
    for (std::size_t i = 0; i < out.size(); i += size)
        std::memcpy(out.data() + i, data, std::min(size, out.size() - i));
}

// Flags that are 0 or -1, as in every real record.
void tidyFlags(std::uint8_t* record) {
    for (std::size_t k = 0; k < 90; ++k) {
        const std::uint8_t v = (record[kFlags + 2 * k] & 1) ? 0xFF : 0x00;
        record[kFlags + 2 * k] = v;
        record[kFlags + 2 * k + 1] = v;
    }
}

// The file the converter gets, shaped by the first two bytes so that the interesting lengths
// come up: any bytes, old-layout files, and the length both layouts share.
std::vector<std::uint8_t> shapeFile(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return {data, data + size};
    const int kind = data[0] % 5;
    const bool tidy = (data[1] & 1) == 0;
    const std::size_t count = 1 + (data[1] >> 1) % 3;
    data += 2;
    size -= 2;
    std::vector<std::uint8_t> file;
    switch (kind) {
    case 0:
        return {data, data + size};
    case 1:
        file.resize(kHeader + count * kOldRecord);
        fill(file, data, size);
        return file;
    case 2:
    case 3: {
        const std::size_t records = kind == 2 ? count : kAmbiguousOld;
        file.resize(kHeader + records * kOldRecord);
        fill(file, data, size);
        if (tidy)
            for (std::size_t r = 0; r < records; ++r)
                tidyFlags(file.data() + kHeader + r * kOldRecord);
        return file;
    }
    default: {
        // A file already in the new layout whose length fits the old one too.
        file.resize(kHeader + kAmbiguousNew * kNewRecord);
        fill(file, data, size);
        for (std::size_t r = 0; r < kAmbiguousNew && tidy; ++r) {
            std::uint8_t* rec = file.data() + kHeader + r * kNewRecord;
            tidyFlags(rec);
            for (std::size_t k = 0; k < kPairValues; ++k) {
                std::uint8_t* v = rec + kHead + 4 * k;
                const std::uint8_t ext = (v[1] & 0x80) ? 0xFF : 0x00;
                v[2] = ext;
                v[3] = ext;
            }
        }
        return file;
    }
    }
}

// The new layout of an old-layout file: header as it is; in every record the shared fields,
// the pair values widened with their sign, then the tail.
std::vector<std::uint8_t> expectedConversion(const std::vector<std::uint8_t>& old) {
    if (old.size() <= kHeader || (old.size() - kHeader) % kOldRecord != 0)
        return {};
    const std::size_t records = (old.size() - kHeader) / kOldRecord;
    std::vector<std::uint8_t> out(kHeader + records * kNewRecord);
    std::memcpy(out.data(), old.data(), kHeader);
    for (std::size_t r = 0; r < records; ++r) {
        const std::uint8_t* in = old.data() + kHeader + r * kOldRecord;
        std::uint8_t* to = out.data() + kHeader + r * kNewRecord;
        std::memcpy(to, in, kHead);
        for (std::size_t k = 0; k < kPairValues; ++k) {
            const std::uint8_t* v = in + kHead + 2 * k;
            std::uint8_t* w = to + kHead + 4 * k;
            const std::uint8_t ext = (v[1] & 0x80) ? 0xFF : 0x00;
            w[0] = v[0];
            w[1] = v[1];
            w[2] = ext;
            w[3] = ext;
        }
        std::memcpy(to + kHead + 4 * kPairValues, in + kHead + 2 * kPairValues, kTail);
    }
    return out;
}

std::vector<std::uint8_t> readFile(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        std::uint8_t chunk[65536];
        std::size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0)
            bytes.insert(bytes.end(), chunk, chunk + got);
        std::fclose(f);
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A memory-backed folder where there is one: the converter syncs every file it writes.
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && *tmp ? tmp : (::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
    std::string pattern = base + "/orvalis-fuzz-frz-XXXXXX";
    fuzzRequire(::mkdtemp(pattern.data()) != nullptr, "a temporary folder");
    g_folder = pattern;
    g_file = g_folder + "/formazione.frz";
    std::atexit(removeFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    emptyFolder();
    const std::vector<std::uint8_t> old = shapeFile(data, size);
    {
        std::ofstream out(g_file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(old.data()), std::streamsize(old.size()));
        fuzzRequire(out.good(), "the input file is written");
    }

    std::int32_t n = 0;
    std::int32_t nn = 0;
    const auto outcome = ConvertiFile(g_file, n, nn);

    const std::vector<std::string> left = folderEntries();
    fuzzRequire(left.size() == 1 && left[0] == "formazione.frz",
                "the folder holds the file under its own name and nothing else");
    const std::vector<std::uint8_t> now = readFile(g_file);
    const bool unchanged = now == old;
    const bool converted = !unchanged && now == expectedConversion(old);
    fuzzRequire(unchanged || converted, "the file holds its old bytes or their exact conversion");
    if (!outcome) {
        fuzzRequire(unchanged && n == 0 && nn == 0, "a failure leaves the file and the counters");
    } else {
        fuzzRequire(n + nn == 1, "a file counts once");
        fuzzRequire(n == 1 ? converted : unchanged, "the counter tells what happened");
    }
    emptyFolder();
    return 0;
}
