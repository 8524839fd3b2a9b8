#pragma once

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>

namespace orvalistest {

struct XlsxCella {
    QString type; // "s" shared text, "inlineStr"/"str" text, "" or "n" number
    QString value;
    int style = 0;
};

// The cells of a workbook's first sheet by reference ("A1"), text cells resolved to their text.
QMap<QString, XlsxCella> xlsxCells(const QString& workbook);

// The cell styles (indexes in cellXfs) whose number format shows a date (day, month, year).
QSet<int> xlsxDateStyles(const QString& workbook);

} // namespace orvalistest
