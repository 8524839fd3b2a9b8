/*
 * Decides whether Vantero works from the command line or opens its window, and runs the
 * command-line work. runCommandLine first drops Qt's window options; if no argument with a leading
 * dash is left, it returns nothing. Otherwise it rewrites the options into one long form,
 * reporting faults on the way, lets QCommandLineParser collect them, and passes control to the
 * help, the version, the check or the archive update. One Opzioni object serves the lookup, the
 * parser and the help, so they agree on the options. Exit status 2 marks a wrong command line.
 */
#include "app/vantero/CommandLine.h"
#include "app/Console.h"

#include "app/vantero/AggiornaArchivio.h"
#include "app/vantero/VerificaCli.h"
#include "core/Sistema.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>
#include <QTextStream>
#include <QTranslator>

#include <algorithm>
#include <cstdio>

namespace vantero {

namespace {

// Qt's own options, read by the window's application object; `valore`: they take the next
// argument (or one after '=').
struct OpzioneQt {
    const char* nome;
    bool valore;
};
// An option missing here counts as command-line work and is refused as unknown. A wrong flag
// shifts the reading: with true on an option that takes no value, the argument after it is
// swallowed; with false on one that does, its value stays among our arguments.
constexpr OpzioneQt kOpzioniQt[] = {
    {"platform", true},        {"platformpluginpath", true},
    {"platformtheme", true},   {"plugin", true},
    {"qwindowgeometry", true}, {"geometry", true},
    {"qwindowicon", true},     {"icon", true},
    {"qwindowtitle", true},    {"title", true},
    {"display", true},         {"name", true},
    {"session", true},         {"style", true},
    {"stylesheet", true},      {"qmljsdebugger", true},
    {"reverse", false},        {"widgetcount", false},
    {"nograb", false},         {"dograb", false},
    {"sync", false},           {"testability", false},
};

// "--nome=valore", "-nome valore": the name without dashes and what follows '='.
struct Parola {
    QString nome;
    bool conUguale = false;
    QString valore;
};

// A lone "-" and "--" are not options; "-5" is one by this test, which matters where a value is
// looked for.
bool eOpzione(const QString& a) {
    return a.size() > 1 && a.startsWith('-') && a != QLatin1String("--");
}

Parola leggi(const QString& a) {
    Parola p;
    QString corpo = a.mid(a.startsWith(QLatin1String("--")) ? 2 : 1);
    // Cut at the first '=', so the value may hold others: "--csv=a=b" gives the name "csv" and the
    // value "a=b".
    const qsizetype uguale = corpo.indexOf('=');
    if (uguale >= 0) {
        p.conUguale = true;
        p.valore = corpo.mid(uguale + 1);
        corpo.truncate(uguale);
    }
    p.nome = corpo;
    return p;
}

const OpzioneQt* opzioneQt(const QString& nome) {
    for (const OpzioneQt& o : kOpzioniQt)
        if (nome == QLatin1String(o.nome))
            return &o;
    return nullptr;
}

struct Opzioni {
    QCommandLineOption aiuto{{QStringLiteral("h"), QStringLiteral("?"), QStringLiteral("help")},
                             QStringLiteral("Mostra questo aiuto ed esce.")};
    QCommandLineOption versione{{QStringLiteral("v"), QStringLiteral("version")},
                                QStringLiteral("Mostra la versione del programma ed esce.")};
    QCommandLineOption aggiorna{
        QStringLiteral("aggiorna-archivio"),
        QStringLiteral("Aggiorna l'archivio delle estrazioni senza aprire la finestra, "
                       "dall'indirizzo o dal file (zip o txt) indicato; senza argomento, "
                       "dall'indirizzo memorizzato.")};
    QList<QCommandLineOption> verifica = opzioniVerifica();

