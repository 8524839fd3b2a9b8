/*
 * Reads, writes, recognises and converts records of two layouts that differ only in the width of
 * the pair table's values. A record can pass through typed structs, with read, ConvertiRecord and
 * write, or be widened as raw bytes by ConvertiRecords, the path ConvertedFile takes.
 * FileNeedsConversion belongs before ConvertedFile: it judges by length and looks at the content
 * only when the length suits both layouts. No state is kept between calls, and the callers answer
 * for the buffer sizes.
 */
#include "converter/engine/FrzLayout.h"

#include <bit>
#include <cstring>
#include <type_traits>

namespace {

// Each offset follows from the sizes before it: 24 + 90 * 2 = 204, 204 + 4 * 11 * 4 = 380, 380 +
// 11 * 8 = 468. The pair table takes 220 bytes in the old layout and 440 in the new, so the
// 44-byte tail starts at 688 or 908 and ends the record at 732 or 952.
constexpr std::size_t kOffValue16_1 = 20;
constexpr std::size_t kOffValue16_2 = 22;
constexpr std::size_t kOffFlags = 24;
constexpr std::size_t kOffSeries = 204;
constexpr std::size_t kOffCurrency = 380;
constexpr std::size_t kOffPairs = 468;
constexpr std::size_t kOldTail = 688;
constexpr std::size_t kNewTail = 908;

// Little-endian values. On a little-endian machine a value is its bytes as they lie: one load
// or store each, which lets a whole record's pairs be widened at once.
template <typename T> T get(const std::uint8_t* p) {
    if constexpr (std::endian::native == std::endian::little) {
        // A copy rather than a pointer cast: records follow a 611-byte header, so a field may lie
        // at an address its type is not aligned for.
        T v;
        std::memcpy(&v, p, sizeof v);
        return v;
    } else {
        using U = std::make_unsigned_t<T>;
        // Built up unsigned so that the top bit is an ordinary bit; the final cast brings the sign
        // back: bytes FF FF give 0xFFFF, then -1.
        U v = 0;
        for (std::size_t k = 0; k < sizeof(T); ++k)
            v |= static_cast<U>(static_cast<U>(p[k]) << (8 * k));
        return static_cast<T>(v);
    }
}

template <typename T> void put(std::uint8_t* p, T value) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &value, sizeof value);
    } else {
        using U = std::make_unsigned_t<T>;
        const U v = static_cast<U>(value);
        for (std::size_t k = 0; k < sizeof(T); ++k)
            p[k] = static_cast<std::uint8_t>(v >> (8 * k));
    }
}

FrzRecordHead readHead(const std::uint8_t* p) {
    FrzRecordHead h;
    std::memcpy(h.text1.data(), p, h.text1.size());
    h.value16_1 = get<std::int16_t>(p + kOffValue16_1);
    h.value16_2 = get<std::int16_t>(p + kOffValue16_2);
    for (int k = 0; k < kFrzFlags; ++k)
        h.flags[k] = get<std::int16_t>(p + kOffFlags + 2 * k);
    for (int s = 0; s < kFrzSeriesCount; ++s)
        for (int k = 0; k < kFrzSeriesLength; ++k)
            h.series[s][k] = get<std::int32_t>(p + kOffSeries + 44 * s + 4 * k);
    for (int k = 0; k < 11; ++k)
        h.currency[k] = get<std::int64_t>(p + kOffCurrency + 8 * k);
    return h;
}

void writeHead(const FrzRecordHead& h, std::uint8_t* p) {
    std::memcpy(p, h.text1.data(), h.text1.size());
    put(p + kOffValue16_1, h.value16_1);
    put(p + kOffValue16_2, h.value16_2);
    for (int k = 0; k < kFrzFlags; ++k)
        put(p + kOffFlags + 2 * k, h.flags[k]);
    for (int s = 0; s < kFrzSeriesCount; ++s)
        for (int k = 0; k < kFrzSeriesLength; ++k)
            put(p + kOffSeries + 44 * s + 4 * k, h.series[s][k]);
    for (int k = 0; k < 11; ++k)
        put(p + kOffCurrency + 8 * k, h.currency[k]);
}

