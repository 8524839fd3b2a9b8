#pragma once

#include "platform/StdFont.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cstdint>
#include <optional>

namespace vb {

enum class DeviceKind { PictureBox, Printer, Other };

// What the programs draw on: a persistent image with a scale (twips, pixels or user-defined),
// a text position, a font, a drawing colour and pen width.
class DrawingDevice {
public:
    DrawingDevice() = default;
    virtual ~DrawingDevice() = default;
    DrawingDevice(const DrawingDevice&) = delete;
    DrawingDevice& operator=(const DrawingDevice&) = delete;

    virtual DeviceKind kind() const { return DeviceKind::Other; }
    virtual int pixelWidth() const = 0;
    virtual int pixelHeight() const = 0;
    virtual double dpiX() const = 0;
    virtual double dpiY() const = 0;
    double twipsPerPixelX() const { return 1440.0 / dpiX(); }
    double twipsPerPixelY() const { return 1440.0 / dpiY(); }
    // The persistent image; drawing goes here only.
    virtual QImage& surface() = 0;

    // Scale: 0 user-defined, 1 twips (the default), 3 pixels. Other codes raise error 380.
    std::int16_t ScaleMode() const { return m_scaleMode; }
    void setScaleMode(int mode);
    float ScaleLeft() const { return m_scaleMode == 0 ? m_left : 0.0f; }
    float ScaleTop() const { return m_scaleMode == 0 ? m_top : 0.0f; }
    float ScaleWidth() const;
    float ScaleHeight() const;
    // Each of these makes the scale user-defined, keeping the other three values.
    void setScaleLeft(float v);
    void setScaleTop(float v);
    void setScaleWidth(float v);
    void setScaleHeight(float v);
    void Scale(float x1, float y1, float x2, float y2);

    float CurrentX = 0.0f;
    float CurrentY = 0.0f;

    const StdFont& Font() const { return m_font; }
    void setFont(const StdFont& f);

    OleColor ForeColor() const { return m_foreColor; }
    void setForeColor(OleColor c) { m_foreColor = c; }
    OleColor BackColor() const { return m_backColor; }
    virtual void setBackColor(OleColor c) { m_backColor = c; }
    std::int16_t DrawWidth() const { return m_drawWidth; }
    // 1 to 32767: above raises overflow (6), below invalid property value (380).
    void setDrawWidth(std::int32_t w);

    // The drawing methods; coordinates in the current scale.
    void Cls();
    enum class LineKind { Segment, Box, BoxFilled };
    void Line(double x1, double y1, double x2, double y2, OleColor color,
              LineKind kind = LineKind::Segment);
    void PSet(double x, double y, OleColor color);
    // Prints at (CurrentX, CurrentY), top-left; then moves to the start of the next line.
    void Print(const QString& text);
    double TextWidth(const QString& text) const;
    double TextHeight(const QString& text) const;

    // Scale units to pixels (rounded to nearest, ties to even) and back.
    double unitsPerPixelX() const;
    double unitsPerPixelY() const;
    int toPixelX(double x) const;
    int toPixelY(double y) const;

    // Called after every change of the surface.
    virtual void surfaceChanged() {}

protected:
    // A device may keep one painter open on its surface across primitives (opening one costs
    // more than most primitives); each primitive then sets all the state it uses. nullptr:
    // every primitive opens its own on surface().
    virtual QPainter* batchPainter() { return nullptr; }

private:
    QPainter& painterFor(std::optional<QPainter>& own);
    const QFont& renderedFont() const;
    const QFontMetrics& renderedMetrics() const;
    void keepCurrentPosition(double oldUpx, double oldUpy, float oldLeft, float oldTop);

    std::int16_t m_scaleMode = 1;
    float m_left = 0, m_top = 0, m_width = 0, m_height = 0;
    StdFont m_font;
    OleColor m_foreColor = 0;
    OleColor m_backColor = 16777215;
    std::int16_t m_drawWidth = 1;
    mutable std::optional<QFont> m_rendered;
    mutable std::optional<QFontMetrics> m_metrics;
};

// A picture box: the widget shows its persistent image and never draws on a paint request.
class PictureBox : public QWidget, public DrawingDevice {
public:
    explicit PictureBox(QWidget* parent = nullptr);
    using DrawingDevice::setFont;

    DeviceKind kind() const override { return DeviceKind::PictureBox; }
    int pixelWidth() const override { return width(); }
    int pixelHeight() const override { return height(); }
    double dpiX() const override;
    double dpiY() const override;
    QImage& surface() override;
    void setBackColor(OleColor c) override;
    void surfaceChanged() override { update(); }

    // The persistent image as it is now (what Picture hands out).
    QImage Image() { return surface(); }
    // Puts back an image Image() gave out, at the box's present size.
    void setImage(const QImage& image);

protected:
    void paintEvent(QPaintEvent* e) override;
    // Open from the first primitive until anyone else reads the image (surface(), Image(), a
    // paint): a copy handed out while it is open would change with later drawing.
    QPainter* batchPainter() override;

private:
    QImage& sizedImage();

    QImage m_image;
    QPainter m_painter; // after m_image: ends before the image goes
};

// The printer: its own resolution and page, told apart from a picture box by its kind.
class PrinterDevice : public DrawingDevice {
public:
    explicit PrinterDevice(double dpi = 600.0, double pageWidthInches = 8.27,
                           double pageHeightInches = 11.69);
    DeviceKind kind() const override { return DeviceKind::Printer; }
    int pixelWidth() const override { return m_w; }
    int pixelHeight() const override { return m_h; }
    double dpiX() const override { return m_dpi; }
    double dpiY() const override { return m_dpi; }
    QImage& surface() override;

private:
    double m_dpi;
    int m_w, m_h;
    QImage m_page; // allocated on first drawing
};

} // namespace vb
