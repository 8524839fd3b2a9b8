/*
 * Turns a workbook's XML parts into plain maps and sets that tests can query. xlsxCells gives the
 * first sheet's cells by reference, and xlsxDateStyles the style numbers that show dates, so a
 * cell's style can be looked up in that set. Both parse the parts anew at each call.
 */
#include "archive/tests/support/XlsxLettura.h"
#include "archive/tests/support/ZipMember.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QXmlStreamReader>

namespace orvalistest {

QMap<QString, XlsxCella> xlsxCells(const QString& workbook) {
    // Loaded first, because a cell of type s holds only an index into this list. A text split into
    // formatted runs is joined into one entry.
    QStringList shared;
    QXmlStreamReader ss(zipMember(workbook, "xl/sharedStrings.xml"));
    while (!ss.atEnd())
        if (ss.readNext() == QXmlStreamReader::StartElement && ss.name() == u"si")
            shared << ss.readElementText(QXmlStreamReader::IncludeChildElements);

    QMap<QString, XlsxCella> cells;
    QXmlStreamReader x(zipMember(workbook, "xl/worksheets/sheet1.xml"));
    QString ref;
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (x.name() == u"c") {
            ref = x.attributes().value("r").toString();
            cells[ref].type = x.attributes().value("t").toString();
            cells[ref].style = x.attributes().value("s").toInt();
        } else if (x.name() == u"v" || x.name() == u"t") {
            // v holds a number, an index or a string; t holds a text written inside the cell. A
            // cell with neither still has its entry, with an empty value.
            XlsxCella& c = cells[ref];
            c.value = x.readElementText();
            if (c.type == "s")
                c.value = shared.value(c.value.toInt());
        }
    }
    return cells;
}

QSet<int> xlsxDateStyles(const QString& workbook) {
    // Built-in formats 14 to 22 are dates; a custom one is when its code names day and year.
    QHash<int, QString> codes;
    // The position in this list is the style number that cells carry, so xf elements outside
    // cellXfs must stay out.
    QList<int> formatOfStyle;
    QXmlStreamReader x(zipMember(workbook, "xl/styles.xml"));
    bool inXfs = false;
    while (!x.atEnd()) {
        const auto t = x.readNext();
        if (t == QXmlStreamReader::StartElement) {
            if (x.name() == u"numFmt")
                codes.insert(x.attributes().value("numFmtId").toInt(),
                             x.attributes().value("formatCode").toString().toLower());
            else if (x.name() == u"cellXfs")
                inXfs = true;
            else if (inXfs && x.name() == u"xf")
                formatOfStyle << x.attributes().value("numFmtId").toInt();
        } else if (t == QXmlStreamReader::EndElement && x.name() == u"cellXfs") {
            inXfs = false;
        }
    }
    QSet<int> dates;
    for (int s = 0; s < formatOfStyle.size(); ++s) {
        const int id = formatOfStyle[s];
        const QString code = codes.value(id);
        // Format 14 counts by its number and a custom dd/mm/yyyy by its letters; a custom 0.00
        // does not count.
        if ((id >= 14 && id <= 22) || (code.contains('d') && code.contains("yy")))
            dates.insert(s);
    }
    return dates;
}

} // namespace orvalistest
