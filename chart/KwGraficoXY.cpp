/*
 * Draws an XY line chart on a child picture box: a filled plot area with grid, axis numbers, title
 * and headings, then data lines with a legend. CalcolaArea turns the surface size, fonts and value
 * ranges into corners and scales in twips, and CoordinataX and CoordinataY use these to place grid
 * and points. Property setters go through changed(), which redraws the empty chart by way of
 * PreparaGrafico. That redraw starts a new line list and does not replay the old lines, so a
 * caller must plot again after a property change or a resize. The picture of the empty chart is
 * kept with the inputs it came from and put back when they match. A table of stored properties
 * drives initialising, loading and saving.
 */
#include "chart/KwGraficoXY.h"

#include "chart/Rotator.h"
#include "core/VbError.h"
#include "core/VbMath.h"
#include "platform/MsgBox.h"
#include "platform/Twips.h"

#include <QFontMetrics>
#include <QResizeEvent>

#include <cstdint>
#include <limits>
#include <optional>

namespace {

// Narrows a sum or difference worked out in 64 bits, throwing the overflow error instead of
// wrapping: 2147483647 + 1 arrives as 2147483648 and throws.
std::int32_t checkedLong(std::int64_t v) {
    if (v < std::numeric_limits<std::int32_t>::min() ||
        v > std::numeric_limits<std::int32_t>::max())
        throw vb::VbError(vb::ErrOverflow);
    return static_cast<std::int32_t>(v);
}

// The counted loop of the grid: for v = from to upTo step s on a 32-bit counter.
template <typename F>
void countedLoop(std::int32_t from, std::int32_t upTo, std::int32_t s, F body) {
    // The counter is 64 bits wide so that v + s cannot wrap before it is checked. From -100 to 100
    // in steps of 10 the body runs 21 times and v stops at 110.
    std::int64_t v = from;
    // The end is inclusive, and the sign of s picks the direction: a negative step over a rising
    // range runs no pass. s must not be 0, because with from equal to upTo the loop would never
    // end; PreparaGrafico replaces a zero step before drawing.
    while (s > 0 ? v <= upTo : v >= upTo) {
        body(static_cast<std::int32_t>(v));
        // The step is checked before the end test, so a range ending close to the 32-bit limit
        // throws after its last pass: upTo 2147483647 with step 10 is enough.
        v = checkedLong(v + s);
    }
}

} // namespace

// What the empty chart was drawn from, and what drawing it left on the surface.
struct KwGraficoXY::Vuoto {
    // The key of the kept picture. Anything that affects the pixels of the empty chart must either
    // be a member here or raise m_generazione when it changes, or an outdated picture would be put
    // back. The corners count too, as they depend on measured text.
    struct Da {
        std::uint64_t generazione;
        QSize size;
        double tppx, tppy;
        vb::StdFont font;
        vb::OleColor back, fore;
        std::int16_t scaleMode, drawWidth;
        float scale[4];
        std::int32_t area[8];
        bool operator==(const Da&) const = default;
    };
    // Taken before drawing, so its font and colour are the ones drawing started with; the members
    // below hold what drawing left behind.
    Da da;
    QImage immagine;
    float currentX, currentY;
    vb::StdFont font;
    vb::OleColor fore;
};

// Leaves mvarLinee unset: the first PreparaGrafico, from a resize or a setter, creates it. The
// title's font is only marked as pending here.
KwGraficoXY::KwGraficoXY(QWidget* parent)
    : QWidget(parent), PicGraf(new vb::PictureBox(this)), LabTitolo(new QLabel(this)) {
    // The two constituent controls as the control's own design has them.
    vb::StdFont chartFont; // MS Sans Serif 8.25
    PicGraf->setFont(chartFont);
    PicGraf->setBackColor(vb::SystemColor(15));
    PicGraf->setGeometry(0, 0, width(), height());
    m_titleFont.Name = QStringLiteral("Arial");
    m_titleFont.Size = 8.0f;
    m_titleColor = vb::SystemColor(18);
    LabTitolo->setText(QStringLiteral("Label1"));
    LabTitolo->hide();
    LabTitolo->lower();
    applyTitleFont();
}

// Lets go of the lines first; the child widgets are deleted later, by the QWidget destructor.
KwGraficoXY::~KwGraficoXY() {
    mvarLinee.reset();
}

void KwGraficoXY::applyTitleFont() {
    // The hidden title label only follows the title's font and colour: it takes them when the
    // chart next draws, so that building a chart looks up no font of its own.
    m_titoloDaApplicare = true;
}

