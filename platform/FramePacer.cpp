#include "platform/FramePacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace vb {

// A window's widgets ask for their repaints with one update request to the window, and ask for
// no other until it has been served: held here, it is served at the frame.
FramePacer::FramePacer(QWidget* window, int frameMs) : m_window(window), m_frameMs(frameMs) {
    m_last.start();
    m_window->installEventFilter(this);
}

FramePacer::~FramePacer() {
    m_window->removeEventFilter(this);
    if (m_waiting)
        QCoreApplication::postEvent(m_window, new QEvent(QEvent::UpdateRequest),
                                    Qt::LowEventPriority);
}

void FramePacer::paint() {
    m_last.start();
    if (!m_waiting)
        return;
    m_waiting = false;
    m_painting = true;
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(m_window, &request);
    m_painting = false;
}

bool FramePacer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && event->type() == QEvent::UpdateRequest && !m_painting) {
        m_waiting = true;
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vb
