/*
 * Pumps Qt events, holds work back until a window is on screen, and turns an exception from an
 * event handler into a final message box. An escaping std::exception goes from `notify` to
 * `reportFatal`, which names the place with `describeReceiver`, adds what the registered context
 * returns, shows the box and ends the process. The context sits in one static slot, so it must be
 * set before the failure it should explain. `EventYield` objects share one static clock, but each
 * keeps the time of its own last run.
 */
#include "platform/Events.h"

#include "core/VbError.h"
#include "platform/MsgBox.h"

#include <QElapsedTimer>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>
#include <QWidget>
#include <QWindow>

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
    // With an interval of 10 and a last run at 40, a call at 49 returns at once and one at 50 runs
    // events.
    if (m_last < 0 || now - m_last >= m_intervalMs) {
        // Stored before the events run, so a handler that calls this object again finds the
        // interval just begun.
        m_last = now;
        DoEvents();
    }
}

namespace {
// Watches the widget for its first show, then its platform window (there from that show on) for
// the first exposure.
class FirstExposure : public QObject {
public:
    FirstExposure(QWidget* window, std::function<void()> action)
        : QObject(window), m_widget(window), m_action(std::move(action)) {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_widget && event->type() == QEvent::Show && m_widget->windowHandle()) {
            m_window = m_widget->windowHandle();
            m_window->installEventFilter(this);
            m_widget->removeEventFilter(this);
        } else if (watched == m_window && event->type() == QEvent::Expose &&
                   m_window->isExposed()) {
            // A window can be exposed many times; without this a second exposure could post the
            // action again after it had been moved out.
            m_window->removeEventFilter(this);
            // Posted: the window paints this exposure before the action starts.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Held in a local, the action stays alive even if it destroys the window and,
                    // with it, this filter. Deletion is requested first so that it also happens
                    // when the action throws.
                    const std::function<void()> action = std::move(m_action);
                    deleteLater();
                    action();
                },
                Qt::QueuedConnection);
        }
        // The filter only watches; widget and window still handle their events.
        return false;
    }

private:
    QWidget* m_widget;
    QPointer<QWindow> m_window;
    std::function<void()> m_action;
};

} // namespace

void afterFirstExposure(QWidget* window, std::function<void()> action) {
    // The window is the parent and frees the filter if it is destroyed before any exposure.
    new FirstExposure(window, std::move(action));
}

namespace {
FatalContext& fatalContext() {
    static FatalContext context;
    return context;
}

QString eventName(QEvent::Type t) {
    switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return QStringLiteral("clic del mouse");
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
        return QStringLiteral("tasto");
    case QEvent::Timer:
        return QStringLiteral("temporizzatore");
    case QEvent::MetaCall:
        return QStringLiteral("chiamata differita");
    case QEvent::Resize:
        return QStringLiteral("ridimensionamento");
    case QEvent::Paint:
        return QStringLiteral("disegno");
    case QEvent::Close:
        return QStringLiteral("chiusura");
    default:
        // Other types show their number: QEvent::Show gives "evento 17".
        return QStringLiteral("evento %1").arg(int(t));
    }
}
} // namespace

void setFatalContext(FatalContext context) {
    fatalContext() = std::move(context);
}

QString describeReceiver(const QObject* receiver, const QEvent* event) {
    QStringList chain;
    // Climbs from the receiver and prepends, so the outermost name comes first. It stops at the
    // first window, leaving out that window's own parents; a null receiver gives an empty chain.
    for (const QObject* o = receiver; o; o = o->parent()) {
        const QString name = o->objectName();
        chain.prepend(name.isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : name);
        if (o->isWidgetType() && static_cast<const QWidget*>(o)->isWindow())
            break;
    }
    QString text = chain.join(QStringLiteral(" > "));
    if (event)
        text += QStringLiteral(" (%1)").arg(eventName(event->type()));
    return text;
}

void reportFatal(const QString& text) {
    QString message = text;
    // Once only: the context may itself fail, or save rows; neither must happen twice.
    static bool reporting = false;
    if (!reporting) {
        reporting = true;
        // An empty function, the state before `setFatalContext`, tests false and adds nothing.
        if (const FatalContext context = fatalContext()) {
            try {
                const QString extra = context();
                if (!extra.isEmpty())
                    message += QStringLiteral("\n\n") + extra;
            } catch (...) {
            }
        }
        reporting = false;
    }
    message += QStringLiteral("\n\nIl programma verrà chiuso.");
    MsgBox(message, MsgIcon::Critical);
    // A hook leaves by throwing, which is how control can get out of this function without ending
    // the process.
    if (const FatalHook* hook = ScopedFatalHook::active())
        (*hook)(message);
    // Nothing may run on after an unhandled error: no half-finished run, no stale window.
    std::_Exit(EXIT_FAILURE);
}

void reportFatal(const std::exception& e, const QString& where) {
    // A VbError carries its own report text, read as UTF-8; what() of other exceptions is read in
    // the local 8-bit encoding.
    const auto* vbe = dynamic_cast<const VbError*>(&e);
    QString text =
        vbe ? QString::fromStdString(vbe->reportText()) : QString::fromLocal8Bit(e.what());
    if (!where.isEmpty())
        text += QStringLiteral("\n\nErrore non previsto in: %1").arg(where);
    reportFatal(text);
}

// Qt keeps the reference to `argc`, so it and `argv` must outlive this object.
Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

void Application::installItalianTranslations() {
    auto* qt = new QTranslator(this);
    if (qt->load(QLocale(QLocale::Italian, QLocale::Italy), QStringLiteral("qtbase"),
                 QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(qt);
    else
        delete qt;
}

// The catch branch needs no return value because `reportFatal` does not return.
bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        reportFatal(e, describeReceiver(receiver, event));
    }
}

} // namespace vb
