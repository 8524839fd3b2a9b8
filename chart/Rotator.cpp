/*
 * Turns a point in the device's own scale into pixels and prints or measures text there through a
 * GDI font record. Binding a device caches its scale origin and pixels per unit, and printing
 * relies on that cache, so a device whose scale changes later has to be bound again. The font
 * record is instead rebuilt on each print or measurement, so changes of font or angle need no new
 * binding. Measuring does not use the cached scale.
 */
#include "chart/Rotator.h"

#include "core/VbError.h"
#include "core/VbMath.h"
#include "platform/Twips.h"

namespace {

constexpr int ErrDivisionByZero = 11;

// The device's whole pixels per inch, vertically, as font heights are computed from.
int logPixelsY(const vb::DrawingDevice& dev) {
    return static_cast<int>(dev.dpiY() + 0.5);
}

} // namespace

// Printing and measuring both get their device here, so either one raises the object-not-set error
// until a device is bound.
vb::DrawingDevice& Rotator::device() const {
    if (!mobjDevice)
        throw vb::VbError(vb::ErrObjectNotSet);
    return *mobjDevice;
}

void Rotator::setDevice(vb::DrawingDevice* objDevice) {
    if (!objDevice)
        return;
    try {
        // Stored before anything is measured, so a device that fails below stays bound, with the
        // pixel ratios of the earlier binding.
        mobjDevice = objDevice;
        const std::int16_t mode = objDevice->ScaleMode();
        msngScaleLeft = objDevice->ScaleLeft();
        msngScaleTop = objDevice->ScaleTop();
        const float width = objDevice->ScaleWidth();
        const float height = objDevice->ScaleHeight();
        const float curX = objDevice->CurrentX;
        const float curY = objDevice->CurrentY;

        objDevice->setScaleMode(3);
        const float pixW = objDevice->ScaleWidth();
        const float pixH = objDevice->ScaleHeight();

        // The device gets its own values back, not ones recomputed from right and bottom,
        // which single precision would not always give back exactly.
        if (mode != 0) {
            objDevice->setScaleMode(mode);
        } else {
            objDevice->setScaleLeft(msngScaleLeft);
            objDevice->setScaleTop(msngScaleTop);
            objDevice->setScaleWidth(width);
            objDevice->setScaleHeight(height);
        }
        objDevice->CurrentX = curX;
        objDevice->CurrentY = curY;

        // Floating-point division would yield infinity or NaN without an error. Throwing here
        // keeps the old ratios, and the device already has its scale back.
        if (width == 0.0f || height == 0.0f)
            throw vb::VbError(ErrDivisionByZero);
        // For example, 757 pixels over a width of 11355 units give about 0.0667, so x = 300 with a
        // left edge of 0 becomes pixel 20.
        msngPixelPerUnitX = pixW / width;
        msngPixelPerUnitY = pixH / height;
    } catch (const std::exception&) {
        // Binding only measures: a failure leaves what was stored so far, unreported.
    }
}

std::int32_t Rotator::ScaleToPixelX(float x) const {
    return vb::nearest(static_cast<float>((x - msngScaleLeft) * msngPixelPerUnitX));
}

std::int32_t Rotator::ScaleToPixelY(float y) const {
    return vb::nearest(static_cast<float>((y - msngScaleTop) * msngPixelPerUnitY));
}

void Rotator::buildFont(const vb::DrawingDevice& dev) {
    const vb::StdFont& f = dev.Font();
    // The name and its terminator, byte by byte: a 33rd byte is out of range.
    const QByteArray name = (f.Name + QChar(0)).toLatin1();
    // The record is reused between calls; the copied terminator ends a short name before any bytes
    // left from a longer one.
    for (int i = 0; i < name.size(); ++i)
        mlfFont.lfFaceName(i) = static_cast<std::uint8_t>(name[i]);
    // The product is rounded, then the integer division truncates: 96 pixels per inch at size 10
    // give 960 / 72 = 13.
    mlfFont.lfHeight = vb::nearest(logPixelsY(dev) * double(f.Size)) / 72;
    mlfFont.lfItalic = f.Italic ? 1 : 0;
    mlfFont.lfUnderline = f.Underline ? 1 : 0;
    mlfFont.lfStrikeOut = f.Strikethrough ? 1 : 0;
    mlfFont.lfWeight = f.Weight;
    // Escapement counts tenths of a degree, so an angle of 90 is stored as 900.
    mlfFont.lfEscapement = vb::nearest(mintAngle * 10.0);
}

void Rotator::PrintText(const QString& sText) {
    vb::DrawingDevice& dev = device();
    const float x0 = dev.CurrentX;
    const float y0 = dev.CurrentY;
    buildFont(dev);
    const vb::GdiFont font = vb::CreateFontIndirectA(mlfFont);
    const std::int32_t x = ScaleToPixelX(x0);
    const std::int32_t y = ScaleToPixelY(y0);
    vb::TextOutA(dev, font, x, y, sText.toLatin1());
}

void Rotator::GetTextDim(const QString& sText, std::int32_t& TextW, std::int32_t& TextH) {
    vb::DrawingDevice& dev = device();
    buildFont(dev);
    const vb::SIZE size =
        vb::GetTextExtentPoint32A(vb::CreateFontIndirectA(mlfFont), sText.toLatin1());
    switch (dev.kind()) {
    case vb::DeviceKind::PictureBox:
        TextW = vb::nearest(size.cx * vb::TPPX());
        TextH = vb::nearest(size.cy * vb::TPPY());
        break;
    case vb::DeviceKind::Printer:
        TextW = vb::nearest(dev.twipsPerPixelX() * size.cx);
        TextH = vb::nearest(dev.twipsPerPixelY() * size.cy);
        break;
    case vb::DeviceKind::Other:
        break;
    }
}
