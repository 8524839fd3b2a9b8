// The program's start (apriFinestra): the window on screen first, its archive right after.
#include "archive/tests/support/LocalHttpServer.h"
#include "platform/testing/GuiTestSupport.h"
#include "stats/ui/Form1.h"
#include "stats/ui/ModOrvalisScript.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

using vantero::Form1;

namespace {

QString userArchive() {
    return QDir(vbtest::datiUtente()).filePath("orvalis/storico.txt");
}

Form1* finestraDi(const QObject* window) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<Form1*>(w); f && f->windowHandle() == window)
            return f;
    return nullptr;
}

Form1* finestraAperta() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<Form1*>(w); f && f->isVisible())
            return f;
    return nullptr;
}

// Runs apriFinestra to its end: `allaComparsa` runs as the first event after the window's first
// exposure, as a click at that moment would; `aRegime` once the archive is in, after which the
// window is closed. The exit status; -1 when the start never ended.
int avvia(const std::function<void(Form1&)>& allaComparsa,
          const std::function<void(Form1&)>& aRegime) {
    struct Comparsa : QObject {
        std::function<void(Form1&)> azione;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Expose && azione)
                if (Form1* f = finestraDi(o); f && f->windowHandle()->isExposed())
                    QMetaObject::invokeMethod(
                        f, [f, a = std::exchange(azione, {})] { a(*f); }, Qt::QueuedConnection);
            return false;
        }
    } comparsa;
    comparsa.azione = allaComparsa;
    qApp->installEventFilter(&comparsa);
    QTimer regime;
    bool fatto = false;
    QObject::connect(&regime, &QTimer::timeout, [&] {
        Form1* f = finestraAperta();
        if (!fatto && f && f->archivioPronto()) {
            fatto = true;
            aRegime(*f);
            f->close();
        }
    });
    regime.start(5);
    bool scaduto = false;
    QTimer limite;
    limite.setSingleShot(true);
    QObject::connect(&limite, &QTimer::timeout, [&] {
        scaduto = true;
        QCoreApplication::exit(-1);
    });
    limite.start(20000);
    const int stato = vantero::apriFinestra();
    qApp->removeEventFilter(&comparsa);
    return scaduto ? -1 : stato;
}

// What the window shows and lets the user do, as far as the start decides it.
QStringList stato(const Form1& f) {
    const auto acceso = [](const QWidget* w) { return w->isEnabled() ? "on" : "off"; };
    QStringList s{f.windowTitle(),
                  f.LabIdEstr->caption(),
                  f.PanArchivio->LabDataEstr->caption(),
                  f.PanArchivio->LabArchivio->caption(),
                  f.PanArchivio->LabArchivio->toolTip(),
                  f.PanPerc->caption(),
                  QStringLiteral("%1..%2 = %3")
                      .arg(f.HScroll1->minimum())
                      .arg(f.HScroll1->maximum())
                      .arg(f.HScroll1->value())};
    for (const vb::ComboList* c : {f.CmbQuantita, f.CmbAmpiezzaDerivata}) {
        QStringList voci;
        for (int i = 0; i < c->count(); ++i)
            voci << c->itemText(i) + '|' + c->itemData(i, Qt::ToolTipRole).toString();
        s << voci.join(';') << c->currentText() << acceso(c);
    }
    for (int i = 1; i <= 11; ++i)
        s << QString::number(f.ChkRuota[i]->value()) + acceso(f.ChkRuota[i]);
    s << QString::number(f.ChkClearList->value()) << QString::number(f.ChkRicercaEsatta->value());
    s << f.Command1->caption() << acceso(f.Command1) << acceso(f.PbExport) << acceso(f.PbVerifica)
      << acceso(f.PanArchivio->PbAggiornaArchivio);
    for (const QSize& z : f.windowIcon().availableSizes())
        s << QStringLiteral("icona %1").arg(z.width());
    s << QString::number(f.ListView1->count())
      << (f.ListView1->isVisible() ? "list shown" : "list hidden")
      << (f.KwGraficoXY1->isVisible() ? "chart shown" : "chart hidden");
    return s;
}

struct Avvio : ::testing::Test {
    vbtest::MsgBoxRecorder boxes;
    void TearDown() override {
        ModOrvalisScript::CloseHost();
        QFile::remove(userArchive());
    }
};

} // namespace

