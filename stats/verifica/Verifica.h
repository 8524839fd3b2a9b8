#pragma once

#include "archive/DrawArchive.h"

#include <QMutex>
#include <QString>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

// The historical check: for a range of draws, the forecast a run would have written for each
// draw and wheel, how it fared in the draws after it, and how that compares with pure chance.
namespace verifica {

// The wheels in the order of the window's toggles; Nazionale is host wheel 12.
inline constexpr const auto& kRuote = orvalis::kWheelNumbers;
QString NomeRuota(int ruota);           // "Bari" .. "Nazionale"
int RuotaDaSigla(const QString& sigla); // 0 when unknown; "RN" is Nazionale too
QString NomeEsito(int h);               // "Estratto", "Ambo", "Terno"

struct Impostazioni {
    std::vector<int> ruote;   // host wheel numbers, in toggle order
    int k = 3;                // quantity of numbers, 3..10
    bool cicloTeorico = true; // "CicloTeoricoEstratto" (18 draws) or "CiclTeoEstr/QNum"
    bool esatta = true;       // exact search, or the random search of a run
    int colpi = 9;            // the draws after the forecast in which it may win
    int esitoMinimo = 2;      // hits needed: 1 Estratto, 2 Ambo, 3 Terno
    int da = 1;               // forecast draws: da, da + passo, ... up to a
    int a = 1;
    int passo = 9;
    std::uint64_t seme = 0; // random search: the picks of each case follow from it

    int ampiezza() const;
    // The cases overlap (share outcome draws), so they are not independent under chance.
    bool sovrapposti() const { return passo < colpi; }
};

// What the settings allow on an archive of `drawCount` draws; an Italian message, or empty.
QString ControllaImpostazioni(const Impostazioni& imp, int drawCount);

// The window's defaults: the last 1000 draws that still have `colpi` draws after them.
void IntervalloPredefinito(int drawCount, int colpi, int ampiezza, int& da, int& a);

enum class Stato : std::uint8_t {
    NonCalcolato, // stopped before it was done
    Valutato,     // forecast made and judged on its `colpi` draws
    Aperto,       // fewer than `colpi` draws follow it in the archive
    NonEstratta,  // the wheel was not drawn in the window or in the draws after it
};

struct Caso {
    int estrazione = 0; // the forecast's draw (F)
    int ruota = 0;
    int data = 0; // its date, yyyymmdd
    Stato stato = Stato::NonCalcolato;
    std::vector<int> numeri; // the combination the run writes for F, ascending
    int maxConsNeg = 0;
    int colpo = 0;          // first draw after F (1..colpi) with enough hits; 0 for none
    std::vector<int> presi; // the numbers hit in that draw, ascending

