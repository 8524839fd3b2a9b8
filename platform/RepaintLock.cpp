#include "platform/RepaintLock.h"

#include <QPointer>
#include <QWidget>

namespace vb {

namespace {
QPointer<QWidget> g_locked;
}

bool LockWindowUpdate(QWidget* window) {
    if (!window) {
        if (g_locked)
            g_locked->setUpdatesEnabled(true); // repaints what changed meanwhile, once
        g_locked = nullptr;
        return true;
    }
    if (g_locked)
        return g_locked == window;
    window->setUpdatesEnabled(false);
    g_locked = window;
    return true;
}

QWidget* lockedWindow() {
    return g_locked.data();
}

} // namespace vb