// Carries out what applyTitleFont() put off, called by PreparaGrafico when the flag is set. The
// layout does not depend on it, since LabTitoloHeight() measures m_titleFont directly.
void KwGraficoXY::applyTitleFontNow() {
    m_titoloDaApplicare = false;
    LabTitolo->setFont(vb::renderFont(m_titleFont, PicGraf->dpiY()));
    QPalette pal = LabTitolo->palette();
    pal.setColor(QPalette::WindowText, vb::toQColor(m_titleColor));
    LabTitolo->setPalette(pal);
    LabTitolo->adjustSize();
}

// QFontMetrics answers in pixels, hence the factor: 14 pixels at 15 twips each make 210.
double KwGraficoXY::LabTitoloHeight() const {
    // Sized to one line of its caption: the line height of its font, in twips.
    return QFontMetrics(vb::renderFont(m_titleFont, PicGraf->dpiY())).height() * vb::TPPY();
}

// Builds a chart from its saved text. ReadProperties supplies the initial value for a missing key,
// so InitProperties is not needed first. The new chart belongs to its parent if there is one,
// otherwise to the caller.
KwGraficoXY* KwGraficoXY::fromDesign(const QString& designText, QWidget* parent) {
    const vb::PropertyBag bag = vb::PropertyBag::fromText(designText);
    auto* chart = new KwGraficoXY(parent);
    try {
        // A value that cannot be read may throw here, and the half-built chart is deleted before
        // the error goes on, so it does not linger among the parent's children.
        chart->ReadProperties(bag);
    } catch (...) {
        delete chart;
        throw;
    }
    return chart;
}

// The comparison is case-sensitive and uses the property names, so "stepX" matches while the saved
// key "StepX" does not. Other names get a null string.
QString KwGraficoXY::PropertyDescription(const QString& name) {
    if (name == QLatin1String("BackColor"))
        return QStringLiteral("Restituisce o imposta il colore di sfondo utilizzato per la "
                              "visualizzazione di testo e grafica in un oggetto.");
    if (name == QLatin1String("stepX"))
        return QStringLiteral("distanza tra una linea di riferimento verticale e l'altra");
    if (name == QLatin1String("stepY"))
        return QStringLiteral("distanza tra una linea di riferimento orizzontale e l'altra");
    return QString();
}

// A stored property: its bag key, the value a new control gets and a missing key reads as
// (none: the control keeps what it has), and how it is taken from and put into the control.
struct KwGraficoXY::Stored {
    // Also the text under which the setters report the change to the site, so the two spellings
    // must stay alike.
    const char* key;
    std::optional<QVariant> initial;
    QVariant (*get)(const KwGraficoXY&);
    void (*set)(KwGraficoXY&, const QVariant&);
    // Saving leaves the key out at this value; the font keys compare with other values than
    // they start from, so that they are always written.
    std::optional<QVariant> unsaved = std::nullopt;

    // An explicit unsaved value wins over the initial one. FontSizeTitolo starts at 8 but is left
    // out only at 0, so a size of 8 is still written; StepX has no such value and is left out at
    // its initial 10.
    QVariant unsavedValue() const { return unsaved ? *unsaved : initial.value_or(QVariant()); }
};

// A member held as it is stored, converted on the way in.
#define KW_FIELD(Field, Convert)                                                                   \
    [](const KwGraficoXY& c) -> QVariant { return c.Field; },                                      \
        [](KwGraficoXY& c, const QVariant& v) { c.Field = vb::Convert(v); }
// A detail of the chart's own font.
#define KW_FONT(Get, Convert, Stmt)                                                                \
    [](const KwGraficoXY& c) -> QVariant { return c.PicGraf->Font().Get; },                        \
        [](KwGraficoXY& c, const QVariant& v) {                                                    \
            vb::StdFont f = c.PicGraf->Font();                                                     \
            const auto x = vb::Convert(v);                                                         \
            Stmt;                                                                                  \
            c.PicGraf->setFont(f);                                                                 \
        }

