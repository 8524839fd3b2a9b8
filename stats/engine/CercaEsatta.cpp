#include "CercaEsatta.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

namespace stats {

namespace {

constexpr int kAmpiezzaMin = 2;
constexpr int kAmpiezzaMax = 18;
constexpr int kClasseMin = 3;
constexpr int kClasseMax = 10;

std::uint32_t bassi(int n) {
    return n >= 32 ? ~0u : (std::uint32_t{1} << n) - 1;
}

// One candidate for the cover: the windows of length L+1 its mask hits (before that projection,
// the presence mask itself), and the smallest number carrying that mask.
struct Insieme {
    std::uint32_t finestre;
    int numero;
};

// Per coverage, 1 + the largest budget known to fail. The table is kept per thread and stamped
// per search, so a search starts empty without clearing 2^windows bytes.
class Fallimenti {
public:
    explicit Fallimenti(int nFinestre) : m_(tabella()) {
        const std::size_t n = std::size_t{1} << nFinestre;
        if (m_.timbro.size() < n) {
            m_.timbro.resize(n, 0);
            m_.valore.resize(n, 0);
        }
        if (++m_.epoca == 0) { // wrapped: no old stamp may match again
            std::fill(m_.timbro.begin(), m_.timbro.end(), 0);
            m_.epoca = 1;
        }
        epoca_ = m_.epoca;
    }
    std::uint8_t& operator[](std::uint32_t coperte) {
        if (m_.timbro[coperte] != epoca_) {
            m_.timbro[coperte] = epoca_;
            m_.valore[coperte] = 0;
        }
        return m_.valore[coperte];
    }

private:
    struct Tabella {
        std::vector<std::uint32_t> timbro;
        std::vector<std::uint8_t> valore;
        std::uint32_t epoca = 0;
    };
    static Tabella& tabella() {
        thread_local Tabella t;
        return t;
    }
    Tabella& m_;
    std::uint32_t epoca_ = 0;
};

// Can every window of L+1 consecutive positions be hit with at most `resto` sets? Depth-first,
// always branching on the unhit window with the fewest candidates; a failed coverage is
// remembered with the largest budget it failed for, since many orders reach the same coverage.
class Copertura {
public:
    Copertura(std::vector<Insieme> insiemi, int nFinestre)
        : insiemi_(std::move(insiemi)), tutte_(bassi(nFinestre)), perFinestra_(nFinestre),
          vicine_(nFinestre, 0), fallito_(nFinestre) {
        for (int e = 0; e < nFinestre; ++e) {
            for (int i = 0; i < static_cast<int>(insiemi_.size()); ++i) {
                if (insiemi_[i].finestre >> e & 1u) {
                    perFinestra_[e].push_back(i);
                    vicine_[e] |= insiemi_[i].finestre;
                }
            }
        }
    }

    bool risolvi(int budget) { return cerca(0, budget); }
    std::vector<int> numeriScelti() const {
        std::vector<int> numeri;
        for (int i : scelti_)
            numeri.push_back(insiemi_[i].numero);
        return numeri;
    }

private:
    bool cerca(std::uint32_t coperte, int resto) {
        if (coperte == tutte_)
            return true;
        if (resto == 0)
            return false;
        std::uint8_t& noto = fallito_[coperte];
        if (noto > resto)
            return false;

        const std::uint32_t scoperte = tutte_ & ~coperte;

        // Windows no single set hits two of need a set each.
        int separate = 0;
        for (std::uint32_t r = scoperte; r != 0;) {
            const int e = std::countr_zero(r);
            if (vicine_[e] == 0)
                return ricorda(noto, resto);
            ++separate;
            r &= ~vicine_[e];
        }
        if (separate > resto)
            return ricorda(noto, resto);

        int guadagnoMax = 0;
        for (const Insieme& s : insiemi_)
            guadagnoMax = std::max(guadagnoMax, std::popcount(s.finestre & scoperte));
        if (std::popcount(scoperte) > resto * guadagnoMax)
            return ricorda(noto, resto);

        int scelta = -1;
        for (std::uint32_t r = scoperte; r != 0; r &= r - 1) {
            const int e = std::countr_zero(r);
            if (scelta < 0 || perFinestra_[e].size() < perFinestra_[scelta].size())
                scelta = e;
        }

        struct Candidato {
            int guadagno;
            int indice;
        };
        std::array<Candidato, 91> candidati;
        int n = 0;
        for (int i : perFinestra_[scelta])
            candidati[n++] = {std::popcount(insiemi_[i].finestre & scoperte), i};
        std::sort(candidati.begin(), candidati.begin() + n, [](const auto& a, const auto& b) {
            return a.guadagno != b.guadagno ? a.guadagno > b.guadagno : a.indice < b.indice;
        });
        for (int c = 0; c < n; ++c) {
            scelti_.push_back(candidati[c].indice);
            if (cerca(coperte | insiemi_[candidati[c].indice].finestre, resto - 1))
                return true;
            scelti_.pop_back();
        }
        return ricorda(noto, resto);
    }

