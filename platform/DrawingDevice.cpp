/*
 * Draws lines, boxes, points and text into a persistent image, taking coordinates in a scale the
 * caller chooses. A primitive converts its coordinates to pixels, gets a painter from painterFor,
 * draws, moves the current position and then calls surfaceChanged. Changing the scale rewrites
 * CurrentX and CurrentY so that they still mean the same pixel. The picture box keeps one painter
 * open between primitives, and surface() closes it before giving the image out; the printer device
 * leaves each primitive to open its own on a page created at first use.
 */
#include "platform/DrawingDevice.h"

#include "core/VbError.h"
#include "core/VbMath.h"
#include "platform/Twips.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vb {

const QFont& DrawingDevice::renderedFont() const {
    // Built on first use after setFont; the device's resolution is read only then.
    if (!m_rendered)
        m_rendered = renderFont(m_font, dpiY());
    return *m_rendered;
}

const QFontMetrics& DrawingDevice::renderedMetrics() const {
    if (!m_metrics)
        m_metrics.emplace(renderedFont());
    return *m_metrics;
}

void DrawingDevice::setFont(const StdFont& f) {
    if (f == m_font)
        return;
    m_font = f;
    m_rendered.reset();
    // The metrics are built from the rendered font, so both must be dropped together.
    m_metrics.reset();
}

float DrawingDevice::ScaleWidth() const {
    switch (m_scaleMode) {
    case 0:
        return m_width;
    case 1:
        // With 15 twips per pixel, a device 200 pixels wide measures 3000.
        return static_cast<float>(pixelWidth() * twipsPerPixelX());
    default:
        return static_cast<float>(pixelWidth());
    }
}

float DrawingDevice::ScaleHeight() const {
    switch (m_scaleMode) {
    case 0:
        return m_height;
    case 1:
        return static_cast<float>(pixelHeight() * twipsPerPixelY());
    default:
        return static_cast<float>(pixelHeight());
    }
}

double DrawingDevice::unitsPerPixelX() const {
    switch (m_scaleMode) {
    case 0:
        // A width of 100 over 400 pixels gives 0.25 units per pixel. A negative width gives a
        // negative unit, which reverses the axis; a device without pixels gives 0, which callers
        // must test before dividing.
        return pixelWidth() > 0 ? m_width / static_cast<double>(pixelWidth()) : 0.0;
    case 1:
        return twipsPerPixelX();
    default:
        return 1.0;
    }
}

double DrawingDevice::unitsPerPixelY() const {
    switch (m_scaleMode) {
    case 0:
        return pixelHeight() > 0 ? m_height / static_cast<double>(pixelHeight()) : 0.0;
    case 1:
        return twipsPerPixelY();
    default:
        return 1.0;
    }
}

int DrawingDevice::toPixelX(double x) const {
    const double u = unitsPerPixelX();
    // With left 10 and 0.25 units per pixel, x = 35 falls on pixel 100.
    return u != 0.0 ? nearest((x - ScaleLeft()) / u) : 0;
}

int DrawingDevice::toPixelY(double y) const {
    const double u = unitsPerPixelY();
    return u != 0.0 ? nearest((y - ScaleTop()) / u) : 0;
}

// Call it after the new scale is in place, passing the units and origin of the old one. At 15
// twips per pixel a CurrentX of 1500 is pixel 100, so it becomes 100 in pixel mode. The pixel
// position is not rounded, so fractions survive.
void DrawingDevice::keepCurrentPosition(double oldUpx, double oldUpy, float oldLeft, float oldTop) {
    // The text position stays on the same pixel when the scale changes.
    const double px = oldUpx != 0.0 ? (CurrentX - oldLeft) / oldUpx : 0.0;
    const double py = oldUpy != 0.0 ? (CurrentY - oldTop) / oldUpy : 0.0;
    CurrentX = static_cast<float>(ScaleLeft() + px * unitsPerPixelX());
    CurrentY = static_cast<float>(ScaleTop() + py * unitsPerPixelY());
}

void DrawingDevice::setScaleMode(int mode) {
    if (mode != 0 && mode != 1 && mode != 3)
        throw VbError(ErrInvalidProperty);
    // Read everything before m_scaleMode changes, since these getters depend on it.
    const double upx = unitsPerPixelX(), upy = unitsPerPixelY();
    const float l = ScaleLeft(), t = ScaleTop(), w = ScaleWidth(), h = ScaleHeight();
    m_scaleMode = static_cast<std::int16_t>(mode);
    // Freezes the scale in force as stored values: 200 pixels in twips become a width of 3000 from
    // 0. From then on a resize changes the unit, not the width.
    if (mode == 0) {
        m_left = l;
        m_top = t;
        m_width = w;
        m_height = h;
    }
    keepCurrentPosition(upx, upy, l, t);
}

