#pragma once

#include <QElapsedTimer>
#include <QObject>

class QWidget;

namespace vb {

// Paces a window's repaints while long work lets its events through: the events run at once,
// but what they leave to repaint waits for the next frame, at most one every `frameMs`. The
// first frame is due `frameMs` after the pacer starts, so work shorter than that is painted
// once, when it ends. Other windows (menus, tool tips, dialogs) paint as usual.
class FramePacer : public QObject {
public:
    explicit FramePacer(QWidget* window, int frameMs = 33);
    // What still waits is painted when the event loop next runs.
    ~FramePacer() override;
    FramePacer(const FramePacer&) = delete;
    FramePacer& operator=(const FramePacer&) = delete;

    // Whether a frame is due.
    bool due() const { return m_last.elapsed() >= m_frameMs; }
    // Paints what waits now, and starts the wait for the next frame.
    void paint();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    int m_frameMs;
    QElapsedTimer m_last;
    bool m_waiting = false; // a repaint was asked for since the last frame
    bool m_painting = false;
};

} // namespace vb
