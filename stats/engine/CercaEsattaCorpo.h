// The exact search, compiled twice: in CercaEsatta.cpp for any x86-64 processor, and in
// CercaEsattaPopcnt.cpp with the processor's bit count, chosen at run time. Included inside a
// namespace of its own each time, after the headers it needs; nothing in it has external linkage
// but cercaEsatta, whose namespace tells the two apart.
// ORVALIS_ESATTA_POPCNT: 1 in the variant built for processors with the bit-count instruction.

namespace {

constexpr int kAmpiezzaMin = 2;
constexpr int kAmpiezzaMax = 18;
constexpr int kClasseMin = 3;
constexpr int kClasseMax = 10;

std::uint32_t bassi(int n) {
    return n >= 32 ? ~0u : (std::uint32_t{1} << n) - 1;
}

// Bit counts: the processor's own instruction in the variant built for it (CercaEsattaPopcnt),
// arithmetic elsewhere, since without it std::popcount becomes a library call, slower still.
#if ORVALIS_ESATTA_POPCNT
inline int conta(std::uint32_t x) {
    return __builtin_popcount(x);
}
inline int conta(std::uint64_t x) {
    return __builtin_popcountll(x);
}
#elif !(defined(__x86_64__) || defined(__i386__))
inline int conta(std::uint32_t x) {
    return std::popcount(x);
}
inline int conta(std::uint64_t x) {
    return std::popcount(x);
}
#else
inline int conta(std::uint32_t x) {
    x = x - ((x >> 1) & 0x55555555u);
    x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0Fu;
    return static_cast<int>((x * 0x01010101u) >> 24);
}
inline int conta(std::uint64_t x) {
    x = x - ((x >> 1) & 0x5555555555555555ull);
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<int>((x * 0x0101010101010101ull) >> 56);
}
#endif

// A set of the 90 numbers, bit i standing for the i-th of the window's order (see Elenco).
using Numeri = unsigned __int128;
constexpr Numeri uno = 1;

inline int conta(Numeri x) {
    return conta(static_cast<std::uint64_t>(x)) + conta(static_cast<std::uint64_t>(x >> 64));
}
inline int basso(Numeri x) {
    const auto b = static_cast<std::uint64_t>(x);
    return b != 0 ? std::countr_zero(b)
                  : 64 + std::countr_zero(static_cast<std::uint64_t>(x >> 64));
}
inline int alto(Numeri x) {
    const auto h = static_cast<std::uint64_t>(x >> 64);
    return h != 0 ? 127 - std::countl_zero(h)
                  : 63 - std::countl_zero(static_cast<std::uint64_t>(x));
}
// Bits a..b-1.
inline Numeri tra(int a, int b) {
    return ((uno << b) - 1) & ~((uno << a) - 1);
}

// The windows of `corsa` consecutive positions (of `nFinestre`) that a presence mask hits.
inline std::uint32_t finestreDi(std::uint32_t maschera, int corsa, int nFinestre) {
    std::uint32_t colpite = maschera;
    for (int j = 1; j < corsa; ++j)
        colpite |= maschera >> j;
    return colpite & bassi(nFinestre);
}

// The 90 numbers in the window, most hits first and the lower number first on a tie. In that
// order a number's hits are contained only in those of numbers before it (or equal ones after
// it), so "dominated by an earlier one" is a matter of bits.
struct Elenco {
    std::array<std::uint32_t, 90> maschera;
    std::array<std::uint8_t, 90> colpi;
    std::array<std::uint8_t, 90> numero;
    std::array<std::uint8_t, 91> posto;        // the place of each number
    std::array<std::uint8_t, 20> inizio{};     // first place with h hits; those before have more
    std::array<Numeri, 18> uscitiIn{};         // per position, the numbers out in it
    std::array<std::uint32_t, 18> conUscite{}; // per position, where its numbers came out
    int conColpi = 0;                          // places 0..conColpi-1 hold numbers that came out

