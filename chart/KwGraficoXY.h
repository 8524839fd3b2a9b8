#pragma once

#include "chart/clsLineaGrafico.h"
#include "platform/DrawingDevice.h"
#include "platform/PropertyBag.h"
#include "platform/StdFont.h"
#include "platform/Variant.h"

#include <QLabel>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

// The XY line chart control: title, grid with scale numbers, frame, axis headings (the Y one
// rotated), lines with point marks and a legend. It draws only inside its own operations, on
// the persistent image of PicGraf; every property write and every resize redraws it empty.
//
// A window creates it from its stored design:
//     auto* chart = KwGraficoXY::fromDesign(designText, this);  // values as PropertyBag text
//     chart->setGeometry(...);  // the first resize (when shown) draws it
// and draws with
//     chart->ClearGrafico();
//     chart->setValoreMinX(1); ... chart->setstepY(1);
//     vb::VbArray a = vb::VbArray::make2D(vb::VbType::Integer, 1, n, 1, 2);
//     a.set(p, 1, p); a.set(p, 2, y);
//     chart->DisegnaLineaGrafico(a, colour, "Numero 7", 2);
class KwGraficoXY : public QWidget {
public:
    explicit KwGraficoXY(QWidget* parent = nullptr);
    ~KwGraficoXY() override;

    // A control loaded from the values a window's design stores (PropertyBag text form).
    static KwGraficoXY* fromDesign(const QString& designText, QWidget* parent);

    // The help text a design environment shows for a property (empty for most).
    static QString PropertyDescription(const QString& name);

    // Container services: exactly one of the first two when the control is created.
    void InitProperties();
    void ReadProperties(const vb::PropertyBag& PropBag);
    void WriteProperties(vb::PropertyBag& PropBag) const;
    // Design or run mode, and the change notification with the bag key.
    vb::ControlSite& Ambient() { return m_site; }

    // The properties, in the order of the interface.
    vb::OleColor ForeColor() const { return mvarForeColor; }
    void setForeColor(vb::OleColor v);
    vb::OleColor ForeColorIntestazioniXY() const { return mvarForeColorIntestazioniXY; }
    void setForeColorIntestazioniXY(vb::OleColor v);
    vb::OleColor ForeColorTitolo() const { return m_titleColor; }
    void setForeColorTitolo(vb::OleColor v);
    QString FontNameTitolo() const { return m_titleFont.Name; }
    void setFontNameTitolo(const QString& v);
    float FontSizeTitolo() const { return m_titleFont.Size; }
    void setFontSizeTitolo(float v);
    bool FontItalicTitolo() const { return m_titleFont.Italic; }
    void setFontItalicTitolo(bool v);
    bool FontBoldTitolo() const { return m_titleFont.Bold; }
    void setFontBoldTitolo(bool v);
    bool FontUnderLineTitolo() const { return m_titleFont.Underline; }
    void setFontUnderLineTitolo(bool v);
    std::int16_t LenCaratteriLegenda() const { return mvarLenCaratteriLegenda; }
    void setLenCaratteriLegenda(std::int16_t v);
    std::int32_t ValoreMaxX() const { return mvarValoreMaxX; }
    void setValoreMaxX(std::int32_t v);
    std::int32_t ValoreMaxY() const { return mvarValoreMaxY; }
    void setValoreMaxY(std::int32_t v);
    vb::OleColor BackColor() const { return PicGraf->BackColor(); }
    void setBackColor(vb::OleColor v);
    QString Titolo() const { return mvarTitolo; }
    void setTitolo(const QString& v);
    vb::OleColor BackColorAreaGraf() const { return mvarBackColorAreaGraf; }
    void setBackColorAreaGraf(vb::OleColor v);
    QString IntestazioneX() const { return mvarIntestazioneX; }
    void setIntestazioneX(const QString& v);
    QString IntestazioneY() const { return mvarIntestazioneY; }
    void setIntestazioneY(const QString& v);
    bool MostraLegenda() const { return mvarMostraLegenda; }
    void setMostraLegenda(bool v);
    bool FontBold() const { return PicGraf->Font().Bold; }
    void setFontBold(bool v);
    bool FontItalic() const { return PicGraf->Font().Italic; }
    void setFontItalic(bool v);
    QString FontName() const { return PicGraf->Font().Name; }
    void setFontName(const QString& v);
    float FontSize() const { return PicGraf->Font().Size; }
    void setFontSize(float v);
    bool FontStrikethru() const { return PicGraf->Font().Strikethrough; }
    void setFontStrikethru(bool v);
    bool FontUnderline() const { return PicGraf->Font().Underline; }
    void setFontUnderline(bool v);
    vb::StdFont Font() const { return PicGraf->Font(); }
    void setFont(const vb::StdFont& v);
    // Property names begin with a small letter; their bag keys are "StepX" and "StepY".
    std::int32_t stepX() const { return mvarStepX; }
    void setstepX(std::int32_t v);
    std::int32_t stepY() const { return mvarStepY; }
    void setstepY(std::int32_t v);
    vb::OleColor ColoreGriglia() const { return mvarColoreGriglia; }
    void setColoreGriglia(vb::OleColor v);
    // The chart as it is drawn now. Replacing it is refused: 383 in design mode, 382 at run time.
    vb::PictureRef Picture();
    void setPicture(const vb::PictureRef& v);
    vb::OleColor ColorePerimetro() const { return mvarColorePerimetro; }
    void setColorePerimetro(vb::OleColor v);
    std::int32_t ValoreMinX() const { return mvarValoreMinX; }
    void setValoreMinX(std::int32_t v);
    std::int32_t ValoreMinY() const { return mvarValoreMinY; }
    void setValoreMinY(std::int32_t v);