    QString numeriTesto() const; // "05-38-77", as the result list writes them
    QString esitoTesto() const;  // "Ambo 05-38", empty when not won
};

// The cases to compute, draw by draw, each draw for every chosen wheel.
std::vector<Caso> ElencaCasi(const Impostazioni& imp);

// The seed of a case's random search: its own stream, whatever thread or order runs it. The
// three inputs are mixed in turn, so neighbouring seeds, draws or wheels never meet.
std::uint64_t SemeCaso(std::uint64_t seme, int estrazione, int ruota);

// A fresh seed for a run that was given none. At most twelve digits, so a spreadsheet that
// reads the CSV files keeps it exact.
std::uint64_t SemeNuovo();

// One case, from the draws up to F alone for the forecast. `stop` cuts a random search short
// (the case then stays NonCalcolato).
void ValutaCaso(const orvalis::DrawArchive& archivio, const Impostazioni& imp, Caso& caso,
                const std::atomic<bool>* stop = nullptr);

struct Cifre {
    int ruota = 0; // 0 for the total
    long casi = 0; // judged cases
    long vinti = 0;
    long aperti = 0;
    long nonEstratti = 0;
    std::vector<long> vintiEntro; // [c - 1]: cases won by colpo c
    double quotaMetodo = 0;       // vinti / casi
    double quotaCaso = 0;         // chance of a win within `colpi` draws
    double pValue = 0;            // two-sided, NaN without cases
    // A wheel's p-value adjusted for the wheels checked with it (Holm); the total is one test
    // and keeps its own. NaN: nothing to adjust for, the judgement takes pValue.
    double pCorretto = std::numeric_limits<double>::quiet_NaN();
    double pGiudizio() const { return std::isnan(pCorretto) ? pValue : pCorretto; }
};

enum class Giudizio { SenzaCasi, InLinea, Sopra, Sotto };
// From pGiudizio(): a wheel among many is judged on its adjusted p-value.
Giudizio Giudica(const Cifre& c);
QString GiudizioTesto(const Cifre& c, bool sovrapposti);

struct Riepilogo {
    std::vector<Cifre> perRuota; // in the order of imp.ruote
    Cifre totale;
    double p1 = 0;                   // chance of a win in one draw
    std::vector<double> curvaCaso;   // [c - 1]: 1 - (1 - p1)^c
    std::vector<double> curvaMetodo; // [c - 1]: share of cases won by colpo c
    long calcolati = 0;              // cases done (any state but NonCalcolato)
    long previsti = 0;               // cases listed
};

// The figures of the cases done; the order of `casi` does not matter.
Riepilogo Riassumi(const Impostazioni& imp, const std::vector<Caso>& casi);

struct Risultato {
    Impostazioni imp;
    std::vector<Caso> casi;
    Riepilogo riepilogo;
    bool interrotta = false; // stopped: the figures hold for the cases done only
    QString errore;          // a failure: no figures at all
    double secondi = 0;
    // The archive the run read: the dates of its first and last forecast draw and of its last
    // draw (yyyymmdd), for the files that have to say where they come from.
    int dataDa = 0;
    int dataA = 0;
    int ultimaData = 0;
    bool completa() const { return !interrotta && errore.isEmpty(); }
};

// Runs the cases on a pool of threads. The archive is copied, so the caller's may go away.
// Every method but esegui() may be called from any thread while it runs: what they read is
// fixed at construction, atomic, or behind the check's own mutex.
class Verifica {
public:
    Verifica(const orvalis::DrawArchive& archivio, Impostazioni imp);

    // The order in which the cases are taken (for checking that it does not matter); a run
    // already started keeps the order it took.
    void setOrdine(std::vector<std::size_t> ordine);

    // Blocks until every case is done or a stop is asked for; `threads` includes the caller's.
    Risultato esegui(int threads);

    void ferma() { m_stop.store(true); }
    long fatti() const { return m_fatti.load(); }
    // The cases listed; the same before, during and after the run.
    long totale() const { return m_totale; }
    const Impostazioni& impostazioni() const { return m_imp; }

private:
    const std::shared_ptr<const orvalis::DrawArchive> m_archivio;
    const Impostazioni m_imp;
    mutable QMutex m_mutex; // guards the two below: esegui() takes them when it starts
    std::vector<Caso> m_casi;
    std::vector<std::size_t> m_ordine;
    const long m_totale;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_fatti{0};
};

// Seconds per case, measured on a few cases spread over the range (one thread).
double StimaSecondiPerCaso(const orvalis::DrawArchive& archivio, const Impostazioni& imp,
                           int campioni);

// The time a run has left, from the pace of its own cases: the pace of its last `finestra`
// seconds, so the estimate follows cases that get slower or faster (the first draws of a late
// wheel are skipped at once; a long search takes its time), and grows while nothing ends.
class StimaTempo {
public:
    explicit StimaTempo(long totale, long minimoCasi = 4, double finestra = 20);
    // `secondi` since the run started, `fatti` the cases done by then.
    void aggiungi(double secondi, long fatti);
    // Seconds left; nothing until the run has done `minimoCasi` cases of its own.
    std::optional<double> rimanenti() const;

private:
    struct Campione {
        double secondi;
        long fatti;
    };
    long m_totale;
    long m_minimo;
    double m_finestra;
    std::deque<Campione> m_campioni; // the oldest is the last at or before the window's start
};

} // namespace verifica