    Elenco(const MaschereNumeri& maschere, int ampiezza) {
        std::array<std::uint8_t, 91> c;
        std::array<int, 20> quanti{};
        for (int n = 1; n <= 90; ++n) {
            c[n] = static_cast<std::uint8_t>(conta(maschere[n] & bassi(ampiezza)));
            ++quanti[c[n]];
        }
        std::array<int, 20> primo{};
        for (int h = 18, p = 0; h >= 0; --h) {
            primo[h] = p;
            p += quanti[h];
        }
        for (int h = 0; h < 20; ++h)
            inizio[h] = static_cast<std::uint8_t>(h <= 18 ? primo[h] : 90);
        conColpi = 90 - quanti[0];
        for (int n = 1; n <= 90; ++n) {
            const int i = primo[c[n]]++;
            maschera[i] = maschere[n] & bassi(ampiezza);
            colpi[i] = c[n];
            numero[i] = static_cast<std::uint8_t>(n);
            posto[n] = static_cast<std::uint8_t>(i);
            for (std::uint32_t r = maschera[i]; r != 0; r &= r - 1) {
                uscitiIn[std::countr_zero(r)] |= uno << i;
                conUscite[std::countr_zero(r)] |= maschera[i];
            }
        }
    }

    // The numbers after place i whose hits are all within i's.
    Numeri dominati(int i, int ampiezza) const {
        Numeri fuori = 0;
        for (std::uint32_t r = ~maschera[i] & bassi(ampiezza); r != 0; r &= r - 1)
            fuori |= uscitiIn[std::countr_zero(r)];
        return ~fuori & tra(i + 1, 90);
    }

    Numeri inNumeri(Numeri posti) const {
        Numeri out = 0;
        for (; posti != 0; posti &= posti - 1)
            out |= uno << numero[basso(posti)];
        return out;
    }
};

// Per coverage, 1 + the largest budget known to fail, 0 when unknown. One table per thread,
// reused from call to call: a call starts a new generation instead of clearing 2^18 entries.
// Made at a thread's first search and freed at its end (vb::delThread; allaFineDelThread says
// why never as a thread_local object).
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
        Fallimenti& tabella = vb::delThread<Fallimenti>();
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
// The sets are the windows each candidate hits, with the number carrying them.
class Copertura {
public:
    Copertura(const std::uint32_t* finestre, const int* numeri, int n, int nFinestre)
        : n_(n), tutte_(bassi(nFinestre)), fallito_(Fallimenti::per(nFinestre)) {
        for (int e = 0; e < nFinestre; ++e) {
            quanti_[e] = 0;
            vicine_[e] = 0;
        }
        for (int i = 0; i < n; ++i) {
            finestre_[i] = finestre[i];
            numero_[i] = numeri[i];
            for (std::uint32_t r = finestre[i]; r != 0; r &= r - 1) {
                const int e = std::countr_zero(r);
                perFinestra_[e][quanti_[e]++] = static_cast<std::uint8_t>(i);
                vicine_[e] |= finestre[i];
            }
        }
    }

    bool risolvi(int budget) { return cerca(0, budget); }
    int numeriScelti(int* out) const {
        for (int i = 0; i < nScelti_; ++i)
            out[i] = numero_[scelti_[i]];
        return nScelti_;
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
        for (int i = 0; i < n_; ++i)
            guadagnoMax = std::max(guadagnoMax, conta(finestre_[i] & scoperte));
        if (conta(scoperte) > resto * guadagnoMax)
            return ricorda(noto, resto);

        int scelta = -1;
        for (std::uint32_t r = scoperte; r != 0; r &= r - 1) {
            const int e = std::countr_zero(r);
            if (scelta < 0 || quanti_[e] < quanti_[scelta])
                scelta = e;
        }

        struct Candidato {
            int guadagno;
            int indice;
        };
        std::array<Candidato, 90> candidati;
        const int n = quanti_[scelta];
        for (int c = 0; c < n; ++c) {
            const int i = perFinestra_[scelta][c];
            candidati[c] = {conta(finestre_[i] & scoperte), i};
        }
        std::sort(candidati.begin(), candidati.begin() + n, [](const auto& a, const auto& b) {
            return a.guadagno != b.guadagno ? a.guadagno > b.guadagno : a.indice < b.indice;
        });
        for (int c = 0; c < n; ++c) {
            scelti_[nScelti_++] = candidati[c].indice;
            if (cerca(coperte | finestre_[candidati[c].indice], resto - 1))
                return true;
            --nScelti_;
        }
        return ricorda(noto, resto);
    }

