#include "stats/engine/CercaEsatta.h"

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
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

// Per coverage, 1 + the largest budget known to fail, 0 when unknown. One table per thread,
// reused from call to call: a call starts a new generation instead of clearing 2^18 entries.
class Fallimenti {
public:
    class Voce {
    public:
        Voce(std::uint32_t& cella, std::uint32_t generazione) : cella_(cella), gen_(generazione) {}
        int valore() const { return cella_ >> 8 == gen_ ? static_cast<int>(cella_ & 0xFFu) : 0; }
        void alza(int v) {
            if (v > valore())
                cella_ = gen_ << 8 | static_cast<std::uint32_t>(v);
        }

    private:
        std::uint32_t& cella_;
        std::uint32_t gen_;
    };

    static Fallimenti& per(int nFinestre) {
        thread_local Fallimenti tabella;
        tabella.inizia(std::size_t{1} << nFinestre);
        return tabella;
    }
    Voce voce(std::uint32_t coperte) { return Voce(celle_[coperte], generazione_); }

private:
    void inizia(std::size_t dimensione) {
        if (celle_.size() < dimensione)
            celle_.resize(dimensione, 0);
        // 24 bits of generation; on wrapping, stale cells could pass for new ones.
        if (++generazione_ == (1u << 24)) {
            std::fill(celle_.begin(), celle_.end(), 0);
            generazione_ = 1;
        }
    }

    std::vector<std::uint32_t> celle_;
    std::uint32_t generazione_ = 0;
};

