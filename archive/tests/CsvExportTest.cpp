/*
 * Checks the CSV writer: how single fields are quoted, the exact bytes of a finished file, and
 * that a failed write reports a reason and leaves nothing behind.
 */
#include "archive/CsvExport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(CsvExport, QuotesOnlyWhatNeedsIt) {
    struct Case {
        const char* in;
        const char* out;
    };
    // The separator is a semicolon, so that character, a quote or a line break puts a field in
    // quotes, and inner quotes are doubled.
    const Case cases[] = {{"Bari", "Bari"},
                          {"a;b", "\"a;b\""},
                          {"say \"hi\"", "\"say \"\"hi\"\"\""},
                          {"two\nlines", "\"two\nlines\""},
                          {"", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(orvalis::csvField(c.in), QString::fromUtf8(c.out));
    }
}

TEST(CsvExport, WritesHeadersThenRowsInUtf8) {
    QTemporaryDir dir;
    const QString path = dir.filePath("risultati.csv");
    ASSERT_TRUE(
        orvalis::writeCsv(path, {"Ruota", "Numeri"}, {{"Bari", "05-38"}, {"Citt\u00e0", "a;b"}}));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file opens with the UTF-8 byte-order mark, and every row, the last included, ends in CR
    // LF.
    EXPECT_EQ(f.readAll(),
              QByteArray("\xEF\xBB\xBFRuota;Numeri\r\nBari;05-38\r\nCitt\xC3\xA0;\"a;b\"\r\n"));
}

TEST(CsvExport, FailureLeavesNoFileAndSaysWhy) {
    QTemporaryDir dir;
    const QString path = dir.filePath("missing/folder/risultati.csv");
    const auto written = orvalis::writeCsv(path, {"A"}, {});
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().description(), "");
    EXPECT_FALSE(QFile::exists(path));
    // Hidden files are listed too, so a leftover temporary file would show.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}
