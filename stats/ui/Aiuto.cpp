/*
 * Builds the help of the program: an HTML guide, the tooltips of the main form, the "?" button
 * with its menu, and the information box. The button's first menu entry and the F1 shortcut both
 * lead to mostraGuida, which fills a dialog from testoGuida the first time and reuses it
 * afterwards; the second entry leads to mostraInformazioni, which rebuilds its text at each call.
 * The guide is a fixed text with two markers in braces, filled with a table computed by the engine
 * and with the path of the user's archive. impostaSuggerimenti and creaPulsante work on a form
 * whose controls already exist, since they use its pointers without checking them.
 */
#include "stats/ui/Aiuto.h"

#include "archive/Wheels.h"
#include "platform/MsgBox.h"
#include "platform/Twips.h"
#include "stats/engine/PresenzaCiclo.h"
#include "stats/ui/Form1.h"
#include "stats/ui/ModOrvalisScript.h"

#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace Aiuto {

namespace {

// Holds accented letters as UTF-8 bytes, so it has to be read back with fromUtf8, as
// testoInformazioni does.
const char* const kLicenza = "Programma fornito così com'è, senza alcuna garanzia.";

// Three strings in this text are tied to code: the two markers in braces must match, letter for
// letter, the ones testoGuida replaces, or they would be shown to the reader as they are; and the
// anchor name before "Verifica storica" is what a caller hands to mostraGuida to open the guide at
// that section. Being a raw literal, the text may hold quotes and line breaks freely, but a
// closing parenthesis followed at once by a double quote would end it.
const char* const kGuida = R"(
<h2>Vantero</h2>
<p>Per ogni ruota scelta Vantero cerca la combinazione di numeri che, nelle ultime estrazioni fino
a quella scelta (la <i>finestra</i>), lascia il periodo più breve senza alcuna uscita. Poi
mostra come quella combinazione è andata nelle estrazioni successive.</p>

<h3>Come si usa</h3>
<ol>
<li>Scegli l'estrazione con la barra accanto a <b>Estr. pronostico</b> (frecce:
un'estrazione; Pag giù e Pag su: dieci avanti o indietro; Inizio/Fine: la prima e l'ultima).</li>
<li>Scegli le ruote (clic destro su una ruota o Ctrl+A: tutte), la <b>Quantità numeri</b> (da 3 a
10) e l'<b>Ampiezza derivata</b>.</li>
<li>Premi <b>ESEGUI</b>; durante la ricerca lo stesso pulsante diventa <b>STOP</b>.</li>
</ol>

<h3>Le colonne della lista</h3>
<dl>
<dt><b>Numeri</b></dt><dd>la combinazione trovata, in ordine crescente.</dd>
<dt><b>MaxConsNeg</b></dt><dd>il massimo numero di estrazioni consecutive della finestra in cui
nessuno dei numeri è uscito: più è basso, più la combinazione è stata presente.</dd>
<dt><b>Derivata</b></dt><dd>una cifra per ogni estrazione della finestra, dalla più vecchia alla
scelta: quanti numeri della combinazione sono usciti in quell'estrazione. Gli zeri consecutivi
più lunghi danno il MaxConsNeg.</dd>
<dt><b>Colpi</b></dt><dd>quante estrazioni dopo quella scelta è servito aspettare per la prima
uscita di almeno un numero sulla ruota; vuoto se non è ancora uscito.</dd>
<dt><b>Esito</b></dt><dd>che cosa è uscito quella volta, per esempio «Ambo 05-38».</dd>
</dl>

<h3>Le due ampiezze</h3>
<p><b>CicloTeoricoEstratto</b>: 18 estrazioni, il ciclo teorico di un numero su una ruota.<br>
<b>CiclTeoEstr/QNum</b>: una finestra più breve. Quando 18 si divide esattamente per la quantità
di numeri, è il quoziente (6 estrazioni per 3 numeri, 3 per 6, 2 per 9); altrimenti è il quoziente
più uno, arrotondato all'intero più vicino (per 4 numeri: 18 / 4 = 4,5, più uno 5,5, quindi 6).</p>
{TABELLA_AMPIEZZE}

