#include "platform/Controls.h"

#include "platform/Twips.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QPointer>
#include <QProxyStyle>
#include <QStyle>

#include <algorithm>

namespace vb {

QFont formFont(double points, bool bold) {
    QFont q(renderFamily(QStringLiteral("MS Sans Serif")));
    q.setPointSizeF(points);
    q.setBold(bold);
    // The Windows face is a little narrower still; a slight squeeze keeps the captions whole.
    q.setStretch(92);
    return q;
}

Label::Label(QWidget* parent) : QLabel(parent) {
    setFont(formFont());
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void Label::setCaption(const QString& caption) {
    if (caption == text())
        return;
    setText(caption);
    if (m_autoSize) {
        // Taken after setText, so the key holds the new caption.
        const Misura m = misura();
        const auto kept = std::find_if(m_misure.begin(), m_misure.end(),
                                       [&m](const auto& e) { return e.first == m; });
        if (kept != m_misure.end()) {
            resize(kept->second);
        } else {
            adjustSize();
            // At most 16 sizes are kept. The 17th drops the one stored first, even if it was used
            // a moment ago, as a hit does not move an entry.
            if (m_misure.size() >= 16)
                m_misure.erase(m_misure.begin());
            m_misure.emplace_back(m, size());
        }
    }
    // Raised after the resize, so a handler already sees the label at its new size.
    emit Change();
}

Label::Misura Label::misura() const {
    return {
        text(),        font(),   alignment(),  textFormat(),      sizePolicy().hasHeightForWidth(),
        margin(),      indent(), frameWidth(), contentsMargins(), minimumSize(),
        maximumSize(), style()};
}

void Label::setBorderSingle(bool on) {
    setFrameStyle(on ? (QFrame::Panel | QFrame::Sunken) : QFrame::NoFrame);
    setLineWidth(1);
}

void Label::setBackColor(OleColor c) {
    // A label does not fill its own background by default; without this the Window colour would
    // not show.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, toQColor(c));
    setPalette(p);
}

void Label::setForeColor(OleColor c) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, toQColor(c));
    setPalette(p);
}

void Label::setAutoSize(bool on) {
    m_autoSize = on;
    // An auto-sized label must not wrap, or its width would no longer follow the caption.
    // Switching off keeps the present size.
    setWordWrap(!on);
    if (on)
        adjustSize();
}

QColor focusColor() {
    return QColor(0xe0, 0x7b, 0x00);
}

namespace {
// A frame any style leaves visible: the focus must be seen at a glance, also on a scroll bar.
void drawFocusFrame(QWidget* w) {
    if (!w->hasFocus())
        return;
    QPainter p(w);
    p.setPen(QPen(focusColor(), 2));
    p.setBrush(Qt::NoBrush);
    // The 2-pixel pen straddles its path, so an inset of 1 keeps the whole stroke inside: at width
    // 100 the path runs at 1 and 99, covering 0 to 2 and 98 to 100.
    p.drawRect(QRectF(w->rect()).adjusted(1, 1, -1, -1));
}
} // namespace

void HScrollBar::paintEvent(QPaintEvent* e) {
    QScrollBar::paintEvent(e);
    // Drawn after the base class has painted, or the bar would cover the frame.
    drawFocusFrame(this);
}

void HScrollBar::keyPressEvent(QKeyEvent* e) {
    // As a Windows scroll bar: the value grows to the right, and Page Down moves right.
    SliderAction a = SliderNoAction;
    switch (e->key()) {
    case Qt::Key_Right:
    case Qt::Key_Up:
        a = SliderSingleStepAdd;
        break;
    case Qt::Key_Left:
    case Qt::Key_Down:
        a = SliderSingleStepSub;
        break;
    case Qt::Key_PageDown:
        a = SliderPageStepAdd;
        break;
    case Qt::Key_PageUp:
        a = SliderPageStepSub;
        break;
    case Qt::Key_Home:
        a = SliderToMinimum;
        break;
    case Qt::Key_End:
        a = SliderToMaximum;
        break;
    default:
        // Returning here leaves it to Qt whether the key is accepted; reaching accept() below
        // would keep unhandled keys from the parent.
        QScrollBar::keyPressEvent(e);
        return;
    }
    // Goes through the normal value change, so Change comes from the connections made in the
    // constructor; at the end of the range nothing moves and nothing is raised.
    triggerAction(a);
    e->accept();
}

void PictureButton::paintEvent(QPaintEvent* e) {
    QToolButton::paintEvent(e);
    drawFocusFrame(this);
}

namespace {
// The application's style, with a scroll bar drawn under a clip of the painter's own. A style
// may draw a bar's edges as lines; clipped only by the widget's region, the raster engine hands
// each line's pixels to the GUI's thread pool, whose first use starts its threads (about a
// millisecond of a start). Under a rectangle of its own the painter writes them itself.
class ScrollBarStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override {
        if (control != CC_ScrollBar) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        painter->save();
        painter->setClipRect(option->rect, Qt::IntersectClip);
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        painter->restore();
    }
};

QStyle* scrollBarStyle() {
    // One for every bar, made from the style the application has when the first bar is made,
    // and ending with the application.
    static QPointer<QStyle> style;
    if (!style && qApp != nullptr) {
        style = new ScrollBarStyle(QApplication::style()->name());
        style->setParent(qApp);
    }
    return style;
}
} // namespace

HScrollBar::HScrollBar(QWidget* parent) : QScrollBar(Qt::Horizontal, parent), m_lastValue(value()) {
    if (QStyle* s = scrollBarStyle())
        setStyle(s);
    setPageStep(10);
    auto report = [this] {
        if (value() != m_lastValue) {
            m_lastValue = value();
            emit Change();
        }
    };
    connect(this, &QScrollBar::valueChanged, this, [this, report] {
        if (!isSliderDown())
            report();
    });
    connect(this, &QScrollBar::sliderReleased, this, report);
}

