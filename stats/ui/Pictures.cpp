/*
 * Paints the small pictures in code, each on a transparent square of fixed size with coordinates
 * in its pixels, where later strokes cover earlier ones. The window icon is instead asked of the
 * platform code by its identifier.
 */
#include "stats/ui/Pictures.h"

#include "platform/ProgramIcon.h"

#include <QPainter>
#include <QPainterPath>

namespace {
// A new QPixmap has undefined content, so it must be filled before painting.
QPixmap blank(int size) {
    QPixmap p(size, size);
    p.fill(Qt::transparent);
    return p;
}
} // namespace

QPixmap ImmagineSpunta32() {
    QPixmap pm = blank(32);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath tick;
    tick.moveTo(5, 17);
    tick.lineTo(13, 25);
    tick.lineTo(27, 7);
    // The same path twice: the 3.5 stroke over the 6 one leaves a dark rim of 1.25 pixels on each
    // side.
    p.setPen(QPen(QColor(0, 110, 0), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick);
    p.setPen(QPen(QColor(40, 190, 40), 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick);
    return pm;
}

QPixmap ImmagineEsporta16() {
    QPixmap pm = blank(16);
    QPainter p(&pm);
    // A sheet with grid rows...
    p.setPen(QColor(90, 90, 90));
    // Sheet and rows come before antialiasing is turned on, which keeps their straight lines
    // sharp.
    p.setBrush(Qt::white);
    p.drawRect(1, 1, 10, 13);
    p.setPen(QColor(0, 128, 0));
    // Rows at y 4, 7 and 10.
    for (int y = 4; y <= 12; y += 3)
        p.drawLine(3, y, 9, y);
    // ...and an arrow leaving it.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 90, 200));
    QPolygonF arrow;
    arrow << QPointF(8, 9) << QPointF(12, 9) << QPointF(12, 6.5) << QPointF(15.5, 10.5)
          << QPointF(12, 14.5) << QPointF(12, 12) << QPointF(8, 12);
    p.drawPolygon(arrow);
    return pm;
}

QIcon ImmagineIconaVantero() {
    return vb::programIcon(QStringLiteral("io.github.orvalis.Vantero"));
}

QPixmap ImmagineVerifica16() {
    QPixmap pm = blank(16);
    QPainter p(&pm);
    p.setPen(QColor(150, 150, 150));
    p.drawLine(1, 1, 1, 14);
    p.drawLine(1, 14, 15, 14);
    p.setRenderHint(QPainter::Antialiasing);
    // The method's curve over chance's.
    p.setPen(QPen(QColor(230, 120, 0), 1.6));
    // Both curves start at (2, 13); the blue one, painted last, lies on top and ends higher, at y
    // 3 against 7.
    p.drawPolyline(QPolygonF{{2, 13}, {6, 10}, {10, 8}, {14, 7}});
    p.setPen(QPen(QColor(0, 0, 200), 1.6));
    p.drawPolyline(QPolygonF{{2, 13}, {5, 8}, {9, 5}, {14, 3}});
    return pm;
}