<h3>Ricerca casuale ed esatta</h3>
<p>Con <b>Ricerca esatta</b> (la scelta del primo avvio) Vantero trova il MaxConsNeg più basso
possibile; tra le combinazioni che lo raggiungono sceglie quella con più uscite nella finestra,
poi quella con i numeri più bassi. La risposta è sempre la stessa. Togliendo la spunta la ricerca
prova combinazioni a caso e tiene la migliore incontrata: due esecuzioni possono dare
combinazioni diverse. Vantero ricorda la scelta.</p>

<h3>Quando una ruota non ha riga</h3>
<p>Una ruota che non è stata estratta in qualche estrazione della finestra (per esempio la
Nazionale prima del 2005) non riceve una riga; nessuna riga nemmeno quando la finestra
comincerebbe prima della prima estrazione dell'archivio. Al termine la barra in basso dice il
perché; quando tutto è andato bene dice «Completata», con le ruote e il tempo impiegato.</p>

<h3>L'archivio</h3>
<p>Vantero porta con sé una copia dell'archivio delle estrazioni. Il riquadro a destra di
«ESEGUI» mostra la data dell'estrazione scelta e quale archivio è in uso, con il numero di
estrazioni e l'ultima data. <b>Aggiorna archivio…</b> lo aggiorna scaricando il file
ufficiale o leggendolo da un file zip o txt: il file nuovo viene controllato riga per riga
(nessuna estrazione con data futura, nessuna estrazione senza tutte le sue ruote) e
l'archivio in uso cambia solo se è tutto corretto; le estrazioni inserite prima dell'ultima
sono elencate nel messaggio finale. L'archivio aggiornato è salvato in
<code>{PERCORSO_ARCHIVIO}</code>.</p>

<h3>La lista</h3>
<p>Le righe di più esecuzioni si accumulano, a meno che <b>Pulisci lista ad ogni esecuzione</b>
sia spuntato. Cambiare estrazione, quantità, ampiezza o tipo di ricerca svuota sempre la lista,
perché le righe non corrisponderebbero più alle scelte: la barra in basso lo dice. Un Colpi o un
Esito vuoto vuol dire che le estrazioni successive non sono ancora avvenute, o che finora nessun
numero è uscito (il suggerimento sulla cella lo spiega).</p>

