#include "core/Sistema.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

#include <gtest/gtest.h>

namespace {

// The variable that names the user's data folder on each system.
#ifdef Q_OS_WIN
constexpr const char* kVariabileDati = "APPDATA";
#else
constexpr const char* kVariabileDati = "XDG_DATA_HOME";
#endif

// Sets (or, given a null value, unsets) an environment variable for one test, and puts back
// what was there.
class Variabile {
public:
    Variabile(const char* nome, const QString& valore)
        : m_nome(nome), m_prima(qgetenv(nome)), m_cera(qEnvironmentVariableIsSet(nome)) {
        if (valore.isNull())
            qunsetenv(nome);
        else
            qputenv(nome, valore.toLocal8Bit());
    }
    ~Variabile() {
        if (m_cera)
            qputenv(m_nome, m_prima);
        else
            qunsetenv(m_nome);
    }

private:
    const char* m_nome;
    QByteArray m_prima;
    bool m_cera;
};

} // namespace

TEST(Sistema, CartellaDatiUtenteIsWhereTheUsersDataLives) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString dati = home.filePath(QStringLiteral("dati utente"));
    const Variabile v(kVariabileDati, QDir::toNativeSeparators(dati));
    EXPECT_EQ(vb::cartellaDatiUtente(), QDir::cleanPath(dati));
}

#ifndef Q_OS_WIN
TEST(Sistema, CartellaDatiUtenteOnLinuxIsLocalShareUnderHome) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const Variabile casa("HOME", home.path());
    const Variabile dati("XDG_DATA_HOME", QString());
    EXPECT_EQ(vb::cartellaDatiUtente(), QDir::cleanPath(home.path() + "/.local/share"));
}
#endif

TEST(Sistema, NomeNativoIsUtf8AndComesBackWhole) {
    const QString nomi[] = {
        QStringLiteral("storico.txt"),
        QStringLiteral("perch\u00e9 cos\u00ec.frz"),
        QStringLiteral("\u65e5\u672c\u8a9e.frz"),
        QString::fromUtf8("emoji \xF0\x9F\x98\x80.xlsx"),
    };
    for (const QString& nome : nomi) {
        SCOPED_TRACE(nome.toStdString());
        // libxlsxwriter and the engines read UTF-8 on both systems.
        EXPECT_EQ(vb::nomeNativo(nome), nome.toUtf8());
        EXPECT_EQ(vb::daNomeNativo(vb::nomeNativo(nome).toStdString()), nome);
    }
}

// The form a C library opens with fopen(): a file made through it lands in the folder meant,
// whatever letters the folder's name has (a user's name in the temporary folder's path).
TEST(Sistema, NomePerFopenReachesTheFolderWhateverItsLetters) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    for (const QString& nome : {QStringLiteral("semplice"), QStringLiteral("perch\u00e9 cos\u00ec"),
                                QStringLiteral("\u65e5\u672c\u8a9e \u0416")}) {
        SCOPED_TRACE(nome.toStdString());
        const QString cartella = home.filePath(nome);
        ASSERT_TRUE(QDir().mkpath(cartella));
        const QByteArray file = vb::nomePerFopen(cartella) + "/prova.txt";
        std::FILE* f = std::fopen(file.constData(), "wb");
        ASSERT_NE(f, nullptr) << file.constData();
        std::fputs("x", f);
        std::fclose(f);
        EXPECT_EQ(QDir(cartella).entryList(QDir::Files), QStringList{"prova.txt"});
    }
}
