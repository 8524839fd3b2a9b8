#include "platform/StdFont.h"

#include <QFontDatabase>
#include <QGuiApplication>

#include <gtest/gtest.h>

// Every face the windows name is drawn with one that is there and scales with the display: a
// bitmap face (Windows' own MS Sans Serif) comes in a few sizes only and would blur or clip at
// 125 % and 150 %.
TEST(StdFont, EveryNamedFaceRendersWithAScalableFaceThatIsThere) {
#ifdef Q_OS_WIN
    // Off screen, Qt on Windows lists no system faces at all: nothing to choose among.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "the offscreen platform has no font database on Windows";
#endif
    for (const char* nome : {"MS Sans Serif", "ms sans serif", "Arial", "Tahoma", "Verdana",
                             "Times New Roman", "Courier New", "Nessun carattere cos\u00ec"}) {
        SCOPED_TRACE(nome);
        const QString faccia = vb::renderFamily(QString::fromUtf8(nome));
        ASSERT_FALSE(faccia.isEmpty());
        EXPECT_TRUE(QFontDatabase::hasFamily(faccia)) << faccia.toStdString();
        EXPECT_TRUE(QFontDatabase::isSmoothlyScalable(faccia)) << faccia.toStdString();
    }
}