    static bool ricorda(Fallimenti::Voce noto, int resto) {
        noto.alza(resto + 1);
        return false;
    }

    int n_;
    std::uint32_t tutte_;
    std::array<std::uint32_t, 90> finestre_;
    std::array<int, 90> numero_;
    std::array<std::array<std::uint8_t, 90>, 18> perFinestra_;
    std::array<int, 18> quanti_;
    std::array<std::uint32_t, 18> vicine_; // windows sharing a set with each window
    Fallimenti& fallito_;                  // per coverage: 1 + largest budget known to fail
    std::array<int, kClasseMax> scelti_;
    int nScelti_ = 0;
};

// Searches for a completion known to fail: with the windows `coperte` hit, `resto` numbers to
// add and `somma` hits so far, no numbers of `utili` complete the combination, and so none of
// any part of them. A lossy table, one per thread and reused like Fallimenti: a slot keeps the
// last failure stored in it, and a miss only costs the search again. "Complete" means reaching
// the sum the search holds: for the largest sum, above the best known when stored (still true as
// the best grows); for the first combination, the largest sum. Between the two it is forgotten.
class Fallite {
public:
    void dimentica() { inizia(); }
    static Fallite& nuova() {
        Fallite& tabella = vb::delThread<Fallite>();
        tabella.inizia();
        return tabella;
    }

    bool nota(std::uint32_t coperte, int resto, int somma, Numeri utili) const {
        const std::uint64_t c = chiave(coperte, resto, somma);
        const Cella& cella = celle_[posto(c)];
        return cella.chiave == c && (utili & ~cella.utili) == 0;
    }
    void segna(std::uint32_t coperte, int resto, int somma, Numeri utili) {
        const std::uint64_t c = chiave(coperte, resto, somma);
        celle_[posto(c)] = {c, utili};
    }

private:
    struct Cella {
        std::uint64_t chiave = 0;
        Numeri utili = 0;
    };
    static constexpr int kBitPosti = 10;

    // 18 bits of windows, 4 of numbers left, 8 of hits, then the generation (never 0).
    std::uint64_t chiave(std::uint32_t coperte, int resto, int somma) const {
        return generazione_ << 30 | static_cast<std::uint64_t>(somma) << 22 |
               static_cast<std::uint64_t>(resto) << 18 | coperte;
    }
    static std::size_t posto(std::uint64_t chiave) {
        return static_cast<std::size_t>((chiave * 0x9E3779B97F4A7C15ull) >> (64 - kBitPosti));
    }

    void inizia() {
        if (celle_.empty())
            celle_.resize(std::size_t{1} << kBitPosti);
        // 24 bits of generation; on wrapping, stale cells could pass for new ones.
        if (++generazione_ == (1u << 24)) {
            std::fill(celle_.begin(), celle_.end(), Cella{});
            generazione_ = 1;
        }
    }