void DrawingDevice::setScaleLeft(float v) {
    // Fills in the other three values from the present scale before one of them is replaced.
    setScaleMode(0);
    const double upx = unitsPerPixelX(), upy = unitsPerPixelY();
    const float l = m_left, t = m_top;
    m_left = v;
    keepCurrentPosition(upx, upy, l, t);
}

void DrawingDevice::setScaleTop(float v) {
    setScaleMode(0);
    const double upx = unitsPerPixelX(), upy = unitsPerPixelY();
    const float l = m_left, t = m_top;
    m_top = v;
    keepCurrentPosition(upx, upy, l, t);
}

void DrawingDevice::setScaleWidth(float v) {
    // A zero extent would make the unit zero and leave no way to map coordinates. Checked first,
    // so a refused call leaves the scale mode as it was.
    if (v == 0.0f)
        throw VbError(ErrInvalidProperty);
    setScaleMode(0);
    const double upx = unitsPerPixelX(), upy = unitsPerPixelY();
    m_width = v;
    keepCurrentPosition(upx, upy, m_left, m_top);
}

void DrawingDevice::setScaleHeight(float v) {
    if (v == 0.0f)
        throw VbError(ErrInvalidProperty);
    setScaleMode(0);
    const double upx = unitsPerPixelX(), upy = unitsPerPixelY();
    m_height = v;
    keepCurrentPosition(upx, upy, m_left, m_top);
}

void DrawingDevice::Scale(float x1, float y1, float x2, float y2) {
    if (x2 == x1 || y2 == y1)
        throw VbError(ErrInvalidProperty);
    const double upx = unitsPerPixelX(), upy = unitsPerPixelY();
    const float l = ScaleLeft(), t = ScaleTop();
    // Set directly, without setScaleMode, because all four stored values are replaced below.
    m_scaleMode = 0;
    m_left = x1;
    m_top = y1;
    m_width = x2 - x1;
    // May be negative: Scale(0, 100, 200, 0) gives height -100, so y = 100 is the top edge and y
    // grows upwards.
    m_height = y2 - y1;
    keepCurrentPosition(upx, upy, l, t);
}

void DrawingDevice::setDrawWidth(std::int32_t w) {
    // Tested on the full 32 bits, before narrowing. Values below -32768 overflow too; only 0 down
    // to -32768 are an invalid property.
    if (w > 32767 || w < -32768)
        throw VbError(ErrOverflow);
    if (w < 1)
        throw VbError(ErrInvalidProperty);
    m_drawWidth = static_cast<std::int16_t>(w);
}

void DrawingDevice::Cls() {
    QImage& img = surface();
    img.fill(toQColor(m_backColor));
    CurrentX = 0.0f;
    CurrentY = 0.0f;
    surfaceChanged();
}

// The caller owns the optional, so a painter opened here ends with the caller's block, before
// surfaceChanged is called. A kept painter leaves it empty.
QPainter& DrawingDevice::painterFor(std::optional<QPainter>& own) {
    if (QPainter* kept = batchPainter())
        return *kept;
    own.emplace(&surface());
    return *own;
}

void DrawingDevice::Line(double x1, double y1, double x2, double y2, OleColor color,
                         LineKind kind) {
    const int px1 = toPixelX(x1), py1 = toPixelY(y1), px2 = toPixelX(x2), py2 = toPixelY(y2);
    {
        std::optional<QPainter> own;
        QPainter& p = painterFor(own);
        const QColor c = toQColor(color);
        if (kind == LineKind::BoxFilled) {
            // Filled as a GDI rectangle: from the first corner up to, not including, the second.
            const QRect r = QRect(QPoint(std::min(px1, px2), std::min(py1, py2)),
                                  QPoint(std::max(px1, px2) - 1, std::max(py1, py2) - 1));
            // Corners at 10 and 20 fill columns 10 to 19; equal corners fill nothing.
            p.fillRect(r, c);
        } else {
            QPen pen(c, m_drawWidth, Qt::SolidLine, m_drawWidth > 1 ? Qt::RoundCap : Qt::SquareCap,
                     Qt::RoundJoin);
            if (m_drawWidth == 1)
                pen.setWidth(0); // cosmetic: exactly one pixel, both ends included
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            // drawRect strokes one pixel past the given width, so the rectangle is shrunk by one:
            // corners at 10 and 20 put the edges on columns 10 and 20.
            if (kind == LineKind::Box)
                p.drawRect(QRect(QPoint(std::min(px1, px2), std::min(py1, py2)),
                                 QPoint(std::max(px1, px2), std::max(py1, py2)))
                               .adjusted(0, 0, -1, -1));
            else
                p.drawLine(px1, py1, px2, py2);
        }
    }
    CurrentX = static_cast<float>(x2);
    CurrentY = static_cast<float>(y2);
    surfaceChanged();
}

