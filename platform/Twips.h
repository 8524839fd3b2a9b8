#pragma once

#include <QRect>

class QWidget;

namespace vb {

// Screen twips per pixel (1440 twips to the inch): 15 at 96 DPI.
double TPPX();
double TPPY();

int twipsToPixelsX(double twips);
int twipsToPixelsY(double twips);
double pixelsToTwipsX(int px);
double pixelsToTwipsY(int px);

// A rectangle given in twips, as a window's design gives its controls.
QRect twipsRect(double left, double top, double width, double height);

// Places a child control at a position and size given in twips.
void placeTwips(QWidget* w, double left, double top, double width, double height);

} // namespace vb
