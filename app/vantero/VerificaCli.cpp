/*
 * Runs the historical check from the command line. eseguiVerifica turns the parsed options into
 * settings, stopping at the first fault, and loads the archive, whose draw count is needed for the
 * range of draws. The check runs through QtConcurrent while the main thread stays in a local event
 * loop, where a timer writes the progress and Ctrl-C asks for a stop. When the run ends the loop
 * quits, and the table, the notes and the CSV files follow from one result. Results go to standard
 * output, progress and faults to standard error, so a redirected table stays free of them.
 */
#include "app/vantero/VerificaCli.h"

#include "app/vantero/CommandLine.h"
#include "app/vantero/Interruzione.h"
#include "archive/ScriptHost.h"
#include "archive/Wheels.h"
#include "stats/verifica/Tabelle.h"
#include "stats/verifica/Verifica.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <unistd.h>

namespace vantero {

namespace {

// The flush matters for the progress line, which ends without a line break, and keeps the two
// streams in order on a shared terminal.
void scrivi(FILE* f, const QString& testo) {
    const QByteArray b = testo.toUtf8();
    std::fwrite(b.constData(), 1, static_cast<std::size_t>(b.size()), f);
    std::fflush(f);
}

// "BA,CA,...,VE,NZ", as --ruote takes them.
QString sigle() {
    QStringList s;
    for (const orvalis::WheelInfo& w : orvalis::kWheelTable)
        s << QString::fromLatin1(w.sigla);
    return s.join(',');
}

int sbagliato(const QString& perche) {
    return rigaSbagliata(perche);
}

// A whole number within bounds, or a message naming the option.
bool intero(const QCommandLineParser& p, const QString& nome, int minimo, int massimo, int& valore,
            QString& errore) {
    // An option not given is no fault: valore keeps what the caller put there, so defaults have to
    // be set before the call. A fault leaves valore unchanged as well and fills errore.
    if (!p.isSet(nome))
        return true;
    bool ok = false;
    // toInt refuses empty text, "3.5" and numbers too large for an int, so those end in the same
    // message as a value out of bounds.
    const int v = p.value(nome).trimmed().toInt(&ok);
    if (!ok || v < minimo || v > massimo) {
        errore = QStringLiteral("--%1 vuole un numero intero da %2 a %3, non \"%4\".")
                     .arg(nome)
                     .arg(minimo)
                     .arg(massimo)
                     .arg(p.value(nome));
        return false;
    }
    valore = v;
    return true;
}

// ", tempo rimanente: circa 2 min 5 s" once the run has timed enough of its own cases.
QString rimanente(const verifica::StimaTempo& stima) {
    const std::optional<double> secondi = stima.rimanenti();
    return secondi
               ? QStringLiteral(", tempo rimanente: circa %1").arg(verifica::TestoDurata(*secondi))
               : QString();
}

} // namespace

// Shared by the whole command line: runCommandLine looks names up in this list, prints the help
// from it and gives it to the parser. An option with a value name requires a value, one without it
// is a switch. The defaults named in the texts (9 colpi, esito 2) are set in eseguiVerifica and
// have to change together with them.
QList<QCommandLineOption> opzioniVerifica() {
    return {
        {QStringLiteral("verifica"),
         QStringLiteral("Verifica storica senza finestra: come sarebbero andate le previsioni "
                        "sull'archivio, a confronto con il puro caso.")},
        {QStringLiteral("ruote"),
         QStringLiteral("Ruote separate da virgole (%1) oppure \"tutte\".").arg(sigle()),
         QStringLiteral("elenco")},
        {QStringLiteral("quantita"),
         QStringLiteral("Quantità di numeri della combinazione, da 3 a 10."), QStringLiteral("K")},
        {QStringLiteral("ampiezza"),
         QStringLiteral("Finestra: 18 (CicloTeoricoEstratto) oppure \"breve\" (CiclTeoEstr/QNum)."),
         QStringLiteral("18|breve")},
        {QStringLiteral("esatta"), QStringLiteral("Ricerca esatta invece della ricerca casuale.")},
        {QStringLiteral("colpi"),
         QStringLiteral("Estrazioni dopo la previsione in cui può vincere (predefinito 9)."),
         QStringLiteral("M")},
        {QStringLiteral("esito"),
         QStringLiteral("Esito minimo: 1 Estratto, 2 Ambo, 3 Terno (predefinito 2)."),
         QStringLiteral("H")},
        {QStringLiteral("da"),
         QStringLiteral(
             "Prima estrazione di previsione (predefinito: le ultime 1000 con M estrazioni dopo)."),
         QStringLiteral("N")},
        {QStringLiteral("a"), QStringLiteral("Ultima estrazione di previsione."),
         QStringLiteral("N")},
        {QStringLiteral("passo"),
         QStringLiteral("Passo tra le estrazioni di previsione (predefinito: i colpi)."),
         QStringLiteral("P")},
        {QStringLiteral("seme"),
         QStringLiteral("Ricerca casuale: seme, per ripetere le stesse scelte (senza, ne viene "
                        "scelto uno a caso, scritto nella prima riga e nei file CSV)."),
         QStringLiteral("S")},
        {QStringLiteral("csv"), QStringLiteral("Scrive PREFISSO-tabella.csv e PREFISSO-casi.csv."),
         QStringLiteral("PREFISSO")},
        {QStringLiteral("avanzamento"),
         QStringLiteral("Scrive l'avanzamento su standard error una riga per volta, anche "
                        "fuori da un terminale.")},
    };
}

void aggiungiOpzioniVerifica(QCommandLineParser& parser) {
    parser.addOptions(opzioniVerifica());
}

// Returns 0 for a finished check, 2 for wrong settings, 1 when the archive, the run or the CSV
// files fail, and the status of the signal (130 or 143) when the check was interrupted. Expects a
// parser that has already parsed and knows the options of opzioniVerifica.
int eseguiVerifica(const QCommandLineParser& p) {
    verifica::Impostazioni imp;
    QString errore;

    // The settings Vantero's window would take from its own choices.
    if (!p.isSet("ruote"))
        return sbagliato(
            QStringLiteral("manca --ruote (per esempio --ruote BA,RM oppure --ruote tutte)."));
    const QString ruote = p.value("ruote").trimmed();
    if (ruote.compare(QLatin1String("tutte"), Qt::CaseInsensitive) == 0) {
        imp.ruote.assign(verifica::kRuote.begin(), verifica::kRuote.end());
    } else {
        // "RM,,BA,RM" passes as RM and BA: empty parts are skipped and a repeated wheel is taken
        // once. A list of commas alone leaves nothing and is refused below.
        for (const QString& sigla : ruote.split(',', Qt::SkipEmptyParts)) {
            const int r = verifica::RuotaDaSigla(sigla);
            if (r == 0)
                return sbagliato(QStringLiteral("ruota sconosciuta \"%1\".").arg(sigla.trimmed()));
            if (std::find(imp.ruote.begin(), imp.ruote.end(), r) == imp.ruote.end())
                imp.ruote.push_back(r);
        }
        // Toggle order, as the window visits the wheels.
        std::sort(imp.ruote.begin(), imp.ruote.end());
        if (imp.ruote.empty())
            return sbagliato(QStringLiteral("--ruote non indica nessuna ruota."));
    }
    if (!p.isSet("quantita"))
        return sbagliato(QStringLiteral("manca --quantita (da 3 a 10)."));
    if (!intero(p, "quantita", 3, 10, imp.k, errore))
        return sbagliato(errore);
    if (!p.isSet("ampiezza"))
        return sbagliato(QStringLiteral("manca --ampiezza (18 oppure breve)."));
    const QString ampiezza = p.value("ampiezza").trimmed().toLower();
    if (ampiezza == QLatin1String("18"))
        imp.cicloTeorico = true;
    else if (ampiezza == QLatin1String("breve"))
        imp.cicloTeorico = false;
    else
        return sbagliato(QStringLiteral("--ampiezza vale 18 oppure breve, non \"%1\".")
                             .arg(p.value("ampiezza")));
    imp.esatta = p.isSet("esatta");

    imp.colpi = 9;
    if (!intero(p, "colpi", 1, 999, imp.colpi, errore))
        return sbagliato(errore);
    imp.esitoMinimo = 2;
    if (p.isSet("esito")) {
        const QString e = p.value("esito").trimmed().toLower();
        // Names and numbers are both accepted: "ambo" gives 2 directly; 0 means no name matched,
        // and the text is then read as a number from 1 to 3.
        const int perNome = e == QLatin1String("estratto") ? 1
                            : e == QLatin1String("ambo")   ? 2
                            : e == QLatin1String("terno")  ? 3
                                                           : 0;
        if (perNome)
            imp.esitoMinimo = perNome;
        else if (!intero(p, "esito", 1, 3, imp.esitoMinimo, errore))
            return sbagliato(errore);
    }
    // Has to follow the reading of --colpi: "--colpi 5" without --passo gives a step of 5, so the
    // cases do not overlap.
    imp.passo = imp.colpi;
    if (!intero(p, "passo", 1, 1000000, imp.passo, errore))
        return sbagliato(errore);
    if (p.isSet("seme")) {
        bool ok = false;
        imp.seme = p.value("seme").trimmed().toULongLong(&ok);
        if (!ok)
            return sbagliato(QStringLiteral("--seme vuole un numero intero non negativo."));
    } else {
        // Drawn here and printed: any run can be repeated with --seme.
        imp.seme = verifica::SemeNuovo();
    }

    orvalis::ScriptHost host;
    try {
        host.Startup();
    } catch (const vb::VbError& e) {
        scrivi(stderr,
               QStringLiteral("Vantero: %1\n").arg(QString::fromStdString(e.description())));
        return 1;
    }
    const orvalis::DrawArchive& archivio = host.archive();
    // Fills da and a from the number of draws and from colpi; --da and --a then replace one or
    // both. Called after them it would overwrite the user's choice.
    verifica::IntervalloPredefinito(archivio.drawCount(), imp.colpi, imp.ampiezza(), imp.da, imp.a);
    if (!intero(p, "da", 1, 1000000, imp.da, errore) || !intero(p, "a", 1, 1000000, imp.a, errore))
        return sbagliato(errore);
    errore = verifica::ControllaImpostazioni(imp, archivio.drawCount());
    if (!errore.isEmpty())
        return sbagliato(errore);

    // On a terminal one line is rewritten in place; elsewhere progress is silent unless
    // --avanzamento asks for separate lines, which a log can hold.
    const bool terminale = isatty(fileno(stderr));
    const bool righe = p.isSet("avanzamento") && !terminale;
    const int threads = qMax(1, QThread::idealThreadCount());
    verifica::Verifica v(archivio, imp);
    const long totale = v.totale(); // fixed before the work starts, never zero
    // The time left comes from the pace of this run's own cases.
    verifica::StimaTempo stima(totale, 2L * threads);
    QElapsedTimer tempo;

    // Ctrl-C asks the check to stop, as STOP does in the window: what was computed is kept.
    Interruzione interruzione;
    // The request arrives through the event loop, so a Ctrl-C before attesa.exec() waits and is
    // not lost. interruzione is declared after v and destroyed before it, so the reference stays
    // valid.
    QObject::connect(&interruzione, &Interruzione::richiesta, [&v] { v.ferma(); });
    QEventLoop attesa;
    QFutureWatcher<verifica::Risultato> lavoro;
    // Connected before setFuture, so even a run that ends at once is noticed. The signal too comes
    // through the event loop and cannot ask for quit before exec has started.
    QObject::connect(&lavoro, &QFutureWatcher<verifica::Risultato>::finished, &attesa,
                     &QEventLoop::quit);
    // No count is -1, so without a terminal the first tick writes a line even with no case done.
    long mostrati = -1;
    QTimer orologio;
    // Ticks on the main thread every 200 ms while the run goes on elsewhere. The percentage is
    // whole and rounded down: 37 cases of 111 show 33%.
    QObject::connect(&orologio, &QTimer::timeout, [&] {
        const long fatti = v.fatti();
        stima.aggiungi(tempo.nsecsElapsed() / 1e9, fatti);
        const QString fatto =
            QStringLiteral("Verifica: %1 su %2")
                .arg(verifica::Conta(fatti, QStringLiteral("caso"), QStringLiteral("casi")))
                .arg(totale);
        if (terminale)
            scrivi(stderr, QStringLiteral("\r%1 (%2%)%3   ")
                               .arg(fatto)
                               .arg(fatti * 100 / totale)
                               .arg(rimanente(stima)));
        else if (righe && fatti != mostrati)
            scrivi(stderr, QStringLiteral("%1%2\n").arg(fatto, rimanente(stima)));
        mostrati = fatti;
    });
    tempo.start();
    // The task holds v by reference: v must stay alive until the run has ended, which
    // attesa.exec() waits for.
    lavoro.setFuture(QtConcurrent::run([&v, threads] { return v.esegui(threads); }));
    orologio.start(200);
    attesa.exec();
    orologio.stop();
    // Blanks the progress line and goes back to its start, so the table does not begin behind it.
    if (terminale)
        scrivi(stderr, QStringLiteral("\r%1\r").arg(QString(100, ' ')));
    const verifica::Risultato r = lavoro.result();
    if (!r.errore.isEmpty()) {
        scrivi(stderr, QStringLiteral("Vantero: %1\n").arg(r.errore));
        return 1;
    }

    scrivi(stdout,
           QStringLiteral("Verifica storica: estrazioni %1-%2 passo %3, %4 numeri, "
                          "finestra %5, %6, %7 in %8 (caso: %9%)\n")
               .arg(imp.da)
               .arg(imp.a)
               .arg(imp.passo)
               .arg(imp.k)
               .arg(imp.ampiezza())
               .arg(verifica::TestoRicerca(imp))
               .arg(verifica::NomeEsito(imp.esitoMinimo))
               .arg(verifica::Conta(imp.colpi, QStringLiteral("colpo"), QStringLiteral("colpi")))
               .arg(verifica::Percento(r.riepilogo.totale.quotaCaso)));
    scrivi(stdout, verifica::TabellaTesto(r));
    scrivi(stdout, verifica::StatoTesto(r) + '\n');
    // With 9 colpi and a step of 3, neighbouring cases share draws and are not independent, so the
    // note about the p-value takes the place of the one on the correction.
    if (imp.sovrapposti())
        scrivi(stdout, QStringLiteral("Passo minore dei colpi, casi sovrapposti: il p-value non "
                                      "vale, e resta in bianco.\n"));
    else if (const QString nota = verifica::NotaCorrezione(static_cast<int>(imp.ruote.size()));
             !nota.isEmpty())
        scrivi(stdout, nota + '\n');

    if (p.isSet("csv")) {
        // Written for an interrupted run too, from the same result as the table. A failed write
        // ends with 1, even when a signal had also stopped the run.
        const auto esportato = verifica::EsportaCsv(p.value("csv"), r);
        if (!esportato) {
            scrivi(stderr, QStringLiteral("Vantero: impossibile scrivere %1\n")
                               .arg(QString::fromStdString(esportato.error().description())));
            return 1;
        }
    }
    // Both conditions are needed: a signal that came too late to cut the run short leaves a
    // complete table and status 0.
    if (r.interrotta && interruzione.codiceUscita() != 0) {
        const long calcolati = r.riepilogo.calcolati;
        scrivi(stderr, QStringLiteral("Vantero: verifica interrotta (%1): %2 su %3; %4 solo per "
                                      "i casi calcolati.\n")
                           .arg(interruzione.codiceUscita() == 130 ? QStringLiteral("Ctrl-C")
                                                                   : QStringLiteral("SIGTERM"))
                           .arg(calcolati == 1 ? QStringLiteral("calcolato 1 caso")
                                               : QStringLiteral("calcolati %1 casi").arg(calcolati))
                           .arg(r.riepilogo.previsti)
                           .arg(p.isSet("csv") ? QStringLiteral("la tabella e i file CSV valgono")
                                               : QStringLiteral("la tabella vale")));
        return interruzione.codiceUscita();
    }
    return 0;
}

} // namespace vantero
