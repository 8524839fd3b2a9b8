// Rotated text: the font record, measuring, binding a device and printing.
#include "chart/Rotator.h"
#include "chart/tests/ChartTestSupport.h"

using namespace charttest;

namespace {

// A device that is neither a picture box nor the printer, at a fixed 96 dots per inch so the
// font heights do not depend on the screen.
class PlainDevice : public vb::DrawingDevice {
public:
    PlainDevice() : m_img(200, 100, QImage::Format_RGB32) { m_img.fill(Qt::white); }
    int pixelWidth() const override { return m_img.width(); }
    int pixelHeight() const override { return m_img.height(); }
    double dpiX() const override { return 96.0; }
    double dpiY() const override { return 96.0; }
    QImage& surface() override { return m_img; }

private:
    QImage m_img;
};

TEST(Rotator, FontHeightFromPointsAt96Dpi) {
    // The height is size * 96 / 72 with the fraction dropped: 8.25 gives 11, 10 gives 13.33 and so
    // 13, and 8 gives 10.67 and so 10, where rounding would give 11.
    for (auto [size, height] : {std::pair{8.25f, 11}, {10.0f, 13}, {8.0f, 10}, {12.0f, 16}}) {
        SCOPED_TRACE(size);
        PlainDevice dev;
        vb::StdFont f;
        f.Size = size;
        f.Italic = true;
        f.setBold(true);
        dev.setFont(f);
        Rotator r;
        r.setDevice(&dev);
        r.setAngle(90);
        std::int32_t w = 0, h = 0;
        // Measuring is also what brings the device's current font into the record, so the record
        // is read only after this call.
        r.GetTextDim("abc", w, h);
        const vb::LOGFONTA& lf = r.FontRecord();
        EXPECT_EQ(lf.lfHeight, height);
        // The escapement is in tenths of a degree, so 90 becomes 900, while lfOrientation stays 0.
        EXPECT_EQ(lf.lfEscapement, 900);
        EXPECT_EQ(lf.lfWeight, 700);
        EXPECT_EQ(lf.lfItalic, 1);
        EXPECT_EQ(lf.lfUnderline, 0);
        EXPECT_EQ(lf.lfOrientation, 0);
        EXPECT_EQ(lf.lfCharSet, 0);
        EXPECT_EQ(lf.lfFaceName.name(), "MS Sans Serif");
    }
}

TEST(Rotator, FaceNameHoldsThirtyOneCharacters) {
    PlainDevice dev;
    Rotator r;
    r.setDevice(&dev);
    std::int32_t w = 0, h = 0;
    vb::StdFont f;
    // Thirty-one characters and the terminator fill the 32 places of the face name; one more
    // character leaves no room for the terminator and raises error 9, subscript out of range.
    f.Name = QString(31, 'A');
    dev.setFont(f);
    EXPECT_NO_THROW(r.GetTextDim("x", w, h));
    f.Name = QString(32, 'B');
    dev.setFont(f);
    try {
        // Printing fills the font record as measuring does, so it meets the same limit.
        r.PrintText("x");
        FAIL() << "no error";
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.number(), 9);
    }
    // A shorter name overwrites from the start, up to its terminator only.
    f.Name = "Arial";
    dev.setFont(f);
    r.GetTextDim("x", w, h);
    EXPECT_EQ(r.FontRecord().lfFaceName.name(), "Arial");
    // The failed call had already stored its characters. Arial takes places 0 to 4 and the
    // terminator place 5, so place 6 still holds a B from the longer name.
    EXPECT_EQ(r.FontRecord().lfFaceName(6), 'B');
}

TEST(Rotator, MeasuringOnAnUnknownDeviceLeavesTheOutputsAlone) {
    PlainDevice dev;
    Rotator r;
    r.setDevice(&dev);
    // Arbitrary values that a measurement would replace. A caller must set its outputs beforehand,
    // because on such a device the call raises no error and writes neither of them.
    std::int32_t w = 12345, h = -6789;
    r.GetTextDim("Testo", w, h);
    EXPECT_EQ(w, 12345);
    EXPECT_EQ(h, -6789);
}

TEST(Rotator, MeasuresInTwipsWithTheDevicesFactors) {
    vb::PrinterDevice printer(600.0, 2.0, 2.0);
    vb::StdFont f;
    f.Size = 10;
    printer.setFont(f);
    Rotator r;
    r.setDevice(&printer);
    r.setAngle(90);
    std::int32_t w = 0, h = 0;
    r.GetTextDim("Testo", w, h);
    // At 600 dots per inch, 10 * 600 / 72 is 83.33, cut to 83.
    EXPECT_EQ(r.FontRecord().lfHeight, 83);
    const vb::SIZE size =
        vb::GetTextExtentPoint32A(vb::CreateFontIndirectA(r.FontRecord()), "Testo");
    // An inch has 1440 twips, so one printer dot is 1440 / 600 = 2.4 twips.
    EXPECT_EQ(w, vb::nearest(2.4 * size.cx));
    EXPECT_EQ(h, vb::nearest(2.4 * size.cy));
    EXPECT_NEAR(size.cy, 83, 2); // a positive height asks for the cell height

    vb::PictureBox box;
    box.resize(100, 50);
    // The same Rotator moves to another kind of device: the factors must now be those of the
    // screen, not the printer's 2.4.
    r.setDevice(&box);
    r.GetTextDim("Testo", w, h);
    EXPECT_GT(w, 0);
    EXPECT_EQ(w % 1, 0);
    EXPECT_NEAR(h / vb::TPPY(), r.FontRecord().lfHeight, 2);
}