    static bool ricorda(std::uint8_t& noto, int resto) {
        noto = static_cast<std::uint8_t>(std::max<int>(noto, resto + 1));
        return false;
    }

    std::vector<Insieme> insiemi_;
    std::uint32_t tutte_;
    std::vector<std::vector<int>> perFinestra_;
    std::vector<std::uint32_t> vicine_; // windows sharing a set with each window
    Fallimenti fallito_; // per coverage: 1 + largest budget known to fail
    std::vector<int> scelti_;
};

// Keeps the first of equal keys and drops a key contained in another: a number whose hits are a
// subset of another's never does better than that one.
template <typename Chiave>
std::vector<Insieme> senzaDominati(const std::vector<Insieme>& tutti, Chiave chiave) {
    std::vector<Insieme> utili;
    std::array<std::uint32_t, 91> chiavi; // each key once, not once per pair
    for (std::size_t a = 0; a < tutti.size(); ++a)
        chiavi[a] = chiave(tutti[a]);
    for (std::size_t a = 0; a < tutti.size(); ++a) {
        const std::uint32_t ka = chiavi[a];
        if (ka == 0)
            continue;
        bool dominato = false;
        for (std::size_t b = 0; b < tutti.size() && !dominato; ++b) {
            const std::uint32_t kb = chiavi[b];
            if (b != a && (ka & kb) == ka && (ka != kb || b < a))
                dominato = true;
        }
        if (!dominato)
            utili.push_back({ka, tutti[a].numero});
    }
    return utili;
}

} // namespace

int longestZeroRun(std::uint32_t mask, int width) {
    if (width <= 0)
        return 0;
    std::uint32_t zeri = ~mask & bassi(width);
    int lunghezza = 0;
    // Each step shortens every run of zeros by one.
    while (zeri != 0) {
        zeri &= zeri << 1;
        ++lunghezza;
    }
    return lunghezza;
}

std::optional<RisultatoEsatto> CercaEsatta(const MaschereNumeri& maschere, int ampiezza, int k) {
    if (ampiezza < kAmpiezzaMin || ampiezza > kAmpiezzaMax || k < kClasseMin || k > kClasseMax)
        return std::nullopt;

    std::vector<Insieme> numeri;
    for (int n = 1; n <= 90; ++n)
        numeri.push_back({maschere[n] & bassi(ampiezza), n});
    const std::vector<Insieme> distinte =
        senzaDominati(numeri, [](const Insieme& s) { return s.finestre; });

    std::uint32_t unione = 0;
    for (const Insieme& s : distinte)
        unione |= s.finestre;

    // Choice among equal optima: the first cover the search meets (each set standing for the
    // smallest number with its mask), completed with the smallest numbers not yet taken.
    for (int limite = longestZeroRun(unione, ampiezza);; ++limite) {
        const int nFinestre = ampiezza - limite;
        const int corsa = limite + 1;
        std::vector<Insieme> perFinestre = senzaDominati(distinte, [&](const Insieme& s) {
            std::uint32_t colpite = 0;
            for (int j = 0; j < corsa; ++j)
                colpite |= s.finestre >> j;
            return colpite & bassi(nFinestre);
        });
        Copertura copertura(std::move(perFinestre), nFinestre);
        if (!copertura.risolvi(k))
            continue;

        RisultatoEsatto risultato;
        risultato.maxConsNeg = limite;
        risultato.numeri = copertura.numeriScelti();
        for (int n = 1; static_cast<int>(risultato.numeri.size()) < k; ++n) {
            if (std::find(risultato.numeri.begin(), risultato.numeri.end(), n) ==
                risultato.numeri.end())
                risultato.numeri.push_back(n);
        }
        std::sort(risultato.numeri.begin(), risultato.numeri.end());
        return risultato;
    }
}

} // namespace stats
