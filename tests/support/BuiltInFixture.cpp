// Puts the fixture archive in place of the bundled one as the built-in archive of every test of
// this executable. Both are compiled-in resources at the same path and the first registered
// wins, so the bundled one is unregistered before the first test runs.
#include <QFile>
#include <QtCore/qglobal.h>

#include <gtest/gtest.h>

// Outside any namespace, as the resource macros need.
static void unregisterBundledArchive() {
    Q_CLEANUP_RESOURCE(orvalis_archive_data);
}

namespace {

class BuiltInFixture : public ::testing::Environment {
public:
    void SetUp() override {
        unregisterBundledArchive();
        QFile builtIn(QStringLiteral(":/orvalis/storico.txt"));
        QFile fixture(QStringLiteral(TEST_DATA_DIR "/archivio-prova.txt"));
        ASSERT_TRUE(builtIn.open(QIODevice::ReadOnly)) << "no built-in archive";
        ASSERT_TRUE(fixture.open(QIODevice::ReadOnly)) << "no fixture archive";
        ASSERT_EQ(builtIn.readAll(), fixture.readAll()) << "the bundled archive is still in place";
    }
};

[[maybe_unused]] ::testing::Environment* const kBuiltInFixture =
    ::testing::AddGlobalTestEnvironment(new BuiltInFixture);

} // namespace
