/*
 * Answers the platform questions through Qt on a POSIX system: file names and arguments go through
 * QFile's encodeName and decodeName, and no state is kept between calls.
 */
#include "core/Sistema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

QString cartellaProgramma() {
    // The kernel keeps this link pointing at the running executable, so neither argv[0] nor the
    // working directory matters.
    const QString file = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    return file.isEmpty() ? QString() : QFileInfo(file).absolutePath();
}

QStringList argomentiProgramma(int argc, char** argv) {
    QStringList out;
    for (int i = 0; i < argc; ++i)
        out << QFile::decodeName(argv[i]);
    return out;
}

} // namespace vb