// The stored properties, in the order saved (and read: the font object comes after the single
// font keys and overrides them).
const std::vector<KwGraficoXY::Stored>& KwGraficoXY::storedProperties() {
    // Built once, at the first call, and shared by every chart. The set functions write straight
    // into the control without changed(), so loading a whole bag neither notifies the site nor
    // redraws for each key. A new entry needs care with its place, because later font entries act
    // on what earlier ones left.
    static const std::vector<Stored> table = {
        {"ValoreMaxX", 100, KW_FIELD(mvarValoreMaxX, bagLong)},
        {"ValoreMaxY", 100, KW_FIELD(mvarValoreMaxY, bagLong)},
        {"BackColor", vb::SystemColor(15),
         [](const KwGraficoXY& c) -> QVariant { return c.PicGraf->BackColor(); },
         [](KwGraficoXY& c, const QVariant& v) { c.PicGraf->setBackColor(vb::bagLong(v)); }},
        {"StepX", 10, KW_FIELD(mvarStepX, bagLong)},
        {"StepY", 10, KW_FIELD(mvarStepY, bagLong)},
        {"ColoreGriglia", 0, KW_FIELD(mvarColoreGriglia, bagLong)},
        {"Picture", QVariant(),
         [](const KwGraficoXY& c) { return QVariant::fromValue(c.mvarPicture); },
         [](KwGraficoXY& c, const QVariant& v) { c.mvarPicture = vb::bagPicture(v); }},
        {"ColorePerimetro", 0, KW_FIELD(mvarColorePerimetro, bagLong)},
        {"ValoreMinX", -100, KW_FIELD(mvarValoreMinX, bagLong)},
        {"ValoreMinY", -100, KW_FIELD(mvarValoreMinY, bagLong)},
        {"Titolo", QString(), KW_FIELD(mvarTitolo, bagText)},
        {"BackColorAreaGraf", 16777215, KW_FIELD(mvarBackColorAreaGraf, bagLong)},
        {"IntestazioneX", QString(), KW_FIELD(mvarIntestazioneX, bagText)},
        {"IntestazioneY", QString(), KW_FIELD(mvarIntestazioneY, bagText)},
        {"MostraLegenda", true, KW_FIELD(mvarMostraLegenda, bagBool)},
        {"FontBold", false, KW_FONT(Bold, bagBool, f.setBold(x))},
        {"FontItalic", false, KW_FONT(Italic, bagBool, f.Italic = x)},
        {"FontName", std::nullopt, KW_FONT(Name, bagText, f.Name = x), QString()},
        {"FontSize", std::nullopt, KW_FONT(Size, bagSingle, f.Size = x), 0.0f},
        {"FontStrikethru", false, KW_FONT(Strikethrough, bagBool, f.Strikethrough = x)},
        {"FontUnderline", false, KW_FONT(Underline, bagBool, f.Underline = x)},
        {"Font", std::nullopt,
         [](const KwGraficoXY& c) { return QVariant::fromValue(c.PicGraf->Font()); },
         [](KwGraficoXY& c, const QVariant& v) { c.PicGraf->setFont(vb::bagFont(v)); }, QVariant()},
        {"LenCaratteriLegenda", 10,
         [](const KwGraficoXY& c) { return QVariant::fromValue<short>(c.mvarLenCaratteriLegenda); },
         [](KwGraficoXY& c, const QVariant& v) { c.mvarLenCaratteriLegenda = vb::bagInteger(v); }},
        {"FontNameTitolo", QStringLiteral("Arial"), KW_FIELD(m_titleFont.Name, bagText),
         QStringLiteral("0")},
        {"FontSizeTitolo", 8.0f, KW_FIELD(m_titleFont.Size, bagSingle), 0.0f},
        {"FontItalicTitolo", false, KW_FIELD(m_titleFont.Italic, bagBool)},
        {"FontBoldTitolo", false,
         [](const KwGraficoXY& c) -> QVariant { return c.m_titleFont.Bold; },
         [](KwGraficoXY& c, const QVariant& v) { c.m_titleFont.setBold(vb::bagBool(v)); }},
        {"FontUnderLineTitolo", false, KW_FIELD(m_titleFont.Underline, bagBool)},
        {"ForeColorTitolo", vb::SystemColor(18), KW_FIELD(m_titleColor, bagLong)},
        {"ForeColorIntestazioniXY", 0, KW_FIELD(mvarForeColorIntestazioniXY, bagLong)},
        {"ForeColor", 0, KW_FIELD(mvarForeColor, bagLong)},
    };
    return table;
}
#undef KW_FIELD
#undef KW_FONT

// Gives a new control its starting values. FontName, FontSize and Font have none and keep what the
// constructor set.
void KwGraficoXY::InitProperties() {
    for (const Stored& p : storedProperties())
        if (p.initial)
            p.set(*this, *p.initial);
    // The table wrote into m_titleFont and m_titleColor directly, so the label has to be marked
    // here.
    applyTitleFont();
    // Makes the kept picture unusable for the next drawing; nothing is drawn at this point.
    ++m_generazione;
}

// Loads in table order. With no "Font" key in the bag, the single font keys decide the chart's
// font; with one, it replaces what they set.
void KwGraficoXY::ReadProperties(const vb::PropertyBag& PropBag) {
    for (const Stored& p : storedProperties()) {
        const QString key = QString::fromLatin1(p.key);
        if (p.initial)
            p.set(*this, PropBag.ReadProperty(key, *p.initial));
        else if (PropBag.contains(key)) // else the control keeps its own
            p.set(*this, PropBag.ReadProperty(key));
    }
    applyTitleFont();
    ++m_generazione;
}

