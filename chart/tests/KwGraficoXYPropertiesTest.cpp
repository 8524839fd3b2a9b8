// The chart's properties: new-control values, the property bag, notifications and Picture.
#include "chart/tests/ChartTestSupport.h"
#include "platform/testing/GuiTestSupport.h"

#include <functional>

using namespace charttest;

namespace {

TEST(ChartProperties, NewControlSavesOnlyTheFiveAlwaysWrittenKeys) {
    KwGraficoXY chart;
    chart.InitProperties();
    vb::PropertyBag bag;
    chart.WriteProperties(bag);
    // The list is compared in order, so the sequence in which the keys are written counts too.
    // Other properties are left out of the bag while they equal their defaults.
    EXPECT_EQ(bag.keys(),
              (QStringList{"FontName", "FontSize", "Font", "FontNameTitolo", "FontSizeTitolo"}));
    EXPECT_EQ(chart.ValoreMinX(), -100);
    EXPECT_EQ(chart.ValoreMaxX(), 100);
    EXPECT_EQ(chart.ValoreMinY(), -100);
    EXPECT_EQ(chart.ValoreMaxY(), 100);
    EXPECT_EQ(chart.stepX(), 10);
    EXPECT_EQ(chart.stepY(), 10);
    EXPECT_TRUE(chart.MostraLegenda());
    EXPECT_EQ(chart.LenCaratteriLegenda(), 10);
    EXPECT_EQ(chart.BackColorAreaGraf(), 16777215);
    EXPECT_EQ(chart.Titolo(), QString());
}

TEST(ChartProperties, LoadingABagWithoutKeysGivesTheLoadDefaults) {
    KwGraficoXY chart;
    // No InitProperties call comes first, so the values below come from the defaults used when a
    // key is absent.
    chart.ReadProperties(vb::PropertyBag());
    EXPECT_EQ(chart.ValoreMinX(), -100);
    EXPECT_EQ(chart.ValoreMaxX(), 100);
    EXPECT_EQ(chart.ValoreMinY(), -100);
    EXPECT_EQ(chart.ValoreMaxY(), 100);
    EXPECT_EQ(chart.stepX(), 10);
    EXPECT_EQ(chart.stepY(), 10);
    EXPECT_EQ(chart.ColoreGriglia(), 0);
    EXPECT_EQ(chart.ColorePerimetro(), 0);
    EXPECT_EQ(chart.BackColorAreaGraf(), 16777215);
    EXPECT_TRUE(chart.MostraLegenda());
    EXPECT_EQ(chart.LenCaratteriLegenda(), 10);
    EXPECT_EQ(chart.BackColor(), vb::SystemColor(15));
    EXPECT_EQ(chart.FontNameTitolo(), "Arial");
    EXPECT_EQ(chart.FontSizeTitolo(), 8.0f);
    EXPECT_EQ(chart.ForeColorTitolo(), vb::SystemColor(18));
    EXPECT_EQ(chart.ForeColor(), 0);
    EXPECT_EQ(chart.ForeColorIntestazioniXY(), 0);
    // The stored picture is no object: saving leaves it out.
    vb::PropertyBag out;
    chart.WriteProperties(out);
    EXPECT_FALSE(out.contains("Picture"));
    // The same number of keys as a new control saves: what was loaded by default is recognised as
    // default when saving.
    EXPECT_EQ(out.keys().size(), 5);
}

TEST(ChartProperties, SingleFontKeysApplyWhenNoFontObjectWasSaved) {
    // The bag has no "Font" key at first, so name, size and bold must come from the single keys.
    vb::PropertyBag bag =
        vb::PropertyBag::fromText("FontBold = True\nFontSize = 10\nFontName = \"Arial\"\n");
    KwGraficoXY chart;
    chart.ReadProperties(bag);
    EXPECT_TRUE(chart.FontBold());
    EXPECT_EQ(chart.FontSize(), 10.0f);
    EXPECT_EQ(chart.FontName(), "Arial");

    // FontBold = True is still in the bag, but the font object is not bold and wins. Reading the
    // single keys after it would turn bold on again.
    bag.WriteProperty("Font", QVariant::fromValue(vb::StdFont{"Courier New", 12.0f}));
    chart.ReadProperties(bag);
    EXPECT_FALSE(chart.FontBold()); // the font object overrides
    EXPECT_EQ(chart.FontName(), "Courier New");
}

TEST(ChartProperties, StepZeroReadsBackOneAndSavesOne) {
    auto chart = newChart();
    chart->setstepX(0);
    EXPECT_EQ(chart->stepX(), 1);
    vb::PropertyBag bag;
    chart->WriteProperties(bag);
    // The 1 differs from the default of 10, so it is written. Zero itself never reaches the bag.
    EXPECT_EQ(bag.ReadProperty("StepX").toInt(), 1);
    EXPECT_TRUE(bag.keys().contains("StepX")); // the key begins with a capital
}

TEST(ChartProperties, AWriteNotifiesItsKeyAndRedrawsEmpty) {
    auto chart = newChart();
    QStringList notified;
    // The callback appends to a local list by reference, so chart must not notify after this
    // test's scope ends.
    chart->Ambient().PropertyChanged = [&](const QString& k) { notified << k; };
    // Taken before any line is drawn, as the picture that each write below has to bring back.
    const QImage empty = chart->PicGrafBox().Image();

    struct Case {
        const char* key;
        std::function<void(KwGraficoXY&)> write;
    };
    // Each entry writes the value the property already has. A setter that returned early for an
    // unchanged value would fail here, since the write has to notify, drop the lines and redraw in
    // any case.
    const std::vector<Case> cases = {
        {"ValoreMaxX", [](KwGraficoXY& c) { c.setValoreMaxX(100); }},
        {"StepY", [](KwGraficoXY& c) { c.setstepY(10); }},
        {"StepX", [](KwGraficoXY& c) { c.setstepX(10); }},
        {"ColoreGriglia", [](KwGraficoXY& c) { c.setColoreGriglia(0); }},
        {"FontSizeTitolo", [](KwGraficoXY& c) { c.setFontSizeTitolo(8); }},
        {"FontUnderline", [](KwGraficoXY& c) { c.setFontUnderline(false); }},
        {"Font", [](KwGraficoXY& c) { c.setFont(c.Font()); }},
        {"BackColor", [](KwGraficoXY& c) { c.setBackColor(vb::SystemColor(15)); }},
    };
    vb::VbArray pts = vb::VbArray::make2D(vb::VbType::Integer, 1, 2, 1, 2);
    pts.set(2, 1, 50);
    pts.set(2, 2, 50);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        chart->DisegnaLineaGrafico(pts, vb::RGB(255, 0, 255), "L");
        ASSERT_EQ(chart->Linee()->size(), 1u);
        // Makes sure the line is visible first; without this the final comparison would pass even
        // if nothing had been redrawn.
        ASSERT_NE(chart->PicGrafBox().Image(), empty);
        // Drops what was noted before the write, so the list afterwards must hold exactly one key.
        notified.clear();
        c.write(*chart);
        EXPECT_EQ(notified, QStringList{c.key});
        EXPECT_TRUE(chart->Linee()->empty());
        EXPECT_EQ(chart->PicGrafBox().Image(), empty); // same values: the same empty chart
    }
}

