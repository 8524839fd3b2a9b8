#include "platform/Gdi.h"

#include "platform/DrawingDevice.h"
#include "platform/StdFont.h"
#include "core/VbError.h"

#include <QFontMetrics>
#include <QPainter>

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
    while (n < 32 && bytes[n] != 0)
        ++n;
    return QByteArray(reinterpret_cast<const char*>(bytes), n);
}

GdiFont* DeviceContext::selectedFont() const {
    if (auto* f = dynamic_cast<GdiFont*>(m_selected))
        return f;
    return &m_device.stockFont();
}

GdiObject* DeviceContext::select(GdiObject* obj) {
    GdiObject* prev = selectedFont();
    m_selected = obj == &m_device.stockFont() ? nullptr : obj;
    return prev;
}

HFONT CreateFontIndirectA(const LOGFONTA& lf) {
    auto* f = new GdiFont;
    f->lf = lf;
    QFont q(renderFamily(QString::fromLatin1(lf.lfFaceName.name())));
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
        const int h = QFontMetrics(q).height();
        if (h > 0 && h != cell)
            q.setPixelSize(std::max(1, (cell * cell + h / 2) / h));
    }
    f->font = q;
    return f;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj) {
    if (!hdc || !obj)
        return nullptr;
    return hdc->select(obj);
}

bool DeleteObject(HGDIOBJ obj) {
    if (!obj || obj->stock)
        return false;
    delete obj;
    return true;
}

bool TextOutA(HDC hdc, int x, int y, const QByteArray& text, int count) {
    if (!hdc)
        return false;
    const GdiFont* f = hdc->selectedFont();
    DrawingDevice& dev = hdc->device();
    QImage& img = dev.surface();
    if (img.isNull())
        return false;
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.setFont(f->font);
        p.setPen(toQColor(dev.ForeColor()));
        p.translate(x, y);
        p.rotate(-f->lf.lfEscapement / 10.0);
        const QFontMetrics fm(f->font);
        p.drawText(0, fm.ascent(), QString::fromLatin1(text.left(std::max(0, count))));
    }
    dev.surfaceChanged();
    return true;
}

bool GetTextExtentPoint32A(HDC hdc, const QByteArray& text, int count, SIZE* size) {
    if (!hdc || !size)
        return false;
    const QFontMetrics fm(hdc->selectedFont()->font);
    size->cx = fm.horizontalAdvance(QString::fromLatin1(text.left(std::max(0, count))));
    size->cy = fm.height();
    return true;
}

int GetDeviceCaps(HDC hdc, int index) {
    if (!hdc)
        return 0;
    switch (index) {
    case LOGPIXELSX:
        return static_cast<int>(hdc->device().dpiX() + 0.5);
    case LOGPIXELSY:
        return static_cast<int>(hdc->device().dpiY() + 0.5);
    default:
        return 0;
    }
}

} // namespace vb