// Passes each value together with the one at which it may be left out. For Picture that is the
// member as it stands, not a fresh snapshot of the surface.
void KwGraficoXY::WriteProperties(vb::PropertyBag& PropBag) const {
    for (const Stored& p : storedProperties())
        PropBag.WriteProperty(QString::fromLatin1(p.key), p.get(*this), p.unsavedValue());
}

// The common end of the setters. The counter goes up before the redraw, otherwise PreparaGrafico
// could find its old key still matching and put back the former picture. The site's callback is
// optional and is called before the redraw, so it is told even if drawing then throws.
void KwGraficoXY::changed(const QString& key) {
    ++m_generazione;
    if (m_site.PropertyChanged)
        m_site.PropertyChanged(key);
    RidisegnaGrafico();
}

// Stores the value and reports it without comparing it with the old one, so setting the same value
// again also redraws and drops the plotted lines.
#define KW_SETTER(Name, Type, Field, Key)                                                          \
    void KwGraficoXY::set##Name(Type v) {                                                          \
        Field = v;                                                                                 \
        changed(QStringLiteral(Key));                                                              \
    }

// Ranges are not checked at this point. A minimum above the maximum gives a scale of 0 and, with a
// positive step, no grid lines. A negative LenCaratteriLegenda is stored first and then makes the
// redraw throw while the legend is shown.
KW_SETTER(ForeColor, vb::OleColor, mvarForeColor, "ForeColor")
KW_SETTER(ForeColorIntestazioniXY, vb::OleColor, mvarForeColorIntestazioniXY,
          "ForeColorIntestazioniXY")
KW_SETTER(LenCaratteriLegenda, std::int16_t, mvarLenCaratteriLegenda, "LenCaratteriLegenda")
KW_SETTER(ValoreMaxX, std::int32_t, mvarValoreMaxX, "ValoreMaxX")
KW_SETTER(ValoreMaxY, std::int32_t, mvarValoreMaxY, "ValoreMaxY")
KW_SETTER(Titolo, const QString&, mvarTitolo, "Titolo")
KW_SETTER(BackColorAreaGraf, vb::OleColor, mvarBackColorAreaGraf, "BackColorAreaGraf")
KW_SETTER(IntestazioneX, const QString&, mvarIntestazioneX, "IntestazioneX")
KW_SETTER(IntestazioneY, const QString&, mvarIntestazioneY, "IntestazioneY")
KW_SETTER(MostraLegenda, bool, mvarMostraLegenda, "MostraLegenda")
KW_SETTER(stepX, std::int32_t, mvarStepX, "StepX")
KW_SETTER(stepY, std::int32_t, mvarStepY, "StepY")
KW_SETTER(ColoreGriglia, vb::OleColor, mvarColoreGriglia, "ColoreGriglia")
KW_SETTER(ColorePerimetro, vb::OleColor, mvarColorePerimetro, "ColorePerimetro")
KW_SETTER(ValoreMinX, std::int32_t, mvarValoreMinX, "ValoreMinX")
KW_SETTER(ValoreMinY, std::int32_t, mvarValoreMinY, "ValoreMinY")
#undef KW_SETTER

#define KW_TITLE_SETTER(Name, Type, Stmt, Key)                                                     \
    void KwGraficoXY::set##Name(Type v) {                                                          \
        Stmt;                                                                                      \
        applyTitleFont();                                                                          \
        changed(QStringLiteral(Key));                                                              \
    }

KW_TITLE_SETTER(ForeColorTitolo, vb::OleColor, m_titleColor = v, "ForeColorTitolo")
KW_TITLE_SETTER(FontNameTitolo, const QString&, m_titleFont.Name = v, "FontNameTitolo")
KW_TITLE_SETTER(FontSizeTitolo, float, m_titleFont.Size = v, "FontSizeTitolo")
KW_TITLE_SETTER(FontItalicTitolo, bool, m_titleFont.Italic = v, "FontItalicTitolo")
KW_TITLE_SETTER(FontBoldTitolo, bool, m_titleFont.setBold(v), "FontBoldTitolo")
KW_TITLE_SETTER(FontUnderLineTitolo, bool, m_titleFont.Underline = v, "FontUnderLineTitolo")
#undef KW_TITLE_SETTER

#define KW_FONT_SETTER(Name, Type, Stmt, Key)                                                      \
    void KwGraficoXY::set##Name(Type v) {                                                          \
        vb::StdFont f = PicGraf->Font();                                                           \
        Stmt;                                                                                      \
        PicGraf->setFont(f);                                                                       \
        changed(QStringLiteral(Key));                                                              \
    }