// `p` points at the tail, not at the record, which lets both layouts share the function although
// their tails start at different offsets.
FrzRecordTail readTail(const std::uint8_t* p) {
    FrzRecordTail t;
    t.value64 = get<std::int64_t>(p);
    for (int k = 0; k < 3; ++k)
        t.value32[k] = get<std::int32_t>(p + 8 + 4 * k);
    std::memcpy(t.text2.data(), p + 20, t.text2.size());
    t.value16_3 = get<std::int16_t>(p + 40);
    t.value16_4 = get<std::int16_t>(p + 42);
    return t;
}

void writeTail(const FrzRecordTail& t, std::uint8_t* p) {
    put(p, t.value64);
    for (int k = 0; k < 3; ++k)
        put(p + 8 + 4 * k, t.value32[k]);
    std::memcpy(p + 20, t.text2.data(), t.text2.size());
    put(p + 40, t.value16_3);
    put(p + 42, t.value16_4);
}

// Works on raw bytes of either layout, since the flags lie before the pair table and so at the
// same offset in both.
bool flagsValid(const std::uint8_t* rec) {
    for (int k = 0; k < kFrzFlags; ++k) {
        const auto f = get<std::int16_t>(rec + kOffFlags + 2 * k);
        if (f != 0 && f != -1)
            return false;
    }
    return true;
}

} // namespace

FrzRecordOld FrzRecordOld::read(const std::uint8_t* p) {
    FrzRecordOld r;
    r.head = readHead(p);
    for (int e = 0; e < kFrzPairs; ++e) {
        r.pairs[e].first = get<std::int16_t>(p + kOffPairs + 4 * e);
        r.pairs[e].second = get<std::int16_t>(p + kOffPairs + 4 * e + 2);
    }
    r.tail = readTail(p + kOldTail);
    return r;
}

void FrzRecordOld::write(std::uint8_t* p) const {
    writeHead(head, p);
    for (int e = 0; e < kFrzPairs; ++e) {
        put(p + kOffPairs + 4 * e, pairs[e].first);
        put(p + kOffPairs + 4 * e + 2, pairs[e].second);
    }
    writeTail(tail, p + kOldTail);
}

FrzRecordNew FrzRecordNew::read(const std::uint8_t* p) {
    FrzRecordNew r;
    r.head = readHead(p);
    for (int e = 0; e < kFrzPairs; ++e) {
        r.pairs[e].first = get<std::int32_t>(p + kOffPairs + 8 * e);
        r.pairs[e].second = get<std::int32_t>(p + kOffPairs + 8 * e + 4);
    }
    r.tail = readTail(p + kNewTail);
    return r;
}

void FrzRecordNew::write(std::uint8_t* p) const {
    writeHead(head, p);
    for (int e = 0; e < kFrzPairs; ++e) {
        put(p + kOffPairs + 8 * e, pairs[e].first);
        put(p + kOffPairs + 8 * e + 4, pairs[e].second);
    }
    writeTail(tail, p + kNewTail);
}

void ConvertiRecord(const FrzRecordOld& oldRec, FrzRecordNew& newRec) {
    newRec.head = oldRec.head;
    for (int e = 0; e < kFrzPairs; ++e) {
        newRec.pairs[e].first = oldRec.pairs[e].first; // sign-extends: -1 stays -1
        newRec.pairs[e].second = oldRec.pairs[e].second;
    }
    newRec.tail = oldRec.tail;
}

