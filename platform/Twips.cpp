/*
 * Converts between twips and whole pixels at the primary screen's logical resolution, which is
 * read again on each call. Controls are placed through the same conversions.
 */
#include "platform/Twips.h"

#include "core/VbMath.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace vb {

namespace {
// With no screen, or one reporting no positive resolution, 96 stands in, so the divisions by this
// value never meet zero.
double logicalDpi(bool horizontal) {
    const QScreen* s = QGuiApplication::primaryScreen();
    if (!s)
        return 96.0;
    const double dpi = horizontal ? s->logicalDotsPerInchX() : s->logicalDotsPerInchY();
    return dpi > 0 ? dpi : 96.0;
}
} // namespace

double TPPX() {
    return 1440.0 / logicalDpi(true);
}
double TPPY() {
    return 1440.0 / logicalDpi(false);
}

int twipsToPixelsX(double twips) {
    return nearest(twips / TPPX());
}
int twipsToPixelsY(double twips) {
    return nearest(twips / TPPY());
}
double pixelsToTwipsX(int px) {
    return px * TPPX();
}
double pixelsToTwipsY(int px) {
    return px * TPPY();
}

// Position and size round separately: at 96 DPI, left 100 and width 100 both become 7 pixels.
QRect twipsRect(double left, double top, double width, double height) {
    return QRect(twipsToPixelsX(left), twipsToPixelsY(top), twipsToPixelsX(width),
                 twipsToPixelsY(height));
}

void placeTwips(QWidget* w, double left, double top, double width, double height) {
    w->setGeometry(twipsRect(left, top, width, height));
}

} // namespace vb
