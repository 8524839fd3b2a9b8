#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace stats {

// The cycle window's length: 18 draws, or with "CiclTeoEstr/QNum" 18 / k, rounded up as the
// window always has been (an inexact quotient plus one, to the nearest, halves to even).
std::int16_t AmpiezzaCiclo(bool cicloTeoricoEstratto, int k);

// Which number came out in which draw of the cycle window: cell (n, p) is 1 when number n
// (1..90) was drawn at window position p (1 = oldest .. width = the selected draw).
class PresenceMatrix {
public:
    void reset(int width)
    {
        m_width = width;
        for (auto& row : m_cells)
            row.fill(0);
    }
    int width() const { return m_width; }
    std::uint8_t cell(int n, int p) const { return m_cells[n][p - 1]; }
    void set(int n, int p) { m_cells[n][p - 1] = 1; }
    // The row of number n, padded with zeros past the width.
    const std::uint8_t* row(int n) const { return m_cells[n].data(); }
    // Bit p-1 set when n came out at position p.
    std::uint32_t mask(int n) const;

private:
    int m_width = 0;
    std::array<std::array<std::uint8_t, 32>, 91> m_cells{};
};

// Answers the number drawn at a position (1..5) of a draw, on the wheel being read.
using DrawnNumberFn = std::function<std::int16_t(std::int32_t draw, std::int32_t position)>;

// Rebuilds the matrix for the window of `width` draws ending at draw `last`. False (and an
// all-zero matrix) when the window would start before draw 1. Each draw's five numbers are read
// once; answers outside 1..90 never match.
bool CalcolaPresCiclo(PresenceMatrix& m, int width, std::int32_t last, const DrawnNumberFn& drawn);

} // namespace stats
