#pragma once

#include "platform/StdFont.h"

#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>

Q_DECLARE_METATYPE(vb::StdFont)
Q_DECLARE_METATYPE(vb::PictureRef)

namespace vb {

// The named values a window's design stores for one control. Values: integers, single and
// double numbers, booleans, texts, fonts (StdFont) and pictures (PictureRef); an invalid
// QVariant is "no object".
class PropertyBag {
public:
    // The stored value, or defaultValue when the bag has none under that name (any case).
    QVariant ReadProperty(const QString& name, const QVariant& defaultValue = {}) const;
    // Stores value, or leaves the key out when it equals defaultValue. A font is always stored
    // (a control's font object is never the default object itself); a picture only when it
    // holds an image.
    void WriteProperty(const QString& name, const QVariant& value,
                       const QVariant& defaultValue = {});

    bool contains(const QString& name) const;
    QStringList keys() const;

    // The readable form, one "Key = value" a line, in the order written:
    //   ValoreMinX = 0 | Titolo = "a ""b"" \\ c\n" | FontSize = 8.25 | MostraLegenda = False
    //   Font = Font("MS Sans Serif", 8.25, 400, False, False, False, 0)
    //   Picture = Picture("<base64 PNG>")
    // Blank lines and lines starting with ';' or '#' are ignored. A line that cannot be read
    // raises error 380 with the line in the description.
    QString toText() const;
    static PropertyBag fromText(const QString& text);

private:
    QList<QPair<QString, QVariant>> m_items;
};

// Conversions of bag values to property types: overflow 6, type mismatch 13.
std::int32_t bagLong(const QVariant& v);
std::int16_t bagInteger(const QVariant& v);
float bagSingle(const QVariant& v);
bool bagBool(const QVariant& v);
QString bagText(const QVariant& v);
StdFont bagFont(const QVariant& v);
PictureRef bagPicture(const QVariant& v);

// What the container offers a control it hosts: whether it runs the application (false in
// the design environment), and the change notification by bag key.
struct ControlSite {
    bool UserMode = true;
    std::function<void(const QString& key)> PropertyChanged;
};

} // namespace vb
