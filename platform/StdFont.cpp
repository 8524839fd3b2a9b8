#include "platform/StdFont.h"

#include "core/VbMath.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHash>
#include <QPalette>

namespace vb {

namespace {
bool installed(const QString& family) {
    static const QStringList all = QFontDatabase::families();
    return all.contains(family, Qt::CaseInsensitive) && QFontDatabase::isSmoothlyScalable(family);
}

QString lookupFamily(const QString& name) {
    const QString n = name.trimmed().toLower();
    auto first = [](std::initializer_list<const char*> families) {
        for (const char* f : families)
            if (installed(QString::fromLatin1(f)))
                return QString::fromLatin1(f);
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    };
    // Windows still lists MS Sans Serif, but as a bitmap face in a few sizes: its TrueType
    // successor has the same metrics and scales with the display.
    if (n == "ms sans serif")
        return first({"Microsoft Sans Serif", "Tahoma", "Liberation Sans", "DejaVu Sans"});
    if (installed(name))
        return name;
    if (n == "arial" || n == "helvetica")
        return first({"Liberation Sans", "DejaVu Sans"});
    if (n == "times new roman" || n == "times")
        return first({"Liberation Serif", "DejaVu Serif"});
    if (n == "courier new" || n == "courier")
        return first({"Liberation Mono", "DejaVu Sans Mono"});
    // MS Sans Serif, Tahoma, Verdana and every other unknown face: the sans-serif whose
    // metrics are closest, so designed widths still hold their texts.
    return first({"Liberation Sans", "DejaVu Sans"});
}
} // namespace

QString renderFamily(const QString& name) {
    // Asking the font database is slow; every text drawn asks.
    static QHash<QString, QString> known;
    auto it = known.constFind(name);
    if (it == known.constEnd())
        it = known.insert(name, lookupFamily(name));
    return *it;
}

QFont renderFont(const StdFont& f, double dpi) {
    QFont q(renderFamily(f.Name));
    q.setPixelSize(std::max(1, nearest(f.Size * dpi / 72.0)));
    q.setWeight(static_cast<QFont::Weight>(std::clamp<int>(f.Weight, 1, 1000)));
    q.setItalic(f.Italic);
    q.setUnderline(f.Underline);
    q.setStrikeOut(f.Strikethrough);
    q.setStyleStrategy(QFont::PreferDefault);
    return q;
}

QColor toQColor(OleColor c) {
    const auto u = static_cast<std::uint32_t>(c);
    if (u & 0x80000000u) {
        const QPalette pal = QApplication::palette();
        switch (u & 0xFFu) {
        case 5:
            return pal.color(QPalette::Base); // window background
        case 8:
            return pal.color(QPalette::Text); // window text
        case 15:
            return pal.color(QPalette::Button); // button face
        case 16:
            return pal.color(QPalette::Dark); // button shadow
        case 18:
            return pal.color(QPalette::ButtonText); // button text
        case 20:
            return pal.color(QPalette::Light); // button highlight
        case 13:
            return pal.color(QPalette::Highlight); // selected item
        case 14:
            return pal.color(QPalette::HighlightedText); // selected text
        default:
            return pal.color(QPalette::Window);
        }
    }
    return QColor(u & 0xFF, (u >> 8) & 0xFF, (u >> 16) & 0xFF);
}

} // namespace vb