TEST(Rotator, BindingLeavesTheDevicesScaleExactlyAsItWas) {
    // Left, top, width, height. Going through right = width + left and back loses the width
    // in single precision for the last two (to nothing, for the very last).
    struct Scale {
        float l, t, w, h;
    };
    // Near 1000 a float moves in steps of about 0.00006, which spoils the digits of 0.0123; near
    // 1e7 the step is 1, so 1e7 + 0.3 is 1e7 again and the width would come back as 0.
    for (const Scale s : {Scale{0.1f, 7.3f, 123.356f, -57.5f}, Scale{-1e6f, 3.3f, 1e6f, -3.3f},
                          Scale{1000.1f, -3.3f, 0.0123f, 77.7f}, Scale{1e7f, 5.0f, 0.3f, -2.5f}}) {
        SCOPED_TRACE(s.w);
        vb::PictureBox box;
        box.resize(300, 120);
        box.setScaleLeft(s.l);
        box.setScaleTop(s.t);
        box.setScaleWidth(s.w);
        box.setScaleHeight(s.h);
        box.CurrentX = 0.7f;
        box.CurrentY = -3.1f;
        // The reference is what the box reports after its setters, so the exact comparisons below
        // see only what binding changes.
        const float l = box.ScaleLeft(), t = box.ScaleTop(), w = box.ScaleWidth(),
                    h = box.ScaleHeight();
        Rotator r;
        r.setDevice(&box);
        // Mode 0 is the user-defined scale; falling back to a standard mode would discard the four
        // values.
        EXPECT_EQ(box.ScaleMode(), 0);
        EXPECT_EQ(box.ScaleLeft(), l);
        EXPECT_EQ(box.ScaleTop(), t);
        EXPECT_EQ(box.ScaleWidth(), w);
        EXPECT_EQ(box.ScaleHeight(), h);
        EXPECT_EQ(box.CurrentX, 0.7f);
        EXPECT_EQ(box.CurrentY, -3.1f);
    }
    // A box whose scale was never set must stay in twips, mode 1, and not turn into a user-defined
    // scale with the same numbers.
    vb::PictureBox twips;
    twips.resize(300, 120);
    Rotator r;
    r.setDevice(&twips);
    EXPECT_EQ(twips.ScaleMode(), 1);
    EXPECT_FLOAT_EQ(twips.ScaleWidth(), float(300 * vb::TPPX()));
}

TEST(Rotator, PrintsWhereTheDevicesOwnCoordinatesPoint) {
    vb::PictureBox box;
    box.resize(300, 120);
    box.setForeColor(vb::RGB(0, 0, 200));
    box.Scale(-10.0f, 50.0f, 20.0f, -10.0f); // 10 px per unit across, 2 px per unit down
    box.Cls();
    box.CurrentX = 5.0f;
    box.CurrentY = 20.0f;
    Rotator r;
    r.setDevice(&box);
    r.PrintText("HHH");
    EXPECT_EQ(box.CurrentX, 5.0f); // not moved
    EXPECT_EQ(box.CurrentY, 20.0f);
    const QRect ink = inkBox(box.Image(), box.Image().rect(), bluish);
    ASSERT_FALSE(ink.isNull());
    // Across, (5 + 10) * 10 = 150. Down, the scale runs from 50 at the top to -10, so 20 lies (50
    // - 20) * 2 = 60 pixels below the top edge.
    EXPECT_EQ(box.toPixelX(5.0), 150);
    EXPECT_EQ(box.toPixelY(20.0), 60);
    // The point is the top left corner of the text cell, and the few pixels of slack allow for the
    // blank margin around the letters.
    EXPECT_GE(ink.left(), 150);
    EXPECT_LE(ink.left(), 152);
    EXPECT_GE(ink.top(), 60);
    EXPECT_LE(ink.top(), 64);
    EXPECT_GT(ink.width(), ink.height());
}

TEST(Rotator, AtNinetyDegreesTheTextRunsUpFromOnePixelOffTheLeftEdge) {
    vb::PictureBox box;
    box.resize(100, 200);
    box.setForeColor(vb::RGB(0, 0, 200));
    box.Cls();
    // The box keeps its default twips scale, so these two lines place the text at pixel (1, 150).
    box.CurrentX = static_cast<float>(vb::TPPX());
    box.CurrentY = static_cast<float>(150 * vb::TPPY());
    Rotator r;
    r.setDevice(&box);
    r.setAngle(90);
    r.PrintText("HHHH");
    const QRect ink = inkBox(box.Image(), box.Image().rect(), bluish);
    ASSERT_FALSE(ink.isNull());
    EXPECT_GE(ink.left(), 1);
    EXPECT_LE(ink.left(), 4);
    // Turned by 90 degrees, the text starts at its lowest point and climbs, so the ink ends near
    // row 150 and is taller than wide.
    EXPECT_LE(ink.bottom(), 150);
    EXPECT_GE(ink.bottom(), 146);
    EXPECT_GT(ink.height(), ink.width());
}

TEST(Rotator, PrintingOrMeasuringWithoutADeviceIsObjectNotSet) {
    Rotator r;
    r.setDevice(nullptr);
    std::int32_t w = 0, h = 0;
    // The first pass prints and the second measures; each must raise error 91 by itself, and
    // binding no device above raises nothing.
    for (int call = 0; call < 2; ++call) {
        try {
            if (call == 0)
                r.PrintText("x");
            else
                r.GetTextDim("x", w, h);
            FAIL() << "no error";
        } catch (const vb::VbError& e) {
            EXPECT_EQ(e.number(), 91);
        }
    }
    // No object keeps the device already bound.
    PlainDevice dev;
    r.setDevice(&dev);
    r.setDevice(nullptr);
    EXPECT_NO_THROW(r.GetTextDim("x", w, h));
}

} // namespace
