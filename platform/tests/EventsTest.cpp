#include "platform/Events.h"
#include "core/VbError.h"
#include "platform/FramePacer.h"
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
        // The error, the handler it escaped (the window holding it), and what comes next.
        EXPECT_TRUE(text.startsWith(QStringLiteral("9- Indice non incluso nell'intervallo\n\n"
                                                   "Errore non previsto in: QWidget")))
            << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral("Il programma verrà chiuso.")));
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, text);
        EXPECT_EQ(boxes.boxes[0].icon, vb::MsgIcon::Critical);
    }
}

// The program adds where the user's data is; the addition is asked for once, and a failure in it
// still leaves the error itself to be reported.
TEST(ApplicationGuard, TheProgramsContextJoinsTheFatalMessage) {
    struct Case {
        const char* what;
        std::function<QString()> context;
        QString expectedMiddle;
    };
    const Case cases[] = {
        {"a context", [] { return QStringLiteral("Le 3 righe sono nel file \"x.csv\"."); },
         QStringLiteral("\n\nLe 3 righe sono nel file \"x.csv\".\n\n")},
        {"a context that fails", []() -> QString { throw vb::VbError(vb::ErrFileNotFound); },
         QStringLiteral("\n\n")},
        {"nothing to add", [] { return QString(); }, QStringLiteral("\n\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vbtest::MsgBoxRecorder boxes;
        int asked = 0;
        vb::setFatalContext([&] {
            ++asked;
            return c.context();
        });
        QString text;
        try {
            vb::reportFatal(QStringLiteral("5- Chiamata di routine non valida"));
        } catch (const vbtest::FatalCalled& f) {
            text = f.text;
        }
        vb::setFatalContext({});
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(text, QStringLiteral("5- Chiamata di routine non valida") + c.expectedMiddle +
                            QStringLiteral("Il programma verrà chiuso."));
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, text);
    }
}

namespace {
// A widget that counts its paints.
struct Dipinto : QWidget {
    using QWidget::QWidget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};
} // namespace

// While a pacer holds a window, its events still run but its repaints wait for the frame: one
// paint however many updates came, none before it is due, the rest when the pacer goes. Other
// windows paint as usual meanwhile.
TEST(FramePacer, RepaintsWaitForTheFrameWhileEventsRun) {
    QWidget window;
    window.resize(200, 100);
    auto* child = new Dipinto(&window);
    child->setGeometry(10, 10, 50, 50);
    Dipinto other;
    other.resize(50, 50);
    window.show();
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    QCoreApplication::processEvents();
    child->paints = 0;
    other.paints = 0;

    bool timerRan = false;
    {
        vb::FramePacer pacer(&window, 60000);
        EXPECT_FALSE(pacer.due());
        QTimer::singleShot(0, [&] { timerRan = true; });
        for (int i = 0; i < 3; ++i) {
            child->update();
            other.update();
            QCoreApplication::processEvents();
        }
        EXPECT_TRUE(timerRan) << "events run while the repaints wait";
        EXPECT_EQ(child->paints, 0);
        EXPECT_GE(other.paints, 1) << "another window is not held";

        pacer.paint();
        EXPECT_EQ(child->paints, 1) << "three updates, one frame";
        pacer.paint();
        EXPECT_EQ(child->paints, 1) << "nothing waited";

        child->update();
        QCoreApplication::processEvents();
        EXPECT_EQ(child->paints, 1);
    }
    // Gone, the pacer leaves what waited to the event loop, and the window paints as usual.
    EXPECT_EQ(child->paints, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(child->paints, 2);
    child->update();
    QCoreApplication::processEvents();
    EXPECT_EQ(child->paints, 3);

    vb::FramePacer subito(&window, 0);
    EXPECT_TRUE(subito.due());
}