KW_FONT_SETTER(FontBold, bool, f.setBold(v), "FontBold")
KW_FONT_SETTER(FontItalic, bool, f.Italic = v, "FontItalic")
KW_FONT_SETTER(FontName, const QString&, f.Name = v, "FontName")
KW_FONT_SETTER(FontSize, float, f.Size = v, "FontSize")
KW_FONT_SETTER(FontStrikethru, bool, f.Strikethrough = v, "FontStrikethru")
KW_FONT_SETTER(FontUnderline, bool, f.Underline = v, "FontUnderline")
KW_FONT_SETTER(Font, const vb::StdFont&, f = v, "Font")
#undef KW_FONT_SETTER

void KwGraficoXY::setBackColor(vb::OleColor v) {
    // The picture box itself holds this colour, and the table reads it back from there; the chart
    // has no field of its own for it.
    PicGraf->setBackColor(v);
    changed(QStringLiteral("BackColor"));
}

// Takes a new snapshot of the surface at each call, plotted lines included, and keeps it as the
// value that WriteProperties will save.
vb::PictureRef KwGraficoXY::Picture() {
    mvarPicture = std::make_shared<vb::StdPicture>(vb::StdPicture{PicGraf->Image()});
    return mvarPicture;
}

// Refuses any assignment; only the kind of error depends on whether the site is in user mode.
// Loading gets round this by writing the field through the property table.
void KwGraficoXY::setPicture(const vb::PictureRef&) {
    throw vb::VbError(m_site.UserMode ? vb::ErrSetAtRunTime : vb::ErrReadOnly);
}

// The surface must be fitted before the redraw, because CalcolaArea takes its right and bottom
// edges from the surface's scale.
void KwGraficoXY::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    DimensionaArea();
    RidisegnaGrafico();
}

void KwGraficoXY::DimensionaArea() {
    try {
        PicGraf->setGeometry(0, 0, width(), height());
    } catch (const std::exception&) {
        // Fitting the surface only tidies up.
    }
}

void KwGraficoXY::RidisegnaGrafico() {
    PreparaGrafico();
}

// Brings the chart back to its empty state, ready for DisegnaLineaGrafico. Layout comes before the
// key, because the corners are part of it.
void KwGraficoXY::PreparaGrafico() {
    if (m_titoloDaApplicare)
        applyTitleFontNow();
    mvarLinee = std::make_unique<ListaLinee>();
    // countedLoop cannot advance with a step of 0. The field itself is changed, so a later save
    // writes 1.
    if (mvarStepX == 0)
        mvarStepX = 1;
    if (mvarStepY == 0)
        mvarStepY = 1;
    vb::PictureBox& pic = *PicGraf;
    // TracciaLinea leaves the last line's width on the surface, and the previous drawing leaves
    // the headings' colour. Both are part of the key, so without this reset the grid could come
    // out thick and the kept picture would seldom match.
    pic.setDrawWidth(1);
    pic.setForeColor(mvarForeColor);
    CalcolaArea();
    // The same properties, surface and area as last time: the same pixels, put back.
    const Vuoto::Da da{m_generazione,
                       pic.size(),
                       vb::TPPX(),
                       vb::TPPY(),
                       pic.Font(),
                       pic.BackColor(),
                       pic.ForeColor(),
                       pic.ScaleMode(),
                       pic.DrawWidth(),
                       {pic.ScaleLeft(), pic.ScaleTop(), pic.ScaleWidth(), pic.ScaleHeight()},
                       {mvarAltoSxX, mvarAltoSxY, mvarAltoDxX, mvarAltoDxY, mvarBassoSxX,
                        mvarBassoSxY, mvarBassoDxX, mvarBassoDxY}};
    // Besides the pixels, the font, colour and pen position are put back, so that later drawing
    // finds the surface just as a real drawing would have left it.
    if (m_vuoto && m_vuoto->da == da) {
        pic.setImage(m_vuoto->immagine);
        pic.setFont(m_vuoto->font);
        pic.setForeColor(m_vuoto->fore);
        pic.CurrentX = m_vuoto->currentX;
        pic.CurrentY = m_vuoto->currentY;
    } else {
        pic.Cls();
        DisegnaTitolo();
        DisegnaAssi();
        // Replaced only once title and axes are both done: if either throws, the earlier picture
        // stays paired with its own key.
        m_vuoto = std::make_unique<Vuoto>(
            Vuoto{da, pic.Image(), pic.CurrentX, pic.CurrentY, pic.Font(), pic.ForeColor()});
    }
    // Needed on both paths: the first legend entry starts level with the top of the plot area, and
    // TracciaLinea moves the position down from there.
    mvarYLegenda = mvarAltoSxY;
}