TEST(ChartProperties, RoundTripThroughTheTextFormKeepsEveryValue) {
    auto chart = newChart(300, 200);
    // The values from here on differ from the defaults, so a key that is not saved or not read
    // shows up as a wrong value after loading.
    chart->setForeColor(4210752);
    chart->setForeColorIntestazioniXY(vb::RGB(1, 2, 3));
    chart->setForeColorTitolo(vb::RGB(4, 5, 6));
    chart->setFontNameTitolo("Times New Roman");
    chart->setFontSizeTitolo(12.5f);
    chart->setFontItalicTitolo(true);
    chart->setFontBoldTitolo(true);
    chart->setFontUnderLineTitolo(true);
    chart->setLenCaratteriLegenda(7);
    chart->setValoreMaxX(18);
    chart->setValoreMaxY(2);
    chart->setBackColor(vb::RGB(236, 233, 216));
    // Quotes, a backslash and a line break in one text, since each must be escaped for the
    // one-line text form and restored on reading.
    chart->setTitolo("Un \"titolo\"\\ su\ndue righe");
    chart->setBackColorAreaGraf(vb::RGB(250, 250, 250));
    chart->setIntestazioneX("Estrazione");
    chart->setIntestazioneY("Uscite");
    chart->setMostraLegenda(false);
    vb::StdFont f{"MS Sans Serif", 9.75f};
    f.setBold(true);
    f.Strikethrough = true;
    chart->setFont(f);
    chart->setstepX(3);
    // A negative step is a legal stored value and must not be turned into a positive one on the
    // way.
    chart->setstepY(-2);
    chart->setColoreGriglia(12632256);
    chart->setColorePerimetro(8421504);
    chart->setValoreMinX(-7);
    chart->setValoreMinY(0);
    // The x values are the two ends of the range set above, -7 and 18, and the second point's y is
    // the maximum 2, so the line is accepted and appears in the picture.
    vb::VbArray pts = vb::VbArray::make2D(vb::VbType::Integer, 1, 2, 1, 2);
    pts.set(1, 1, -7);
    pts.set(2, 1, 18);
    pts.set(2, 2, 2);
    chart->DisegnaLineaGrafico(pts, 255, "L");
    // Has to come before WriteProperties: reading Picture is what puts the drawn chart into the
    // stored picture, and so into the bag.
    const QImage drawn = chart->Picture()->image; // now the stored picture holds the chart

    vb::PropertyBag bag;
    chart->WriteProperties(bag);
    const QString text = bag.toText();
    // This control is neither initialised nor shown, so what it returns comes from the text alone.
    KwGraficoXY loaded;
    loaded.ReadProperties(vb::PropertyBag::fromText(text));

    EXPECT_EQ(loaded.ForeColor(), 4210752);
    EXPECT_EQ(loaded.ForeColorIntestazioniXY(), vb::RGB(1, 2, 3));
    EXPECT_EQ(loaded.ForeColorTitolo(), vb::RGB(4, 5, 6));
    EXPECT_EQ(loaded.FontNameTitolo(), "Times New Roman");
    EXPECT_EQ(loaded.FontSizeTitolo(), 12.5f);
    EXPECT_TRUE(loaded.FontItalicTitolo());
    EXPECT_TRUE(loaded.FontBoldTitolo());
    EXPECT_TRUE(loaded.FontUnderLineTitolo());
    EXPECT_EQ(loaded.LenCaratteriLegenda(), 7);
    EXPECT_EQ(loaded.ValoreMaxX(), 18);
    EXPECT_EQ(loaded.ValoreMaxY(), 2);
    EXPECT_EQ(loaded.BackColor(), vb::RGB(236, 233, 216));
    EXPECT_EQ(loaded.Titolo(), "Un \"titolo\"\\ su\ndue righe");
    EXPECT_EQ(loaded.BackColorAreaGraf(), vb::RGB(250, 250, 250));
    EXPECT_EQ(loaded.IntestazioneX(), "Estrazione");
    EXPECT_EQ(loaded.IntestazioneY(), "Uscite");
    EXPECT_FALSE(loaded.MostraLegenda());
    // Compares the whole font object; the lines after it check that the single font properties
    // agree with it.
    EXPECT_EQ(loaded.Font(), f);
    EXPECT_TRUE(loaded.FontBold());
    EXPECT_TRUE(loaded.FontStrikethru());
    EXPECT_EQ(loaded.FontSize(), 9.75f);
    EXPECT_EQ(loaded.stepX(), 3);
    EXPECT_EQ(loaded.stepY(), -2);
    EXPECT_EQ(loaded.ColoreGriglia(), 12632256);
    EXPECT_EQ(loaded.ColorePerimetro(), 8421504);
    EXPECT_EQ(loaded.ValoreMinX(), -7);
    EXPECT_EQ(loaded.ValoreMinY(), 0);

    // The saved picture survives too, pixel for pixel.
    const vb::PropertyBag again = vb::PropertyBag::fromText(text);
    const vb::PictureRef pic = vb::bagPicture(again.ReadProperty("Picture"));
    ASSERT_TRUE(pic && !pic->isEmpty());
    // Both sides are converted to one pixel format, so a difference in how the image is held in
    // memory does not count, just the colours.
    EXPECT_EQ(pic->image.convertToFormat(QImage::Format_RGB32),
              drawn.convertToFormat(QImage::Format_RGB32));
    vb::PropertyBag resaved;
    loaded.WriteProperties(resaved);
    // Saving what was loaded must give the same text again, which also catches a key that is read
    // but then dropped, added or formatted differently.
    EXPECT_EQ(resaved.toText(), text);
}

