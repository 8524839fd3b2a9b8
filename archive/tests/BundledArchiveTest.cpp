// The one test that reads the archive shipped with the program. That archive is updated with
// every release, so nothing here depends on its size or its draws: only that the program can
// start on it.
#include "archive/ScriptHost.h"
#include "archive/tests/support/CartellaDati.h"

#include <QDate>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using orvalis::ScriptHost;

TEST(BundledArchive, TheProgramStartsOnIt) {
    QTemporaryDir home; // no user archive: the built-in one is read
    const orvalistest::CartellaDatiSpostata dati(home.path());
    ScriptHost host;
    ASSERT_NO_THROW(host.Startup());
    EXPECT_FALSE(host.usesUserArchive());
    EXPECT_EQ(host.archivePath(), ScriptHost::builtInArchivePath());

    const orvalis::DrawArchive& a = host.archive();
    ASSERT_GT(a.drawCount(), 0);
    for (int d = 2; d <= a.drawCount(); ++d)
        ASSERT_LT(a.date(d - 1), a.date(d)) << "draw " << d;
    const int last = a.date(a.drawCount());
    const QDate lastDate(last / 10000, last / 100 % 100, last % 100);
    EXPECT_TRUE(lastDate.isValid()) << last;
    EXPECT_GE(lastDate, QDate(2020, 1, 1)) << last;
    EXPECT_LE(lastDate, QDate::currentDate().addYears(1)) << last;
}