    std::vector<Cella> celle_;
    std::uint64_t generazione_ = 0;
};

// Among the k-number combinations whose hits leave no empty run longer than the optimum, the
// one with the largest sum of hits (the "Derivata" total), then the lowest numbers in ascending
// order. Two steps: the largest sum by branch and bound, then the first combination in ascending
// order reaching it, number by number: a number is taken when some completion with it still
// reaches the sum, which a search by windows (raggiungibile) decides. A search in ascending
// order would have to refute each prefix number by number; by windows, few branches stay open.
//
// A number whose hits are contained in another's (or equal to a lower number's) is "dominated"
// by it: swapping it for its dominator keeps every window hit and never lowers the sum, and
// with an equal sum it lowers the numbers. So the preferred combination never holds a number
// whose dominator was left out, and such numbers are skipped; the same swap lets a search for
// any completion skip the numbers dominated by one it already tried.
//
// The sets are of places in the window's order (Elenco), so the best completion ignoring the
// windows is the lowest places usable.
class Preferita {
public:
    Preferita(const Elenco& elenco, int ampiezza, int k, int nFinestre, int corsa)
        : el_(elenco), ampiezza_(ampiezza), k_(k), tutte_(bassi(nFinestre)),
          fallite_(Fallite::nuova()) {
        for (int i = 0; i < elenco.conColpi; ++i)
            finestre_[i] = finestreDi(elenco.maschera[i], corsa, nFinestre);
        for (int i = elenco.conColpi; i < 90; ++i)
            finestre_[i] = 0;
        // The windows sharing a number with window e are those hit by the positions where the
        // numbers out in e came out too.
        for (int e = 0; e < nFinestre; ++e) {
            Numeri c = 0;
            std::uint32_t insieme = 0;
            for (int p = e; p < e + corsa; ++p) {
                c |= elenco.uscitiIn[p];
                insieme |= elenco.conUscite[p];
            }
            candidati_[e] = c;
            vicine_[e] = finestreDi(insieme, corsa, nFinestre);
        }
        // Windows renumbered, those sharing numbers with fewest others first: the bounds pack
        // windows needing a number each in that order, and so pack more of them.
        std::array<std::uint8_t, 18> ordine;
        for (int e = 0; e < nFinestre; ++e)
            ordine[e] = static_cast<std::uint8_t>(e);
        std::stable_sort(ordine.begin(), ordine.begin() + nFinestre,
                         [this](int a, int b) { return conta(vicine_[a]) < conta(vicine_[b]); });
        std::array<std::uint8_t, 18> nuovo;
        for (int e = 0; e < nFinestre; ++e)
            nuovo[ordine[e]] = static_cast<std::uint8_t>(e);
        auto rinumera = [&](std::uint32_t f) {
            std::uint32_t out = 0;
            for (; f != 0; f &= f - 1)
                out |= 1u << nuovo[std::countr_zero(f)];
            return out;
        };
        const auto vecchieVicine = vicine_;
        const auto vecchiCandidati = candidati_;
        for (int e = 0; e < nFinestre; ++e) {
            vicine_[nuovo[e]] = rinumera(vecchieVicine[e]);
            candidati_[nuovo[e]] = vecchiCandidati[e];
        }
        for (int i = 0; i < elenco.conColpi; ++i)
            finestre_[i] = rinumera(finestre_[i]);
    }

    // `copertura`: numbers hitting every window, at most k, for a first sum.
    std::vector<int> cerca(const int* copertura, int nCopertura) {
        Numeri scelti = 0;
        for (int c = 0; c < nCopertura; ++c)
            scelti |= uno << el_.posto[copertura[c]];
        for (Numeri liberi = tutti_ & ~scelti; conta(scelti) < k_; liberi &= liberi - 1)
            scelti |= liberi & (~liberi + 1);
        miglioreSomma_ = 0;
        for (Numeri s = scelti; s != 0; s &= s - 1)
            miglioreSomma_ += el_.colpi[basso(s)];
        trovata_ = scelti;
        massima(0, 0, 0, 0, 0, k_);
        fallite_.dimentica();

        daNumero_[91] = 0;
        for (int n = 90; n >= 1; --n)
            daNumero_[n] = daNumero_[n + 1] | uno << el_.posto[n];
        prima();
        std::vector<int> numeri;
        for (int n = 1; n <= 90; ++n)
            if (trovata_ >> el_.posto[n] & 1)
                numeri.push_back(n);
        return numeri;
    }

private:
    // What a node can still reach, with `resto` of the `utili` places to add.
    struct Stima {
        Numeri riempimento; // the best completion ignoring the windows: the lowest places
        int massimo;        // the sum with it
        int limite;         // at most the sum of any completion hitting every window; -1: none
        bool copre;         // the best completion hits every window
        std::array<Numeri, 18> candidati; // per unhit window, its usable candidates
    };

