#include "platform/Screen.h"

#include <QCursor>
#include <QGuiApplication>

namespace vb {

namespace {
int g_pointer = 0;

// The programs only ever ask for the hourglass.
Qt::CursorShape shapeFor(int code) {
    return code == 11 ? Qt::WaitCursor : Qt::ArrowCursor;
}
} // namespace

int Screen::mousePointer() {
    return g_pointer;
}

// One override cursor at most: the pointer is a setting, not a stack.
void Screen::setMousePointer(int code) {
    if (code == g_pointer)
        return;
    if (code == 0) {
        QGuiApplication::restoreOverrideCursor();
    } else if (g_pointer == 0) {
        QGuiApplication::setOverrideCursor(QCursor(shapeFor(code)));
    } else {
        QGuiApplication::changeOverrideCursor(QCursor(shapeFor(code)));
    }
    g_pointer = code;
}

} // namespace vb
