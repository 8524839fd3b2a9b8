#include "platform/Controls.h"
#include "platform/FileListBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <tuple>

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

// The form's font reaches a combo box and its drop-down list, whether the combo box sets it or
// takes it from a container that has it, and whenever the list is first made.
TEST(ComboList, ItsListShowsTheFormsFontInAnyContainer) {
    QWidget conFont;
    conFont.setFont(vb::formFont());
    QWidget senzaFont;
    for (QWidget* contenitore : {&conFont, &senzaFont}) {
        auto* combo = new vb::ComboList(contenitore);
        combo->addItems({QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")});
        contenitore->show();
        EXPECT_EQ(combo->font(), vb::formFont());
        combo->showPopup();
        ASSERT_NE(combo->view(), nullptr);
        EXPECT_TRUE(combo->view()->isVisible());
        EXPECT_EQ(combo->view()->font(), vb::formFont());
        combo->hidePopup();
        contenitore->hide();
    }
}

// A toggle reads as chosen at a glance: its face, its edge and its text change with its state,
// and the focus shows in its own colour, whatever the desktop style.
TEST(ToggleCheck, ItsLookFollowsItsState) {
    QWidget contenitore;
    contenitore.setFont(vb::formFont());
    auto* t = new vb::ToggleCheck(QStringLiteral("BA"), &contenitore);
    t->setGeometry(4, 4, 23, 19);
    auto* altro = new vb::ToggleCheck(QStringLiteral("CA"), &contenitore);
    altro->setGeometry(40, 4, 23, 19);
    contenitore.resize(80, 30);
    contenitore.show();
    QApplication::setActiveWindow(&contenitore);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&contenitore));
    altro->setFocus();
    const auto colore = [&](QPoint at) { return t->grab().toImage().pixelColor(at); };
    const auto haColore = [&](const QColor& c) {
        const QImage img = t->grab().toImage();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixelColor(x, y) == c)
                    return true;
        return false;
    };
    const QPoint faccia(3, t->height() / 2);
    EXPECT_EQ(colore(faccia), vb::ToggleCheck::faccia(false));
    EXPECT_TRUE(haColore(vb::ToggleCheck::bordo(false)));
    t->setValue(1);
    EXPECT_EQ(colore(faccia), vb::ToggleCheck::faccia(true));
    EXPECT_TRUE(haColore(vb::ToggleCheck::bordo(true)));
    EXPECT_FALSE(haColore(vb::focusColor()));
    t->setFocus();
    EXPECT_TRUE(haColore(vb::focusColor()));
    altro->setFocus();
    EXPECT_FALSE(haColore(vb::focusColor()));
    // Another size, another face: its edge runs along the new sides.
    t->resize(31, 19);
    EXPECT_EQ(colore(QPoint(t->width() - 1, t->height() / 2)), vb::ToggleCheck::bordo(true));
    EXPECT_EQ(colore(QPoint(t->width() - 4, t->height() / 2)), vb::ToggleCheck::faccia(true));
    t->setEnabled(false);
    EXPECT_TRUE(haColore(vb::ToggleCheck::testoDisattivato()));
}

// The draw selector's bar is drawn by the application's style as a plain bar in the same state.
TEST(HScrollBar, LooksAsAPlainBar) {
    QWidget contenitore;
    auto* nostra = new vb::HScrollBar(&contenitore);
    auto* semplice = new QScrollBar(Qt::Horizontal, &contenitore);
    for (QScrollBar* b : {static_cast<QScrollBar*>(nostra), semplice}) {
        b->resize(121, 21);
        b->setFocusPolicy(Qt::NoFocus);
    }
    // Both away from the pointer, which would light up the one under it.
    nostra->move(10, 10);
    semplice->move(10, 40);
    contenitore.resize(140, 70);
    contenitore.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&contenitore));
    for (const auto& [minimo, massimo, valore, attiva] :
         {std::tuple(0, 0, 0, true), std::tuple(1, 60, 60, true), std::tuple(1, 60, 20, true),
          std::tuple(1, 60, 1, false)}) {
        SCOPED_TRACE(valore);
        for (QScrollBar* b : {static_cast<QScrollBar*>(nostra), semplice}) {
            b->setRange(minimo, massimo);
            b->setValue(valore);
            b->setEnabled(attiva);
        }
        const QImage a = nostra->grab().toImage();
        ASSERT_FALSE(a.isNull());
        EXPECT_EQ(a, semplice->grab().toImage());
    }
}

// A file list made with its pattern lists the current folder by it, case-blind, in name order,
// as one whose pattern is set after it is made.
TEST(FileListBox, MadeWithAPatternListsTheCurrentFolderByIt) {
    QTemporaryDir cartella;
    ASSERT_TRUE(cartella.isValid());
    for (const char* nome : {"b.frz", "A.FRZ", "c.txt", "d.frz.bak"}) {
        QFile f(cartella.filePath(QString::fromLatin1(nome)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(cartella.filePath(QStringLiteral("e.frz"))).mkpath(QStringLiteral(".")));
    const QString prima = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(cartella.path()));
    const QString qui = QDir::cleanPath(QDir::currentPath());
    const vb::FileListBox subito(QStringLiteral("*.frz"), nullptr);
    vb::FileListBox dopo;
    dopo.setPattern(QStringLiteral("*.frz"));
    QDir::setCurrent(prima);
    for (const vb::FileListBox* l : {&subito, static_cast<const vb::FileListBox*>(&dopo)}) {
        ASSERT_EQ(l->ListCount(), 2);
        EXPECT_EQ(l->List(0), QStringLiteral("A.FRZ"));
        EXPECT_EQ(l->List(1), QStringLiteral("b.frz"));
        EXPECT_EQ(l->Path(), qui);
    }
}
