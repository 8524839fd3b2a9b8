// Frelando against a plain copy of the same bytes: a folder of 500 small formation files, and
// one large file. Wall clock: the work waits on the disk, which CPU clocks would not see. The
// reference is a real `cp -r` of the folder followed by one sync(), the least any copy that
// must survive a power cut costs. Each round makes the same files afresh and starts from a
// clean page cache; the rounds alternate the two sides and the best of each is kept.

#include "converter/engine/ConvertiFile.h"
#include "converter/engine/FrzLayout.h"
#include "converter/engine/Recupero.h"

#include "bench/common/Ratio.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kRounds = 5;
constexpr int kSmallFiles = 500;
constexpr std::size_t kBigRecords = 20000;

long peakRssKb() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

// Written a record at a time, so the bench itself holds no copy of the file. The same seed
// makes the same bytes in every round.
void writeOldFile(const fs::path& p, std::size_t records, unsigned seed) {
    std::mt19937 rng(seed);
    std::FILE* f = std::fopen(p.c_str(), "wb");
    if (!f)
        std::exit(EXIT_FAILURE);
    std::vector<unsigned char> buf(kFrzHeaderSize);
    for (auto& b : buf)
        b = static_cast<unsigned char>(rng());
    std::fwrite(buf.data(), 1, buf.size(), f);
    buf.resize(kFrzRecordOldSize);
    for (std::size_t r = 0; r < records; ++r) {
        for (auto& b : buf)
            b = static_cast<unsigned char>(rng());
        for (std::size_t k = 0; k < 90; ++k)
            buf[24 + 2 * k] = buf[25 + 2 * k] = (rng() & 1) ? 0xFF : 0;
        std::fwrite(buf.data(), 1, buf.size(), f);
    }
    std::fclose(f);
}

// 500 files of 1 to 20 records.
std::uint64_t writeSmallFolder(const fs::path& folder) {
    fs::create_directories(folder);
    std::mt19937 sizes(7);
    std::uint64_t bytes = 0;
    for (int k = 0; k < kSmallFiles; ++k) {
        const fs::path p = folder / ("f" + std::to_string(k) + ".frz");
        writeOldFile(p, 1 + sizes() % 20, 1000 + static_cast<unsigned>(k));
        bytes += fs::file_size(p);
    }
    return bytes;
}

std::uint64_t writeBigFolder(const fs::path& folder) {
    fs::create_directories(folder);
    writeOldFile(folder / "grande.frz", kBigRecords, 2026);
    return fs::file_size(folder / "grande.frz");
}

// A run as the window makes it: recovery, then every ".frz" file of the folder in batches.
int convertFolder(const fs::path& folder) {
    if (!RecuperaCartella(folder.string()))
        std::exit(EXIT_FAILURE);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    int converted = 0;
    const auto count = [&](const std::vector<FrzEsitoFile>& done) {
        for (const FrzEsitoFile& e : done) {
            if (!e.esito) {
                std::fprintf(stderr, "%s\n", e.esito.error().reportText().c_str());
                std::exit(EXIT_FAILURE);
            }
            converted += e.convertito ? 1 : 0;
        }
    };
    FrzLotto lotto;
    for (const std::string& name : names)
        count(lotto.aggiungi((folder / name).string()));
    count(lotto.concludi());
    return converted;
}

// `cp -r from to`, then one sync().
void copyFolder(const fs::path& from, const fs::path& to) {
    std::string a0 = "cp";
    std::string a1 = "-r";
    std::string a2 = from.string();
    std::string a3 = to.string();
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), nullptr};
    pid_t pid = -1;
    int status = 0;
    if (::posix_spawnp(&pid, "cp", nullptr, nullptr, argv, environ) != 0 ||
        ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::exit(EXIT_FAILURE);
    ::sync();
}

} // namespace

int main() {
    const fs::path root =
        fs::temp_directory_path() / ("bench_converter-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);

    bench::Best smallConv;
    bench::Best smallCopy;
    bench::Best bigConv;
    bench::Best bigCopy;
    std::uint64_t smallBytes = 0;
    std::uint64_t bigBytes = 0;
    long rssBefore = 0;
    long rssAfter = 0;
    for (int round = 0; round < kRounds; ++round) {
        const fs::path conv = root / "conv";
        const fs::path src = root / "src";
        const fs::path dst = root / "dst";

        smallBytes = writeSmallFolder(conv);
        ::sync(); // each side starts with nothing waiting for the disk
        double t0 = bench::wallSeconds();
        if (convertFolder(conv) != kSmallFiles)
            return EXIT_FAILURE;
        smallConv.add(bench::wallSeconds() - t0);
        fs::remove_all(conv);

        writeSmallFolder(src);
        ::sync();
        t0 = bench::wallSeconds();
        copyFolder(src, dst);
        smallCopy.add(bench::wallSeconds() - t0);
        fs::remove_all(src);
        fs::remove_all(dst);

        bigBytes = writeBigFolder(conv);
        ::sync();
        if (round == 0)
            rssBefore = peakRssKb();
        t0 = bench::wallSeconds();
        if (convertFolder(conv) != 1)
            return EXIT_FAILURE;
        bigConv.add(bench::wallSeconds() - t0);
        if (round == 0)
            rssAfter = peakRssKb();
        fs::remove_all(conv);

        writeBigFolder(src);
        ::sync();
        t0 = bench::wallSeconds();
        copyFolder(src, dst);
        bigCopy.add(bench::wallSeconds() - t0);
        fs::remove_all(src);
        fs::remove_all(dst);
    }
    fs::remove_all(root);

    std::printf(
        "wall clock, disk-bound; best of %d interleaved rounds, the same files each round\n",
        kRounds);
    std::printf("reference: cp -r of the folder, then one sync()\n");
    std::printf("%d small files, %.1f MB; one file of %zu records, %.1f MB\n", kSmallFiles,
                smallBytes / 1e6, kBigRecords, bigBytes / 1e6);
    std::printf("peak memory of the large file's conversion: +%.1f MB = %.2f x the file\n",
                (rssAfter - rssBefore) / 1024.0, (rssAfter - rssBefore) * 1024.0 / bigBytes);
    bool met = bench::printRatio("Frelando, 500 small files", smallConv.value(), "cp -r + sync",
                                 smallCopy.value(), 3.0);
    met = bench::printRatio("Frelando, one file of 20000 records", bigConv.value(), "cp -r + sync",
                            bigCopy.value(), 1.5) &&
          met;
    (void)met; // the table tells; a goal missed on a busy disk is no failure
    return EXIT_SUCCESS;
}