<h3><a name="verifica-storica"></a>Verifica storica</h3>
<p>Il pulsante <b>Verifica storica…</b> rifà la previsione di Vantero su molte estrazioni del
passato e la confronta con il puro caso. Nella sua finestra F1 apre la guida qui, e ogni
colonna e ogni campo ha il suo suggerimento.</p>
<dl>
<dt><b>La previsione</b></dt><dd>per un'estrazione e una ruota, è la combinazione che
un'esecuzione con le scelte della finestra principale (quantità, ampiezza, ricerca esatta o
casuale) avrebbe scritto per quell'estrazione, guardando solo le estrazioni fino a quella. Ogni
previsione è un <i>caso</i>: vince se entro i <b>Colpi</b> estrazioni successive escono sulla
ruota almeno i numeri dell'<b>Esito minimo</b> (Estratto, Ambo o Terno) in una stessa
estrazione.</dd>
<dt><b>% metodo</b></dt><dd>la quota di casi vinti: vinti diviso casi.</dd>
<dt><b>% caso</b></dt><dd>la probabilità esatta che una combinazione qualsiasi con la stessa
quantità di numeri, scelta alla cieca, vinca entro gli stessi colpi. È quanto il metodo farebbe se non avesse
alcun potere.</dd>
<dt><b>p-value</b></dt><dd>se il metodo valesse quanto il caso, la probabilità di ottenere un
risultato non più probabile di quello visto (il test binomiale esatto a due code). Un p-value
grande dice che lo scarto tra % metodo e % caso è di quelli che la fortuna dà di continuo:
«in linea con il caso». Sotto 0,05 lo scarto è difficile da attribuire alla fortuna: «sopra
il caso» o «sotto il caso».</dd>
<dt><b>p-value corretto</b></dt><dd>con più ruote si fanno più prove insieme, e qualche ruota
fuori linea capita per puro caso: con 11 ruote, una sotto 0,05 è quasi normale. Il p-value
corretto (metodo di Holm) tiene conto di quante ruote sono state verificate insieme, e il
giudizio di ogni ruota si basa su di esso. La riga «Totale» è una prova sola e non si corregge.</dd>
<dt><b>Passo e Colpi</b></dt><dd>tieni il <b>Passo</b> almeno uguale ai <b>Colpi</b>: così
nessuna estrazione giudica due previsioni, i casi sono indipendenti e il p-value vale. Con un
passo più breve i casi si sovrappongono: il p-value resta in bianco e il giudizio lo dice.</dd>
<dt><b>Aperti ed esclusi</b></dt><dd>una previsione senza tutti i colpi dopo di sé
nell'archivio è <i>aperta</i>; una ruota non estratta nella finestra o nei colpi (Cagliari e
Genova prima del luglio 1939, la Nazionale prima del 2005) dà un caso <i>escluso</i>. Nessuno
dei due conta nella tabella: la riga sotto la barra li conta a parte.</dd>
<dt><b>Il seme</b></dt><dd>con la ricerca casuale ogni verifica ha un seme, scritto a fine
verifica e nei file: <code>Vantero --verifica --seme</code> con lo stesso seme e le stesse
impostazioni ripete esattamente gli stessi casi.</dd>
</dl>
<p><b>Un p-value piccolo non promette nulla sulla prossima estrazione.</b> Dice solo che nel
passato il metodo si è scostato dal caso; le estrazioni restano indipendenti e il Lotto tiene
il suo margine.</p>

<h3>Esportazione</h3>
<p>Il pulsante accanto a «Pulisci lista ad ogni esecuzione» salva la lista in un file CSV o in
una cartella di lavoro Excel (.xlsx), dove Numeri e Derivata restano testo e MaxConsNeg e Colpi
sono numeri. Dopo le sei colonne della lista ogni riga porta le scelte dell'esecuzione che l'ha
prodotta: Estrazione, Data, Quantità, Ampiezza (in estrazioni), Ricerca («esatta» o «casuale») e
Archivio fino al (l'ultima data dell'archivio usato); nel file Excel le due date sono date
vere.</p>
)";

// The short window for each quantity, from the rule the search uses.
QString tabellaAmpiezze() {
    // The two rows grow side by side, one cell each per turn of the loop, so a quantity and its
    // window share a column. Both are left open here: the closing tr tags are in the final format
    // string.
    QString quantita = QStringLiteral("<tr><th align=left>Quantità numeri</th>");
    QString estrazioni = QStringLiteral("<tr><th align=left>Estrazioni</th>");
    // 3 to 10 is the range of quantities the guide and the tooltips promise; a change to it has to
    // be made in those texts too.
    for (int k = 3; k <= 10; ++k) {
        quantita += QStringLiteral("<td align=center>%1</td>").arg(k);
        // Asking the engine keeps the table equal to what a search really uses. For 5 numbers, 18
        // / 5 is 3.6, plus one 4.6, so 5 draws; for 6 the division is exact and gives 3. The whole
        // row reads 6, 6, 5, 3, 4, 3, 2, 3.
        estrazioni +=
            QStringLiteral("<td align=center>%1</td>").arg(stats::AmpiezzaCiclo(false, k));
    }
    // Both strings go in through a single arg call, which fills %1 and %2 in one pass, so nothing
    // inside the first row can be taken for a marker.
    return QStringLiteral("<table border=1 cellspacing=0 cellpadding=3>%1</tr>%2</tr></table>")
        .arg(quantita, estrazioni);
}

} // namespace

