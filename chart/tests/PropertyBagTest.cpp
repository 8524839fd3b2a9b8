// The property bag: defaults, the text form and value conversions.
#include "platform/PropertyBag.h"
#include "core/VbError.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

// Each key is written with a value and a default, and the bag's key list then shows which writes
// were kept. F stays because 5 differs from 100.
TEST(PropertyBag, AKeyEqualToItsDefaultIsLeftOut) {
    vb::PropertyBag bag;
    bag.WriteProperty("A", 100, 100);
    bag.WriteProperty("B", 8.0f, 8); // numbers compare by value
    bag.WriteProperty("C", QString(), QString());
    bag.WriteProperty("D", true, true);
    // A picture object holding no image counts as equal to the empty default, so E is not stored.
    bag.WriteProperty("E", QVariant::fromValue(std::make_shared<vb::StdPicture>()), QVariant());
    bag.WriteProperty("F", 5, 100);
    bag.WriteProperty("G", "0", "0");
    // A font is stored even when it equals its default, which is why "Font" is among the expected
    // keys.
    bag.WriteProperty("Font", QVariant::fromValue(vb::StdFont{}),
                      QVariant::fromValue(vb::StdFont{}));
    EXPECT_EQ(bag.keys(), (QStringList{"F", "Font"}));
    EXPECT_EQ(bag.ReadProperty("f", 1).toInt(), 5); // any case
    // A was never stored, so this 100 is the default passed to the read: a reader must pass the
    // same default as the writer.
    EXPECT_EQ(bag.ReadProperty("A", 100).toInt(), 100);
}

TEST(PropertyBag, TextFormRoundTrip) {
    vb::PropertyBag bag;
    vb::StdFont f{"Courier, \"New\"", 9.75f};
    f.Italic = true;
    f.setWeight(600);
    // One pixel differs from the fill, so a shifted or flipped image would not compare equal.
    QImage img(4, 3, QImage::Format_RGB32);
    img.fill(QColor(1, 2, 3));
    img.setPixelColor(2, 1, QColor(200, 100, 50));
    // The lowest 32-bit value is spelled as a subtraction because 2147483648 does not fit an int.
    bag.WriteProperty("L", -2147483647 - 1, 0);
    // 0.1f has no exact binary form, so the text must carry enough digits to give back the
    // identical float.
    bag.WriteProperty("S", 0.1f, 0.0f);
    bag.WriteProperty("T", QString("a \"b\" \\ c\r\nd\te = f ; g"), QString());
    // The default is true so that false gets stored; with a default of false the key would be
    // missing.
    bag.WriteProperty("B", false, true);
    bag.WriteProperty("Font", QVariant::fromValue(f));
    bag.WriteProperty("Picture",
                      QVariant::fromValue(std::make_shared<vb::StdPicture>(vb::StdPicture{img})));
    const vb::PropertyBag back = vb::PropertyBag::fromText(bag.toText());
    EXPECT_EQ(back.keys(), bag.keys());
    EXPECT_EQ(vb::bagLong(back.ReadProperty("L")), -2147483647 - 1);
    EXPECT_EQ(vb::bagSingle(back.ReadProperty("S")), 0.1f);
    EXPECT_EQ(vb::bagText(back.ReadProperty("T")), "a \"b\" \\ c\r\nd\te = f ; g");
    EXPECT_FALSE(vb::bagBool(back.ReadProperty("B")));
    EXPECT_EQ(vb::bagFont(back.ReadProperty("Font")), f);
    // QImage equality also compares pixel formats, so the picture read back is brought to the
    // format of img first.
    EXPECT_EQ(
        vb::bagPicture(back.ReadProperty("Picture"))->image.convertToFormat(QImage::Format_RGB32),
        img);
}

TEST(PropertyBag, ConversionsRaiseOverflowAndTypeMismatch) {
    const vb::PropertyBag bag = vb::PropertyBag::fromText(
        "; a comment\nBig = 40000\nText = \"abc\"\nNum = \"12\"\nHuge = 3000000000\n");
    EXPECT_EQ(vb::bagLong(bag.ReadProperty("Num")), 12);
    EXPECT_EQ(vb::bagLong(bag.ReadProperty("Big")), 40000);
    // Gives the number of the VbError that fn raises, or 0 when it raises none, so a missing error
    // fails the comparison.
    const auto number = [](auto fn) {
        try {
            fn();
        } catch (const vb::VbError& e) {
            return e.number();
        }
        return 0;
    };
    // 40000 exceeds the 16-bit limit of 32767, though bagLong accepts it above; 3000000000 exceeds
    // the 32-bit limit of 2147483647.
    EXPECT_EQ(number([&] { vb::bagInteger(bag.ReadProperty("Big")); }), 6);
    EXPECT_EQ(number([&] { vb::bagLong(bag.ReadProperty("Huge")); }), 6);
    EXPECT_EQ(number([&] { vb::bagLong(bag.ReadProperty("Text")); }), 13);
    EXPECT_EQ(number([&] { vb::bagFont(bag.ReadProperty("Num")); }), 13);
    EXPECT_EQ(number([&] { vb::PropertyBag::fromText("Bad line\n"); }), 380);
    EXPECT_EQ(number([&] { vb::PropertyBag::fromText("T = \"open\n"); }), 380);
}

// A line is a name, '=' and a value, with blanks around each; anything else is refused.
TEST(PropertyBag, LinesAreANameAnEqualsSignAndAValue) {
    for (const auto& [line, name, value] : {
             std::tuple("A=1", "A", "1"),
             std::tuple("  _x9 \t=\t 2  \r", "_x9", "2"),
             std::tuple("Titolo = \"a = b ; c\"", "Titolo", "a = b ; c"),
             std::tuple("Vuoto = \"\"", "Vuoto", ""),
         }) {
        SCOPED_TRACE(line);
        const vb::PropertyBag bag = vb::PropertyBag::fromText(QString::fromUtf8(line));
        EXPECT_EQ(bag.keys(), QStringList{QString::fromUtf8(name)});
        EXPECT_EQ(vb::bagText(bag.ReadProperty(QString::fromUtf8(name))), QString::fromUtf8(value));
    }
    // Refused in turn: a leading digit, a blank inside the name, no name, no equals sign, a
    // hyphen, a name alone and a non-ASCII letter.
    for (const char* line : {"9a = 1", "a b = 1", "= 1", "a 1", "a-b = 1", "a", "\xc3\xa8 = 1"}) {
        SCOPED_TRACE(line);
        int number = 0;
        try {
            vb::PropertyBag::fromText(QString::fromUtf8(line));
        } catch (const vb::VbError& e) {
            number = e.number();
        }
        EXPECT_EQ(number, vb::ErrInvalidProperty);
    }
}

} // namespace
