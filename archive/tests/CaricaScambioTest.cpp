#include "archive/scambio/CaricaScambio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using orvalis::scambio::caricaModulo;

// Each way a module can be wrong is refused with its reason, and nothing is run from it.
TEST(CaricaScambio, AModuleThatCannotServeIsRefusedWithItsReason) {
    QTemporaryDir cartella;
    ASSERT_TRUE(cartella.isValid());
    const QString nonLibreria = cartella.filePath(QStringLiteral("finto" ORVALIS_SUFFISSO_MODULO));
    {
        QFile f(nonLibreria);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("questo non è codice");
    }
    struct Caso {
        QString percorso;
        QString motivo; // a piece of the reason
    };
    const Caso casi[] = {
        {QString(), QStringLiteral("la cartella del programma non è nota")},
        {QStringLiteral("relativo/" ORVALIS_MODULO_SCAMBIO),
         QStringLiteral("la cartella del programma non è nota")},
        {cartella.filePath(QStringLiteral("assente" ORVALIS_SUFFISSO_MODULO)),
         QStringLiteral("manca un componente del programma")},
        {nonLibreria, QStringLiteral("non si apre")},
        {QFileInfo(QStringLiteral(ORVALIS_MODULO_SENZA_INGRESSO)).absoluteFilePath(),
         QStringLiteral("non è un componente")},
        {QFileInfo(QStringLiteral(ORVALIS_MODULO_ALTRA_VERSIONE)).absoluteFilePath(),
         QStringLiteral("è di un'altra versione del programma")},
    };
    for (const Caso& c : casi) {
        QString perche;
        EXPECT_EQ(caricaModulo(c.percorso, &perche), nullptr) << c.percorso.toStdString();
        EXPECT_TRUE(perche.contains(c.motivo))
            << c.percorso.toStdString() << ": " << perche.toStdString();
        EXPECT_TRUE(perche.contains(QStringLiteral("Reinstallare Vantero")))
            << perche.toStdString();
    }
}

// The program's own module is found beside it, in the one place it is installed to.
TEST(CaricaScambio, TheProgramsModuleIsFoundInItsFixedPlace) {
    const QString percorso = orvalis::scambio::percorsoModulo();
    ASSERT_FALSE(percorso.isEmpty());
    EXPECT_TRUE(QFileInfo(percorso).isAbsolute()) << percorso.toStdString();
    EXPECT_EQ(QFileInfo(percorso).fileName(), QStringLiteral(ORVALIS_MODULO_SCAMBIO));
    QString perche;
    const orvalis::scambio::Modulo* m = orvalis::scambio::modulo(&perche);
    ASSERT_NE(m, nullptr) << perche.toStdString();
    EXPECT_EQ(m->versione, orvalis::scambio::kVersione);
    EXPECT_NE(m->leggiZip, nullptr);
    EXPECT_NE(m->scriviXlsx, nullptr);
    EXPECT_NE(m->nuovoScaricamento, nullptr);
    // Loaded once: the same table at every call.
    EXPECT_EQ(orvalis::scambio::modulo(nullptr), m);
}

} // namespace
