#include "core/Sistema.h"

#include <QDir>
#include <QSettings>

#include <algorithm>
#include <string>

#include <windows.h>

#include <knownfolders.h>
#include <shellapi.h>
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

void preparaImpostazioni() {
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, cartellaDatiUtente());
}

QByteArray nomeNativo(const QString& path) {
    return path.toUtf8();
}

namespace {

bool soloAscii(const QString& s) {
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x80; });
}

} // namespace

QByteArray nomePerFopen(const QString& path) {
    const QString nativo = QDir::toNativeSeparators(path);
    if (soloAscii(nativo))
        return nativo.toLatin1();
    const std::wstring lungo = nativo.toStdWString();
    const DWORD serve = GetShortPathNameW(lungo.c_str(), nullptr, 0);
    if (serve > 0) {
        std::wstring corto(serve, L'\0');
        const DWORD n = GetShortPathNameW(lungo.c_str(), corto.data(), serve);
        corto.resize(n < serve ? n : 0);
        const QString breve = QString::fromStdWString(corto);
        if (!breve.isEmpty() && soloAscii(breve))
            return breve.toLatin1();
    }
    // A volume without short names: the code page's best.
    return nativo.toLocal8Bit();
}

QString daNomeNativo(const std::string& path) {
    return QString::fromStdString(path);
}

QString cartellaProgramma() {
    // Grown until the name fits: a program installed deep may have one past MAX_PATH.
    std::wstring nome(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, nome.data(), static_cast<DWORD>(nome.size()));
        if (n == 0)
            return QString();
        if (n < nome.size()) {
            nome.resize(n);
            break;
        }
        if (nome.size() >= 32768)
            return QString();
        nome.resize(nome.size() * 2);
    }
    QString file = QDir::fromNativeSeparators(QString::fromStdWString(nome));
    if (file.startsWith(QLatin1String("//?/")))
        file.remove(0, 4);
    return QDir::cleanPath(file.left(file.lastIndexOf(QLatin1Char('/'))));
}

QStringList argomentiProgramma(int argc, char** argv) {
    QStringList narrow;
    for (int i = 0; i < argc; ++i)
        narrow << QString::fromLocal8Bit(argv[i]);
    int n = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &n);
    QStringList out;
    for (int i = 0; wide && i < n; ++i)
        out << QString::fromWCharArray(wide[i]);
    LocalFree(wide);
    // The wide line is argv's own only if they agree wherever the code page could not have
    // changed a letter (ASCII); a caller's own argv is taken as it is.
    const auto ascii = [](const QString& a) {
        QString r;
        for (QChar c : a)
            if (c.unicode() < 0x80 && c != QLatin1Char('?'))
                r += c;
        return r;
    };
    if (out.size() != narrow.size())
        return narrow;
    for (qsizetype i = 1; i < out.size(); ++i)
        if (ascii(out[i]) != ascii(narrow[i]))
            return narrow;
    return out;
}

} // namespace vb