// Gives the finished HTML of the guide. The archive path is the user's one whether or not that
// archive is the one in use; testoInformazioni is where the two cases are told apart.
QString testoGuida() {
    QString html = QString::fromUtf8(kGuida);
    html.replace(QStringLiteral("{TABELLA_AMPIEZZE}"), tabellaAmpiezze());
    // The path is data put inside HTML: without the escaping, a folder name with an ampersand or
    // an angle bracket would be read as markup. Separators are changed first, so the escaping is
    // applied to the final text.
    html.replace(QStringLiteral("{PERCORSO_ARCHIVIO}"),
                 QDir::toNativeSeparators(orvalis::ScriptHost::userArchivePath()).toHtmlEscaped());
    return html;
}

// Sets each tooltip on the control and, where there is one, on its label too, so the hint appears
// over either. It can be called again without harm, since setToolTip replaces the earlier text.
void impostaSuggerimenti(vantero::Form1& f) {
    const QString estrazione = QStringLiteral("L'estrazione su cui termina la finestra analizzata");
    f.Label1[0]->setToolTip(estrazione);
    f.LabIdEstr->setToolTip(
        QStringLiteral("Il numero dell'estrazione scelta nell'archivio (1 = la più vecchia)"));
    f.HScroll1->setToolTip(QStringLiteral("Sceglie l'estrazione: frecce una, Pag giù/su dieci "
                                          "avanti e indietro, Inizio/Fine la prima e l'ultima"));
    const QString quantita = QStringLiteral("Quanti numeri ha la combinazione cercata, da 3 a 10");
    f.Label1[1]->setToolTip(quantita);
    f.CmbQuantita->setToolTip(quantita);
    const QString ampiezza = QStringLiteral(
        "La finestra: 18 estrazioni (CicloTeoricoEstratto) o una più breve (CiclTeoEstr/QNum): "
        "18 diviso per la quantità se la divisione è esatta, altrimenti il quoziente più uno, "
        "arrotondato (la tabella è nella guida, F1)");
    f.Label1[2]->setToolTip(ampiezza);
    f.CmbAmpiezzaDerivata->setToolTip(ampiezza);
    f.Command1->setToolTip(
        QStringLiteral("Avvia la ricerca sulle ruote scelte; durante la ricerca la ferma"));
    // The check boxes count from 1 and the wheel table from 0: box 1 takes the name in entry 0,
    // box 11 the one in entry 10.
    for (int i = 1; i <= 11; ++i)
        f.ChkRuota[i]->setToolTip(
            QStringLiteral("Analizza la ruota di %1 (clic destro o Ctrl+A: tutte le ruote)")
                .arg(QString::fromLatin1(orvalis::kWheelTable[std::size_t(i - 1)].name)));
    f.ChkClearList->setToolTip(QStringLiteral(
        "Svuota la lista a ogni esecuzione invece di aggiungere le righe in fondo. Cambiare "
        "estrazione, quantità, ampiezza o tipo di ricerca la svuota sempre: le righe non "
        "corrisponderebbero più alle scelte"));
    f.ChkRicercaEsatta->setToolTip(QStringLiteral(
        "Cerca la combinazione con il MaxConsNeg minimo possibile, invece della ricerca casuale"));
    f.PbExport->setToolTip(
        QStringLiteral("Esporta la lista… (file CSV o cartella di lavoro Excel)"));
    f.ListView1->setToolTip(QStringLiteral(
        "Una riga per ruota: clic su un'intestazione per ordinare, su una riga per il grafico, "
        "clic destro per copiare i numeri"));
    f.KwGraficoXY1->setToolTip(QStringLiteral("La riga scelta: una linea per numero, a 1 nelle "
                                              "estrazioni della finestra in cui è uscito"));
    f.PanPerc->setToolTip(QStringLiteral("L'avanzamento della ricerca e, alla fine, com'è andata: "
                                         "le ruote rimaste senza riga, o la durata"));
    // The columns, where they are read.
    const char* const colonne[][2] = {
        {"Ruota", "La ruota analizzata"},
        {"Numeri", "La combinazione trovata, in ordine crescente"},
        {"MaxConsNeg", "Il massimo numero di estrazioni consecutive della finestra senza "
                       "alcun numero della combinazione: più è basso, meglio è"},
        {"Derivata", "Una cifra per estrazione della finestra, dalla più vecchia alla scelta: "
                     "quanti numeri della combinazione sono usciti"},
        {"Colpi", "Dopo quante estrazioni, a partire da quella successiva alla scelta, è uscito "
                  "almeno un numero; vuoto se non è ancora uscito"},
        {"Esito", "Che cosa è uscito quella volta, per esempio «Ambo 05-38»; vuoto se non è "
                  "ancora uscito nulla"},
    };
    // Columns are found by their header text, not by position, so reordering them does no harm,
    // while a renamed header silently gets no tooltip until its name is changed in the table above
    // too. The comparison is exact and reads the name as Latin-1, which suits these plain ASCII
    // names; the explanations have accents and go through fromUtf8.
    for (int c = 1; c <= f.ListView1->columnCount(); ++c)
        for (const auto& [nome, spiegazione] : colonne)
            if (f.ListView1->column(c)->text() == QLatin1String(nome))
                f.ListView1->column(c)->setToolTip(QString::fromUtf8(spiegazione));
}