// Stored designs must keep reading back: every key with its name, its value's form and its
// place, and a value left out only where it equals what the key is compared with.
TEST(ChartProperties, SavedTextKeepsEveryKeyInItsFormAndPlace) {
    auto chart = newChart();
    chart->setValoreMaxX(18);
    chart->setValoreMaxY(2);
    chart->setBackColor(vb::RGB(236, 233, 216));
    chart->setstepX(3);
    chart->setstepY(-2);
    chart->setColoreGriglia(12632256);
    chart->setColorePerimetro(8421504);
    chart->setValoreMinX(-7);
    chart->setValoreMinY(0);
    chart->setTitolo("T");
    chart->setBackColorAreaGraf(vb::RGB(250, 250, 250));
    chart->setIntestazioneX("X");
    chart->setIntestazioneY("Y");
    chart->setMostraLegenda(false);
    vb::StdFont f{"Courier New", 9.75f};
    f.setBold(true);
    f.Strikethrough = true;
    // One font fills several keys: the single ones that differ from their defaults, and the "Font"
    // object with all its parts.
    chart->setFont(f);
    chart->setLenCaratteriLegenda(7);
    chart->setFontNameTitolo("Times New Roman");
    chart->setFontSizeTitolo(12.5f);
    chart->setFontItalicTitolo(true);
    chart->setFontBoldTitolo(true);
    // Equal to the default, so the expected text has no key for it, while the italic and bold
    // title keys beside it are present.
    chart->setFontUnderLineTitolo(false);
    chart->setForeColorTitolo(vb::RGB(4, 5, 6));
    chart->setForeColorIntestazioniXY(vb::RGB(1, 2, 3));
    chart->setForeColor(4210752);

    vb::PropertyBag bag;
    chart->WriteProperties(bag);
    // Colours are saved as decimal numbers with red in the lowest byte: RGB(4, 5, 6) is 4 + 5 *
    // 256 + 6 * 65536 = 394500. In the font object, 700 is the bold weight and the last True is
    // the strikethrough. Picture was not read before saving, so it has no key here.
    EXPECT_EQ(bag.toText(), "ValoreMaxX = 18\n"
                            "ValoreMaxY = 2\n"
                            "BackColor = 14215660\n"
                            "StepX = 3\n"
                            "StepY = -2\n"
                            "ColoreGriglia = 12632256\n"
                            "ColorePerimetro = 8421504\n"
                            "ValoreMinX = -7\n"
                            "ValoreMinY = 0\n"
                            "Titolo = \"T\"\n"
                            "BackColorAreaGraf = 16448250\n"
                            "IntestazioneX = \"X\"\n"
                            "IntestazioneY = \"Y\"\n"
                            "MostraLegenda = False\n"
                            "FontBold = True\n"
                            "FontName = \"Courier New\"\n"
                            "FontSize = 9.75\n"
                            "FontStrikethru = True\n"
                            "Font = Font(\"Courier New\", 9.75, 700, False, False, True, 0)\n"
                            "LenCaratteriLegenda = 7\n"
                            "FontNameTitolo = \"Times New Roman\"\n"
                            "FontSizeTitolo = 12.5\n"
                            "FontItalicTitolo = True\n"
                            "FontBoldTitolo = True\n"
                            "ForeColorTitolo = 394500\n"
                            "ForeColorIntestazioniXY = 197121\n"
                            "ForeColor = 4210752\n");
}

