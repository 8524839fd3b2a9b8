#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>

namespace vb {

// A font as the controls describe it. The name is kept as given; only rendering substitutes a
// family this system has (see renderFamily).
struct StdFont {
    QString Name = QStringLiteral("MS Sans Serif");
    float Size = 8.25f; // points
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool Strikethrough = false;
    std::int16_t Weight = 400;
    std::int16_t Charset = 0;

    void setBold(bool b) {
        Bold = b;
        Weight = b ? 700 : 400;
    }
    void setWeight(std::int16_t w) {
        Weight = w;
        Bold = w >= 550;
    }
    bool operator==(const StdFont&) const = default;
};

// A family installed here for a requested name: Windows faces map to their nearest look-alike.
QString renderFamily(const QString& name);

// A Qt font for drawing in pixels at the given dots per inch: the size in points becomes the
// character height in whole pixels, as the screen renders it.
QFont renderFont(const StdFont& f, double dpi);

// A picture object: an image, or none (an empty picture). "No object" is a null pointer.
struct StdPicture {
    QImage image;
    bool isEmpty() const { return image.isNull(); }
};
using PictureRef = std::shared_ptr<StdPicture>;

// Colours: red + 256 green + 65536 blue, or 0x80000000 + n for system colour n.
using OleColor = std::int32_t;
constexpr OleColor SystemColor(int n) {
    return static_cast<OleColor>(0x80000000u + unsigned(n));
}
constexpr OleColor RGB(int r, int g, int b) {
    return r + 256 * g + 65536 * b;
}
QColor toQColor(OleColor c);

} // namespace vb
