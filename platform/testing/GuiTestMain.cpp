#include "core/Sistema.h"
#include "platform/Events.h"
#include "platform/testing/GuiTestSupport.h"

#include <QDir>
#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vbtest {

MsgBoxRecorder::MsgBoxRecorder(vb::MsgResult answer)
    : m_handler([this, answer](const vb::MsgBoxRequest& r) {
          boxes.push_back(r);
          return answer;
      }) {}

// Every test starts from no remembered settings, whatever the tests before it left.
class FreshSettings : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { QSettings().clear(); }
};

} // namespace vbtest

namespace {
QString g_home;
} // namespace

QString vbtest::datiUtente() {
#ifdef Q_OS_WIN
    return g_home + QStringLiteral("/AppData/Roaming");
#else
    return g_home + QStringLiteral("/.local/share");
#endif
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A private home, so no test reads or writes the user's own data folders.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toLocal8Bit());
    qputenv("APPDATA", QDir::toNativeSeparators(home.path() + "/AppData/Roaming").toLocal8Bit());
    g_home = home.path();
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit());
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    vb::preparaImpostazioni();

    vb::Application app(argc, argv);
    app.setApplicationName("Test");
    // For the whole run: no test may ever block on a dialog or end the program.
    const vb::ScopedMsgBoxHandler quiet(vb::MsgResult::Ok);
    const vb::ScopedFatalHook fatal([](const QString& text) { throw vbtest::FatalCalled{text}; });

    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new vbtest::FreshSettings);
    return RUN_ALL_TESTS();
}
