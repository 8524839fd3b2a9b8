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
    void reset(int width) {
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

// Why a wheel gets no row at a draw, or that it gets one.
struct StatoFinestra {
    enum class Motivo {
        Completa,          // every draw of the window has the wheel's numbers: a row
        PrimaDellArchivio, // the window would start before draw 1
        RuotaNonEstratta,  // the wheel was not drawn at some draw of the window
    };
    Motivo motivo = Motivo::Completa;
    int estrazioniMancanti = 0; // window draws without the wheel's numbers
    int ampiezza = 0;

    bool completa() const { return motivo == Motivo::Completa; }
};

// Rebuilds the matrix for the window of `width` draws ending at draw `last`, and tells whether a
// run may write a row from it. A window starting before draw 1 leaves the matrix all zeros. A
// wheel with no numbers at a draw of the window (before it existed, or a gap in the archive)
// would pass for "never came out" there, so it gets no row either. Each draw's five numbers are
// read once; answers outside 1..90 never match.
StatoFinestra VerificaPresCiclo(PresenceMatrix& m, int width, std::int32_t last,
                                const DrawnNumberFn& drawn);

// VerificaPresCiclo, true exactly when the window is complete.
bool CalcolaPresCiclo(PresenceMatrix& m, int width, std::int32_t last, const DrawnNumberFn& drawn);

} // namespace stats