TEST(ChartProperties, PictureReadShowsTheLinesAndReplacingItFails) {
    auto chart = newChart();
    vb::VbArray pts = vb::VbArray::make2D(vb::VbType::Integer, 1, 2, 1, 2);
    pts.set(1, 1, -80);
    pts.set(2, 1, 80);
    // Runs from -80 to 80, four fifths of the default x range, so the ink below must be wide if
    // the returned picture includes the lines and not just the empty chart.
    chart->DisegnaLineaGrafico(pts, vb::RGB(255, 0, 255), "L", 3);
    const vb::PictureRef pic = chart->Picture();
    ASSERT_TRUE(pic);
    const QRect ink = inkBox(pic->image, pic->image.rect(),
                             [](const QColor& c) { return c == QColor(255, 0, 255); });
    EXPECT_GT(ink.width(), 100);

    struct Case {
        bool userMode;
        int number;
        const char* text;
    };
    for (const Case& c :
         {Case{true, 382, "Impossibile impostare la propriet\u00e0 in fase di esecuzione"},
          Case{false, 383, "Impossibile impostare la propriet\u00e0 di sola lettura"}}) {
        SCOPED_TRACE(c.number);
        // UserMode decides which error the write raises: 382 while the program runs, 383 at design
        // time.
        chart->Ambient().UserMode = c.userMode;
        try {
            chart->setPicture(std::make_shared<vb::StdPicture>());
            FAIL() << "no error";
        } catch (const vb::VbError& e) {
            EXPECT_EQ(e.number(), c.number);
            EXPECT_EQ(e.description(), c.text);
        }
        // A refused write must change nothing: the surface, the list of lines and the picture read
        // back are all as before.
        EXPECT_EQ(chart->PicGrafBox().Image(), pic->image);
        EXPECT_EQ(chart->Linee()->size(), 1u);
        EXPECT_EQ(chart->Picture()->image, pic->image);
    }
}

