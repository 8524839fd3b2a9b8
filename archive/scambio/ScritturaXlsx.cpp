/*
 * Builds a one-sheet workbook on disk from a header row and rows of text, turning cells into real
 * numbers or dates where their column asks for it. The headers go in row 0 in bold, then each text
 * is converted or, failing that, written as it stands. The first error met along the way is
 * remembered while the writing goes on, and is reported after the workbook has been closed. An
 * empty string returned means success.
 */
#include "archive/scambio/Modulo.h"

#include <QDate>

#include <xlsxwriter.h>

#include <algorithm>

namespace orvalis::scambio {

namespace {
// Column widths are in characters of the default font: room for the longest text, a little
// margin, and no column so wide it hides the others.
double columnWidth(const QStringList& headers, const QList<QStringList>& rows, int c) {
    qsizetype longest = c < headers.size() ? headers[c].size() : 0;
    for (const QStringList& r : rows)
        if (c < r.size())
            longest = std::max(longest, r[c].size());
    // A longest text of 10 characters gives 12; from 58 upwards the width stays at 60.
    return std::min<double>(double(longest) + 2, 60);
}

QString libraryError(lxw_error e) {
    return QStringLiteral("errore nella scrittura del foglio (%1)")
        .arg(QString::fromUtf8(lxw_strerror(e)));
}
} // namespace

QString scriviXlsx(const QByteArray& file, const QByteArray& tmpdir, const QStringList& headers,
                   const QList<QStringList>& rows, const QList<XlsxCell>& kinds) {
    lxw_workbook_options options{};
    options.tmpdir = const_cast<char*>(tmpdir.constData());
    lxw_workbook* wb = workbook_new_opt(file.constData(), &options);
    if (!wb)
        return QStringLiteral("impossibile creare la cartella di lavoro");
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Risultati");
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "dd/mm/yyyy");

    // Nothing returns early on a failed write: workbook_close must still run, since it both writes
    // the file and frees the workbook with its sheet and formats.
    lxw_error err = LXW_NO_ERROR;
    auto keep = [&err](lxw_error e) {
        if (err == LXW_NO_ERROR)
            err = e;
    };
    for (int c = 0; c < headers.size(); ++c) {
        keep(worksheet_write_string(ws, 0, lxw_col_t(c), headers[c].toUtf8().constData(), bold));
        keep(worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), columnWidth(headers, rows, c),
                                  nullptr));
    }
    for (int r = 0; r < rows.size(); ++r) {
        // Row 0 holds the headers, so rows[0] lands in sheet row 1.
        const auto row = lxw_row_t(r + 1);
        for (int c = 0; c < rows[r].size(); ++c) {
            const QString& text = rows[r][c];
            if (text.isEmpty())
                continue;
            if (c < kinds.size() && kinds[c] == XlsxCell::Number) {
                bool ok = false;
                const double v = text.toDouble(&ok);
                if (ok) {
                    keep(worksheet_write_number(ws, row, lxw_col_t(c), v, nullptr));
                    continue;
                }
            }
            if (c < kinds.size() && kinds[c] == XlsxCell::Date) {
                const QDate d = QDate::fromString(text, QStringLiteral("dd/MM/yyyy"));
                // An impossible date such as 30/02/2020 stays in the sheet as text.
                if (d.isValid()) {
                    lxw_datetime when{};
                    when.year = d.year();
                    when.month = d.month();
                    when.day = d.day();
                    keep(worksheet_write_datetime(ws, row, lxw_col_t(c), &when, date));
                    continue;
                }
            }
            keep(worksheet_write_string(ws, row, lxw_col_t(c), text.toUtf8().constData(), nullptr));
        }
    }
    worksheet_freeze_panes(ws, 1, 0);
    const lxw_error closed = workbook_close(wb);
    // A cell's error comes before one from closing, as it happened first.
    if (err != LXW_NO_ERROR)
        return libraryError(err);
    if (closed != LXW_NO_ERROR)
        return libraryError(closed);
    return QString();
}

} // namespace orvalis::scambio