// Works out the plot area by taking margins off the surface, then the twips per unit of value. It
// relies on the picture box having the chart's own font, since the margins are measured in it.
void KwGraficoXY::CalcolaArea() {
    const double tppx = vb::TPPX(), tppy = vb::TPPY();
    vb::PictureBox& pic = *PicGraf;
    // The legend's colour box is 15 pixels on each side, which makes 225 twips at 15 twips per
    // pixel.
    mvarLarghezzaSimbolo = vb::nearest(15 * tppx);
    mvarAltezzaSimbolo = vb::nearest(15 * tppy);
    const std::int32_t hT = vb::nearest(LabTitoloHeight());
    // The room for the Y numbers is measured on as many zeros as the maximum has characters: 100
    // gives "000".
    const QString z(QString::number(mvarValoreMaxY).size(), QChar('0'));
    const std::int32_t baseL = vb::nearest(2 * tppx + pic.TextWidth(z));
    const std::int32_t baseB = vb::nearest(2 * tppy + pic.TextHeight(QStringLiteral("0")));
    const std::int32_t left = mvarIntestazioneY.isEmpty()
                                  ? baseL
                                  : vb::nearest(pic.TextWidth(QStringLiteral("W")) + baseL);
    // Without a title one text line is still left free, because a Y number on the top edge is
    // centred on it and reaches half its height above. A title made of spaces counts as a title
    // here, although DisegnaTitolo prints nothing for it.
    const std::int32_t top =
        mvarTitolo.isEmpty() ? vb::nearest(pic.TextHeight(QStringLiteral("0"))) : hT;
    std::int32_t right;
    // The legend's room comes from a fixed number of "W" characters, not from the labels, which
    // arrive only after the area has been settled.
    if (mvarMostraLegenda) {
        if (mvarLenCaratteriLegenda < 0) // no text of a negative length
            throw vb::VbError(vb::ErrInvalidCall);
        const QString w(mvarLenCaratteriLegenda, QChar('W'));
        right =
            vb::nearest(pic.ScaleWidth() - (pic.TextWidth(w) + mvarLarghezzaSimbolo + 4 * tppx));
    } else {
        right = vb::nearest(pic.ScaleWidth() - 2 * tppx);
    }
    const std::int32_t bottom =
        mvarIntestazioneX.isEmpty()
            ? vb::nearest(pic.ScaleHeight() - baseB)
            : vb::nearest(pic.ScaleHeight() - baseB - pic.TextHeight(QStringLiteral("W")));
    // Y grows downwards, so the bottom edge has the larger number.
    mvarAltoSxX = mvarBassoSxX = left;
    mvarAltoSxY = mvarAltoDxY = top;
    mvarAltoDxX = mvarBassoDxX = right;
    mvarBassoDxY = mvarBassoSxY = bottom;
    std::int32_t width = 0, height = 0;
    MisureArea(width, height);
    AmpiezzeValori(mvarAmpiezzaX, mvarAmpiezzaY);
    // A width of 3000 twips for values from -100 to 100 gives 3000 / 200 = 15 twips per unit.
    mvarScalaX = Rapporto(width, mvarAmpiezzaX);
    mvarScalaY = Rapporto(height, mvarAmpiezzaY);
}

void KwGraficoXY::MisureArea(std::int32_t& width, std::int32_t& height) const {
    width = checkedLong(std::int64_t(mvarAltoDxX) - mvarAltoSxX);
    height = checkedLong(std::int64_t(mvarBassoSxY) - mvarAltoSxY);
}

// Throws on a range wider than 32 bits, such as -2000000000 to 2000000000.
void KwGraficoXY::AmpiezzeValori(std::int32_t& x, std::int32_t& y) const {
    x = checkedLong(std::int64_t(mvarValoreMaxX) - mvarValoreMinX);
    y = checkedLong(std::int64_t(mvarValoreMaxY) - mvarValoreMinY);
}

// An empty or reversed range gives 0, which avoids a division by zero and puts every value on the
// left or bottom edge.
double KwGraficoXY::Rapporto(double p, double q) {
    return q > 0 ? p / q : 0.0;
}

// With 15 twips per unit and a minimum of -100, the value 50 lands (50 + 100) * 15 = 2250 twips
// right of the left edge.
std::int32_t KwGraficoXY::CoordinataX(double v) const {
    return checkedLong(std::int64_t(mvarAltoSxX) + vb::nearest((v - mvarValoreMinX) * mvarScalaX));
}

// Subtracts from the bottom edge because larger values lie higher: at 10 twips per unit and a
// minimum of -100, the value -50 lies 500 twips above it.
std::int32_t KwGraficoXY::CoordinataY(double v) const {
    return checkedLong(std::int64_t(mvarBassoSxY) - vb::nearest((v - mvarValoreMinY) * mvarScalaY));
}

