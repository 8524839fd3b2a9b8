#pragma once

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
    explicit RepaintLock(QWidget* window) : m_owns(window && LockWindowUpdate(window)) {}
    ~RepaintLock() {
        if (m_owns)
            LockWindowUpdate(nullptr);
    }
    bool locked() const { return m_owns; }
    RepaintLock(const RepaintLock&) = delete;
    RepaintLock& operator=(const RepaintLock&) = delete;

private:
    bool m_owns;
};

} // namespace vb
