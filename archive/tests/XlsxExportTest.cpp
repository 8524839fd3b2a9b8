/*
 * Checks writeXlsx by reading the finished workbook back from its XML parts, so the tests look at
 * what was stored and not at what the writer was asked for. Cells come from the first sheet with
 * their type, value and style number; that number is then looked up among the bold styles or the
 * date styles, both taken from the styles part. Each test works in its own temporary folder, and
 * one also moves the process's temporary folder for as long as a CartellaTemporanea lives.
 */
#include "archive/XlsxExport.h"
#include "archive/tests/support/XlsxLettura.h"
#include "archive/tests/support/ZipMember.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

// One part of the workbook.
QByteArray part(const QString& workbook, const QString& name) {
    return orvalistest::zipMember(workbook, name);
}

using Cell = orvalistest::XlsxCella;

QMap<QString, Cell> readCells(const QString& workbook) {
    return orvalistest::xlsxCells(workbook);
}

// Per cell style: whether its font is bold.
QList<bool> boldStyles(const QString& workbook) {
    // A cell's style number is a position in cellXfs, and the entry there names its font by
    // position in fonts. Both lists are gathered in file order, with fonts first as the format has
    // them. The two flags keep out xf and font elements of other sections, which would shift the
    // positions. Example: fonts plain, bold and entries with fontId 0, 1 give false, true.
    QList<bool> fontBold, styles;
    QXmlStreamReader x(part(workbook, "xl/styles.xml"));
    bool inFonts = false, inXfs = false;
    while (!x.atEnd()) {
        const auto t = x.readNext();
        if (t == QXmlStreamReader::StartElement) {
            if (x.name() == u"fonts")
                inFonts = true;
            else if (x.name() == u"cellXfs")
                inXfs = true;
            else if (inFonts && x.name() == u"font")
                fontBold << false;
            else if (inFonts && x.name() == u"b")
                fontBold.last() = true;
            else if (inXfs && x.name() == u"xf")
                styles << fontBold.value(x.attributes().value("fontId").toInt());
        } else if (t == QXmlStreamReader::EndElement) {
            if (x.name() == u"fonts")
                inFonts = false;
            else if (x.name() == u"cellXfs")
                inXfs = false;
        }
    }
    return styles;
}

QMap<int, double> columnWidths(const QString& workbook) {
    // Keys are column numbers from 1, so A is 1. One col element may span several columns: min 2
    // and max 4 fill keys 2, 3 and 4 with the same width.
    QMap<int, double> widths;
    QXmlStreamReader x(part(workbook, "xl/worksheets/sheet1.xml"));
    while (!x.atEnd())
        if (x.readNext() == QXmlStreamReader::StartElement && x.name() == u"col")
            for (int c = x.attributes().value("min").toInt();
                 c <= x.attributes().value("max").toInt(); ++c)
                widths[c] = x.attributes().value("width").toDouble();
    return widths;
}

const QStringList kHeaders{"Ruota", "Numeri", "MaxConsNeg", "Derivata", "Colpi", "Esito"};
// Matches kHeaders by position: C (MaxConsNeg) and E (Colpi) are the number columns.
const QList<orvalis::XlsxCell> kKinds{orvalis::XlsxCell::Text,   orvalis::XlsxCell::Text,
                                      orvalis::XlsxCell::Number, orvalis::XlsxCell::Text,
                                      orvalis::XlsxCell::Number, orvalis::XlsxCell::Text};

} // namespace