ComboList::ComboList(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    // Only when the container's font is another: a font set on a combo box makes at once the
    // pop-up list it would otherwise make at its first opening, and the window's start pays for
    // it. Made later, the list takes the combo box's font all the same.
    if (font() != formFont())
        setFont(formFont());
    connect(this, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0)
            emit Click();
    });
}

ToggleCheck::ToggleCheck(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
    setCheckable(true);
    setFont(formFont());
    connect(this, &QPushButton::toggled, this, [this] { emit Click(); });
}

QColor ToggleCheck::faccia(bool scelto) {
    return scelto ? QColor(0x7f, 0xa7, 0xe0) : QColor(0xf0, 0xf0, 0xf0);
}

QColor ToggleCheck::bordo(bool scelto) {
    return scelto ? QColor(0x2f, 0x5f, 0xa8) : QColor(0x8a, 0x8a, 0x8a);
}

QColor ToggleCheck::testoDisattivato() {
    return QColor(0x80, 0x80, 0x80);
}

void ToggleCheck::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool scelto = isChecked();
    // The face inside an edge of 1 pixel with rounded corners; the focus takes a wider edge of
    // its own colour, over the chosen one.
    const qreal edge = hasFocus() ? 2 : 1;
    const QColor linea = hasFocus() ? focusColor() : bordo(scelto);
    const QColor fondo = faccia(scelto);
    // A row of toggles shares a few faces: each drawn once, then copied.
    const qreal dpr = devicePixelRatioF();
    const QString chiave = QStringLiteral("vb-toggle-%1x%2-%3-%4-%5-%6")
                               .arg(width())
                               .arg(height())
                               .arg(edge)
                               .arg(dpr)
                               .arg(linea.rgba())
                               .arg(fondo.rgba());
    QPixmap volto;
    if (!QPixmapCache::find(chiave, &volto)) {
        volto = QPixmap(size() * dpr);
        volto.setDevicePixelRatio(dpr);
        volto.fill(Qt::transparent);
        QPainter v(&volto);
        v.setRenderHint(QPainter::Antialiasing);
        v.setPen(QPen(linea, edge));
        v.setBrush(fondo);
        v.drawRoundedRect(QRectF(rect()).adjusted(edge / 2, edge / 2, -edge / 2, -edge / 2), 2, 2);
        v.end();
        QPixmapCache::insert(chiave, volto);
    }
    p.drawPixmap(0, 0, volto);
    QFont f = font();
    f.setBold(scelto);
    p.setFont(f);
    p.setPen(isEnabled() ? palette().color(QPalette::ButtonText) : testoDisattivato());
    p.drawText(rect().adjusted(int(edge), int(edge), -int(edge), -int(edge)), Qt::AlignCenter,
               text());
}

CheckBox::CheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent) {
    setFont(formFont());
    connect(this, &QCheckBox::toggled, this, [this] { emit Click(); });
}

PictureButton::PictureButton(QWidget* parent) : QToolButton(parent) {
    setFont(formFont());
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setAutoRaise(false);
}

void PictureButton::setPicture(const QPixmap& p) {
    setIcon(QIcon(p));
    setIconSize(p.size());
    // The caption is read at this moment, so set it before the picture if both are to show.
    setToolButtonStyle(text().isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextUnderIcon);
}

SSPanel::SSPanel(QWidget* parent)
    : QFrame(parent), m_back(toQColor(SystemColor(15))), m_fore(toQColor(SystemColor(18))),
      m_flood(toQColor(SystemColor(13))) {
    setFont(formFont());
    // Its paint covers every pixel: the window need not paint its background beneath first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void SSPanel::setFloodPercent(int percent) {
    // Clamped before the comparison, so 150 on a panel already at 100 causes no repaint.
    percent = std::clamp(percent, 0, 100);
    if (percent == m_percent)
        return;
    m_percent = percent;
    update();
}

void SSPanel::setBackColor(OleColor c) {
    m_back = toQColor(c);
    update();
}

void SSPanel::setForeColor(OleColor c) {
    m_fore = toQColor(c);
    update();
}

void SSPanel::setFloodColor(OleColor c) {
    m_flood = toQColor(c);
    update();
}

void SSPanel::setCaption(const QString& c) {
    m_caption = c;
    update();
}

void SSPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, m_back);
    // Raised bevel: light top-left, dark bottom-right. One-pixel fills, not lines: the same
    // pixels, and a line across a wide panel clipped around its children costs far more.
    const QColor light = palette().color(QPalette::Light);
    const QColor dark = palette().color(QPalette::Dark);
    p.fillRect(QRect(r.left(), r.top(), r.width(), 1), light);
    p.fillRect(QRect(r.left(), r.top(), 1, r.height()), light);
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), dark);
    // The dark edges come after the light ones and so own the corners they share.
    p.fillRect(QRect(r.right(), r.top(), 1, r.height()), dark);
    if (m_percent > 0) {
        const QRect inner = r.adjusted(2, 2, -2, -2);
        QRect fill = inner;
        // Whole-number division rounds down: a panel 200 wide has 196 inside the bevel, and 33
        // percent fills 6468 / 100 = 64 pixels.
        fill.setWidth(inner.width() * m_percent / 100);
        p.fillRect(fill, m_flood);
    }
    // The caption, or while the fill runs, the percentage.
    const QString text = m_percent > 0 ? QString::number(m_percent) + '%' : m_caption;
    if (!text.isEmpty()) {
        p.setPen(m_fore);
        p.drawText(r, Qt::AlignCenter, text);
    }
}

} // namespace vb