    void stima(Numeri utili, std::uint32_t coperte, int somma, int resto, Stima& s) const {
        s.limite = -1;
        s.copre = false;
        std::uint32_t copRiempimento = coperte;
        std::array<int, kClasseMax + 1> migliori; // sums of the best 0..resto usable numbers
        migliori[0] = 0;
        // The lowest `resto` places, word by word: far cheaper than steps over the 128 bits.
        auto basse = static_cast<std::uint64_t>(utili);
        auto alte = static_cast<std::uint64_t>(utili >> 64);
        for (int r = 0; r < resto; ++r) {
            int i;
            if (basse != 0) {
                i = std::countr_zero(basse);
                basse &= basse - 1;
            } else if (alte != 0) {
                i = 64 + std::countr_zero(alte);
                alte &= alte - 1;
            } else {
                return;
            }
            copRiempimento |= finestre_[i];
            migliori[r + 1] = migliori[r] + el_.colpi[i];
        }
        // The places taken: those of `utili` the loop cleared.
        const Numeri riempimento = utili & ~(static_cast<Numeri>(alte) << 64 | basse);
        s.riempimento = riempimento;
        s.massimo = somma + migliori[resto];
        if (copRiempimento == tutte_) {
            s.copre = true;
            s.limite = s.massimo;
            return;
        }
        if (resto == 0)
            return;
        // Short of the sum to reach even ignoring the windows: the node is out, whatever the
        // tighter bounds below would say (every caller only compares the bound with that sum).
        if (s.massimo < miglioreSomma_) {
            s.limite = s.massimo;
            return;
        }

        const std::uint32_t scoperte = tutte_ & ~coperte;
        for (std::uint32_t r = scoperte; r != 0; r &= r - 1) {
            const int e = std::countr_zero(r);
            s.candidati[e] = candidati_[e] & utili;
            if (s.candidati[e] == 0)
                return;
        }
        // Windows no single number hits two of need a number each, at best the candidate with
        // most hits (the first place); the other numbers add at most the best of the rest.
        int separate = 0, sommaSeparate = 0;
        for (std::uint32_t r = scoperte; r != 0;) {
            const int e = std::countr_zero(r);
            ++separate;
            sommaSeparate += el_.colpi[basso(s.candidati[e])];
            r &= ~vicine_[e];
        }
        if (separate > resto)
            return;
        int limite = std::min(s.massimo, somma + sommaSeparate + migliori[resto - separate]);
        if (limite < miglioreSomma_) {
            s.limite = limite;
            return;
        }

        // The windows the best completion leaves unhit need numbers outside it, each with at
        // most as many hits as its last one: separate such windows take that many places.
        int fuori = 0, sommaFuori = 0;
        for (std::uint32_t r = tutte_ & ~copRiempimento; r != 0;) {
            const int e = std::countr_zero(r);
            const Numeri altri = s.candidati[e] & ~riempimento;
            if (altri == 0)
                return;
            ++fuori;
            sommaFuori += el_.colpi[basso(altri)];
            r &= ~vicine_[e];
        }
        if (fuori > resto)
            return;
        s.limite = std::min(limite, somma + sommaFuori + migliori[resto - fuori]);
    }

    // An unhit window with the fewest usable candidates (a bound left standing computed them):
    // only for a node that branches.
    int scelta(const Stima& s, std::uint32_t coperte) const {
        int scelta = 0, quanti = 91;
        for (std::uint32_t r = tutte_ & ~coperte; r != 0 && quanti > 1; r &= r - 1) {
            const int e = std::countr_zero(r);
            if (const int q = conta(s.candidati[e]); q < quanti) {
                quanti = q;
                scelta = e;
            }
        }
        return scelta;
    }

