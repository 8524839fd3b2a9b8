#include "platform/testing/GuiTestSupport.h"
#include "stats/ui/Form1.h"

#include <QTest>

#include <gtest/gtest.h>

// The main window's handlers carry no guard of their own: an error escaping one after a real
// click reaches the application's guard, which shows the critical box and ends the program
// (here the test seam, which throws instead of ending).
TEST(GuardiaApplicazione, AnErrorEscapingAHandlerOfTheMainWindowIsFatal) {
    vbtest::MsgBoxRecorder boxes;
    // Not loaded: the draw label holds no number yet, so the wheel toggle's handler, which
    // reads it, fails with a type mismatch.
    vantero::Form1 form;
    form.show();
    QString fatal;
    try {
        QTest::mouseClick(form.ChkRuota[1], Qt::LeftButton);
    } catch (const vbtest::FatalCalled& f) {
        fatal = f.text;
    }
    EXPECT_EQ(fatal, QStringLiteral("13- Tipo non corrispondente"));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, fatal);
    EXPECT_EQ(boxes.boxes[0].icon, vb::MsgIcon::Critical);
}
