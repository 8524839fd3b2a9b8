#pragma once

#include <QByteArray>
#include <QFont>

#include <cstdint>

namespace vb {

class DrawingDevice;

// The 32 bytes of a face name. Access is checked: an index past the end raises error 9, as an
// over-long name does when it is copied in byte by byte.
struct FaceName32 {
    std::uint8_t bytes[32] = {};
    std::uint8_t& operator()(int i);
    std::uint8_t operator()(int i) const;
    QByteArray name() const; // up to the first zero
};

// The ANSI font description record, field for field.
struct LOGFONTA {
    std::int32_t lfHeight = 0;
    std::int32_t lfWidth = 0;
    std::int32_t lfEscapement = 0; // tenths of a degree, counter-clockwise
    std::int32_t lfOrientation = 0;
    std::int32_t lfWeight = 0;
    std::uint8_t lfItalic = 0;
    std::uint8_t lfUnderline = 0;
    std::uint8_t lfStrikeOut = 0;
    std::uint8_t lfCharSet = 0;
    std::uint8_t lfOutPrecision = 0;
    std::uint8_t lfClipPrecision = 0;
    std::uint8_t lfQuality = 0;
    std::uint8_t lfPitchAndFamily = 0;
    FaceName32 lfFaceName;
};
static_assert(sizeof(LOGFONTA) == 60, "the record keeps its Windows layout");

// A font made from a record: the record, and the face that renders it here, unrotated.
struct GdiFont {
    LOGFONTA lf;
    QFont font;
};

struct SIZE {
    std::int32_t cx = 0;
    std::int32_t cy = 0;
};

// lfHeight > 0 asks for that cell height in pixels, < 0 for that character height, 0 a default.
GdiFont CreateFontIndirectA(const LOGFONTA& lf);
// Draws on the device's surface in its drawing colour, on a transparent background. (x, y):
// top-left of the unrotated text box, in pixels; the text turns about it by lfEscapement.
bool TextOutA(DrawingDevice& dev, const GdiFont& font, int x, int y, const QByteArray& text);
// The text's advance and the font's line height, in pixels.
SIZE GetTextExtentPoint32A(const GdiFont& font, const QByteArray& text);

} // namespace vb
