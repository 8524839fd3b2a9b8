/*
 * Renders Windows-style font records and text through Qt. `CreateFontIndirectA` turns a record
 * into a QFont and keeps both, because `TextOutA` still needs the record's escapement while
 * measuring uses the QFont alone. Text bytes are read as Latin-1 throughout.
 */
#include "platform/Gdi.h"

#include "core/VbError.h"
#include "platform/DrawingDevice.h"
#include "platform/StdFont.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace vb {

std::uint8_t& FaceName32::operator()(int i) {
    if (i < 0 || i >= 32)
        throw VbError(ErrSubscript);
    return bytes[i];
}

std::uint8_t FaceName32::operator()(int i) const {
    if (i < 0 || i >= 32)
        throw VbError(ErrSubscript);
    return bytes[i];
}

QByteArray FaceName32::name() const {
    int n = 0;
    // A name that fills all 32 bytes has no zero, so the length is tested before the byte.
    while (n < 32 && bytes[n] != 0)
        ++n;
    return QByteArray(reinterpret_cast<const char*>(bytes), n);
}

GdiFont CreateFontIndirectA(const LOGFONTA& lf) {
    QFont q(renderFamily(QString::fromLatin1(lf.lfFaceName.name())));
    // A weight of 0 or less becomes 400, and larger ones are capped at 1000, Qt's upper limit.
    q.setWeight(static_cast<QFont::Weight>(lf.lfWeight > 0 ? std::min(lf.lfWeight, 1000) : 400));
    q.setItalic(lf.lfItalic != 0);
    q.setUnderline(lf.lfUnderline != 0);
    q.setStrikeOut(lf.lfStrikeOut != 0);
    if (lf.lfHeight < 0) {
        q.setPixelSize(-lf.lfHeight);
    } else {
        // A positive height is the whole cell: find the character size that fills it.
        const int cell = lf.lfHeight > 0 ? lf.lfHeight : 16;
        q.setPixelSize(cell);
        // Scales the size by cell / h, rounded: a cell of 16 whose font measures 19 gives (256 +
        // 9) / 19 = 13 pixels.
        const int h = QFontMetrics(q).height();
        if (h > 0 && h != cell)
            q.setPixelSize(std::max(1, (cell * cell + h / 2) / h));
    }
    return GdiFont{lf, q};
}

bool TextOutA(DrawingDevice& dev, const GdiFont& font, int x, int y, const QByteArray& text) {
    QImage& img = dev.surface();
    if (img.isNull())
        return false;
    {
        // The inner block ends the painter before `surfaceChanged` is called, so drawing on the
        // image is complete by then.
        QPainter p(&img);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.setFont(font.font);
        p.setPen(toQColor(dev.ForeColor()));
        p.translate(x, y);
        const QFontMetrics fm(font.font);
        if (font.lf.lfEscapement == 0) {
            // Qt places text by its baseline; adding the ascent makes y the top of the box.
            p.drawText(0, fm.ascent(), QString::fromLatin1(text));
        } else {
            // Turned text is filled from the glyphs' outlines: every system's font engine
            // gives those alike, where turned glyphs drawn by the engine itself land
            // differently (under Wine, well below their place).
            p.setRenderHint(QPainter::Antialiasing, true);
            // Qt turns clockwise for positive angles, hence the minus: 900 tenths become -90
            // degrees, text reading upwards.
            p.rotate(-font.lf.lfEscapement / 10.0);
            QPainterPath path;
            path.addText(0, fm.ascent(), font.font, QString::fromLatin1(text));
            p.fillPath(path, toQColor(dev.ForeColor()));
        }
    }
    dev.surfaceChanged();
    return true;
}

SIZE GetTextExtentPoint32A(const GdiFont& font, const QByteArray& text) {
    const QFontMetrics fm(font.font);
    return SIZE{fm.horizontalAdvance(QString::fromLatin1(text)), fm.height()};
}

} // namespace vb
