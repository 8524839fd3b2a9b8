/*
 * Finds the exchange module beside the program, loads it with QLibrary and hands out its function
 * table. modulo() is the shared entry: it asks percorsoModulo() for the path, lets caricaModulo()
 * do the loading and checking, and keeps the table once one has been accepted. A failure comes
 * back as nullptr with a message meant for the user.
 */
#include "archive/scambio/CaricaScambio.h"

#include "core/Sistema.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <mutex>

namespace orvalis::scambio {

QString percorsoModulo() {
    const QString cartella = vb::cartellaProgramma();
    // An empty folder gives an empty path, which caricaModulo() reports as an unknown program
    // folder.
    if (cartella.isEmpty())
        return QString();
    return QDir::cleanPath(cartella + QStringLiteral("/" ORVALIS_CARTELLA_MODULI "/") +
                           QStringLiteral(ORVALIS_MODULO_SCAMBIO));
}

const Modulo* caricaModulo(const QString& percorso, QString* perche) {
    const QString nome = QDir::toNativeSeparators(percorso);
    const auto rifiuta = [perche](const QString& motivo) -> const Modulo* {
        if (perche)
            *perche = motivo;
        return nullptr;
    };
    // Must come before load(): QLibrary would look for a relative name along the system's search
    // path.
    if (percorso.isEmpty() || !QFileInfo(percorso).isAbsolute())
        return rifiuta(QStringLiteral("la cartella del programma non è nota, e con essa il suo "
                                      "componente per zip, fogli Excel e scaricamenti. "
                                      "Reinstallare Vantero"));
    if (!QFileInfo::exists(percorso))
        return rifiuta(QStringLiteral("manca un componente del programma (\"%1\"). Reinstallare "
                                      "Vantero")
                           .arg(nome));
    // Never unloaded (the object going does not unload it): its code may still be running on
    // the way back from a call.
    QLibrary libreria(percorso);
    libreria.setLoadHints(QLibrary::PreventUnloadHint);
    if (!libreria.load())
        return rifiuta(QStringLiteral("il componente del programma \"%1\" non si apre (%2). "
                                      "Reinstallare Vantero")
                           .arg(nome, libreria.errorString()));
    const auto ingresso = reinterpret_cast<PuntoDiIngresso>(libreria.resolve(kPuntoDiIngresso));
    const Modulo* m = ingresso ? ingresso() : nullptr;
    if (!m)
        return rifiuta(QStringLiteral("\"%1\" non è un componente di Vantero. Reinstallare Vantero")
                           .arg(nome));
    // Compared before any function pointer is used, since a table of another version may be laid
    // out differently after this first field.
    if (m->versione != kVersione)
        return rifiuta(QStringLiteral("il componente \"%1\" è di un'altra versione del programma. "
                                      "Reinstallare Vantero")
                           .arg(nome));
    return m;
}

const Modulo* modulo(QString* perche) {
    // Any thread may be the first to ask; a standard mutex, which the thread checker sees.
    static std::mutex guardia;
    static const Modulo* caricato = nullptr;
    const std::lock_guard<std::mutex> blocco(guardia);
    // Only success is remembered. The lock is held during loading, so threads that ask together
    // wait and then share one table.
    if (!caricato)
        caricato = caricaModulo(percorsoModulo(), perche);
    return caricato;
}

} // namespace orvalis::scambio
