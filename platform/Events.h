#pragma once

#include "platform/ScopedSeam.h"

#include <QApplication>

#include <exception>
#include <functional>

namespace vb {

// Lets pending window events run (input, repaints, timers), then returns.
void DoEvents();

// Lets pending window events run from a long loop without letting the wait dominate it: events
// run at the first call and then at most once every `intervalMs` milliseconds.
class EventYield {
public:
    explicit EventYield(int intervalMs = 10) : m_intervalMs(intervalMs) {}
    void operator()();

private:
    int m_intervalMs;
    qint64 m_last = -1;
};

// Runs `action` once, from the event loop, right after `window` is first exposed on screen and
// painted: work the first sight of a window need not wait for. Call before the window is shown.
void afterFirstExposure(QWidget* window, std::function<void()> action);

// Reports an error that escaped an event handler in a critical message box and ends the program.
// `where` names the handler that failed, when known.
[[noreturn]] void reportFatal(const std::exception& e, const QString& where = {});
[[noreturn]] void reportFatal(const QString& text);

// What the program adds to that message before it ends: where the user's data is, and what
// became of anything not saved yet (the program may save it here). Called once, on the way out;
// an error inside it is left out of the message.
using FatalContext = std::function<QString()>;
void setFatalContext(FatalContext context);

// "Form1 > ListView1 (clic del mouse)": the object an event was for, for the fatal message.
QString describeReceiver(const QObject* receiver, const QEvent* event);

// The seam for tests: while a ScopedFatalHook lives, its hook replaces the ending of the program
// (the box is still shown through the message-box seam). The hook must not return normally; a
// test hook throws.
using FatalHook = std::function<void(const QString& text)>;
using ScopedFatalHook = ScopedSeam<FatalHook, struct FatalSeam>;

// Runs an event handler; an error escaping it is reported as a fatal error.
template <typename F> void guarded(F&& handler) {
    try {
        std::forward<F>(handler)();
    } catch (const std::exception& e) {
        reportFatal(e);
    }
}

// The application object: every event goes through a guard, so no error escapes unreported.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    // The programs speak Italian: Qt's own dialogs and buttons too, where the translations exist.
    void installItalianTranslations();
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace vb
