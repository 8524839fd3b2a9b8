#pragma once

#include "platform/StdFont.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

#include <utility>
#include <vector>

namespace vb {

// The window's default font, "MS Sans Serif" at the given size, rendered with a face this
// system has.
QFont formFont(double points = 8.25, bool bold = false);

// A label whose caption changes raise Change; optional single border, background colour and
// auto-size (the label grows to fit its caption).
class Label : public QLabel {
    Q_OBJECT
public:
    explicit Label(QWidget* parent = nullptr);
    QString caption() const { return text(); }
    void setCaption(const QString& caption);
    void setBorderSingle(bool on);
    void setBackColor(OleColor c);
    void setForeColor(OleColor c);
    void setAutoSize(bool on);

signals:
    void Change();

private:
    // What an automatic size is measured from. A caption that comes back (a run names each
    // wheel it searches, run after run) takes the size it had, unmeasured, while all else holds.
    struct Misura {
        QString text;
        QFont font;
        Qt::Alignment alignment;
        Qt::TextFormat format;
        bool altezzaDaLarghezza;
        int margin, indent, frame;
        QMargins contents;
        QSize minimo, massimo;
        const QStyle* style;
        bool operator==(const Misura&) const = default;
    };
    Misura misura() const;

    bool m_autoSize = false;
    std::vector<std::pair<Misura, QSize>> m_misure;
};

// A horizontal scroll bar that raises Change when its value has changed: at once for arrow and
// page clicks and values set in code, at the release for a dragged thumb.
class HScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit HScrollBar(QWidget* parent = nullptr);

signals:
    void Change();

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    int m_lastValue;
};

// A drop-down list that only lets the user pick; Click is raised whenever the selection changes.
class ComboList : public QComboBox {
    Q_OBJECT
public:
    explicit ComboList(QWidget* parent = nullptr);
    int listIndex() const { return currentIndex(); }
    void setListIndex(int i) { setCurrentIndex(i); }

signals:
    void Click();
};

// A check box drawn as a toggle button; Click is raised whenever its value changes.
// Its look is its own, whatever the desktop style: a pressed toggle must read as "chosen" at a
// glance. Drawn directly rather than through a style sheet, which costs the window's start
// more than all the toggles' painting.
class ToggleCheck : public QPushButton {
    Q_OBJECT
public:
    explicit ToggleCheck(const QString& caption, QWidget* parent = nullptr);
    int value() const { return isChecked() ? 1 : 0; }
    void setValue(int v) { setChecked(v != 0); }

    // Its colours: the face and the edge, unchosen and chosen, and the text when disabled.
    static QColor faccia(bool scelto);
    static QColor bordo(bool scelto);
    static QColor testoDisattivato();

signals:
    void Click();

protected:
    void paintEvent(QPaintEvent* e) override;
};

// A plain check box whose Click is raised whenever its value changes.
class CheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit CheckBox(const QString& caption, QWidget* parent = nullptr);
    int value() const { return isChecked() ? 1 : 0; }
    void setValue(int v) { setChecked(v != 0); }

signals:
    void Click();
};

// A command button with a picture above its caption (or a picture alone).
class PictureButton : public QToolButton {
    Q_OBJECT
public:
    explicit PictureButton(QWidget* parent = nullptr);
    QString caption() const { return text(); }
    void setCaption(const QString& c) { setText(c); }
    void setPicture(const QPixmap& p);

protected:
    void paintEvent(QPaintEvent* e) override;
};

// The colour that marks the control holding the keyboard focus.
QColor focusColor();

// A 3D panel: raised bevel, background colour, optional caption, and a progress fill from the
// left set in percent (0..100).
class SSPanel : public QFrame {
    Q_OBJECT
public:
    explicit SSPanel(QWidget* parent = nullptr);
    int floodPercent() const { return m_percent; }
    void setFloodPercent(int percent);
    void setBackColor(OleColor c);
    void setForeColor(OleColor c);
    void setFloodColor(OleColor c);
    QString caption() const { return m_caption; }
    void setCaption(const QString& c);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    int m_percent = 0;
    QColor m_back;
    QColor m_fore;
    QColor m_flood;
    QString m_caption;
};

} // namespace vb
