/*
 * Builds a chart for a test and predicts where its parts should land, so drawn pixels can be
 * compared with positions worked out separately. newChart gives a shown control. expectedArea then
 * derives the plot rectangle in twips from the chart's current properties and its surface's text
 * measures, gridX and gridY map axis values into that rectangle, and px and py turn twips into
 * pixels. An Area holds for the settings it was computed from, so recompute it after changing a
 * range, heading, legend or size.
 */
#pragma once

#include "chart/KwGraficoXY.h"
#include "core/VbMath.h"
#include "platform/Twips.h"

#include <QImage>

#include <gtest/gtest.h>

#include <memory>

namespace charttest {

inline QColor rgb(vb::OleColor c) {
    return vb::toQColor(c);
}

// A chart as a window places it: initialised as a new control, given a size and shown, so the
// first resize draws it.
inline std::unique_ptr<KwGraficoXY> newChart(int w = 500, int h = 300) {
    auto chart = std::make_unique<KwGraficoXY>();
    chart->InitProperties();
    chart->setGeometry(0, 0, w, h);
    chart->show();
    return chart;
}

inline int px(double twips) {
    return vb::nearest(twips / vb::TPPX());
}
inline int py(double twips) {
    return vb::nearest(twips / vb::TPPY());
}

// The plot area in twips as the layout rules place it, from the surface's own text measures.
struct Area {
    int left, top, right, bottom;
};

// titleBandTwips matters just when a title is set; with the default 0 the returned top is then 0
// and only the other sides are usable.
inline Area expectedArea(KwGraficoXY& c, double titleBandTwips = 0) {
    vb::PictureBox& pic = c.PicGrafBox();
    const double tx = vb::TPPX(), ty = vb::TPPY();
    // The left margin is as wide as ValoreMaxY written in zeros: 100 gives "000", 2 gives "0".
    // ValoreMinY plays no part.
    const QString zeros(QString::number(c.ValoreMaxY()).size(), '0');
    const int baseL = vb::nearest(2 * tx + pic.TextWidth(zeros));
    const int baseB = vb::nearest(2 * ty + pic.TextHeight("0"));
    Area a;
    a.left = c.IntestazioneY().isEmpty() ? baseL : vb::nearest(pic.TextWidth("W") + baseL);
    a.top = c.Titolo().isEmpty() ? vb::nearest(pic.TextHeight("0")) : vb::nearest(titleBandTwips);
    a.right =
        c.MostraLegenda()
            ? vb::nearest(pic.ScaleWidth() - (pic.TextWidth(QString(c.LenCaratteriLegenda(), 'W')) +
                                              vb::nearest(15 * tx) + 4 * tx))
            : vb::nearest(pic.ScaleWidth() - 2 * tx);
    a.bottom = c.IntestazioneX().isEmpty()
                   ? vb::nearest(pic.ScaleHeight() - baseB)
                   : vb::nearest(pic.ScaleHeight() - baseB - pic.TextHeight("W"));
    return a;
}

// With left 600, right 4600 and a range of -100 to 100 the scale is 20, so -90 lands at 800.
inline int gridX(const KwGraficoXY& c, const Area& a, int v) {
    const double scale = double(a.right - a.left) / (c.ValoreMaxX() - c.ValoreMinX());
    return a.left + vb::nearest((v - c.ValoreMinX()) * scale);
}

inline int gridY(const KwGraficoXY& c, const Area& a, int v) {
    const double scale = double(a.bottom - a.top) / (c.ValoreMaxY() - c.ValoreMinY());
    return a.bottom - vb::nearest((v - c.ValoreMinY()) * scale);
}

// The bounding box of the pixels that match.
template <typename Pred> QRect inkBox(const QImage& img, const QRect& region, Pred match) {
    // The box starts null and stays null when nothing matches, so callers can test isNull().
    // Region pixels outside the image are skipped.
    QRect box;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            if (img.rect().contains(x, y) && match(img.pixelColor(x, y)))
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

inline bool bluish(const QColor& c) {
    return c.blue() - std::max(c.red(), c.green()) > 40;
}
inline bool reddish(const QColor& c) {
    return c.red() - std::max(c.blue(), c.green()) > 40;
}

} // namespace charttest
