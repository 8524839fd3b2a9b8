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

class GdiObject {
public:
    virtual ~GdiObject() = default;
    bool stock = false; // owned by a device; DeleteObject leaves it alone
};

class GdiFont : public GdiObject {
public:
    LOGFONTA lf;
    QFont font; // the face that renders it here, unrotated
};

// A device context draws on its device's surface with the font selected into it and the
// device's drawing colour, on a transparent background.
class DeviceContext {
public:
    explicit DeviceContext(DrawingDevice& device) : m_device(device) {}
    DrawingDevice& device() const { return m_device; }
    GdiFont* selectedFont() const;
    GdiObject* select(GdiObject* obj);

private:
    DrawingDevice& m_device;
    GdiObject* m_selected = nullptr; // nullptr: the device's own font is selected
};

using HDC = DeviceContext*;
using HGDIOBJ = GdiObject*;
using HFONT = GdiFont*;

struct SIZE {
    std::int32_t cx = 0;
    std::int32_t cy = 0;
};

constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;

// lfHeight > 0 asks for that cell height in pixels, < 0 for that character height, 0 a default.
HFONT CreateFontIndirectA(const LOGFONTA& lf);
// Returns the object it replaces (the device's own font the first time).
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj);
bool DeleteObject(HGDIOBJ obj);
// (x, y): top-left of the unrotated text box; the text turns about it by lfEscapement.
bool TextOutA(HDC hdc, int x, int y, const QByteArray& text, int count);
bool GetTextExtentPoint32A(HDC hdc, const QByteArray& text, int count, SIZE* size);
int GetDeviceCaps(HDC hdc, int index);

} // namespace vb
