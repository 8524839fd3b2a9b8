#include "platform/Events.h"
#include "core/VbError.h"
#include "platform/testing/GuiTestSupport.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs `deliver` and gives the text the fatal path reported, or "" when it never ran.
QString fatalTextOf(const std::function<void()>& deliver) {
    try {
        deliver();
    } catch (const vbtest::FatalCalled& f) {
        return f.text;
    }
    return {};
}

} // namespace

// The windows connect their handlers with no guard of their own: an error escaping a handler,
// however the handler was reached, must end in the critical box and the program's end.
TEST(ApplicationGuard, AnErrorEscapingAHandlerIsFatalHoweverItArrives) {
    struct Case {
        const char* what;
        // Reaches `handler` from the event loop; `ran` turns true once it has run.
        std::function<void(QWidget& window, const std::function<void()>& handler, const bool& ran)>
            deliver;
    };
    const Case cases[] = {
        {"a click on a button (direct connection, mouse event)",
         [](QWidget& window, const std::function<void()>& handler, const bool& ran) {
             auto* button = new QPushButton(QStringLiteral("Esegui"), &window);
             QObject::connect(button, &QPushButton::clicked, &window, handler);
             window.show();
             (void)ran;
             QTest::mouseClick(button, Qt::LeftButton);
         }},
        {"a zero-time single shot",
         [](QWidget& window, const std::function<void()>& handler, const bool& ran) {
             QTimer::singleShot(0, &window, handler);
             (void)QTest::qWaitFor([&ran] { return ran; }, 10000);
         }},
        {"a timer's timeout",
         [](QWidget& window, const std::function<void()>& handler, const bool& ran) {
             auto* timer = new QTimer(&window);
             timer->setSingleShot(true);
             QObject::connect(timer, &QTimer::timeout, &window, handler);
             timer->start(1);
             (void)QTest::qWaitFor([&ran] { return ran; }, 10000);
         }},
        {"a queued call",
         [](QWidget& window, const std::function<void()>& handler, const bool& ran) {
             QMetaObject::invokeMethod(&window, handler, Qt::QueuedConnection);
             (void)QTest::qWaitFor([&ran] { return ran; }, 10000);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vbtest::MsgBoxRecorder boxes;
        QWidget window;
        bool ran = false;
        const QString text = fatalTextOf([&] {
            c.deliver(
                window,
                [&ran] {
                    ran = true;
                    throw vb::VbError(vb::ErrSubscript);
                },
                ran);
        });
        EXPECT_TRUE(ran);
        EXPECT_EQ(text, QStringLiteral("9- Indice non incluso nell'intervallo"));
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, text);
        EXPECT_EQ(boxes.boxes[0].icon, vb::MsgIcon::Critical);
    }
}
