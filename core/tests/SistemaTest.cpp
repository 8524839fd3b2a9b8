#include "core/Sistema.h"

#include <QDir>
#include <QTemporaryDir>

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
