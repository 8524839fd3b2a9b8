/*
 * Draws the up arrow pixel by pixel and gets the down arrow by flipping it, so both share one
 * shape.
 */
#include "sortlist/ui/FrecceOrdinamento.h"

#include <QColor>
#include <QImage>

namespace sortlist {

namespace {

constexpr quint32 kMaschera = 12632256; // 192, 192, 192
const QColor kGrigio(160, 160, 164);

// An arrow pointing up: a head 6 pixels wide over a shaft 2 pixels wide, centred.
QImage frecciaSu() {
    QImage img(16, 16, QImage::Format_RGB32);
    // Must equal kMaschera, 192 * (1 + 256 + 65536) = 12632256, or the background would not be
    // transparent.
    img.fill(QColor(192, 192, 192));
    const int head[3][2] = {{7, 8}, {6, 9}, {5, 10}};
    for (int r = 0; r < 3; ++r)
        for (int x = head[r][0]; x <= head[r][1]; ++x)
            img.setPixelColor(x, 4 + r, kGrigio);
    for (int y = 7; y <= 11; ++y)
        for (int x = 7; x <= 8; ++x)
            img.setPixelColor(x, y, kGrigio);
    return img;
}

} // namespace

vb::ImageList CreaImageListFrecce() {
    vb::ImageList list(16, 16);
    list.setMaskColor(kMaschera);
    list.setUseMaskColor(true);
    const QImage su = frecciaSu();
    list.add(su);
    // Flipping maps row y to 15 - y: rows 4..11 stay within 4..11, so both arrows sit level.
    list.add(su.mirrored(false, true));
    return list;
}

} // namespace sortlist