void KwGraficoXY::DisegnaTitolo() {
    if (mvarTitolo.trimmed().isEmpty())
        return;
    vb::PictureBox& pic = *PicGraf;
    const vb::StdFont kept = pic.Font();
    // Starting from the chart's font means that whatever is not overwritten below, such as
    // strikethrough, carries over to the title.
    vb::StdFont f = kept;
    f.Name = m_titleFont.Name;
    f.Size = m_titleFont.Size;
    f.setBold(m_titleFont.Bold);
    f.Italic = m_titleFont.Italic;
    f.Underline = m_titleFont.Underline;
    // Must come before TextWidth below, so that the title is measured in the font it is printed
    // in.
    pic.setFont(f);
    // This colour is not put back; DisegnaAssi sets its own before it prints.
    pic.setForeColor(m_titleColor);
    // Centred over the plot area, not the whole control: between 500 and 3500 a title 1000 wide
    // starts at 500 + (3000 - 1000) / 2 = 1500.
    pic.CurrentX = static_cast<float>(mvarAltoSxX +
                                      (mvarAltoDxX - mvarAltoSxX - pic.TextWidth(mvarTitolo)) / 2);
    pic.CurrentY = static_cast<float>(vb::TPPY());
    pic.Print(mvarTitolo);
    // Back exactly as it was: a size such as 8.25 must not drift.
    pic.setFont(kept);
}

// The order is that of the layers: the fill would hide the grid if it came later, and the border
// goes over the grid lines that fall on the edges.
void KwGraficoXY::DisegnaAssi() {
    const double tppx = vb::TPPX(), tppy = vb::TPPY();
    vb::PictureBox& pic = *PicGraf;
    const std::int32_t left = mvarAltoSxX, top = mvarAltoSxY, right = mvarAltoDxX,
                       bottom = mvarBassoSxY;
    pic.setForeColor(mvarForeColor);
    pic.Line(left, top, right, bottom, mvarBackColorAreaGraf,
             vb::DrawingDevice::LineKind::BoxFilled);
    const std::int32_t yN = vb::nearest(tppy + bottom);

    // Lines start at the minimum and not at multiples of the step: from -5 to 20 in steps of 10
    // they fall on -5, 5 and 15.
    countedLoop(mvarValoreMinX, mvarValoreMaxX, mvarStepX, [&](std::int32_t x) {
        const std::int32_t px = CoordinataX(x);
        pic.Line(px, top, px, bottom, mvarColoreGriglia);
        const QString s = QString::number(x);
        // Centres the number under its grid line.
        pic.CurrentX = static_cast<float>(vb::nearest(px - pic.TextWidth(s) / 2));
        pic.CurrentY = static_cast<float>(yN);
        pic.Print(s);
    });
    // One measurement serves all the Y numbers, which are single lines in the same font.
    const double h0 = pic.TextHeight(QStringLiteral("0"));
    countedLoop(mvarValoreMinY, mvarValoreMaxY, mvarStepY, [&](std::int32_t y) {
        const std::int32_t py = CoordinataY(y);
        pic.Line(left, py, right, py, mvarColoreGriglia);
        const QString s = QString::number(y);
        pic.CurrentY = static_cast<float>(vb::nearest(py - h0 / 2));
        // Aligned to the right, so that each number ends one pixel before the plot area.
        pic.CurrentX = static_cast<float>(vb::nearest(left - tppx - pic.TextWidth(s)));
        pic.Print(s);
    });

    pic.Line(left, top, right, bottom, mvarColorePerimetro, vb::DrawingDevice::LineKind::Box);
    pic.setForeColor(mvarForeColorIntestazioniXY);

    {
        Rotator rot;
        rot.setDevice(&pic);
        rot.setAngle(90);
        std::int32_t L = 0, H = 0;
        rot.GetTextDim(mvarIntestazioneY, L, H);
        // The rotated heading starts at its lower end and runs upwards. With top 200, bottom 2200
        // and a length of 1000 it starts at 2200 - (2000 - 1000) / 2 = 1700 and ends at 700,
        // centred on the area.
        pic.CurrentY = static_cast<float>(vb::nearest(bottom - (bottom - top - double(L)) / 2));
        pic.CurrentX = static_cast<float>(tppx);
        rot.PrintText(mvarIntestazioneY);
    }

    pic.CurrentX = static_cast<float>(
        vb::nearest(left + (right - left - pic.TextWidth(mvarIntestazioneX)) / 2));
    // Placed from the bottom of the surface, in the line that CalcolaArea kept free for it below
    // the X numbers.
    pic.CurrentY = static_cast<float>(
        vb::nearest(pic.ScaleHeight() - tppy - pic.TextHeight(QStringLiteral("W"))));
    pic.Print(mvarIntestazioneX);
}