    // The largest sum, above the one known: depth first, an unhit window with the fewest
    // candidates hit by each of them in turn, the most hits first, the earlier ones left out of
    // the later branches. `bloccati`: the numbers a left-out number dominates. Many orders reach
    // the same windows and sum: a node that found nothing above the best is remembered.
    void massima(Numeri scelti, Numeri esclusi, Numeri bloccati, std::uint32_t coperte, int somma,
                 int resto) {
        const Numeri utili = tutti_ & ~(scelti | esclusi | bloccati);
        const bool memo = resto >= 2;
        if (memo && fallite_.nota(coperte, resto, somma, utili))
            return;
        Stima s;
        stima(utili, coperte, somma, resto, s);
        if (s.limite <= miglioreSomma_)
            return;
        if (s.copre) {
            miglioreSomma_ = s.massimo;
            trovata_ = scelti | s.riempimento; // the second search finds the first such
            return;
        }
        for (Numeri daProvare = s.candidati[scelta(s, coperte)]; (daProvare &= ~bloccati) != 0;) {
            const int i = basso(daProvare);
            daProvare &= daProvare - 1;
            massima(scelti | uno << i, esclusi, bloccati, coperte | finestre_[i],
                    somma + el_.colpi[i], resto - 1);
            esclusi |= uno << i;
            bloccati |= dominati(i);
        }
        if (memo)
            fallite_.segna(coperte, resto, somma, utili);
    }

    // The first combination in ascending order with the largest sum, number by number: each
    // one is taken when a completion with it (of later numbers) still reaches the sum. The
    // last completion found vouches for its numbers, so only the numbers left out are searched
    // for. `fuori`: the places left out or dominated by one left out.
    void prima() {
        Numeri scelti = 0, fuori = 0;
        std::uint32_t coperte = 0;
        int somma = 0, resto = k_;
        testimone_ = trovata_;
        Stima s;
        int soglia = 0;
        bool nuova = true;
        for (int n = 1;; ++n) {
            if (resto == 1) {
                // One number left: the lowest usable one with hits enough hitting every window
                // left.
                Numeri adatti = daNumero_[n] & ~fuori;
                if (const int serve = miglioreSomma_ - somma; serve > 0)
                    adatti &= tra(0, el_.inizio[serve - 1]);
                for (std::uint32_t r = tutte_ & ~coperte; r != 0; r &= r - 1)
                    adatti &= candidati_[std::countr_zero(r)];
                // Never empty: the numbers taken so far have a completion. Should it be, the
                // first search's combination stands.
                if (adatti != 0)
                    trovata_ = scelti | uno << el_.posto[basso(el_.inNumeri(adatti))];
                return;
            }
            if (nuova) {
                stima(daNumero_[n] & ~fuori, coperte, somma, resto, s);
                // The best completion reaches the sum and hits every window: the tied numbers
                // in it are the lowest ones, so it is the first.
                if (s.copre) {
                    trovata_ = scelti | s.riempimento;
                    return;
                }
                soglia = el_.colpi[alto(s.riempimento)];
            }
            // The best completion stays usable until one of its numbers is met: until then,
            // leaving out other numbers (and those they dominate, never in it) keeps the bound.
            while (fuori >> el_.posto[n] & 1)
                ++n;
            const int i = el_.posto[n];
            const bool inRiempimento = s.riempimento >> i & 1;
            const int tetto = inRiempimento ? s.massimo : s.massimo - soglia + el_.colpi[i];
            if ((testimone_ >> i & 1) ||
                (tetto >= miglioreSomma_ &&
                 raggiungibile(0, daNumero_[n + 1] & ~fuori, coperte | finestre_[i],
                               somma + el_.colpi[i], resto - 1))) {
                testimone_ &= ~(uno << i);
                scelti |= uno << i;
                coperte |= finestre_[i];
                somma += el_.colpi[i];
                --resto;
                nuova = true;
            } else {
                fuori |= uno << i | dominati(i);
                nuova = inRiempimento;
            }
        }
    }

