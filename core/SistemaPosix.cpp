/*
 * Passes file names through Qt's local file-name encoding in both directions, so the name for the
 * engines and the one for fopen() come out alike; the data folder is Qt's generic location,
 * cleaned, and the settings step does nothing.
 */
#include "core/Sistema.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace vb {

QString cartellaDatiUtente() {
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

void preparaImpostazioni() {}

QByteArray nomeNativo(const QString& path) {
    return QFile::encodeName(path);
}

QByteArray nomePerFopen(const QString& path) {
    return QFile::encodeName(path);
}

QString daNomeNativo(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

QStringList argomentiProgramma(int argc, char** argv) {
    QStringList out;
    for (int i = 0; i < argc; ++i)
        out << QFile::decodeName(argv[i]);
    return out;
}

} // namespace vb
