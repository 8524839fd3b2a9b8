#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <vector>

namespace vb {

// A list of same-sized pictures addressed by a 1-based number, as the list and toolbar
// controls use them. Pixels of the mask colour are drawn transparent.
class ImageList {
public:
    explicit ImageList(int imageWidth = 16, int imageHeight = 16);

    // The mask colour as a packed RGB value (red + 256 * green + 65536 * blue).
    quint32 maskColor() const { return m_maskColor; }
    void setMaskColor(quint32 rgb) { m_maskColor = rgb; }
    void setUseMaskColor(bool on) { m_useMaskColor = on; }

    // Adds a picture (scaled to the list's size when it differs) and returns its number.
    int add(const QImage& picture);
    int count() const { return static_cast<int>(m_images.size()); }

    // The picture with the mask colour made transparent; throws VbError 9 for a bad number.
    QPixmap picture(int index1) const;
    QIcon icon(int index1) const;

private:
    int m_width;
    int m_height;
    quint32 m_maskColor = 0xC0C0C0;
    bool m_useMaskColor = true;
    std::vector<QImage> m_images;
};

} // namespace vb
