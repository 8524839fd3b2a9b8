#include "converter/engine/Percorsi.h"

#include "core/Sistema.h"

#include <QDir>
#include <QStandardPaths>

QString GetCartellaSpeciale(std::int32_t nFolder) {
    QStandardPaths::StandardLocation where;
    switch (nFolder) {
    case 0:
        where = QStandardPaths::DesktopLocation;
        break;
    case 5:
        where = QStandardPaths::DocumentsLocation;
        break;
    case kCartellaDatiApplicazione: {
        // The user's data folder of every program: AppData\Roaming on Windows.
        const QString path = vb::cartellaDatiUtente();
        return path.isEmpty() ? path : QDir::toNativeSeparators(path);
    }
    default:
        return QString();
    }
    const QString path = QStandardPaths::writableLocation(where);
    if (path.isEmpty())
        return QString();
    return QDir::toNativeSeparators(QDir::cleanPath(path));
}

QString AggiungiSlash(const QString& sPath) {
    // Blanks only, as the program's trimming always did: a tab is part of the name.
    qsizetype first = 0;
    qsizetype last = sPath.size();
    while (first < last && sPath.at(first) == u' ')
        ++first;
    while (last > first && sPath.at(last - 1) == u' ')
        --last;
    QString s = sPath.mid(first, last - first);
    if (s.isEmpty())
        return s;
    // Windows takes '/' as a separator too: "C:/dati/" needs nothing more.
    if (!s.endsWith(QDir::separator()) && !s.endsWith(u'/'))
        s += QDir::separator();
    return s;
}