    // Whether `resto` numbers of `utili` complete the combination to the largest sum, hitting
    // every window; if so, `testimone_` holds them. Depth first like massima, the earlier
    // candidates of the window left out of the later branches.
    bool raggiungibile(Numeri scelti, Numeri utili, std::uint32_t coperte, int somma, int resto) {
        const bool memo = resto >= 2;
        if (memo && fallite_.nota(coperte, resto, somma, utili))
            return false;
        const Numeri iniziali = utili;
        Stima s;
        stima(utili, coperte, somma, resto, s);
        if (s.limite >= miglioreSomma_ && s.copre) {
            testimone_ = scelti | s.riempimento;
            return true;
        }
        if (s.limite >= miglioreSomma_ && copribili(s, coperte, resto)) {
            for (Numeri daProvare = s.candidati[scelta(s, coperte)]; (daProvare &= utili) != 0;) {
                const int i = basso(daProvare);
                daProvare &= daProvare - 1;
                utili &= ~(uno << i);
                if (raggiungibile(scelti | uno << i, utili, coperte | finestre_[i],
                                  somma + el_.colpi[i], resto - 1))
                    return true;
                utili &= ~dominati(i);
            }
        }
        if (memo)
            fallite_.segna(coperte, resto, somma, iniziali);
        return false;
    }

    // Whether `resto` of the usable numbers (the candidates stima kept) can hit every window left
    // unhit, as far as counts tell: the windows each one hits anew, the largest counts first,
    // must add up to them.
    bool copribili(const Stima& s, std::uint32_t coperte, int resto) const {
        const std::uint32_t scoperte = tutte_ & ~coperte;
        // Each window left has a candidate (stima saw to it): one number each is enough.
        const int serve = conta(scoperte);
        if (serve <= resto)
            return true;
        Numeri insieme = 0;
        for (std::uint32_t r = scoperte; r != 0; r &= r - 1)
            insieme |= s.candidati[std::countr_zero(r)];
        std::array<int, 19> perQuante{};
        int alta = 0;
        // Half by half: a 64-bit loop is far cheaper than one over the 128 bits.
        for (int meta = 0; meta < 2; ++meta) {
            const int base = 64 * meta;
            for (auto u = static_cast<std::uint64_t>(insieme >> base); u != 0; u &= u - 1) {
                const int q = conta(finestre_[base + std::countr_zero(u)] & scoperte);
                ++perQuante[q];
                alta = std::max(alta, q);
            }
        }
        if (alta * resto < serve)
            return false;
        int quante = 0;
        for (int q = alta, r = resto; q > 0 && r > 0; --q) {
            quante += std::min(r, perQuante[q]) * q;
            r -= std::min(r, perQuante[q]);
        }
        return quante >= serve;
    }

    // Computed when first needed: few numbers are ever left out.
    Numeri dominati(int i) {
        if (!(dominatiNoti_ >> i & 1)) {
            dominati_[i] = el_.dominati(i, ampiezza_);
            dominatiNoti_ |= uno << i;
        }
        return dominati_[i];
    }

    const Elenco& el_;
    int ampiezza_;
    int k_;
    std::uint32_t tutte_;
    const Numeri tutti_ = tra(0, 90);
    std::array<std::uint32_t, 90> finestre_; // windows hit, per place
    std::array<Numeri, 18> candidati_;       // per window, the places hitting it
    std::array<std::uint32_t, 18> vicine_;   // windows sharing a candidate with each window
    std::array<Numeri, 90> dominati_;
    Numeri dominatiNoti_ = 0;
    std::array<Numeri, 92> daNumero_; // the places of the numbers from n on
    int miglioreSomma_ = 0;
    Numeri trovata_ = 0;
    Numeri testimone_ = 0; // the last completion found reaching the sum
    Fallite& fallite_;     // completions known not to reach it
};

} // namespace

