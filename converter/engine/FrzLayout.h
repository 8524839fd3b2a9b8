#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// The two layouts of a formation file (".frz"): a 611-byte header, then fixed-size records.
// Every field is read and written byte by byte, little-endian, at its offset, so nothing here
// depends on how the compiler packs a struct.

inline constexpr std::size_t kFrzHeaderSize = 611;
inline constexpr std::size_t kFrzRecordOldSize = 732;
inline constexpr std::size_t kFrzRecordNewSize = 952;
inline constexpr int kFrzFlags = 90;
inline constexpr int kFrzSeriesCount = 4;
inline constexpr int kFrzSeriesLength = 11;
inline constexpr int kFrzPairs = 55; // entries (i, j), i 0..10, j 1..5, i running fastest

// Opaque: the conversion copies it unchanged.
struct FrzHeader {
    std::array<std::uint8_t, kFrzHeaderSize> bytes{};
};

// The fields both layouts share, text 1 to the currency values (offsets 0 to 467).
struct FrzRecordHead {
    std::array<std::uint8_t, 20> text1{};
    std::int16_t value16_1 = 0;
    std::int16_t value16_2 = 0;
    std::array<std::int16_t, kFrzFlags> flags{}; // numbers 1 to 90 at 0 to 89
    std::array<std::array<std::int32_t, kFrzSeriesLength>, kFrzSeriesCount> series{};
    std::array<std::int64_t, 11> currency{}; // amount times 10 000
};

// The fields after the pair table.
struct FrzRecordTail {
    std::int64_t value64 = 0;
    std::array<std::int32_t, 3> value32{};
    std::array<std::uint8_t, 20> text2{};
    std::int16_t value16_3 = 0;
    std::int16_t value16_4 = 0;
};

template <typename T> struct FrzPair {
    T first = 0;
    T second = 0;
};

// Entry number of (i, j) in a pair table.
constexpr int frzPairIndex(int i, int j) {
    return i + 11 * (j - 1);
}

// Layout up to Orvalis 1.3.7.
struct FrzRecordOld {
    FrzRecordHead head;
    std::array<FrzPair<std::int16_t>, kFrzPairs> pairs{};
    FrzRecordTail tail;

    static FrzRecordOld read(const std::uint8_t* p);
    void write(std::uint8_t* p) const;
};

// Layout from Orvalis 1.3.8: the pair entries grew to 32 bits.
struct FrzRecordNew {
    FrzRecordHead head;
    std::array<FrzPair<std::int32_t>, kFrzPairs> pairs{};
    FrzRecordTail tail;

    static FrzRecordNew read(const std::uint8_t* p);
    void write(std::uint8_t* p) const;
};

// Fills the new record from the old one: every field copied, the pair values sign-extended.
void ConvertiRecord(const FrzRecordOld& oldRec, FrzRecordNew& newRec);

// Converts `count` old records at `in` into `count` new records at `out`. The two may share
// one buffer with `in` at `out + count * 220`: each record is read whole before its new
// form is written, and the new record k never reaches old record k + 1.
void ConvertiRecords(const std::uint8_t* in, std::uint8_t* out, std::size_t count);

// The old-layout test: (length - 611) divisible by 732 (shorter files fail it).
bool IsOldLayoutLength(std::uint64_t length);
bool IsNewLayoutLength(std::uint64_t length);

// Content checks for a length that fits both layouts; `records` points after the header.
// Old layout: every record's 90 flags are 0 or -1.
bool ContentFitsOldLayout(const std::uint8_t* records, std::size_t count);
// New layout: the flags as above and every pair value a sign-extended 16-bit value.
bool ContentFitsNewLayout(const std::uint8_t* records, std::size_t count);

// For a length that fits both layouts (`bytes` of records after the header): the records fit
// the old layout and not the new one, so the file is an old one.
bool RecordsAreOnlyOld(const std::uint8_t* records, std::size_t bytes);

// Whether a whole file is one the conversion rewrites: an old-layout length with at least one
// record and, when the length fits the new layout too, records that fit only the old one.
bool FileNeedsConversion(const std::uint8_t* data, std::size_t size);

// The whole file in the new layout; `size` must pass the old-layout test.
std::vector<std::uint8_t> ConvertedFile(const std::uint8_t* data, std::size_t size);