TEST(ChartProperties, FedAsTheStatisticsWindowFeedsIt) {
    // The design is given as saved text, and keys it does not name, such as MostraLegenda, take
    // their load defaults. The null parent leaves the unique_ptr as sole owner.
    std::unique_ptr<KwGraficoXY> chart(KwGraficoXY::fromDesign(
        "ColoreGriglia = 12632256\nColorePerimetro = 8421504\nValoreMinX = 0\nValoreMinY = 0\n"
        "FontName = \"MS Sans Serif\"\nFontSize = 8.25\n"
        "Font = Font(\"MS Sans Serif\", 8.25, 400, False, False, False, 0)\n"
        "FontNameTitolo = \"MS Sans Serif\"\nFontSizeTitolo = 8.25\nForeColor = 4210752\n",
        nullptr));
    // At 15 twips per pixel this is a control of 757 by 159 pixels at position 4, 234.
    chart->setGeometry(vb::twipsRect(60, 3510, 11355, 2385));
    chart->show();
    EXPECT_EQ(chart->ValoreMinY(), 0);
    EXPECT_EQ(chart->FontName(), "MS Sans Serif");
    EXPECT_EQ(chart->FontSizeTitolo(), 8.25f);
    EXPECT_EQ(chart->ForeColor(), 4210752);

    chart->ClearGrafico();
    // Each setter redraws at once, so the ranges in between must be drawable too: after this line
    // x runs from 1 to the still default 100.
    chart->setValoreMinX(1);
    chart->setValoreMaxX(18);
    chart->setValoreMaxY(2);
    chart->setstepX(1);
    chart->setstepY(1);
    const vb::OleColor colours[4] = {65280, 33023, 255, 16711935};
    vbtest::MsgBoxRecorder boxes;
    for (int c = 0; c < 4; ++c) {
        vb::VbArray a = vb::VbArray::make2D(vb::VbType::Integer, 1, 18, 1, 2);
        for (int p = 1; p <= 18; ++p) {
            a.set(p, 1, p);
            // Gives a line of zeros with a 1 at each third place, shifted by c: for c = 0 at 3, 6,
            // 9 and so on, for c = 1 at 2, 5, 8. For c = 3 the pattern equals that for c = 0, so
            // the fourth line runs over the first.
            a.set(p, 2, (p + c) % 3 == 0 ? 1 : 0);
        }
        chart->DisegnaLineaGrafico(a, colours[c], QString("Numero %1").arg(c + 1), 2);
    }
    // All x lie within 1 to 18 and all y within 0 to 2, so no value is reported.
    EXPECT_TRUE(boxes.boxes.empty());
    ASSERT_EQ(chart->Linee()->size(), 4u);
    EXPECT_EQ(chart->Linee()->at(3)->Colore(), 16711935);
    EXPECT_EQ(chart->Linee()->at(3)->DrawWidth(), 2);
    EXPECT_EQ(chart->Linee()->at(3)->DimensionePunto(), 4);
    const QImage img = chart->PicGrafBox().Image();
    for (vb::OleColor c : colours) {
        const QRect ink = inkBox(img, img.rect(), [&](const QColor& q) { return q == rgb(c); });
        // 15 pixels is the width of a swatch. The first line is covered by the fourth, but its
        // colour must still be found at that width in the legend.
        EXPECT_GE(ink.width(), 15) << c;
    }
    // A negative legend width is no text: the redraw fails to the caller.
    try {
        chart->setLenCaratteriLegenda(-1);
        FAIL() << "no error";
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.number(), 5);
    }
}

} // namespace

