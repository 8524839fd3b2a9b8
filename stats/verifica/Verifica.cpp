#include "stats/verifica/Verifica.h"

#include "archive/ScriptHost.h"
#include "stats/engine/CercaColonna.h"
#include "stats/engine/CercaEsatta.h"
#include "stats/engine/PresenzaCiclo.h"
#include "stats/verifica/Probabilita.h"

#include <QElapsedTimer>
#include <QMutex>

#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>
#include <utility>

namespace verifica {

namespace {

// Indexed directly by the number of hits; the empty slot 0 keeps index and hits equal.
const char* const kEsiti[6] = {"", "Estratto", "Ambo", "Terno", "Quaterna", "Cinquina"};

// Two digits each, zero-padded: {5, 38, 77} gives "05-38-77", and an empty list gives an empty
// string.
QString numeriUniti(const std::vector<int>& numeri) {
    QString out;
    for (std::size_t i = 0; i < numeri.size(); ++i) {
        if (i)
            out += '-';
        out += QStringLiteral("%1").arg(numeri[i], 2, 10, QLatin1Char('0'));
    }
    return out;
}

// The host's own generator, seeded per case.
using Generatore = stats::SorgenteGeneratore<orvalis::Generatore>;

// Lets a search poll the run's stop flag through its progress callback. A null pointer means
// nobody can stop it. Relaxed order is enough, as the flag carries no other data with it.
struct Arresto final : stats::SearchProgress {
    const std::atomic<bool>* stop;
    explicit Arresto(const std::atomic<bool>* s) : stop(s) {}
    bool Avanzamento(std::int16_t) override {
        return stop && stop->load(std::memory_order_relaxed);
    }
};

// SplitMix64's finaliser: every input bit reaches every output bit.
std::uint64_t mescola(std::uint64_t z) {
    // Without this addition an input of 0 would come out as 0, since the shifts and products below
    // keep zero.
    z += 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// The first position stands for the whole wheel: a 0 there means the wheel has no numbers in that
// draw.
bool ruotaEstratta(const orvalis::DrawArchive& archivio, int estrazione, int ruota) {
    return archivio.number(estrazione, ruota, 1) != 0;
}

} // namespace

QString NomeRuota(int ruota) {
    return orvalis::wheelName(ruota);
}

int RuotaDaSigla(const QString& sigla) {
    // The archive's code is accepted too ("RN" for Nazionale).
    const QString s = sigla.trimmed().toUpper();
    for (const orvalis::WheelInfo& w : orvalis::kWheelTable)
        if (s == QLatin1String(w.sigla) || s == QLatin1String(w.code))
            return w.number;
    return 0;
}

// Outside 1..5 the answer is an empty string, so the table is not read out of bounds.
QString NomeEsito(int h) {
    return h >= 1 && h <= 5 ? QString::fromLatin1(kEsiti[h]) : QString();
}

int Impostazioni::ampiezza() const {
    return stats::AmpiezzaCiclo(cicloTeorico, k);
}

// Reports the first problem found. The order matters: k is checked before the window length is
// derived from it, and the archive's size before the range is compared with the window.
QString ControllaImpostazioni(const Impostazioni& imp, int drawCount) {
    if (imp.ruote.empty())
        return QStringLiteral("Scegli almeno una ruota.");
    for (int r : imp.ruote)
        if (std::find(kRuote.begin(), kRuote.end(), r) == kRuote.end())
            return QStringLiteral("Ruota sconosciuta: %1.").arg(r);
    if (imp.k < 3 || imp.k > 10)
        return QStringLiteral("La quantità di numeri deve essere tra 3 e 10.");
    if (imp.colpi < 1 || imp.colpi > 999)
        return QStringLiteral("I colpi devono essere tra 1 e 999.");
    if (imp.esitoMinimo < 1 || imp.esitoMinimo > 3)
        return QStringLiteral("L'esito minimo deve essere 1 (Estratto), 2 (Ambo) o 3 (Terno).");
    if (imp.passo < 1)
        return QStringLiteral("Il passo deve essere almeno 1.");
    const int w = imp.ampiezza();
    if (drawCount < w)
        return QStringLiteral("Troppo poche estrazioni nell'archivio (%1) per una finestra di %2.")
            .arg(drawCount)
            .arg(w);
    // The window ends at the forecast draw itself. With w = 18, draw 18 uses draws 1..18, while
    // draw 17 would need a draw 0.
    if (imp.da < w)
        return QStringLiteral("La prima estrazione deve essere almeno la %1: prima non c'è una "
                              "finestra di %1 estrazioni.")
            .arg(w);
    // The last draw may be the archive's newest: a case without enough draws after it is accepted
    // here and ends up as Aperto.
    if (imp.a > drawCount)
        return QStringLiteral("L'ultima estrazione dell'archivio è la %1.").arg(drawCount);
    if (imp.da > imp.a)
        return QStringLiteral("La prima estrazione (%1) viene dopo l'ultima (%2).")
            .arg(imp.da)
            .arg(imp.a);
    return {};
}

// With 5000 draws, 9 colpi and a window of 18, a = 4991 and da = 3992, which is 1000 draws. On a
// short archive both fall back to the window length: 20 draws give 18 and 18, and that case stays
// open.
void IntervalloPredefinito(int drawCount, int colpi, int ampiezza, int& da, int& a) {
    a = std::max(ampiezza, drawCount - colpi);
    da = std::max(ampiezza, a - 999);
}

QString Caso::numeriTesto() const {
    return numeriUniti(numeri);
}

QString Caso::esitoTesto() const {
    if (colpo == 0 || presi.empty())
        return {};
    // The outcome is named after the hits actually made, not the minimum asked for: three hits
    // read as a Terno even when an Ambo was enough.
    return NomeEsito(static_cast<int>(presi.size())) + ' ' + numeriUniti(presi);
}

// Mixing between the additions matters: with a plain sum, draw 10 on wheel 3 and draw 11 on wheel
// 2 would share a seed. Changing this function changes the picks that a stored seed reproduces.
std::uint64_t SemeCaso(std::uint64_t seme, int estrazione, int ruota) {
    std::uint64_t h = mescola(seme);
    h = mescola(h + static_cast<std::uint64_t>(static_cast<std::uint32_t>(estrazione)));
    return mescola(h + static_cast<std::uint64_t>(static_cast<std::uint32_t>(ruota)));
}

std::uint64_t SemeNuovo() {
    std::random_device rd;
    const std::uint64_t bits = static_cast<std::uint64_t>(rd()) << 32 ^ rd();
    // The remainder is 0..999,999,999,998, so the seed runs from 1 to 999,999,999,999 and cannot
    // be 0, the default in Impostazioni.
    return 1 + bits % 999'999'999'999ULL;
}

std::vector<Caso> ElencaCasi(const Impostazioni& imp) {
    std::vector<Caso> casi;
    // A step below 1 would keep the loop from reaching its end.
    if (imp.passo < 1 || imp.a < imp.da)
        return casi;
    // Both ends count: from 18 to 45 by 9 gives 27 / 9 + 1 = 4 draws, times the wheels.
    casi.reserve(static_cast<std::size_t>((imp.a - imp.da) / imp.passo + 1) * imp.ruote.size());
    for (long f = imp.da; f <= imp.a; f += imp.passo)
        for (int r : imp.ruote) {
            Caso c;
            c.estrazione = static_cast<int>(f);
            c.ruota = r;
            casi.push_back(std::move(c));
        }
    return casi;
}

void ValutaCaso(const orvalis::DrawArchive& archivio, const Impostazioni& imp, Caso& caso,
                const std::atomic<bool>* stop) {
    caso.stato = Stato::NonCalcolato;
    caso.numeri.clear();
    caso.presi.clear();
    caso.maxConsNeg = 0;
    caso.colpo = 0;

    const int f = caso.estrazione;
    const int ruota = caso.ruota;
    const int w = imp.ampiezza();
    caso.data = f >= 1 && f <= archivio.drawCount() ? archivio.date(f) : 0;
    if (f + imp.colpi > archivio.drawCount()) {
        caso.stato = Stato::Aperto;
        return;
    }
    // A wheel missing from any draw of the window or of the judged draws gives no fair case.
    const int prima = f - w + 1;
    if (prima < 1) {
        caso.stato = Stato::NonEstratta;
        return;
    }
    for (int d = prima; d <= f + imp.colpi; ++d)
        if (!ruotaEstratta(archivio, d, ruota)) {
            caso.stato = Stato::NonEstratta;
            return;
        }

    // The forecast: the window ending at F and the search of a run, nothing after F.
    std::vector<std::int16_t> numeri;
    if (imp.esatta) {
        // The masks the run's matrix gives, read straight from the window's draws.
        stats::MaschereNumeri maschere{};
        for (int p = 1; p <= w; ++p)
            for (int pos = 1; pos <= 5; ++pos) {
                const int n = archivio.number(prima + p - 1, ruota, pos);
                if (n >= 1 && n <= 90)
                    maschere[n] |= std::uint32_t{1} << (p - 1);
            }
        const auto esatto = stats::CercaEsatta(maschere, w, imp.k);
        if (!esatto)
            throw std::invalid_argument("exact search refused its arguments");
        numeri.assign(esatto->numeri.begin(), esatto->numeri.end());
        caso.maxConsNeg = esatto->maxConsNeg;
    } else {
        stats::PresenceMatrix presenze;
        stats::CalcolaPresCiclo(presenze, w, f, [&](std::int32_t d, std::int32_t pos) {
            return static_cast<std::int16_t>(archivio.number(d, ruota, pos));
        });
        // One host for every thread (asking the system for entropy is slow), for its count of
        // combinations alone, which reads nothing of it; the generator is seeded per case.
        // Never one per thread: a thread_local object's destructor runs on freed memory on
        // Windows (see allaFineDelThread).
        static const orvalis::ScriptHost host;
        Generatore rng;
        rng.gen.seed(SemeCaso(imp.seme, f, ruota));
        Arresto arresto(stop);
        const double budget = stats::BudgetRicerca(host.CombinationCount(90, imp.k));
        stats::RisultatoRicerca r =
            stats::CercaCombinazioneCon(presenze, imp.k, budget, rng, arresto);
        if (r.interrotta)
            return;
        numeri = std::move(r.numeri);
        caso.maxConsNeg = r.maxConsNeg;
    }
    caso.numeri.assign(numeri.begin(), numeri.end());

    // The outcome: the first of the following draws with enough of its numbers on that wheel.
    for (int c = 1; c <= imp.colpi; ++c) {
        std::array<int, 5> presi{};
        int quanti = 0;
        for (int pos = 1; pos <= 5; ++pos) {
            const int n = archivio.number(f + c, ruota, pos);
            if (std::find(caso.numeri.begin(), caso.numeri.end(), n) != caso.numeri.end())
                presi[quanti++] = n;
        }
        if (quanti >= imp.esitoMinimo) {
            // At most five: in place, without std::sort's false array-bounds warning.
            for (int i = 1; i < quanti; ++i)
                for (int j = i; j > 0 && presi[j - 1] > presi[j]; --j)
                    std::swap(presi[j - 1], presi[j]);
            caso.colpo = c;
            caso.presi.assign(presi.begin(), presi.begin() + quanti);
            break;
        }
    }
    caso.stato = Stato::Valutato;
}

Giudizio Giudica(const Cifre& c) {
    const double p = c.pGiudizio();
    if (c.casi == 0 || std::isnan(p))
        return Giudizio::SenzaCasi;
    // The 5% threshold itself counts as in line.
    if (p >= 0.05)
        return Giudizio::InLinea;
    // The p-value is two-sided and says only how unusual the result is; the direction comes from
    // comparing the shares.
    return c.quotaMetodo > c.quotaCaso ? Giudizio::Sopra : Giudizio::Sotto;
}

QString GiudizioTesto(const Cifre& c, bool sovrapposti) {
    const Giudizio g = Giudica(c);
    if (g == Giudizio::SenzaCasi)
        return QStringLiteral("nessun caso");
    // With passo 5 and 9 colpi, the forecasts at 100 and 105 both use draws 106..109. The binomial
    // test assumes independent cases, so no verdict is given.
    if (sovrapposti)
        return QStringLiteral("casi sovrapposti: il p-value non vale");
    switch (g) {
    case Giudizio::InLinea:
        return QStringLiteral("in linea con il caso");
    case Giudizio::Sopra:
        return QStringLiteral("sopra il caso");
    default:
        return QStringLiteral("sotto il caso");
    }
}

Riepilogo Riassumi(const Impostazioni& imp, const std::vector<Caso>& casi) {
    Riepilogo r;
    // A negative colpi would otherwise turn into a huge vector size.
    const int m = std::max(imp.colpi, 0);
    r.p1 = ProbabilitaColpo(imp.k, imp.esitoMinimo);
    const double p = ProbabilitaEntro(r.p1, m);
    r.previsti = static_cast<long>(casi.size());
    for (int ruota : imp.ruote) {
        Cifre c;
        c.ruota = ruota;
        c.vintiEntro.assign(m, 0);
        r.perRuota.push_back(std::move(c));
    }
    r.totale.vintiEntro.assign(m, 0);

    for (const Caso& caso : casi) {
        if (caso.stato == Stato::NonCalcolato)
            continue;
        // Counted before the wheel is looked up: a case on a wheel outside the settings is done
        // but enters no figures.
        ++r.calcolati;
        auto it = std::find_if(r.perRuota.begin(), r.perRuota.end(),
                               [&](const Cifre& c) { return c.ruota == caso.ruota; });
        if (it == r.perRuota.end())
            continue;
        // The wheel and the total go through the same code, so the total stays the sum of its
        // wheels.
        for (Cifre* c : {&*it, &r.totale}) {
            switch (caso.stato) {
            case Stato::Aperto:
                ++c->aperti;
                break;
            case Stato::NonEstratta:
                ++c->nonEstratti;
                break;
            // Just Valutato gets here, as NonCalcolato was skipped above. Open and undrawn cases
            // therefore stay out of the denominator of the win share.
            default:
                ++c->casi;
                if (caso.colpo >= 1 && caso.colpo <= m) {
                    ++c->vinti;
                    ++c->vintiEntro[caso.colpo - 1];
                }
            }
        }
    }

    auto chiudi = [&](Cifre& c) {
        // Turns wins at each colpo into wins by each colpo: with m = 5, wins at 2, 2 and 5 are
        // counted as 0, 2, 0, 0, 1 and become 0, 2, 2, 2, 3. It must run once per Cifre, after all
        // the cases are counted.
        for (int i = 1; i < m; ++i)
            c.vintiEntro[i] += c.vintiEntro[i - 1];
        c.quotaCaso = p;
        c.quotaMetodo = c.casi ? static_cast<double>(c.vinti) / c.casi : 0;
        c.pValue = PValueBinomiale(c.vinti, c.casi, p);
    };
    for (Cifre& c : r.perRuota)
        chiudi(c);
    chiudi(r.totale);
    // The wheels are judged as a family: among many, one far from chance is luck's due.
    std::vector<double> pRuote;
    for (const Cifre& c : r.perRuota)
        pRuote.push_back(c.pValue);
    // The results line up with the wheels by index. A smallest p-value of 0.02 among eleven wheels
    // becomes 0.22, which Giudica() calls in line; a wheel without cases keeps its NaN.
    const std::vector<double> corretti = CorreggiHolm(pRuote);
    for (std::size_t i = 0; i < r.perRuota.size(); ++i)
        r.perRuota[i].pCorretto = corretti[i];
    r.totale.pCorretto = r.totale.pValue;
    // Reads the running totals, so it has to follow chiudi(r.totale).
    for (int c = 1; c <= m; ++c) {
        r.curvaCaso.push_back(ProbabilitaEntro(r.p1, c));
        r.curvaMetodo.push_back(
            r.totale.casi ? static_cast<double>(r.totale.vintiEntro[c - 1]) / r.totale.casi : 0);
    }
    return r;
}

// The members are initialised in the order the class declares them: m_casi is built from m_imp and
// m_totale from m_casi, so the declarations must keep that order.
Verifica::Verifica(const orvalis::DrawArchive& archivio, Impostazioni imp)
    : m_archivio(std::make_shared<const orvalis::DrawArchive>(archivio)), m_imp(std::move(imp)),
      m_casi(ElencaCasi(m_imp)), m_totale(static_cast<long>(m_casi.size())) {
    m_ordine.resize(m_casi.size());
    for (std::size_t i = 0; i < m_ordine.size(); ++i)
        m_ordine[i] = i;
}

// An order of the wrong length is ignored. The contents are not checked: it must hold each case
// index exactly once, because workers write to the cases without a lock.
void Verifica::setOrdine(std::vector<std::size_t> ordine) {
    QMutexLocker lock(&m_mutex);
    if (ordine.size() == static_cast<std::size_t>(m_totale))
        m_ordine = std::move(ordine);
}

Risultato Verifica::esegui(int threads) {
    QElapsedTimer tempo;
    tempo.start();
    Risultato out;
    out.imp = m_imp;
    // The cases move into the result now: the workers touch nothing another thread may read.
    std::vector<std::size_t> ordine;
    {
        QMutexLocker lock(&m_mutex);
        out.casi = std::move(m_casi);
        m_casi.clear();
        ordine = m_ordine;
    }

    std::atomic<std::size_t> prossimo{0};
    std::mutex guasto; // one error kept, whichever thread meets it first
    auto lavora = [&] {
        try {
            while (!m_stop.load(std::memory_order_relaxed)) {
                const std::size_t i = prossimo.fetch_add(1);
                if (i >= ordine.size())
                    break;
                Caso& caso = out.casi[ordine[i]];
                ValutaCaso(*m_archivio, m_imp, caso, &m_stop);
                if (caso.stato != Stato::NonCalcolato)
                    m_fatti.fetch_add(1);
            }
        } catch (const std::exception& e) {
            const std::lock_guard<std::mutex> lock(guasto);
            if (out.errore.isEmpty())
                out.errore = QStringLiteral("Errore durante la verifica: %1")
                                 .arg(QString::fromLocal8Bit(e.what()));
            m_stop.store(true);
        }
    };

    // The caller works too, beside helpers on threads of their own, made for this run and
    // joined at its end: a caller that is itself a pool thread never waits on a slot it holds,
    // and the join is what makes the helpers' cases visible here (to ThreadSanitizer too, which
    // cannot see a hand-over inside Qt's thread pool). Neither std::latch, whose wait can miss
    // its wake-up in GCC 12's library on Windows (no futex there: the check never ended), nor
    // a pool, whose reused threads take tasks through waits the checker cannot see.
    const int aiutanti = std::max(1, threads) - 1;
    std::vector<std::thread> squadra;
    squadra.reserve(static_cast<std::size_t>(aiutanti));
    for (int i = 0; i < aiutanti; ++i) {
        try {
            squadra.emplace_back(lavora);
        } catch (const std::system_error&) {
            break; // no more threads to be had: the ones there are do the work
        }
    }
    lavora();
    for (std::thread& t : squadra)
        t.join();

    out.interrotta = out.errore.isEmpty() && m_fatti.load() < static_cast<long>(out.casi.size());
    const auto data = [this](int f) {
        return f >= 1 && f <= m_archivio->drawCount() ? m_archivio->date(f) : 0;
    };
    out.dataDa = data(m_imp.da);
    out.dataA = data(m_imp.a);
    out.ultimaData = data(m_archivio->drawCount());
    if (out.errore.isEmpty())
        out.riepilogo = Riassumi(out.imp, out.casi);
    out.secondi = tempo.nsecsElapsed() / 1e9;
    return out;
}

double StimaSecondiPerCaso(const orvalis::DrawArchive& archivio, const Impostazioni& imp,
                           int campioni) {
    std::vector<Caso> casi = ElencaCasi(imp);
    if (casi.empty() || campioni < 1)
        return 0;
    QElapsedTimer tempo;
    tempo.start();
    const int n = std::min<int>(campioni, static_cast<int>(casi.size()));
    for (int i = 0; i < n; ++i) {
        // Spreads the samples evenly over the list: 3 out of 900 cases are numbers 0, 300 and 600.
        // Cases that end at once, such as open ones, are averaged in as well.
        Caso c = casi[static_cast<std::size_t>(i) * casi.size() / n];
        ValutaCaso(archivio, imp, c);
    }
    return tempo.nsecsElapsed() / 1e9 / n;
}

// The starting sample at zero means the list is never empty, so front() and back() can be read at
// any time. A minimum of at least 1 keeps the pace in rimanenti() above zero.
StimaTempo::StimaTempo(long totale, long minimoCasi, double finestra)
    : m_totale(totale), m_minimo(std::max(1L, minimoCasi)), m_finestra(finestra) {
    m_campioni.push_back({0, 0});
}

// Samples must come in time order; an older one is ignored. With a window of 20 and samples at 0,
// 5, 12 and 30 seconds, the limit is 10: the one at 0 goes and the one at 5 becomes the start.
void StimaTempo::aggiungi(double secondi, long fatti) {
    if (secondi < m_campioni.back().secondi)
        return;
    m_campioni.push_back({secondi, fatti});
    // Keep one sample at or before the window's start: the pace is measured from there.
    while (m_campioni.size() > 2 && m_campioni[1].secondi <= secondi - m_finestra)
        m_campioni.pop_front();
}

std::optional<double> StimaTempo::rimanenti() const {
    const Campione& ora = m_campioni.back();
    if (ora.fatti < m_minimo || ora.secondi <= 0)
        return std::nullopt;
    if (ora.fatti >= m_totale)
        return 0.0;
    // From 40 cases at 10 s to 100 at 30 s the pace is 60 / 20 = 3 per second; with 400 in total,
    // the 300 left take 100 s.
    const Campione& inizio = m_campioni.front();
    double passo = 0; // cases per second
    if (ora.fatti > inizio.fatti && ora.secondi > inizio.secondi)
        passo = (ora.fatti - inizio.fatti) / (ora.secondi - inizio.secondi);
    else // nothing ended in the window: the whole run's pace, which falls while it waits
        passo = ora.fatti / ora.secondi;
    return (m_totale - ora.fatti) / passo;
}

} // namespace verifica