// Before its archive the window is on screen with nothing that needs one to press, and a wheel
// chosen then is kept; once the archive is in, everything is as a start in one go leaves it.
TEST_F(Avvio, TheWindowShowsFirstAndEndsAsAStartInOneGo) {
    struct Caso {
        const char* nome;
        QByteArray archivio; // of the user's own; none when empty
        bool scelteRicordate;
    };
    const Caso casi[] = {
        {"a first start on the included archive", {}, false},
        {"remembered choices on an archive of the user's own", orvalistest::fixtureArchive(30),
         true},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        QSettings().clear();
        if (!c.archivio.isEmpty())
            orvalistest::writeFile(userArchive(), c.archivio);
        if (c.scelteRicordate) {
            QSettings s;
            s.setValue("vantero/ruote", "2,11");
            s.setValue("vantero/quantita", "7");
            s.setValue("vantero/ampiezza", 1);
            s.setValue("vantero/ricercaEsatta", false);
            s.setValue("vantero/pulisciLista", true);
        }
        QStringList inUnaVolta;
        {
            Form1 f;
            f.Form_Load();
            f.show();
            inUnaVolta = stato(f);
            f.close();
            ModOrvalisScript::CloseHost();
        }

        bool vista = false;
        QStringList aRegime;
        const int uscita = avvia(
            [&](Form1& f) {
                vista = true;
                EXPECT_FALSE(ModOrvalisScript::HostOpen());
                EXPECT_TRUE(f.windowTitle().startsWith(" Vantero - Versione "));
                EXPECT_EQ(f.PanArchivio->LabArchivio->caption(), "Lettura dell'archivio…");
                for (const QWidget* w :
                     {static_cast<const QWidget*>(f.Command1),
                      static_cast<const QWidget*>(f.PbExport),
                      static_cast<const QWidget*>(f.PbVerifica),
                      static_cast<const QWidget*>(f.PanArchivio->PbAggiornaArchivio)})
                    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
                // The draw selector has nothing to move over yet.
                f.HScroll1->setFocus();
                for (Qt::Key k : {Qt::Key_End, Qt::Key_Right, Qt::Key_PageDown})
                    QTest::keyClick(f.HScroll1, k);
                EXPECT_EQ(f.HScroll1->value(), f.HScroll1->minimum());
                EXPECT_EQ(f.HScroll1->maximum(), f.HScroll1->minimum());
                EXPECT_EQ(f.LabIdEstr->caption(), QString());
                // A wheel may be chosen at once: "ESEGUI" still waits for the archive.
                QTest::mouseClick(f.ChkRuota[5], Qt::LeftButton);
                EXPECT_EQ(f.ChkRuota[5]->value(), 1);
                EXPECT_FALSE(f.Command1->isEnabled());
            },
            [&](Form1& f) {
                // Off again: the state compares with the start in one go, which left it off.
                QTest::mouseClick(f.ChkRuota[5], Qt::LeftButton);
                aRegime = stato(f);
            });
        EXPECT_EQ(uscita, 0);
        EXPECT_TRUE(vista);
        EXPECT_EQ(aRegime, inUnaVolta);
        ModOrvalisScript::CloseHost();
        QFile::remove(userArchive());
    }
}

// A damaged archive of the user's own is questioned over the window already on screen; "No"
// ends the program with status 1, "Sì" goes on with the included archive.
TEST_F(Avvio, TheQuestionOverADamagedArchiveComesOverTheWindow) {
    const QByteArray damaged = "2020/01/01\tBA\t1\t2\t3\t4\t5\n2020/01/02\tBA\t1\t2\t3\t4\n";
    struct Caso {
        vb::MsgResult risposta;
        int uscita;
    };
    for (const Caso& c : {Caso{vb::MsgResult::No, 1}, Caso{vb::MsgResult::Yes, 0}}) {
        SCOPED_TRACE(c.uscita);
        orvalistest::writeFile(userArchive(), damaged);
        std::vector<vb::MsgBoxRequest> domande;
        bool finestraVisibile = false;
        const vb::ScopedMsgBoxHandler risponde([&](const vb::MsgBoxRequest& r) {
            domande.push_back(r);
            const Form1* f = finestraAperta();
            finestraVisibile = f && f->windowHandle()->isExposed();
            return c.risposta;
        });
        QString archivioInUso;
        const int uscita =
            avvia([](Form1&) {},
                  [&](Form1& f) { archivioInUso = f.PanArchivio->LabArchivio->caption(); });
        EXPECT_EQ(uscita, c.uscita);
        ASSERT_EQ(domande.size(), 1u);
        EXPECT_TRUE(domande[0].text.contains("storico.txt\", riga 2"))
            << domande[0].text.toStdString();
        EXPECT_EQ(domande[0].buttons, vb::MsgButtons::YesNo);
        EXPECT_TRUE(finestraVisibile);
        EXPECT_EQ(orvalistest::fileBytes(userArchive()), damaged);
        if (c.risposta == vb::MsgResult::No) {
            EXPECT_FALSE(ModOrvalisScript::HostOpen());
        } else {
            EXPECT_EQ(archivioInUso, "Archivio incluso: 60 estr. al 21/05/2019");
        }
        ModOrvalisScript::CloseHost();
    }
}