// Call it once per form: a second call would add a second shortcut on the same key, and Qt then
// reports the key as ambiguous instead of firing activated. Nothing here needs deleting by hand:
// the panel owns the button, the button its menu and the form the shortcut.
void creaPulsante(vantero::Form1& f) {
    auto* b = new QToolButton(f.SSPanel1);
    b->setObjectName("PbAiuto");
    b->setText(QStringLiteral("?"));
    // The bold face the progress band's label already uses: one more face for one sign would
    // be loaded at every start.
    b->setFont(vb::formFont(9.75, true));
    b->setToolTip(QStringLiteral("Guida (F1) e informazioni sul programma"));
    // A click opens the menu at once, so the button has no clicked handler of its own.
    b->setPopupMode(QToolButton::InstantPopup);
    // A tool button takes the focus by Tab alone unless told otherwise; this lets a click give it
    // too.
    b->setFocusPolicy(Qt::StrongFocus);
    vb::placeTwips(b, 14300, 600, 480, 270);
    // In the first entry the text after the tab is only drawn in the shortcut column; it binds no
    // key.
    auto* menu = new QMenu(b);
    // F1 is the window's own shortcut: the entry only shows it, or the two would clash.
    QAction* guida = menu->addAction(QStringLiteral("Guida di Vantero\tF1"));
    QAction* info = menu->addAction(QStringLiteral("Informazioni"));
    b->setMenu(menu);
    f.PbAiuto = b;

    // The lambdas outlive this call, so they copy the pointer instead of referring to the local.
    // Passing w as context as well makes Qt drop the connections when the form is destroyed.
    QWidget* w = &f;
    QObject::connect(guida, &QAction::triggered, w, [w] { mostraGuida(w); });
    QObject::connect(info, &QAction::triggered, w, [w] { mostraInformazioni(w); });
    auto* f1 = new QShortcut(QKeySequence::HelpContents, w);
    // F1 answers wherever the focus is inside the form's window, but not in a separate dialog
    // opened over it, which needs a shortcut of its own.
    f1->setContext(Qt::WindowShortcut);
    QObject::connect(f1, &QShortcut::activated, w, [w] { mostraGuida(w); });
}