// Can every window of L+1 consecutive positions be hit with at most `resto` sets? Depth-first,
// always branching on the unhit window with the fewest candidates; a failed coverage is
// remembered with the largest budget it failed for, since many orders reach the same coverage.
class Copertura {
public:
    Copertura(std::vector<Insieme> insiemi, int nFinestre)
        : insiemi_(std::move(insiemi)), tutte_(bassi(nFinestre)), perFinestra_(nFinestre),
          vicine_(nFinestre, 0), fallito_(Fallimenti::per(nFinestre)) {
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
        Fallimenti::Voce noto = fallito_.voce(coperte);
        if (noto.valore() > resto)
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

    static bool ricorda(Fallimenti::Voce noto, int resto) {
        noto.alza(resto + 1);
        return false;
    }

    std::vector<Insieme> insiemi_;
    std::uint32_t tutte_;
    std::vector<std::vector<int>> perFinestra_;
    std::vector<std::uint32_t> vicine_; // windows sharing a set with each window
    Fallimenti& fallito_; // per coverage: 1 + largest budget known to fail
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

// Among the k-number combinations whose hits leave no empty run longer than the optimum, the
// one with the largest sum of hits (the "Derivata" total), then the lowest numbers in ascending
// order.
//
// Depth first, as the cover: an unhit window with the fewest candidates is hit by each of its
// candidates in turn, the earlier ones left out of the later branches, so each combination is
// met once. Once every window is hit the rest is free: the numbers with most hits, the lower
// number first on a tie, fill it.
//
// A number whose hits are contained in another's (or equal to a lower number's) is "dominated"
// by it: swapping it for its dominator keeps every window hit and never lowers the sum, and
// with an equal sum it lowers the numbers. So the preferred combination never holds a number
// whose dominator was left out, and such numbers are skipped.
class Preferita {
    using Insieme = unsigned __int128; // bit n: number n
    static constexpr Insieme uno = 1;

public:
    template <typename Finestre>
    Preferita(const MaschereNumeri& maschere, int ampiezza, int k, int nFinestre,
              Finestre finestreDi)
        : k_(k), tutte_(bassi(nFinestre)) {
        std::array<int, 32> perColpi{};
        for (int n = 1; n <= 90; ++n) {
            maschera_[n] = maschere[n] & bassi(ampiezza);
            colpi_[n] = std::popcount(maschera_[n]);
            finestre_[n] = finestreDi(maschera_[n]);
            numeri_ |= uno << n;
            ++perColpi[colpi_[n]];
        }
        // Most hits first, then the lower number: a dominator always comes before the numbers
        // it dominates.
        std::array<int, 32> inizio{};
        for (int c = 31, posto = 0; c >= 0; --c) {
            inizio[c] = posto;
            posto += perColpi[c];
        }
        for (int n = 1; n <= 90; ++n)
            ordine_[inizio[colpi_[n]]++] = n;
        for (int a = 1; a <= 90; ++a)
            for (int b = a + 1; b <= 90; ++b) {
                const std::uint32_t ma = maschera_[a], mb = maschera_[b];
                const std::uint32_t comuni = ma & mb;
                if (comuni == mb) // a holds b's hits; on equal masks the lower number a wins
                    dominati_[a] |= uno << b;
                else if (comuni == ma)
                    dominati_[b] |= uno << a;
            }
        for (int e = 0; e < nFinestre; ++e)
            for (int n = 1; n <= 90; ++n)
                if (finestre_[n] >> e & 1u) {
                    candidati_[e] |= uno << n;
                    vicine_[e] |= finestre_[n];
                }
    }

    std::vector<int> cerca(const std::vector<int>& copertura) {
        // The cover found, filled up, is a first combination.
        Insieme scelti = 0;
        int somma = 0;
        for (int n : copertura) {
            scelti |= uno << n;
            somma += colpi_[n];
        }
        for (int i = 0, resto = k_ - static_cast<int>(copertura.size()); i < 90 && resto > 0; ++i)
            if (!(scelti >> ordine_[i] & 1)) {
                scelti |= uno << ordine_[i];
                somma += colpi_[ordine_[i]];
                --resto;
            }
        miglioreSomma_ = somma;
        migliori_ = scelti;
        esplora(0, 0, 0, 0, 0, k_);
        std::vector<int> numeri;
        for (int n = 1; n <= 90; ++n)
            if (migliori_ >> n & 1)
                numeri.push_back(n);
        return numeri;
    }

private:
    // For two sets of k numbers: whether a's numbers, in ascending order, come first.
    static bool prima(Insieme a, Insieme b) {
        const Insieme diverse = a ^ b;
        return diverse != 0 && (a & (diverse & (~diverse + 1))) != 0;
    }

    void prendi(Insieme tutti, int somma) {
        if (somma > miglioreSomma_ || (somma == miglioreSomma_ && prima(tutti, migliori_))) {
            miglioreSomma_ = somma;
            migliori_ = tutti;
        }
    }

    // `bloccati`: the numbers a left-out number dominates, never worth taking.
    void esplora(Insieme scelti, Insieme esclusi, Insieme bloccati, std::uint32_t coperte,
                 int somma, int resto) {
        const Insieme utili = numeri_ & ~(scelti | esclusi | bloccati);
        // The best completion ignoring the windows: the `resto` usable numbers with most hits
        // (the lower number first on a tie). Those with the fewest hits among them could be
        // swapped for other usable numbers with as many: `pari` collects all of those.
        Insieme riempimento = 0, pari = 0;
        std::uint32_t copRiempimento = coperte, copPari = 0;
        int migliori[11] = {}; // sums of the best 0..resto usable numbers
        int soglia = -1, presi = 0;
        for (int i = 0; i < 90; ++i) {
            const int n = ordine_[i];
            if (!(utili >> n & 1))
                continue;
            if (presi < resto) {
                riempimento |= uno << n;
                copRiempimento |= finestre_[n];
                migliori[presi + 1] = migliori[presi] + colpi_[n];
                ++presi;
                if (colpi_[n] != soglia) {
                    soglia = colpi_[n];
                    pari = 0;
                    copPari = 0;
                }
                pari |= uno << n;
                copPari |= finestre_[n];
            } else if (colpi_[n] == soglia) {
                pari |= uno << n;
                copPari |= finestre_[n];
            } else {
                break;
            }
        }
        if (presi < resto)
            return;
        const int massimo = somma + migliori[resto];
        // It hits every window: nothing in this branch does better.
        if (copRiempimento == tutte_) {
            prendi(scelti | riempimento, massimo);
            return;
        }
        if (resto == 0)
            return;

        // The usable candidates of each unhit window; the one with the fewest is branched on.
        const std::uint32_t scoperte = tutte_ & ~coperte;
        std::array<Insieme, 18> candidati;
        int scelta = -1, quanti = 91;
        for (std::uint32_t r = scoperte; r != 0; r &= r - 1) {
            const int e = std::countr_zero(r);
            candidati[e] = candidati_[e] & utili;
            const int q = conta(candidati[e]);
            if (q == 0)
                return;
            if (q < quanti) {
                quanti = q;
                scelta = e;
            }
        }
        // Windows no single number hits two of need a number each, at best the candidate with
        // most hits; the other numbers add at most the best of the rest.
        int separate = 0, sommaSeparate = 0;
        for (std::uint32_t r = scoperte; r != 0;) {
            const int e = std::countr_zero(r);
            ++separate;
            int piu = 0;
            for (Insieme c = candidati[e]; c != 0; c &= c - 1)
                piu = std::max(piu, colpi_[basso(c)]);
            sommaSeparate += piu;
            r &= ~vicine_[e];
        }
        if (separate > resto)
            return;
        int limite = std::min(massimo, somma + sommaSeparate + migliori[resto - separate]);

        // The full sum needs a swap among the tied numbers that hits what is left.
        std::uint32_t copForzati = coperte;
        for (Insieme f = riempimento & ~pari; f != 0; f &= f - 1)
            copForzati |= finestre_[basso(f)];
        const bool scambio = (pari & ~riempimento) != 0 && (copForzati | copPari) == tutte_;
        if (limite == massimo && !scambio)
            --limite;
        if (limite < miglioreSomma_)
            return;
        if (limite == miglioreSomma_) {
            // The lowest numbers a completion reaching that sum could hold: with the full sum,
            // those of the best completion; else, loosely, the lowest usable ones.
            Insieme minimi = scelti | riempimento;
            if (limite != massimo) {
                minimi = scelti;
                Insieme u = utili;
                for (int r = 0; r < resto; ++r, u &= u - 1)
                    minimi |= u & (~u + 1);
            }
            if (!prima(minimi, migliori_))
                return;
        }

        // Each candidate in turn, most hits first; the ones tried are left out of the next.
        const Insieme daProvare = candidati[scelta];
        for (int i = 0; i < 90; ++i) {
            const int n = ordine_[i];
            if (!(daProvare >> n & 1) || (bloccati >> n & 1))
                continue;
            esplora(scelti | uno << n, esclusi, bloccati, coperte | finestre_[n], somma + colpi_[n],
                    resto - 1);
            esclusi |= uno << n;
            bloccati |= dominati_[n];
        }
    }

    static int basso(Insieme x) {
        const auto b = static_cast<std::uint64_t>(x);
        return b != 0 ? std::countr_zero(b)
                      : 64 + std::countr_zero(static_cast<std::uint64_t>(x >> 64));
    }
    static int conta(Insieme x) {
        return std::popcount(static_cast<std::uint64_t>(x)) +
               std::popcount(static_cast<std::uint64_t>(x >> 64));
    }

    int k_;
    std::uint32_t tutte_;
    Insieme numeri_ = 0;                       // 1..90
    std::array<std::uint32_t, 91> maschera_{}; // hits in the window
    std::array<int, 91> colpi_{};              // how many
    std::array<std::uint32_t, 91> finestre_{}; // windows hit
    std::array<int, 90> ordine_{};             // most hits first
    std::array<Insieme, 91> dominati_{};       // the numbers each one dominates
    std::array<Insieme, 18> candidati_{};      // per window, the numbers hitting it
    std::array<std::uint32_t, 18> vicine_{};   // windows sharing a candidate with each window
    int miglioreSomma_ = -1;
    Insieme migliori_ = 0;
};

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

    for (int limite = longestZeroRun(unione, ampiezza);; ++limite) {
        const int nFinestre = ampiezza - limite;
        const int corsa = limite + 1;
        auto finestreDi = [&](std::uint32_t maschera) {
            std::uint32_t colpite = 0;
            for (int j = 0; j < corsa; ++j)
                colpite |= maschera >> j;
            return colpite & bassi(nFinestre);
        };
        std::vector<Insieme> perFinestre =
            senzaDominati(distinte, [&](const Insieme& s) { return finestreDi(s.finestre); });
        Copertura copertura(std::move(perFinestre), nFinestre);
        if (!copertura.risolvi(k))
            continue;

        // The optimum is reached: among the combinations reaching it, the one with the most
        // hits in the window, then the lowest numbers. The cover just found gives a first
        // bound.
        RisultatoEsatto risultato;
        risultato.maxConsNeg = limite;
        risultato.numeri =
            Preferita(maschere, ampiezza, k, nFinestre, finestreDi).cerca(copertura.numeriScelti());
        return risultato;
    }
}

} // namespace stats