    // Drops the lines and draws the empty chart.
    void ClearGrafico();
    // Checks, stores and draws one line. Points out of range or a malformed array are reported
    // to the user and the line is rejected; the caller gets no error from them. A colour or
    // label that does not convert, a pen width out of 1..32767, or a call before the first
    // drawing raise to the caller.
    void DisegnaLineaGrafico(const vb::Variant& aValori, const vb::Variant& Colore,
                             const vb::Variant& sEtichetta, std::int32_t DrawWidth = 1,
                             std::int32_t DimensionePunto = 4);

    // The drawing surface and the lines drawn since the last preparation (null before the
    // first drawing), for the window and for tests.
    vb::PictureBox& PicGrafBox() { return *PicGraf; }
    using ListaLinee = std::vector<std::shared_ptr<clsLineaGrafico>>;
    const ListaLinee* Linee() const { return mvarLinee.get(); }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    struct Stored;
    static const std::vector<Stored>& storedProperties();
    void changed(const QString& key);
    void DimensionaArea();
    void RidisegnaGrafico();
    void PreparaGrafico();
    void CalcolaArea();
    void MisureArea(std::int32_t& width, std::int32_t& height) const;
    void AmpiezzeValori(std::int32_t& x, std::int32_t& y) const;
    static double Rapporto(double p, double q);
    void DisegnaTitolo();
    void DisegnaAssi();
    std::int32_t CoordinataX(double v) const;
    std::int32_t CoordinataY(double v) const;
    bool ValoriCoerenti(const vb::Variant& aValori);
    void TracciaLinea(const clsLineaGrafico& linea);
    double LabTitoloHeight() const;
    void applyTitleFont();
    void applyTitleFontNow();

    vb::PictureBox* PicGraf;
    QLabel* LabTitolo;
    vb::StdFont m_titleFont;
    vb::OleColor m_titleColor;
    bool m_titoloDaApplicare = false;
    vb::ControlSite m_site;

    vb::OleColor mvarForeColor = 0;
    vb::OleColor mvarForeColorIntestazioniXY = 0;
    std::int16_t mvarLenCaratteriLegenda = 0;
    bool mvarMostraLegenda = false;
    QString mvarIntestazioneX;
    QString mvarIntestazioneY;
    vb::OleColor mvarBackColorAreaGraf = 0;
    QString mvarTitolo;
    std::int32_t mvarValoreMinX = 0;
    std::int32_t mvarValoreMinY = 0;
    vb::OleColor mvarColorePerimetro = 0;
    vb::PictureRef mvarPicture;
    vb::OleColor mvarColoreGriglia = 0;
    std::int32_t mvarStepX = 0;
    std::int32_t mvarStepY = 0;
    std::int32_t mvarValoreMaxX = 0;
    std::int32_t mvarValoreMaxY = 0;
    std::unique_ptr<ListaLinee> mvarLinee;

    std::int32_t mvarAltoSxX = 0, mvarAltoSxY = 0, mvarAltoDxX = 0, mvarAltoDxY = 0;
    std::int32_t mvarBassoDxX = 0, mvarBassoDxY = 0, mvarBassoSxX = 0, mvarBassoSxY = 0;
    std::int32_t mvarAmpiezzaX = 0, mvarAmpiezzaY = 0;
    double mvarScalaX = 0, mvarScalaY = 0;
    std::int32_t mvarLarghezzaSimbolo = 0, mvarAltezzaSimbolo = 0;
    std::int32_t mvarYLegenda = 0;

    // The empty chart as PreparaGrafico last left it: a run clears the chart on the same scale
    // every time, and the axes, the grid and their numbers are most of its drawing.
    struct Vuoto;
    std::unique_ptr<Vuoto> m_vuoto;
    std::uint64_t m_generazione = 0; // of the properties: any change draws the chart anew
};