    QList<QCommandLineOption> tutte() const {
        return QList<QCommandLineOption>{aiuto, versione, aggiorna} + verifica;
    }
    // Looks up a name without dashes, short or long. The pointer refers to a member, so it holds
    // only as long as this object lives and its list is unchanged.
    const QCommandLineOption* cerca(const QString& nome) const {
        for (const QCommandLineOption* o : {&aiuto, &versione, &aggiorna})
            if (o->names().contains(nome))
                return o;
        for (const QCommandLineOption& o : verifica)
            if (o.names().contains(nome))
                return &o;
        return nullptr;
    }
};

const QString kSorgente = QStringLiteral("[INDIRIZZO|FILE]");

// Our own, so every word is Italian and every option shows the long form the README uses.
QString aiuto(const Opzioni& o) {
    QString t;
    t += QStringLiteral("Uso: Vantero [opzioni di Qt per la finestra]\n"
                        "     Vantero --aggiorna-archivio %1\n"
                        "     Vantero --verifica --ruote ELENCO --quantita K --ampiezza 18|breve "
                        "[opzioni della verifica]\n"
                        "     Vantero --help | --version\n\n")
             .arg(kSorgente);
    t += QStringLiteral(
        "Vantero: per ogni ruota scelta, la combinazione con il ritardo massimo più breve.\n"
        "Senza opzioni apre la finestra.\n\nOpzioni:\n");
    QList<QPair<QString, QString>> righe;
    for (const QCommandLineOption& opzione : o.tutte()) {
        QStringList nomi;
        for (const QString& n : opzione.names())
            nomi << ((n == QLatin1String("h") || n == QLatin1String("?") || n == QLatin1String("v"))
                         ? QStringLiteral("-") + n
                         : QStringLiteral("--") + n);
        QString sinistra = nomi.join(QStringLiteral(", "));
        if (!opzione.valueName().isEmpty())
            sinistra += QStringLiteral(" <%1>").arg(opzione.valueName());
        righe << qMakePair(sinistra, opzione.description());
    }
    // A heading that travels in the list as a row with no text; the loop below knows it by its
    // string and prints it without columns.
    const QString argomenti = QStringLiteral("Argomenti:");
    righe << qMakePair(argomenti, QString());
    righe << qMakePair(kSorgente, QStringLiteral("Con --aggiorna-archivio: indirizzo o file."));
    qsizetype larghezza = 0;
    for (const auto& r : righe)
        larghezza = std::max(larghezza, r.first.size());
    // With the present options the widest left part is "--ampiezza <18|breve>", 21 characters, so
    // the texts are indented by 25 and have 54 columns. The cap of 30 keeps one long option from
    // squeezing the texts.
    larghezza = std::min<qsizetype>(larghezza, 30);
    for (const auto& [sinistra, testo] : righe) {
        if (sinistra == argomenti) {
            t += '\n' + argomenti + '\n';
            continue;
        }
        // Wrapped at 79 columns, under its own column.
        QString riga =
            QStringLiteral("  ") + sinistra.leftJustified(larghezza) + QStringLiteral("  ");
        const qsizetype rientro = larghezza + 4;
        // leftJustified does not cut, so a left part beyond the cap pushes riga past the indent;
        // its text then starts on the next line.
        if (riga.size() > rientro)
            riga += '\n' + QString(rientro, ' ');
        qsizetype colonna = riga.size() - riga.lastIndexOf('\n') - 1;
        bool primaParola = true;
        for (const QString& parola : testo.split(' ', Qt::SkipEmptyParts)) {
            if (!primaParola && colonna + 1 + parola.size() > 79) {
                riga += '\n' + QString(rientro, ' ');
                colonna = rientro;
            } else if (!primaParola) {
                riga += ' ';
                ++colonna;
            }
            riga += parola;
            colonna += parola.size();
            primaParola = false;
        }
        t += riga + '\n';
    }
    return t;
}

// Writes the UTF-8 bytes whatever the locale, and flushes so that output and errors keep their
// order when they share a terminal.
void scrivi(FILE* f, const QString& testo) {
    const QByteArray b = testo.toUtf8();
    std::fwrite(b.constData(), 1, static_cast<std::size_t>(b.size()), f);
    std::fflush(f);
}

} // namespace

int rigaSbagliata(const QString& perche) {
    scrivi(stderr, QStringLiteral("Vantero: %1\nVedi Vantero --help.\n").arg(perche));
    return 2;
}

std::optional<int> runCommandLine(int argc, char** argv) {
    const Opzioni opzioni;

    // Our arguments, in order, without Qt's window options. Any other option means
    // command-line work: it is ours, or wrong, and never reaches the window.
    const QStringList tutti = vb::argomentiProgramma(argc, argv);
    QStringList nostri;
    bool rigaDiComando = false;
    for (qsizetype i = 1; i < tutti.size(); ++i) {
        const QString& a = tutti[i];
        if (eOpzione(a)) {
            const Parola p = leggi(a);
            // A name in both sets is ours. For a Qt option written "-style fusion" the value is
            // skipped as well; with "-style=fusion" it is in the same argument.
            if (const OpzioneQt* qt = opzioneQt(p.nome); qt && !opzioni.cerca(p.nome)) {
                if (qt->valore && !p.conUguale)
                    ++i;
                continue;
            }
        }
        // Wider than eOpzione: a lone "-" or "--" also keeps the window closed. A plain word does
        // not, so a line of plain words alone opens the window.
        if (a.startsWith('-'))
            rigaDiComando = true;
        nostri << a;
    }
    if (!rigaDiComando)
        return std::nullopt;
    orvalis::usaConsoleDiPartenza();

    // QCoreApplication keeps a reference to this count, so the variable is declared before it and
    // outlives it.
    int coreArgc = argc;
    QCoreApplication app(coreArgc, argv);
    QTranslator qtItaliano; // Qt's own texts in the faults (a download's), in Italian
    if (qtItaliano.load(QLocale(QLocale::Italian, QLocale::Italy), QStringLiteral("qtbase"),
                        QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtItaliano);

    // Checked here, so every fault is told in Italian and names the argument; the parser then
    // only collects. "--aggiorna-archivio=FILE" is the same as "--aggiorna-archivio FILE".
    QStringList argomenti{QCoreApplication::applicationFilePath()};
    QStringList sorgenti; // of --aggiorna-archivio=...
    for (qsizetype i = 0; i < nostri.size(); ++i) {
        const QString& a = nostri[i];
        // From here on the rest is positional, dashes included: "--aggiorna-archivio -- -x.zip"
        // names the file "-x.zip".
        if (a == QLatin1String("--")) {
            argomenti += nostri.mid(i);
            break;
        }
        if (!eOpzione(a)) {
            argomenti << a;
            continue;
        }
        const Parola p = leggi(a);
        const QCommandLineOption* o = opzioni.cerca(p.nome);
        if (!o)
            return rigaSbagliata(QStringLiteral("opzione sconosciuta \"%1\".")
                                     .arg(p.conUguale ? a.left(a.indexOf('=')) : a));
        // The last name in each list is the long one, so "-?" becomes "--help" and "-v" becomes
        // "--version".
        const QString nome = QStringLiteral("--") + o->names().constLast();
        // --aggiorna-archivio is declared without a value because its source may be left out. A
        // source after '=' is therefore put aside in sorgenti, as the parser would refuse a value
        // here.
        if (o->valueName().isEmpty()) {
            if (p.conUguale && o->names().constLast() != QLatin1String("aggiorna-archivio"))
                return rigaSbagliata(QStringLiteral("%1 non vuole un valore.").arg(nome));
            argomenti << nome;
            if (p.conUguale)
                sorgenti << p.valore;
            continue;
        }
        if (p.conUguale) {
            argomenti << nome + '=' + p.valore;
            continue;
        }
        // The next argument is the value, unless it is missing or is an option itself.
        const bool manca = i + 1 >= nostri.size() ||
                           (eOpzione(nostri[i + 1]) && (opzioni.cerca(leggi(nostri[i + 1]).nome) ||
                                                        opzioneQt(leggi(nostri[i + 1]).nome)));
        // An unknown name with a dash still passes as a value: "--colpi -5" goes through, and the
        // check of its range can then name the wrong number.
        if (manca)
            return rigaSbagliata(
                QStringLiteral("manca il valore di %1 (%1 <%2>).").arg(nome, o->valueName()));
        argomenti << nome << nostri[++i];
    }

    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions(opzioni.tutte());
    if (!parser.parse(argomenti))
        return rigaSbagliata(QStringLiteral("argomenti non validi (%1).").arg(parser.errorText()));

    // Help comes before the checks on combinations, so it answers even beside options that do not
    // go together; with --version as well, help wins.
    if (parser.isSet(opzioni.aiuto)) {
        scrivi(stdout, aiuto(opzioni));
        return 0;
    }
    if (parser.isSet(opzioni.versione)) {
        scrivi(stdout,
               QStringLiteral("Vantero versione %1\n").arg(QCoreApplication::applicationVersion()));
        return 0;
    }
    const bool verifica = parser.isSet(QStringLiteral("verifica"));
    const bool aggiorna = parser.isSet(opzioni.aggiorna);
    if (verifica && aggiorna)
        return rigaSbagliata(
            QStringLiteral("--verifica e --aggiorna-archivio vanno eseguite una dopo l'altra, non "
                           "insieme."));
    if (!verifica)
        for (const QCommandLineOption& o : opzioni.verifica)
            if (parser.isSet(o))
                return rigaSbagliata(
                    QStringLiteral("--%1 vale solo per la verifica storica: manca --verifica.")
                        .arg(o.names().constLast()));
    if (verifica) {
        if (!parser.positionalArguments().isEmpty())
            return rigaSbagliata(QStringLiteral("argomento inatteso \"%1\".")
                                     .arg(parser.positionalArguments().constFirst()));
        return eseguiVerifica(parser);
    }
    if (aggiorna) {
        // Both spellings meet here: "--aggiorna-archivio=A B" gives two sources and is refused.
        sorgenti += parser.positionalArguments();
        if (sorgenti.size() > 1)
            return rigaSbagliata(QStringLiteral("--aggiorna-archivio accetta una sola sorgente."));
        // value(0) gives an empty string when there is no source, which stands for the remembered
        // address.
        return aggiornaArchivioDaRigaDiComando(sorgenti.value(0));
    }
    // Reached with a lone "--" or "-": enough to keep the window closed, but no work to do.
    return rigaSbagliata(QStringLiteral("nessuna operazione indicata."));
}

} // namespace vantero
