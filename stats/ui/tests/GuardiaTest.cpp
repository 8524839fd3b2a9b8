#include "platform/testing/GuiTestSupport.h"
#include "stats/ui/Form1.h"

#include "stats/ui/ModOrvalisScript.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

// The main window's handlers carry no guard of their own: an error escaping one after a real
// click reaches the application's guard, which shows the critical box and ends the program
// (here the test seam, which throws instead of ending).
TEST(GuardiaApplicazione, AnErrorEscapingAHandlerOfTheMainWindowIsFatal) {
    vbtest::MsgBoxRecorder boxes;
    // The draw label made to hold no number: the wheel toggle's handler, which reads it, fails
    // with a type mismatch.
    vantero::Form1 form;
    form.Form_Load();
    form.LabIdEstr->setCaption(QStringLiteral("x"));
    form.show();
    QString fatal;
    try {
        QTest::mouseClick(form.ChkRuota[1], Qt::LeftButton);
    } catch (const vbtest::FatalCalled& f) {
        fatal = f.text;
    }
    ModOrvalisScript::CloseHost();
    EXPECT_TRUE(
        fatal.startsWith(QStringLiteral("13- Tipo non corrispondente\n\nErrore non previsto "
                                        "in: Form1 > ")))
        << fatal.toStdString();
    EXPECT_TRUE(fatal.contains(QStringLiteral("(clic del mouse)")));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, fatal);
    EXPECT_EQ(boxes.boxes[0].icon, vb::MsgIcon::Critical);
}

// The rows of a run are not lost with the program: they are written beside the user's data, and
// the message says where.
TEST(GuardiaApplicazione, TheRowsOnScreenAreSavedBeforeTheProgramEnds) {
    vbtest::MsgBoxRecorder boxes;
    vantero::Form1 form;
    form.Form_Load();
    form.ChkRicercaEsatta->setValue(1);
    form.ChkRuota[1]->setValue(1);
    form.ChkRuota[3]->setValue(1);
    form.show();
    QTest::mouseClick(form.Command1, Qt::LeftButton);
    ASSERT_EQ(form.ListView1->count(), 2);
    QStringList onScreen;
    for (int r = 1; r <= 2; ++r)
        onScreen << form.ListView1->item(r)->text() + ';' + form.ListView1->item(r)->subItem(1);

    // A handler of the window that fails, reached from the event loop.
    QMetaObject::invokeMethod(
        &form, [] { throw vb::VbError(vb::ErrInvalidCall); }, Qt::QueuedConnection);
    QString fatal;
    try {
        QCoreApplication::processEvents();
    } catch (const vbtest::FatalCalled& f) {
        fatal = f.text;
    }
    ModOrvalisScript::CloseHost();
    EXPECT_TRUE(fatal.contains(QStringLiteral("In uso era l'archivio incluso nel programma.")))
        << fatal.toStdString();
    const QDir data(vbtest::datiUtente() + QStringLiteral("/orvalis"));
    const QStringList saved = data.entryList({QStringLiteral("risultati-non-salvati-*.csv")});
    ASSERT_EQ(saved.size(), 1) << fatal.toStdString();
    EXPECT_TRUE(fatal.contains(QStringLiteral("Le 2 righe dei risultati sono state salvate nel "
                                              "file \"%1\".")
                                   .arg(QDir::toNativeSeparators(data.filePath(saved[0])))))
        << fatal.toStdString();
    QFile csv(data.filePath(saved[0]));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(csv.readAll());
    for (const QString& row : onScreen)
        EXPECT_TRUE(text.contains(row)) << row.toStdString() << " in\n" << text.toStdString();
    // With what produced them: the exact search, over the 18 draws up to the latest.
    EXPECT_TRUE(text.contains(";60;21/05/2019;3;18;esatta;21/05/2019")) << text.toStdString();
    QFile::remove(data.filePath(saved[0]));
}
