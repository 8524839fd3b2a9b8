#include "core/Sistema.h"

#include <QDir>

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

namespace vb {

QString cartellaDatiUtente() {
    // %APPDATA% first: it is what the user sees and may move, and what a test sets.
    QString path = qEnvironmentVariable("APPDATA");
    if (path.isEmpty()) {
        PWSTR known = nullptr;
        if (SUCCEEDED(
                SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &known)))
            path = QString::fromWCharArray(known);
        CoTaskMemFree(known);
    }
    if (path.isEmpty())
        return QString();
    return QDir::cleanPath(QDir::fromNativeSeparators(path));
}

QByteArray nomeNativo(const QString& path) {
    return path.toUtf8();
}

QString daNomeNativo(const std::string& path) {
    return QString::fromStdString(path);
}

} // namespace vb
