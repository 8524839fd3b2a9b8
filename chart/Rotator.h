#pragma once

#include "platform/DrawingDevice.h"
#include "platform/Gdi.h"

#include <QString>

#include <cstdint>

// Prints and measures text at an angle on a drawing device, with a font built from the
// device's current font whose escapement is the angle.
class Rotator {
public:
    void setAngle(std::int16_t nAngle) { mintAngle = nAngle; }
    std::int16_t Angle() const { return mintAngle; }

    // At the device's CurrentX/CurrentY, which it does not move.
    void PrintText(const QString& sText);
    // Length along the text and line height, in twips; on a device that is neither a picture
    // box nor the printer both are left as they are.
    void GetTextDim(const QString& sText, std::int32_t& TextW, std::int32_t& TextH);
    // Binds the device and takes its scale, leaving the device's scale as it was. nullptr
    // (no object) keeps the current binding; errors are swallowed.
    void setDevice(vb::DrawingDevice* objDevice);

    // The font record as the last call left it.
    const vb::LOGFONTA& FontRecord() const { return mlfFont; }

private:
    std::int32_t ScaleToPixelX(float x) const;
    std::int32_t ScaleToPixelY(float y) const;
    vb::DrawingDevice& device() const;
    void buildFont(const vb::DrawingDevice& dev);

    vb::DrawingDevice* mobjDevice = nullptr;
    float msngScaleLeft = 0;
    float msngScaleTop = 0;
    float msngPixelPerUnitX = 0;
    float msngPixelPerUnitY = 0;
    vb::LOGFONTA mlfFont;
    std::int16_t mintAngle = 0;
};
