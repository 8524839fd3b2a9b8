// The drawing methods on a picture box, which keeps one painter open across them.
#include "platform/DrawingDevice.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Paints every primitive with a painter of its own: what the picture box must match.
class PlainDevice : public vb::DrawingDevice {
public:
    PlainDevice(int w, int h, double dpiX, double dpiY)
        : m_img(w, h, QImage::Format_RGB32), m_dpiX(dpiX), m_dpiY(dpiY) {
        m_img.fill(Qt::white);
    }
    int pixelWidth() const override { return m_img.width(); }
    int pixelHeight() const override { return m_img.height(); }
    double dpiX() const override { return m_dpiX; }
    double dpiY() const override { return m_dpiY; }
    QImage& surface() override { return m_img; }

private:
    QImage m_img;
    double m_dpiX, m_dpiY;
};

using Steps = std::function<void(vb::DrawingDevice&)>;
using Kind = vb::DrawingDevice::LineKind;

void dots(vb::DrawingDevice& d) {
    d.setDrawWidth(1);
    d.PSet(10, 10, 255);
    d.PSet(-3, 5, 255); // off the picture: nothing
    d.setDrawWidth(5);
    d.PSet(40, 30, 65280);
}

} // namespace

// Whatever a primitive leaves set on the kept painter (a brush, a pen, a font) must not show in
// the next one: each sequence gives the very pixels of a painter per primitive.
TEST(PictureBox, DrawsThePixelsOfAPainterPerPrimitive) {
    const std::vector<std::pair<const char*, Steps>> cases{
        {"a wide dot, then a box: the box stays empty",
         [](vb::DrawingDevice& d) {
             d.setDrawWidth(6);
             d.PSet(20, 20, 255);
             d.setDrawWidth(1);
             d.Line(5, 5, 60, 50, 16711680, Kind::Box);
         }},
        {"filled boxes, segments of widths 1 and 3, a box",
         [](vb::DrawingDevice& d) {
             d.Line(0, 0, 80, 40, 12632256, Kind::BoxFilled);
             d.Line(3, 70, 110, 12, 128);
             d.setDrawWidth(3);
             d.Line(10, 10, 100, 60, 32768);
             d.setDrawWidth(1);
             d.Line(2, 2, 90, 75, 8421504, Kind::Box);
         }},
        {"dots between lines",
         [](vb::DrawingDevice& d) {
             d.setDrawWidth(2);
             d.Line(0, 50, 119, 50, 255);
             dots(d);
             d.Line(60, 0, 60, 79, 16711935);
         }},
        {"text between lines, in two fonts",
         [](vb::DrawingDevice& d) {
             d.Line(0, 0, 119, 79, 255);
             d.setForeColor(16711680);
             d.CurrentX = 5;
             d.CurrentY = 5;
             d.Print(QStringLiteral("Numero 7"));
             vb::StdFont f = d.Font();
             f.setBold(true);
             f.Size = 12;
             d.setFont(f);
             d.setForeColor(32768);
             d.Print(QStringLiteral("Ruota"));
             d.setDrawWidth(4);
             d.Line(0, 79, 119, 0, 0);
         }},
        {"a clear in the middle",
         [](vb::DrawingDevice& d) {
             d.Line(0, 0, 119, 79, 255);
             d.Cls();
             d.Line(0, 79, 119, 0, 65280);
             dots(d);
         }},
    };
    for (const auto& [name, steps] : cases) {
        SCOPED_TRACE(name);
        vb::PictureBox box;
        box.resize(120, 80);
        box.setScaleMode(3);
        PlainDevice plain(120, 80, box.dpiX(), box.dpiY());
        plain.setScaleMode(3);
        steps(box);
        steps(plain);
        EXPECT_EQ(box.Image(), plain.surface());
    }
}

// Between two primitives others may paint on the surface with a painter of their own (as rotated
// text does): the box's kept painter must have let go of it.
TEST(PictureBox, OthersPaintOnItsSurfaceBetweenPrimitives) {
    vb::PictureBox box;
    box.resize(60, 40);
    box.setScaleMode(3);
    PlainDevice plain(60, 40, box.dpiX(), box.dpiY());
    plain.setScaleMode(3);
    for (vb::DrawingDevice* d :
         {static_cast<vb::DrawingDevice*>(&box), static_cast<vb::DrawingDevice*>(&plain)}) {
        d->Line(0, 0, 59, 39, 255);
        {
            QPainter p(&d->surface());
            ASSERT_TRUE(p.isActive());
            p.fillRect(QRect(5, 20, 30, 10), Qt::blue);
        }
        d->Line(0, 39, 59, 0, 16711680);
    }
    EXPECT_EQ(box.Image(), plain.surface());
}

// A box grown between two primitives keeps what was drawn and draws on the new part.
TEST(PictureBox, GrowsBetweenPrimitives) {
    vb::PictureBox box;
    box.resize(40, 30);
    box.setScaleMode(3);
    box.Line(0, 0, 39, 29, 255);
    box.resize(80, 60);
    box.Line(50, 50, 79, 50, 255);
    const QImage img = box.Image();
    ASSERT_EQ(img.size(), QSize(80, 60));
    EXPECT_EQ(img.pixelColor(39, 29), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(79, 50), QColor(255, 0, 0));
}
