#pragma once

#include <QString>

#include <algorithm>
#include <array>

namespace orvalis {

// One Lotto wheel. Its number is the host's (1..12; 11 was never a wheel). Nazionale has two
// codes: the official archive file writes "RN", the windows and the command line say "NZ".
struct WheelInfo {
    int number;
    const char* name;
    const char* code;  // in the archive file
    const char* sigla; // on the window's toggles and in --ruote
};

// The one table of the wheels, in the order of the window's toggles.
inline constexpr std::array<WheelInfo, 11> kWheelTable = {{
    {1, "Bari", "BA", "BA"},
    {2, "Cagliari", "CA", "CA"},
    {3, "Firenze", "FI", "FI"},
    {4, "Genova", "GE", "GE"},
    {5, "Milano", "MI", "MI"},
    {6, "Napoli", "NA", "NA"},
    {7, "Palermo", "PA", "PA"},
    {8, "Roma", "RM", "RM"},
    {9, "Torino", "TO", "TO"},
    {10, "Venezia", "VE", "VE"},
    {12, "Nazionale", "RN", "NZ"},
}};

// The host numbers in toggle order: 1..10, 12.
inline constexpr std::array<int, kWheelTable.size()> kWheelNumbers = [] {
    std::array<int, kWheelTable.size()> n{};
    for (std::size_t i = 0; i < n.size(); ++i)
        n[i] = kWheelTable[i].number;
    return n;
}();

// The host numbers in the order the official file lists the wheels of a date: by code, so
// RN (Nazionale) falls between RM and TO.
inline constexpr std::array<int, kWheelTable.size()> kWheelFileOrder = [] {
    std::array<WheelInfo, kWheelTable.size()> w = kWheelTable;
    std::sort(w.begin(), w.end(), [](const WheelInfo& a, const WheelInfo& b) {
        return a.code[0] != b.code[0] ? a.code[0] < b.code[0] : a.code[1] < b.code[1];
    });
    std::array<int, kWheelTable.size()> n{};
    for (std::size_t i = 0; i < n.size(); ++i)
        n[i] = w[i].number;
    return n;
}();

// The wheel with this host number; null for 11 and out of range.
constexpr const WheelInfo* wheelByNumber(int number) {
    for (const WheelInfo& w : kWheelTable)
        if (w.number == number)
            return &w;
    return nullptr;
}

// "Bari" .. "Nazionale"; empty for no wheel.
inline QString wheelName(int number) {
    const WheelInfo* w = wheelByNumber(number);
    return w ? QString::fromLatin1(w->name) : QString();
}

} // namespace orvalis