void KwGraficoXY::ClearGrafico() {
    // Building the empty chart also replaces the line list, so clearing needs nothing more.
    PreparaGrafico();
}

// Checks the points before any is drawn. Each row of the first dimension is a point, with x in
// column 1 and y in column 2, and the limits themselves are allowed. The first value out of range
// ends the check and is shown to the user; an error while reading the array is also shown and
// counts as a refusal.
bool KwGraficoXY::ValoriCoerenti(const vb::Variant& aValori) {
    QString msg;
    try {
        const vb::VbArray& a = aValori.array();
        const int lb = a.LBound(1), ub = a.UBound(1);
        for (int i = lb; i <= ub; ++i) {
            const double x = a.get({i, 1});
            if (x < mvarValoreMinX || x > mvarValoreMaxX) {
                msg = QStringLiteral("Valore x fuori dall'intervallo ammesso: ") +
                      vb::numberText(x, a.elementType());
                break;
            }
            const double y = a.get({i, 2});
            if (y < mvarValoreMinY || y > mvarValoreMaxY) {
                msg = QStringLiteral("Valore y fuori dall'intervallo ammesso: ") +
                      vb::numberText(y, a.elementType());
                break;
            }
        }
    } catch (const vb::VbError& e) {
        vb::MsgBox(QString::fromStdString(e.reportText()), vb::MsgIcon::Critical,
                   QStringLiteral("KwGraficoXY.ValoriCoerenti"));
        return false;
    }
    if (msg.isEmpty())
        return true;
    vb::MsgBox(msg, vb::MsgIcon::Exclamation, QString(), vb::MsgButtons::Ok);
    return false;
}

void KwGraficoXY::DisegnaLineaGrafico(const vb::Variant& aValori, const vb::Variant& Colore,
                                      const vb::Variant& sEtichetta, std::int32_t DrawWidth,
                                      std::int32_t DimensionePunto) {
    // A refused array leaves no trace: nothing is stored, drawn or added to the legend.
    if (!ValoriCoerenti(aValori))
        return;
    auto linea = std::make_shared<clsLineaGrafico>();
    linea->Init(aValori);
    linea->setColore(Colore.toLong());
    linea->setsEtichetta(sEtichetta.toText());
    linea->setDimensionePunto(DimensionePunto);
    linea->setDrawWidth(DrawWidth);
    // The list does not exist until the chart has been drawn empty for the first time.
    if (!mvarLinee)
        throw vb::VbError(vb::ErrObjectNotSet);
    mvarLinee->push_back(linea);
    TracciaLinea(*linea);
}

// Draws one line with the present scales and adds its legend entry below the previous one. Three
// points give three dots and two segments.
void KwGraficoXY::TracciaLinea(const clsLineaGrafico& linea) {
    vb::PictureBox& pic = *PicGraf;
    vb::Variant v;
    linea.GetValori(v);
    const vb::VbArray& punti = v.array();
    std::int32_t prevX = 0, prevY = 0;
    for (int i = punti.LBound(1); i <= punti.UBound(1); ++i) {
        const std::int32_t px = CoordinataX(punti(i, 1));
        const std::int32_t py = CoordinataY(punti(i, 2));
        // The width is set again for every point, because dots and segments share the surface's
        // single draw width.
        pic.setDrawWidth(linea.DimensionePunto());
        pic.PSet(px, py, linea.Colore());
        // The first point has no predecessor, and prevX and prevY still hold zeros that are not a
        // position on the chart.
        if (i > punti.LBound(1)) {
            pic.setDrawWidth(linea.DrawWidth());
            pic.Line(prevX, prevY, px, py, linea.Colore());
        }
        prevX = px;
        prevY = py;
    }
    if (mvarMostraLegenda) {
        // Begins 4 pixels right of the plot area, in the strip that CalcolaArea left free.
        const double xL = mvarAltoDxX + 4 * vb::TPPX();
        pic.Line(xL, mvarYLegenda, xL + mvarLarghezzaSimbolo, mvarYLegenda + mvarAltezzaSimbolo,
                 linea.Colore(), vb::DrawingDevice::LineKind::BoxFilled);
        pic.CurrentX = static_cast<float>(xL + mvarLarghezzaSimbolo + 2 * vb::TPPX());
        pic.CurrentY = static_cast<float>(mvarYLegenda);
        pic.Print(linea.sEtichetta());
        // The next entry goes one symbol height and 4 pixels lower: at 15 twips per pixel, 225 +
        // 60 = 285 twips, so from 200 to 485.
        mvarYLegenda = vb::nearest(mvarYLegenda + mvarAltezzaSimbolo + 4 * vb::TPPY());
    }
}