TEST(XlsxExport, EachCellKeepsItsTypeAndValue) {
    QTemporaryDir dir;
    const QString path = dir.filePath("risultati.xlsx");
    // In the third row 1-2-3 could be taken for a date and 12 for a number, but both are in Text
    // columns and must stay text.
    const QList<QStringList> rows{
        {"Bari", "01-11-29", "3", "000120010000000100", "12", "Ambo 01-29"},
        {"Nazionale", "05-38-90", "18", "000000000000000000", "", ""},
        {"Citt\u00e0", "1-2-3", "0", "12", "7", "Estratto 02"},
    };
    ASSERT_TRUE(orvalis::writeXlsx(path, kHeaders, rows, kKinds));

    const QMap<QString, Cell> cells = readCells(path);
    const QList<bool> bold = boldStyles(path);
    const QString cols = "ABCDEF";
    for (int c = 0; c < 6; ++c) {
        const Cell h = cells.value(QString(cols[c]) + "1");
        SCOPED_TRACE(kHeaders[c].toStdString());
        EXPECT_TRUE(h.type == "s" || h.type == "inlineStr" || h.type == "str");
        EXPECT_EQ(h.value, kHeaders[c]);
        EXPECT_TRUE(bold.value(h.style)) << "header in bold";
    }
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < 6; ++c) {
            // Row 1 is the header, so rows[0] is on sheet row 2: r = 1, c = 3 is D3.
            const QString ref = QString(cols[c]) + QString::number(r + 2);
            SCOPED_TRACE(ref.toStdString());
            const QString& text = rows[r][c];
            if (text.isEmpty()) {
                EXPECT_FALSE(cells.contains(ref)) << "an empty cell stays blank";
                continue;
            }
            ASSERT_TRUE(cells.contains(ref));
            const Cell cell = cells.value(ref);
            EXPECT_FALSE(bold.value(cell.style));
            if (kKinds[c] == orvalis::XlsxCell::Number) {
                // The format lets a numeric cell leave its type out, as n is the default.
                EXPECT_TRUE(cell.type.isEmpty() || cell.type == "n") << cell.type.toStdString();
                EXPECT_EQ(cell.value.toDouble(), text.toDouble());
            } else {
                EXPECT_TRUE(cell.type == "s" || cell.type == "inlineStr" || cell.type == "str")
                    << cell.type.toStdString();
                EXPECT_EQ(cell.value, text); // leading zeros and dashes untouched
            }
        }
    }

    const QMap<int, double> widths = columnWidths(path);
    ASSERT_EQ(widths.size(), 6);
    // Column 4 holds series of 18 characters and column 1 the nine letters of Nazionale, so widths
    // must follow the content. MaxConsNeg, with ten letters, needs less room than the series.
    EXPECT_GE(widths[4], 18) << "the whole series shows";
    EXPECT_GE(widths[1], 9);
    EXPECT_LT(widths[3], widths[4]);
}

TEST(XlsxExport, ATextInANumberColumnStaysText) {
    QTemporaryDir dir;
    const QString path = dir.filePath("r.xlsx");
    ASSERT_TRUE(
        orvalis::writeXlsx(path, kHeaders, {{"Bari", "01-02-03", "n/d", "0", "x", ""}}, kKinds));
    const auto cells = readCells(path);
    EXPECT_EQ(cells["C2"].value, "n/d");
    EXPECT_EQ(cells["C2"].type, "s");
    EXPECT_EQ(cells["E2"].value, "x");
}

TEST(XlsxExport, FailureLeavesNoFileAndSaysWhy) {
    QTemporaryDir dir;
    const QString path = dir.filePath("missing/folder/risultati.xlsx");
    const auto written = orvalis::writeXlsx(path, kHeaders, {}, kKinds);
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().description(), "");
    EXPECT_FALSE(QFile::exists(path));
    // Hidden files are listed too, so a leftover under a dotted name would also show.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());

    // An existing file is replaced only by a whole workbook.
    const QString existing = dir.filePath("old.xlsx");
    {
        // The inner scope closes the file before writeXlsx replaces it; Windows may refuse to
        // replace an open one.
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    ASSERT_TRUE(
        orvalis::writeXlsx(existing, kHeaders, {{"Bari", "01-02-03", "1", "0", "", ""}}, kKinds));
    EXPECT_EQ(readCells(existing)["A2"].value, "Bari");
}

