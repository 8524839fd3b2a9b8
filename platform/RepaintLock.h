#pragma once

#include <QPointer>
#include <QRect>
#include <QRegion>

#include <utility>

#include <vector>

class QWidget;

namespace vb {

// Stops a window from repainting until it is unlocked; it then repaints once. One window at a
// time, as the system allows: while a window is locked, locking another fails (false) and
// changes nothing. A null window unlocks the locked one.
bool LockWindowUpdate(QWidget* window);

// The window currently locked, or null.
QWidget* lockedWindow();

// Locks a window for its lifetime and unlocks it on every exit path (only if it got the lock).
class RepaintLock {
public:
    explicit RepaintLock(QWidget* window);
    ~RepaintLock();
    bool locked() const { return m_owns; }
    // A part of the window: a widget, or a region of it.
    struct Part {
        QWidget* widget = nullptr;
        QRegion region; // empty: the whole widget
    };
    // The holder changed only what these parts of the locked window show. Unless something in
    // the window moved, resized, showed, hid, came, went or scrolled meanwhile, the unlock
    // repaints them alone and the rest of the window stays as it was painted; otherwise, or
    // without this, the whole window repaints.
    void changedOnly(std::vector<Part> parts);
    RepaintLock(const RepaintLock&) = delete;
    RepaintLock& operator=(const RepaintLock&) = delete;

private:
    // Where each widget of the window is, and how far each scroll bar in it is.
    struct Piece {
        QPointer<QWidget> widget;
        QRect geometry;
        bool visible = false;
        int minimum = 0;
        int maximum = 0;
        int value = 0;
        int pageStep = 0;
        bool operator==(const Piece&) const = default;
    };
    static std::vector<Piece> shape(QWidget* window);

    bool m_owns;
    QPointer<QWidget> m_window;
    std::vector<Piece> m_shape;
    std::vector<std::pair<QPointer<QWidget>, QRegion>> m_parts;
    bool m_only = false;
};

} // namespace vb
