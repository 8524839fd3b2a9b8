/*
 * Sizes the cycle window and fills its presence matrix draw by draw through the caller's callback,
 * counting the draws that gave no valid number.
 */
#include "stats/engine/PresenzaCiclo.h"

#include "core/VbMath.h"

namespace stats {

std::int16_t AmpiezzaCiclo(bool cicloTeoricoEstratto, int k) {
    if (cicloTeoricoEstratto)
        return 18;
    if (k <= 0)
        throw vb::VbError(vb::ErrInvalidCall);
    if (18 % k == 0)
        return static_cast<std::int16_t>(18 / k);
    // For k = 4, 4.5 + 1 = 5.5 goes to 6; for k = 8, 3.25 goes to 3.
    return vb::nearest<std::int16_t>(18.0 / k + 1.0);
}

std::uint32_t PresenceMatrix::mask(int n) const {
    std::uint32_t m = 0;
    for (int p = 1; p <= m_width; ++p)
        if (m_cells[n][p - 1])
            m |= 1u << (p - 1);
    return m;
}

StatoFinestra VerificaPresCiclo(PresenceMatrix& m, int width, std::int32_t last,
                                const DrawnNumberFn& drawn) {
    StatoFinestra stato;
    stato.ampiezza = width;
    m.reset(width);
    const std::int32_t first = last - width + 1;
    // With width 18, last = 18 starts at draw 1 and passes; last = 17 gives 0 and returns with the
    // matrix already cleared.
    if (first <= 0) {
        stato.motivo = StatoFinestra::Motivo::PrimaDellArchivio;
        return stato;
    }
    for (int p = 1; p <= width; ++p) {
        bool estratta = false;
        for (int pos = 1; pos <= 5; ++pos) {
            const int n = drawn(first + p - 1, pos);
            if (n >= 1 && n <= 90) {
                m.set(n, p);
                estratta = true;
            }
        }
        // One valid number is enough for a draw to count; the scan continues past a gap, so the
        // total covers the whole window.
        if (!estratta)
            ++stato.estrazioniMancanti;
    }
    if (stato.estrazioniMancanti > 0)
        stato.motivo = StatoFinestra::Motivo::RuotaNonEstratta;
    return stato;
}

bool CalcolaPresCiclo(PresenceMatrix& m, int width, std::int32_t last, const DrawnNumberFn& drawn) {
    return VerificaPresCiclo(m, width, last, drawn).completa();
}

} // namespace stats
