#include "platform/ProgramIcon.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

// The window icon must be the picture the package installs, at every size a desktop asks for,
// drawn edge to edge on a transparent corner (a rounded tile) rather than scaled up from 16.
TEST(ProgramIconTest, EveryProgramHasEverySize) {
    for (const char* id : {"io.github.orvalis.Vantero", "io.github.orvalis.Frelando"}) {
        SCOPED_TRACE(id);
        const QIcon icon = vb::programIcon(QString::fromLatin1(id));
        ASSERT_FALSE(icon.isNull());
        QList<QSize> expected;
        for (int n : vb::kProgramIconSizes)
            expected << QSize(n, n);
        EXPECT_EQ(icon.availableSizes(), expected);
        for (int n : vb::kProgramIconSizes) {
            SCOPED_TRACE(n);
            const QImage img = icon.pixmap(QSize(n, n)).toImage();
            ASSERT_EQ(img.size(), QSize(n, n));
            EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);
            EXPECT_EQ(qAlpha(img.pixel(n / 2, n / 2)), 255);
        }
    }
}

TEST(ProgramIconTest, UnknownProgramHasNoIcon) {
    EXPECT_TRUE(vb::programIcon(QStringLiteral("io.github.orvalis.Nessuno")).isNull());
}

} // namespace