void ConvertiRecords(const std::uint8_t* in, std::uint8_t* out, std::size_t count) {
    // What ConvertiRecord does, on the bytes: every field but the pair table is copied bit for
    // bit, so the fields before and after it move as two blocks; each pair value is widened.
    // The old record is taken aside first: the caller may convert within one buffer.
    std::uint8_t o[kFrzRecordOldSize];
    // Going upwards matters when the buffer is shared. With two records the old ones start at 440
    // and 1172: new record 0 fills 0 to 951, clear of old record 1, while new record 1 starts at
    // 952 and overwrites its own source, already saved in `o`.
    for (std::size_t k = 0; k < count; ++k) {
        std::memcpy(o, in + k * kFrzRecordOldSize, kFrzRecordOldSize);
        std::uint8_t* n = out + k * kFrzRecordNewSize;
        std::memcpy(n, o, kOffPairs);
        // The 55 pairs are 110 values, each moving from 2 * v to 4 * v within the table. The
        // 16-bit value is sign-extended on its way into put: FE FF becomes FE FF FF FF.
        for (int v = 0; v < 2 * kFrzPairs; ++v)
            put<std::int32_t>(n + kOffPairs + 4 * v, get<std::int16_t>(o + kOffPairs + 2 * v));
        std::memcpy(n + kNewTail, o + kOldTail, kFrzRecordOldSize - kOldTail);
    }
}

// The first test keeps the unsigned subtraction from wrapping. A bare header of 611 bytes passes,
// as zero records.
bool IsOldLayoutLength(std::uint64_t length) {
    return length >= kFrzHeaderSize && (length - kFrzHeaderSize) % kFrzRecordOldSize == 0;
}

bool IsNewLayoutLength(std::uint64_t length) {
    return length >= kFrzHeaderSize && (length - kFrzHeaderSize) % kFrzRecordNewSize == 0;
}

bool ContentFitsOldLayout(const std::uint8_t* records, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k)
        if (!flagsValid(records + k * kFrzRecordOldSize))
            return false;
    return true;
}

bool ContentFitsNewLayout(const std::uint8_t* records, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint8_t* rec = records + k * kFrzRecordNewSize;
        if (!flagsValid(rec))
            return false;
        for (int v = 0; v < 2 * kFrzPairs; ++v) {
            // Old pairs read at this width merge two values: the old entry (1, 2) reads as 2 *
            // 65536 + 1 = 131073, outside the 16-bit range, which gives the old layout away.
            const auto x = get<std::int32_t>(rec + kOffPairs + 4 * v);
            if (x < INT16_MIN || x > INT16_MAX)
                return false;
        }
    }
    return true;
}

bool RecordsAreOnlyOld(const std::uint8_t* records, std::size_t bytes) {
    return ContentFitsOldLayout(records, bytes / kFrzRecordOldSize) &&
           !ContentFitsNewLayout(records, bytes / kFrzRecordNewSize);
}

bool FileNeedsConversion(const std::uint8_t* data, std::size_t size) {
    if (!IsOldLayoutLength(size) || size == kFrzHeaderSize)
        return false;
    // Beyond the bare header, a length fits both layouts at multiples of 174216 bytes of records,
    // which make 238 old or 183 new ones. The content then decides, and records that suit both
    // readings leave the file as it is.
    return !IsNewLayoutLength(size) ||
           RecordsAreOnlyOld(data + kFrzHeaderSize, size - kFrzHeaderSize);
}

std::vector<std::uint8_t> ConvertedFile(const std::uint8_t* data, std::size_t size) {
    // Below 611 bytes the subtraction would wrap, hence the length test callers must make first.
    // Two records: 2075 bytes in, 611 + 2 * 952 = 2515 out.
    const std::size_t count = (size - kFrzHeaderSize) / kFrzRecordOldSize;
    std::vector<std::uint8_t> out(kFrzHeaderSize + count * kFrzRecordNewSize);
    std::memcpy(out.data(), data, kFrzHeaderSize);
    ConvertiRecords(data + kFrzHeaderSize, out.data() + kFrzHeaderSize, count);
    return out;
}