std::optional<RisultatoEsatto> cercaEsatta(const MaschereNumeri& maschere, int ampiezza, int k) {
    if (ampiezza < kAmpiezzaMin || ampiezza > kAmpiezzaMax || k < kClasseMin || k > kClasseMax)
        return std::nullopt;

    const Elenco elenco(maschere, ampiezza);

    // The masks worth covering with: one per distinct mask, none contained in another. In the
    // window's order a mask can only be contained in (or equal to) an earlier one's.
    std::array<std::uint32_t, 90> distinte;
    std::array<int, 90> numeroDi;
    int nDistinte = 0;
    std::uint32_t unione = 0;
    for (int i = 0; i < elenco.conColpi; ++i) {
        Numeri contengono = tra(0, i);
        for (std::uint32_t r = elenco.maschera[i]; r != 0 && contengono != 0; r &= r - 1)
            contengono &= elenco.uscitiIn[std::countr_zero(r)];
        if (contengono != 0)
            continue;
        distinte[nDistinte] = elenco.maschera[i];
        numeroDi[nDistinte++] = elenco.numero[i];
        unione |= elenco.maschera[i];
    }

    for (int limite = stats::longestZeroRun(unione, ampiezza);; ++limite) {
        const int nFinestre = ampiezza - limite;
        const int corsa = limite + 1;

        // Windows no number hits two of need a number each: too many, and this run is out of
        // reach without building the cover. The numbers out in a window came out, all told, at
        // the positions `insieme`; the windows those hit share a number with it.
        int separate = 0;
        for (std::uint32_t r = bassi(nFinestre); r != 0 && separate <= k;) {
            const int e = std::countr_zero(r);
            std::uint32_t insieme = 0;
            for (int p = e; p < e + corsa; ++p)
                insieme |= elenco.conUscite[p];
            ++separate;
            r &= ~finestreDi(insieme, corsa, nFinestre);
        }
        if (separate > k)
            continue;

        // The same for the windows each mask hits: by count of windows, then as before.
        std::array<std::uint32_t, 90> proiezioni;
        std::array<std::uint8_t, 90> perQuante;
        std::array<int, 20> quanti{};
        for (int i = 0; i < nDistinte; ++i) {
            proiezioni[i] = finestreDi(distinte[i], corsa, nFinestre);
            ++quanti[conta(proiezioni[i])];
        }
        std::array<int, 20> posto{};
        for (int h = 19, p = 0; h >= 0; --h) {
            posto[h] = p;
            p += quanti[h];
        }
        for (int i = 0; i < nDistinte; ++i)
            perQuante[posto[conta(proiezioni[i])]++] = static_cast<std::uint8_t>(i);
        std::array<std::uint32_t, 90> utili;
        std::array<int, 90> numeri;
        int nUtili = 0;
        for (int j = 0; j < nDistinte; ++j) {
            const std::uint32_t f = proiezioni[perQuante[j]];
            bool dominato = false;
            for (int u = 0; u < nUtili && !dominato; ++u)
                dominato = (f & utili[u]) == f;
            if (!dominato) {
                utili[nUtili] = f;
                numeri[nUtili++] = numeroDi[perQuante[j]];
            }
        }

        Copertura copertura(utili.data(), numeri.data(), nUtili, nFinestre);
        if (!copertura.risolvi(k))
            continue;

        // The optimum is reached: among the combinations reaching it, the one with the most
        // hits in the window, then the lowest numbers. The cover just found gives a first
        // bound.
        std::array<int, kClasseMax> scelti;
        const int nScelti = copertura.numeriScelti(scelti.data());
        RisultatoEsatto risultato;
        risultato.maxConsNeg = limite;
        risultato.numeri =
            Preferita(elenco, ampiezza, k, nFinestre, corsa).cerca(scelti.data(), nScelti);
        return risultato;
    }
}
