/*
 * Stores pictures at one common size and applies the mask colour only when a picture is fetched,
 * so a later change of mask also affects pictures already added.
 */
#include "platform/ImageList.h"

#include "core/VbError.h"

namespace vb {

namespace {
// A packed RGB value (red + 256 * green + 65536 * blue) as a colour.
QColor rgbToColor(quint32 rgb) {
    return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}
} // namespace

ImageList::ImageList(int imageWidth, int imageHeight)
    : m_width(imageWidth), m_height(imageHeight) {}

int ImageList::add(const QImage& picture) {
    QImage img = picture.convertToFormat(QImage::Format_ARGB32);
    // Fast scaling blends no neighbouring pixels, so mask-coloured areas keep the exact colour
    // `picture` compares with.
    if (img.width() != m_width || img.height() != m_height)
        img = img.scaled(m_width, m_height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    m_images.push_back(img);
    return count();
}

QPixmap ImageList::picture(int index1) const {
    if (index1 < 1 || index1 > count())
        throw VbError(ErrSubscript);
    // A copy: writing through scanLine detaches it and leaves the stored picture unmasked.
    QImage img = m_images[std::size_t(index1 - 1)];
    if (m_useMaskColor) {
        const QRgb mask = rgbToColor(m_maskColor).rgb();
        for (int y = 0; y < img.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            // Alpha is forced to opaque for the comparison, so only red, green and blue decide; 0
            // is fully transparent.
            for (int x = 0; x < img.width(); ++x)
                if ((line[x] | 0xFF000000u) == mask)
                    line[x] = 0;
        }
    }
    return QPixmap::fromImage(img);
}

QIcon ImageList::icon(int index1) const {
    return QIcon(picture(index1));
}

} // namespace vb