void DrawingDevice::PSet(double x, double y, OleColor color) {
    const int px = toPixelX(x), py = toPixelY(y);
    if (m_drawWidth <= 1) {
        // Asked for before surface(), which on a picture box would end the kept painter at every
        // point.
        if (QPainter* kept = batchPainter()) {
            // The same pixel an image write would set: an opaque fill, clipped to the image.
            kept->fillRect(QRect(px, py, 1, 1), toQColor(color));
        } else {
            QImage& img = surface();
            if (img.rect().contains(px, py))
                img.setPixelColor(px, py, toQColor(color));
        }
    } else {
        std::optional<QPainter> own;
        QPainter& p = painterFor(own);
        p.setPen(Qt::NoPen);
        p.setBrush(toQColor(color));
        const double d = m_drawWidth;
        // A disc centred on the point: width 4 spans from px - 2 to px + 2.
        p.drawEllipse(QRectF(px - d / 2.0, py - d / 2.0, d, d));
    }
    CurrentX = static_cast<float>(x);
    CurrentY = static_cast<float>(y);
    surfaceChanged();
}

void DrawingDevice::Print(const QString& text) {
    const QFont& f = renderedFont();
    const QFontMetrics& fm = renderedMetrics();
    const int px = toPixelX(CurrentX), py = toPixelY(CurrentY);
    {
        std::optional<QPainter> own;
        QPainter& p = painterFor(own);
        p.setFont(f);
        p.setPen(toQColor(m_foreColor));
        // drawText places the baseline, so the ascent is added to make the current position the
        // top of the text.
        p.drawText(px, py + fm.ascent(), text);
    }
    CurrentX = ScaleLeft();
    // In units of the scale: a 16-pixel line at 15 twips adds 240. On a reversed axis the unit is
    // negative, and the text still moves down the image.
    CurrentY = static_cast<float>(CurrentY + fm.height() * unitsPerPixelY());
    surfaceChanged();
}

double DrawingDevice::TextWidth(const QString& text) const {
    return renderedMetrics().horizontalAdvance(text) * unitsPerPixelX();
}

// One line's height, whatever the text.
double DrawingDevice::TextHeight(const QString&) const {
    return renderedMetrics().height() * unitsPerPixelY();
}

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

double PictureBox::dpiX() const {
    return 1440.0 / TPPX();
}
double PictureBox::dpiY() const {
    return 1440.0 / TPPY();
}

QImage& PictureBox::surface() {
    // Ends the kept painter, so a reference obtained from batchPainter must not be used after this
    // call.
    if (m_painter.isActive())
        m_painter.end();
    return sizedImage();
}

QPainter* PictureBox::batchPainter() {
    // Comes first because a resize inside it ends the painter and replaces the image; the test
    // below then reopens it on the new one.
    QImage& img = sizedImage();
    if (!m_painter.isActive())
        m_painter.begin(&img);
    return &m_painter;
}

QImage& PictureBox::sizedImage() {
    // The image follows the box's size; what was drawn stays, new parts get the background.
    if (m_image.size() != size()) {
        if (m_painter.isActive())
            m_painter.end();
        // At least one pixel each way, as a QImage of zero size is null and cannot be painted on.
        QImage img(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
        img.fill(toQColor(BackColor()));
        if (!m_image.isNull()) {
            QPainter p(&img);
            // Copied unscaled to the top left; what lies beyond a smaller size is lost.
            p.drawImage(0, 0, m_image);
        }
        m_image = img;
    }
    return m_image;
}

void PictureBox::setImage(const QImage& image) {
    surface() = image;
    // One of another size is fitted as a resize would fit it.
    sizedImage();
    surfaceChanged();
}

void PictureBox::setBackColor(OleColor c) {
    // As a picture box does: a new background clears the picture.
    DrawingDevice::setBackColor(c);
    // Follows the base call because sizedImage fills new areas with BackColor(). Unlike Cls, the
    // text position stays.
    surface().fill(toQColor(c));
    update();
}

void PictureBox::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    p.fillRect(e->rect(), toQColor(BackColor()));
    p.drawImage(e->rect().topLeft(), surface(), e->rect());
}

PrinterDevice::PrinterDevice(double dpi, double pageWidthInches, double pageHeightInches)
    : m_dpi(dpi), m_w(static_cast<int>(pageWidthInches * dpi)),
      m_h(static_cast<int>(pageHeightInches * dpi)) {}

QImage& PrinterDevice::surface() {
    // The page starts white whatever BackColor is, and later calls return the same page.
    if (m_page.isNull()) {
        m_page = QImage(m_w, m_h, QImage::Format_RGB32);
        m_page.fill(Qt::white);
    }
    return m_page;
}

} // namespace vb
