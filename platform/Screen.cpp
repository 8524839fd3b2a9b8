#include "platform/Screen.h"

#include <QCursor>
#include <QGuiApplication>

namespace vb {

namespace {
int g_pointer = 0;

Qt::CursorShape shapeFor(int code) {
    switch (code) {
    case 1:
        return Qt::ArrowCursor;
    case 2:
        return Qt::CrossCursor;
    case 3:
        return Qt::IBeamCursor;
    case 5:
        return Qt::SizeAllCursor;
    case 6:
        return Qt::SizeBDiagCursor;
    case 7:
        return Qt::SizeVerCursor;
    case 8:
        return Qt::SizeFDiagCursor;
    case 9:
        return Qt::SizeHorCursor;
    case 10:
        return Qt::UpArrowCursor;
    case 11:
        return Qt::WaitCursor;
    case 12:
        return Qt::ForbiddenCursor;
    case 13:
        return Qt::BusyCursor;
    case 15:
        return Qt::SizeAllCursor;
    case 16:
        return Qt::WhatsThisCursor;
    default:
        return Qt::ArrowCursor;
    }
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