namespace {

// The empty chart is kept and put back while nothing it was drawn from changes: whatever
// changes (a property written, one read from a bag, the size, the surface's own font or
// colour), a cleared chart must show exactly what a chart made afresh with the same settings
// shows.
TEST(ChartProperties, AClearedChartIsTheOneAFreshChartDraws) {
    struct Case {
        const char* what;
        std::function<void(KwGraficoXY&)> change;
    };
    // The entries change what the empty chart depends on in different ways. The first changes
    // nothing, so the kept picture may be put back; each of the others must make it invalid.
    const std::vector<Case> cases = {
        {"nothing", [](KwGraficoXY&) {}},
        {"a property written", [](KwGraficoXY& c) { c.setValoreMaxX(18); }},
        {"properties read from a bag",
         [](KwGraficoXY& c) {
             // Keys not in this bag return to their load defaults, so the read replaces the whole
             // set of properties, not just these three.
             vb::PropertyBag bag;
             bag.WriteProperty("ValoreMinX", 1);
             bag.WriteProperty("StepY", 25);
             bag.WriteProperty("Titolo", "Presenze");
             c.ReadProperties(bag);
         }},
        {"the size", [](KwGraficoXY& c) { c.resize(420, 260); }},
        {"the surface's font",
         [](KwGraficoXY& c) {
             // Goes straight to the surface, past the chart's own setters. The chart therefore
             // cannot rely on its setters alone to learn that the kept picture is out of date.
             vb::StdFont f = c.PicGrafBox().Font();
             f.Size = 12;
             c.PicGrafBox().setFont(f);
         }},
        {"the surface's background", [](KwGraficoXY& c) { c.PicGrafBox().setBackColor(255); }},
    };
    vb::VbArray pts = vb::VbArray::make2D(vb::VbType::Integer, 1, 2, 1, 2);
    pts.set(2, 1, 50);
    pts.set(2, 2, 50);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto chart = newChart();
        // Clears once with the old settings, so there is an empty picture to keep before the
        // change is made.
        chart->ClearGrafico();
        // Marks the surface, so a clear that left anything behind would show in the comparison.
        chart->DisegnaLineaGrafico(pts, vb::RGB(255, 0, 255), "L");
        c.change(*chart);
        chart->ClearGrafico();
        // A line drawn after the clear also uses the scale and the legend position, so these must
        // be right as well as the restored pixels.
        chart->DisegnaLineaGrafico(pts, vb::RGB(0, 128, 0), "M");

        auto fresh = newChart();
        c.change(*fresh);
        // Made afresh: drawn from nothing kept.
        fresh->setstepX(fresh->stepX());
        fresh->DisegnaLineaGrafico(pts, vb::RGB(0, 128, 0), "M");
        EXPECT_EQ(chart->PicGrafBox().Image(), fresh->PicGrafBox().Image());
        // The image does not reveal the surface's drawing position, so it is compared separately:
        // putting the kept picture back must leave it where real drawing would.
        EXPECT_EQ(chart->PicGrafBox().CurrentX, fresh->PicGrafBox().CurrentX);
        EXPECT_EQ(chart->PicGrafBox().CurrentY, fresh->PicGrafBox().CurrentY);
    }
}

} // namespace