// A date column holds real dates, shown day/month/year; a text that is no date stays text.
TEST(XlsxExport, DatesAreDatesWithADateFormat) {
    QTemporaryDir dir;
    const QString path = dir.filePath("date.xlsx");
    const QList<QStringList> rows{
        {"Bari", "21/05/2019"}, {"Roma", "02/01/1939"}, {"Napoli", "31/02/2020"}, {"Milano", ""}};
    ASSERT_TRUE(orvalis::writeXlsx(path, {"Ruota", "Data"}, rows,
                                   {orvalis::XlsxCell::Text, orvalis::XlsxCell::Date}));
    const auto cells = orvalistest::xlsxCells(path);
    const QSet<int> dates = orvalistest::xlsxDateStyles(path);
    const QDate epoch(1899, 12, 30); // day 0 of a workbook
    for (int r : {2, 3}) {
        SCOPED_TRACE(r);
        const auto c = cells.value(QStringLiteral("B%1").arg(r));
        EXPECT_TRUE(c.type.isEmpty() || c.type == "n") << c.type.toStdString();
        // Dates are stored as days from the epoch: 21/05/2019 is 43606 and 02/01/1939 is 14247.
        // With day and month swapped, the second would be 1 February, 14277, and the first no date
        // at all.
        EXPECT_EQ(c.value.toDouble(),
                  double(epoch.daysTo(QDate::fromString(rows[r - 2][1], "dd/MM/yyyy"))));
        EXPECT_TRUE(dates.contains(c.style));
    }
    EXPECT_EQ(cells.value("B4").value, "31/02/2020");
    EXPECT_FALSE(dates.contains(cells.value("B4").style));
    EXPECT_FALSE(cells.contains("B5"));
    EXPECT_FALSE(dates.contains(cells.value("B1").style)) << "the header is text";
}

namespace {

// The temporary folder's variable, set for one test (wide on Windows, where the user's name
// in its path may have any letter) and put back after it.
#ifdef Q_OS_WIN
const wchar_t* const kTemp = L"TMP";
#else
const char* const kTemp = "TMPDIR";
#endif

class CartellaTemporanea {
public:
    explicit CartellaTemporanea(const QString& path) { imposta(path); }
    ~CartellaTemporanea() { imposta(m_prima); }

private:
    void imposta(const QString& path) {
#ifdef Q_OS_WIN
        _wputenv_s(kTemp, QDir::toNativeSeparators(path).toStdWString().c_str());
#else
        qputenv(kTemp, QFile::encodeName(path));
#endif
    }
    // Member initialisers run before the constructor's body, so this holds the folder in use
    // before the change. The destructor writes that path to the variable, which therefore ends up
    // set even if it was not set before.
    QString m_prima = QDir::tempPath();
};

} // namespace

// The workbook is first built in the temporary folder, whose path holds the user's name: any
// letter there must do (libxlsxwriter opens its files with the narrow fopen()).
TEST(XlsxExport, ATemporaryFolderNamedWithAnyLetterWorks) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // An accented Latin letter, Japanese and Cyrillic together: no single-byte code page has them
    // all, so a path forced into one would lose letters.
    const QString temp = dir.filePath(QStringLiteral("Temp di Jos\u00e9 \u65e5\u672c \u0416"));
    ASSERT_TRUE(QDir().mkpath(temp));
    const QString path = dir.filePath(QStringLiteral("risultati \u00e8.xlsx"));
    {
        const CartellaTemporanea t(temp);
        // Without this check the test could pass with the change having no effect, the workbook
        // being built in the usual folder.
        ASSERT_EQ(QDir::tempPath(), QDir::cleanPath(temp));
        const auto written =
            orvalis::writeXlsx(path, kHeaders, {{"Bari", "01-02-03", "1", "0", "", ""}}, kKinds);
        ASSERT_TRUE(written) << written.error().description();
    }
    EXPECT_EQ(readCells(path)["A2"].value, "Bari");
    // Nothing of the build is left in the temporary folder.
    EXPECT_TRUE(QDir(temp).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}
