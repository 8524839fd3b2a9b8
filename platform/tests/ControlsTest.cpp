#include "platform/Controls.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A label sized to its caption, as one made afresh sizes it.
QSize freshSize(const QString& caption, const std::function<void(vb::Label&)>& setup) {
    vb::Label fresh;
    fresh.setAutoSize(true);
    setup(fresh);
    fresh.setCaption(QStringLiteral("-"));
    fresh.setCaption(caption);
    return fresh.size();
}

} // namespace

// A label sized to its caption keeps the sizes it measured: a caption that comes back gets the
// size a fresh measure gives, also after the font, the frame or the margin changed meanwhile.
TEST(Label, AnAutomaticSizeIsTheMeasuredOneForEveryCaption) {
    struct Step {
        const char* caption;
        std::function<void(vb::Label&)> change;
    };
    const auto nothing = [](vb::Label&) {};
    const auto bold = [](vb::Label& l) { l.setFont(vb::formFont(9.75, true)); };
    const auto framed = [](vb::Label& l) { l.setBorderSingle(true); };
    const auto margin = [](vb::Label& l) { l.setMargin(3); };
    const Step steps[] = {
        {"Bari", nothing}, {"", nothing}, {"Nazionale", nothing}, {"Bari", nothing},
        {"Bari", bold},    {"", nothing}, {"Bari", nothing},      {"Nazionale", framed},
        {"Bari", nothing}, {"", margin},  {"Nazionale", nothing}, {"Bari", nothing},
    };
    vb::Label label;
    label.setAutoSize(true);
    std::vector<std::function<void(vb::Label&)>> done;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.caption);
        s.change(label);
        done.push_back(s.change);
        label.setCaption(QStringLiteral("-")); // every step sets its caption anew
        label.setCaption(QString::fromUtf8(s.caption));
        EXPECT_EQ(label.size(), freshSize(QString::fromUtf8(s.caption), [&](vb::Label& f) {
                      for (const auto& c : done)
                          c(f);
                  }));
    }
}
