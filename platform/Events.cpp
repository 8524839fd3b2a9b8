#include "platform/Events.h"

#include "core/VbError.h"
#include "platform/MsgBox.h"

#include <QElapsedTimer>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdlib>

namespace vb {

void DoEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void EventYield::operator()() {
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    const qint64 now = clock.elapsed();
    if (m_last < 0 || now - m_last >= m_intervalMs) {
        m_last = now;
        DoEvents();
    }
}

void reportFatal(const QString& text) {
    MsgBox(text, MsgIcon::Critical);
    if (const FatalHook* hook = ScopedFatalHook::active())
        (*hook)(text);
    // Nothing may run on after an unhandled error: no half-finished run, no stale window.
    std::_Exit(EXIT_FAILURE);
}

void reportFatal(const std::exception& e) {
    if (const auto* vbe = dynamic_cast<const VbError*>(&e))
        reportFatal(QString::fromStdString(vbe->reportText()));
    reportFatal(QString::fromLocal8Bit(e.what()));
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

void Application::installItalianTranslations() {
    auto* qt = new QTranslator(this);
    if (qt->load(QLocale(QLocale::Italian, QLocale::Italy), QStringLiteral("qtbase"),
                 QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(qt);
    else
        delete qt;
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        reportFatal(e);
    }
}

} // namespace vb
