/*
 * Suspends a window's painting and chooses how much to repaint afterwards. g_locked holds the one
 * locked window, shared by the free functions and RepaintLock. A RepaintLock records the window's
 * shape when it gets the lock and compares it on destruction, then repaints either everything or
 * only the parts given to changedOnly.
 */
#include "platform/RepaintLock.h"

#include <QAbstractSlider>
#include <QPointer>
#include <QWidget>

namespace vb {

namespace {
// Turns null by itself when the window is destroyed, which frees the lock for another window.
QPointer<QWidget> g_locked;

// Updates allowed again down from w as setUpdatesEnabled(true) allows them (a child disabled
// on its own stays so), without the repaint of everything that comes with it.
void enableWithoutRepaint(QWidget* w) {
    w->setAttribute(Qt::WA_UpdatesDisabled, false);
    for (QObject* o : w->children()) {
        auto* c = qobject_cast<QWidget*>(o);
        if (c && !c->isWindow() && !c->testAttribute(Qt::WA_ForceUpdatesDisabled))
            enableWithoutRepaint(c);
    }
}
} // namespace

bool LockWindowUpdate(QWidget* window) {
    if (!window) {
        if (g_locked)
            g_locked->setUpdatesEnabled(true); // repaints what changed meanwhile, once
        g_locked = nullptr;
        return true;
    }
    // Locking the same window again succeeds but is not counted, so the first unlock ends it.
    if (g_locked)
        return g_locked == window;
    window->setUpdatesEnabled(false);
    g_locked = window;
    return true;
}

QWidget* lockedWindow() {
    return g_locked.data();
}

RepaintLock::RepaintLock(QWidget* window)
    : m_owns(window && LockWindowUpdate(window)), m_window(window) {
    if (m_owns)
        m_shape = shape(window);
}

RepaintLock::~RepaintLock() {
    if (!m_owns)
        return;
    QWidget* w = m_window.data();
    // A parent with updates disabled rules out the short way, since enableWithoutRepaint would
    // switch the window on regardless of it.
    const bool only =
        m_only && w && g_locked == w &&
        (w->isWindow() || !w->parentWidget() || w->parentWidget()->updatesEnabled()) &&
        shape(w) == m_shape;
    if (!only) {
        LockWindowUpdate(nullptr);
        return;
    }
    // Cleared by hand because setUpdatesEnabled(true) would repaint the whole window.
    w->setAttribute(Qt::WA_ForceUpdatesDisabled, false);
    enableWithoutRepaint(w);
    g_locked = nullptr;
    for (const auto& [p, region] : m_parts) {
        // A part may have been destroyed or moved to another window since changedOnly.
        if (!p || (p != w && !w->isAncestorOf(p)))
            continue;
        if (region.isEmpty())
            p->update();
        else
            p->update(region);
    }
}

void RepaintLock::changedOnly(std::vector<Part> parts) {
    m_parts.clear();
    for (const Part& p : parts)
        m_parts.emplace_back(p.widget, p.region);
    m_only = true;
}

std::vector<RepaintLock::Piece> RepaintLock::shape(QWidget* window) {
    std::vector<Piece> out;
    auto add = [&](QWidget* w) {
        Piece p{w, w->geometry(), w->isVisible()};
        // Scrolling changes what a view shows while its geometry may stay the same, so slider
        // values are compared too.
        if (const auto* s = qobject_cast<const QAbstractSlider*>(w)) {
            p.minimum = s->minimum();
            p.maximum = s->maximum();
            p.value = s->value();
            p.pageStep = s->pageStep();
        }
        out.push_back(p);
    };
    add(window);
    for (QWidget* w : window->findChildren<QWidget*>())
        add(w);
    return out;
}

} // namespace vb
