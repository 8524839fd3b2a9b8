// Converting one old formation file of 20,000 records and a folder of 500 small ones, beside a
// plain copy of the same bytes (same sizes, same flush to disk) as the physical reference.

#include "converter/engine/ConvertiFile.h"
#include "converter/engine/FrzLayout.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

long peakRssKb() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Written a record at a time, so the bench itself holds no copy of the file.
void writeOldFile(const fs::path& p, std::size_t records, std::mt19937& rng) {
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

// The reference, as cp does it: stream the bytes through a small buffer under a new name,
// flush, delete the source.
void plainCopy(const fs::path& from, const fs::path& to) {
    const int in = ::open(from.c_str(), O_RDONLY);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (in < 0 || out < 0)
        std::exit(EXIT_FAILURE);
    std::vector<char> buf(128 * 1024);
    for (;;) {
        const ssize_t r = ::read(in, buf.data(), buf.size());
        if (r < 0)
            std::exit(EXIT_FAILURE);
        if (r == 0)
            break;
        for (ssize_t put = 0; put < r;) {
            const ssize_t w = ::write(out, buf.data() + put, static_cast<std::size_t>(r - put));
            if (w <= 0)
                std::exit(EXIT_FAILURE);
            put += w;
        }
    }
    ::close(in);
    ::fsync(out);
    ::close(out);
    const int dir = ::open(to.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
    ::fsync(dir);
    ::close(dir);
    fs::remove(from);
}

} // namespace

int main() {
    const fs::path root =
        fs::temp_directory_path() / ("bench_converter-" + std::to_string(::getpid()));
    fs::create_directories(root / "big");
    fs::create_directories(root / "small");
    std::mt19937 rng(2026);

    // One large file first, so the peak memory is this file's conversion. The disk is shared
    // and noisy: conversion and copy alternate three times and the medians are reported.
    const std::size_t bigRecords = 20000;
    const fs::path big = root / "big" / "grande.frz";
    const fs::path bigCopy = root / "big" / "copia.frz";
    std::uint64_t bigSize = 0;
    long rssBefore = 0;
    long rssAfter = 0;
    std::vector<double> convMs;
    std::vector<double> copyMs;
    std::int32_t n = 0;
    std::int32_t nn = 0;
    for (int round = 0; round < 3; ++round) {
        writeOldFile(big, bigRecords, rng);
        bigSize = fs::file_size(big);
        ::sync(); // both sides start from a clean page cache
        if (round == 0)
            rssBefore = peakRssKb();
        auto t0 = Clock::now();
        if (const auto r = ConvertiFile(big.string(), n, nn); !r) {
            std::fprintf(stderr, "%s\n", r.error().reportText().c_str());
            return EXIT_FAILURE;
        }
        convMs.push_back(msSince(t0));
        if (round == 0)
            rssAfter = peakRssKb();
        fs::remove(big);

        writeOldFile(big, bigRecords, rng);
        ::sync();
        t0 = Clock::now();
        plainCopy(big, bigCopy);
        copyMs.push_back(msSince(t0));
        fs::remove(bigCopy);
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double bigMs = median(convMs);
    const double bigCopyMs = median(copyMs);

    // The record conversion alone, in memory, to tell CPU from disk.
    std::vector<std::uint8_t> oldBuf(bigRecords * kFrzRecordOldSize);
    for (auto& b : oldBuf)
        b = static_cast<std::uint8_t>(rng());
    std::vector<std::uint8_t> newBuf(bigRecords * kFrzRecordNewSize);
    auto t0 = Clock::now();
    ConvertiRecords(oldBuf.data(), newBuf.data(), bigRecords);
    const double memMs = msSince(t0);

    // 500 small files of 1 to 20 records.
    const int smallFiles = 500;
    std::uint64_t smallBytes = 0;
    auto writeSmall = [&](const fs::path& folder) {
        std::mt19937 sizes(7);
        for (int k = 0; k < smallFiles; ++k) {
            const fs::path p = folder / ("f" + std::to_string(k) + ".frz");
            writeOldFile(p, 1 + sizes() % 20, rng);
            smallBytes += fs::file_size(p);
        }
    };
    writeSmall(root / "small");
    ::sync();
    n = nn = 0;
    t0 = Clock::now();
    for (int k = 0; k < smallFiles; ++k)
        if (const auto r =
                ConvertiFile((root / "small" / ("f" + std::to_string(k) + ".frz")).string(), n, nn);
            !r)
            std::fprintf(stderr, "%s\n", r.error().reportText().c_str());
    const double smallMs = msSince(t0);
    const int smallConverted = n;

    fs::remove_all(root / "small");
    fs::create_directories(root / "small");
    smallBytes = 0;
    writeSmall(root / "small");
    ::sync();
    t0 = Clock::now();
    for (int k = 0; k < smallFiles; ++k) {
        const fs::path p = root / "small" / ("f" + std::to_string(k) + ".frz");
        plainCopy(p, root / "small" / ("c" + std::to_string(k) + ".frz"));
    }
    const double smallCopyMs = msSince(t0);

    std::printf("one file, %zu records, %.1f MB:\n", bigRecords, bigSize / 1e6);
    std::printf("  ConvertiFile   %8.1f ms\n", bigMs);
    std::printf("  plain copy     %8.1f ms   ratio %.2f (goal <= 2)\n", bigCopyMs,
                bigMs / bigCopyMs);
    std::printf("  (records converted in memory alone: %.1f ms)\n", memMs);
    std::printf("  peak memory    +%.1f MB during the conversion = %.2f x the file (goal <= 3)\n",
                (rssAfter - rssBefore) / 1024.0, (rssAfter - rssBefore) * 1024.0 / bigSize);
    std::printf("%d small files, %.1f MB in all (%d converted):\n", smallFiles, smallBytes / 1e6,
                smallConverted);
    std::printf("  ConvertiFile   %8.1f ms\n", smallMs);
    std::printf("  plain copy     %8.1f ms   ratio %.2f (goal <= 2)\n", smallCopyMs,
                smallMs / smallCopyMs);
    std::printf("(both sides flush each file to disk: the converter must, before dropping the "
                "backup)\n");
    fs::remove_all(root);
    return EXIT_SUCCESS;
}