// Keeps one guide per parent, recognised by its object name, so parent must not be null. The
// search stops at direct children: otherwise it could pick up a guide that belongs to another
// dialog nested under this window.
void mostraGuida(QWidget* parent, const QString& ancora) {
    auto* d =
        parent->findChild<QDialog*>(QStringLiteral("FinestraAiuto"), Qt::FindDirectChildrenOnly);
    if (!d) {
        // Owned by the parent and destroyed with it. Until then it is only hidden, so a later call
        // finds it with its size and reading position.
        d = new QDialog(parent);
        d->setObjectName("FinestraAiuto");
        d->setWindowTitle(QStringLiteral("Guida di Vantero"));
        auto* testo = new QTextBrowser(d);
        testo->setObjectName("TestoAiuto");
        // Runs only at creation: the guide keeps the text it had at its first opening.
        testo->setHtml(testoGuida());
        auto* chiudi = new QDialogButtonBox(QDialogButtonBox::Close, d);
        // Ours, not Qt's: without Qt's Italian translations installed it would read "Close".
        chiudi->button(QDialogButtonBox::Close)->setText(QStringLiteral("Chiudi"));
        // The Close button has the reject role, so the box emits rejected for it.
        QObject::connect(chiudi, &QDialogButtonBox::rejected, d, &QDialog::hide);
        auto* layout = new QVBoxLayout(d);
        layout->addWidget(testo);
        layout->addWidget(chiudi);
        d->resize(620, 560);
    }
    // On a guide already open, show alone changes nothing; raise and activateWindow bring it out
    // from behind other windows.
    d->show();
    d->raise();
    d->activateWindow();
    // Without an anchor a reopened guide stays where the reader left it.
    if (!ancora.isEmpty()) {
        auto* testo = d->findChild<QTextBrowser*>(QStringLiteral("TestoAiuto"));
        // This first scroll is enough for a guide already laid out. The repeated one copies the
        // anchor, because the caller's string may be gone when the timer fires, and has the
        // browser as context, so it is dropped if the browser is destroyed first.
        testo->scrollToAnchor(ancora);
        // A window shown for the first time is laid out only once the events run.
        QTimer::singleShot(0, testo, [testo, ancora] { testo->scrollToAnchor(ancora); });
    }
}

QString testoInformazioni() {
    QStringList righe;
    righe << QStringLiteral("Vantero versione %1.%2.%3")
                 .arg(VANTERO_VERSION_MAJOR)
                 .arg(VANTERO_VERSION_MINOR)
                 .arg(VANTERO_VERSION_REVISION);
    // HostOpen is asked first, and the short circuit keeps Host from being called when no host is
    // open; the block further down takes the same care.
    const bool personale =
        ModOrvalisScript::HostOpen() && ModOrvalisScript::Host().usesUserArchive();
    righe << QStringLiteral("Archivio: %1")
                 .arg(personale ? orvalis::ScriptHost::userArchivePath()
                                : QStringLiteral("copia inclusa nel programma"));
    if (ModOrvalisScript::HostOpen()) {
        const orvalis::DrawArchive& a = ModOrvalisScript::Host().archive();
        // Draws count from 1, so the count is also the number of the last draw. With an empty
        // archive it would ask for the date of draw 0, so the line is left out.
        if (a.drawCount() > 0) {
            const int d = a.date(a.drawCount());
            // The date is one integer, year then month then day: 20240315 gives 20240315 / 10000 =
            // 2024, 202403 % 100 = 3 and 20240315 % 100 = 15, shown as 15/03/2024. The capital MM
            // matters, since in Qt formats mm means minutes.
            righe << QStringLiteral("Ultima estrazione: n. %1 del %2")
                         .arg(a.drawCount())
                         .arg(QDate(d / 10000, d / 100 % 100, d % 100).toString("dd/MM/yyyy"));
        }
    }
    // The empty string becomes a blank line that sets the licence apart once the lines are joined.
    righe << QString() << QString::fromUtf8(kLicenza);
    return righe.join('\n');
}

// The parent is not used: the box receives only text, icon and title. As the text is built at each
// call, it follows a change of archive made while the program runs.
void mostraInformazioni(QWidget* parent) {
    Q_UNUSED(parent);
    vb::MsgBox(testoInformazioni(), vb::MsgIcon::Information,
               QStringLiteral("Informazioni su Vantero"));
}

} // namespace Aiuto
