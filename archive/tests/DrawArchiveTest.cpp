#include "archive/DrawArchive.h"

#include <QFile>

#include <gtest/gtest.h>

using orvalis::DrawArchive;

namespace {
// The message of a failed read, as the user reads it.
QString messageOf(const vb::Result<DrawArchive>& r) {
    return r ? QString() : QString::fromStdString(r.error().description());
}

const QByteArray kSmall = "2020/01/02\tBA\t1\t2\t3\t4\t5\n"
                          "2020/01/02\tRN\t90\t80\t70\t60\t50\n"
                          "2020/01/04\tBA\t6\t7\t8\t9\t10\r\n"
                          "2020/01/04\tBA\t6\t7\t8\t9\t10\n" // exact repeat: counts once
                          "2020/01/07\tVE\t11\t12\t13\t14\t15\n";
} // namespace

TEST(DrawArchive, IndexesDistinctDatesAndAnswersZeroForAbsentWheels) {
    auto a = DrawArchive::parse(kSmall, "mem");
    ASSERT_TRUE(a) << messageOf(a).toStdString();
    EXPECT_EQ(a->drawCount(), 3);
    EXPECT_EQ(a->date(1), 20200102);
    EXPECT_EQ(a->date(3), 20200107);
    EXPECT_EQ(a->number(1, 1, 1), 1);
    EXPECT_EQ(a->number(1, 1, 5), 5);
    EXPECT_EQ(a->number(1, 12, 1), 90); // RN is the national wheel, host wheel 12
    EXPECT_EQ(a->number(2, 1, 3), 8);
    EXPECT_EQ(a->number(2, 10, 1), 0); // Venezia absent that day
    EXPECT_EQ(a->number(3, 10, 2), 12);
    EXPECT_EQ(a->number(4, 1, 1), 0);  // past the last draw
    EXPECT_EQ(a->number(1, 11, 1), 0); // wheel 11 is never used
}

TEST(DrawArchive, OutOfOrderDatesAreSorted) {
    auto a = DrawArchive::parse("2021/05/01\tBA\t1\t2\t3\t4\t5\n2021/04/01\tBA\t6\t7\t8\t9\t10\n",
                                "mem");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->date(1), 20210401);
    EXPECT_EQ(a->number(1, 1, 1), 6);
}

TEST(DrawArchive, BadLinesNameFileLineAndFault) {
    struct Case {
        const char* text;
        int line;
        const char* fault;
    };
    const Case cases[] = {
        {"2020/01/02\tBA\t1\t2\t3\t4\n", 1, "attesi 7 campi"},
        {"2020/01/02\tBA\t1\t2\t3\t4\t5\t6\n", 1, "attesi 7 campi"},
        {"2020/01/02\tBA\t1\t2\t3\t4\t5\n2020/13/02\tBA\t1\t2\t3\t4\t5\n", 2, "data non valida"},
        {"2020/02/30\tBA\t1\t2\t3\t4\t5\n", 1, "data non valida"},
        {"02/01/2020\tBA\t1\t2\t3\t4\t5\n", 1, "data non valida"},
        {"2020/01/02\tXX\t1\t2\t3\t4\t5\n", 1, "ruota sconosciuta"},
        {"2020/01/02\tBA\t1\t2\t3\t4\t91\n", 1, "fuori dall'intervallo"},
        {"2020/01/02\tBA\t0\t2\t3\t4\t5\n", 1, "fuori dall'intervallo"},
        {"2020/01/02\tBA\tx\t2\t3\t4\t5\n", 1, "fuori dall'intervallo"},
        {"2020/01/02\tBA\t1\t2\t3\t2\t5\n", 1, "ripetuto"},
        {"\n\n2020/01/02\tBA\t1\t2\t3\t4\t5\n2020/01/02\tBA\t1\t2\t3\t4\t6\n", 4,
         "conflitto con la riga 3"},
        {"", 0, "nessuna estrazione"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto a = DrawArchive::parse(c.text, "prova.txt");
        ASSERT_FALSE(a);
        EXPECT_EQ(a.error().number(), orvalis::kErrArchive);
        const QString message = messageOf(a);
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.fault))) << message.toStdString();
        EXPECT_TRUE(message.startsWith("Archivio delle estrazioni \"prova.txt\""))
            << message.toStdString();
        if (c.line > 0) {
            EXPECT_TRUE(message.contains(QStringLiteral(", riga %1: ").arg(c.line)))
                << message.toStdString();
        } else {
            EXPECT_FALSE(message.contains("riga")) << message.toStdString();
        }
    }
}

// Files saved by other editors: a byte-order mark, Windows or old-Mac line ends, a mix.
TEST(DrawArchive, LineEndsAndByteOrderMarkOfOtherEditors) {
    struct Case {
        const char* what;
        QByteArray text;
    };
    const Case cases[] = {
        {"mark, CR LF", "\xEF\xBB\xBF"
                        "2020/01/02\tBA\t1\t2\t3\t4\t5\r\n2020/01/04\tBA\t6\t7\t8\t9\t10\r\n"},
        {"CR only", "2020/01/02\tBA\t1\t2\t3\t4\t5\r2020/01/04\tBA\t6\t7\t8\t9\t10\r"},
        {"CR only, no last end", "2020/01/02\tBA\t1\t2\t3\t4\t5\r2020/01/04\tBA\t6\t7\t8\t9\t10"},
        {"mixed", "2020/01/02\tBA\t1\t2\t3\t4\t5\n\r2020/01/04\tBA\t6\t7\t8\t9\t10\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto a = DrawArchive::parse(c.text, "mem");
        ASSERT_TRUE(a) << messageOf(a).toStdString();
        EXPECT_EQ(a->drawCount(), 2);
        EXPECT_EQ(a->date(1), 20200102);
        EXPECT_EQ(a->number(2, 1, 5), 10);
    }
}

TEST(DrawArchive, FixtureFilesOfOtherEditorsLoad) {
    for (const char* name : {"bom-crlf.txt", "cr-only.txt"}) {
        SCOPED_TRACE(name);
        auto a = DrawArchive::load(QStringLiteral(TEST_DATA_DIR "/") + name);
        ASSERT_TRUE(a) << messageOf(a).toStdString();
        EXPECT_EQ(a->drawCount(), 2);
        EXPECT_EQ(a->number(1, 12, 1), 90);
    }
}

// A control character is never part of a field, even where trimming or a number reader would
// hide it; the message names the line, the field and the character.
TEST(DrawArchive, ControlCharactersInFieldsAreErrors) {
    static const char kNulInNumber[] =
        "2020/01/02\tBA\t1\t2\t3\t4\t5\n2020/01/04\tBA\t6\x00\t7\t8\t9\t10\n";
    struct Case {
        QByteArray text;
        int line;
        const char* fault;
    };
    const Case cases[] = {
        {QByteArray::fromRawData(kNulInNumber, sizeof kNulInNumber - 1), 2,
         "carattere di controllo (codice 0) nel campo 3"},
        {QByteArray("\x00\n", 2), 1, "(codice 0) nel campo 1"},
        {"2020/01/02\tBA\t1\t2\t3\t4\t5\x0B\n", 1, "(codice 11) nel campo 7"},
        {"2020/01/02\x0C\tBA\t1\t2\t3\t4\t5\n", 1, "(codice 12) nel campo 1"},
        {"2020/01/02\tB\x7F"
         "A\t1\t2\t3\t4\t5\n",
         1, "(codice 127) nel campo 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        const QString message = messageOf(DrawArchive::parse(c.text, "prova.txt"));
        EXPECT_TRUE(message.contains(QStringLiteral(", riga %1: ").arg(c.line)))
            << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.fault))) << message.toStdString();
    }
    const QString message = messageOf(DrawArchive::load(TEST_DATA_DIR "/nul-in-number.txt"));
    EXPECT_TRUE(message.contains(", riga 2: carattere di controllo")) << message.toStdString();
}

// A field quoted in a message is cut to a readable length, however long it is (a message box
// laying out megabytes of text freezes the program).
TEST(DrawArchive, QuotedFieldsAreCut) {
    const QByteArray huge(1024 * 1024, '7');
    const QByteArray accents = QString(50, QChar(0x00E8)).toUtf8(); // "è" is two bytes
    QByteArray emoji;
    for (int i = 0; i < 45; ++i)
        emoji += "\xF0\x9F\x8E\xB2"; // outside the basic plane: two UTF-16 units each
    struct Case {
        QByteArray field;
        QString shown;
    };
    const Case cases[] = {
        {"12345", QStringLiteral("\"12345\"")},
        {QByteArray(40, '9'), QStringLiteral("\"%1\"").arg(QString(40, '9'))},
        {QByteArray(41, '9'), QStringLiteral("\"%1\u2026\"").arg(QString(40, '9'))},
        {huge, QStringLiteral("\"%1\u2026\"").arg(QString(40, '7'))},
        {accents, QStringLiteral("\"%1\u2026\"").arg(QString(40, QChar(0x00E8)))},
        {emoji, QStringLiteral("\"%1\u2026\"").arg(QString::fromUtf8(emoji.left(4 * 20)))},
        {"\xFF\xFE", QStringLiteral("\"\uFFFD\uFFFD\"")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field.left(50).toStdString());
        EXPECT_EQ(
            messageOf(DrawArchive::parse("2020/01/02\tBA\t1\t2\t3\t4\t" + c.field + "\n", "m")),
            QStringLiteral("Archivio delle estrazioni \"m\", riga 1: numero %1 fuori "
                           "dall'intervallo 1-90")
                .arg(c.shown));
    }
    const auto a = DrawArchive::parse(huge + "\tBA\t1\t2\t3\t4\t5\n", "m");
    ASSERT_FALSE(a);
    EXPECT_LT(messageOf(a).size(), 120);
}

// The fixture of tests/data, in the official format: wheels that start late, a gap, a line
// written twice. The figures are read off the file.
TEST(DrawArchive, FixtureArchiveReadsAsWritten) {
    const QString path = QStringLiteral(TEST_DATA_DIR "/archivio-prova.txt");
    auto a = DrawArchive::load(path);
    ASSERT_TRUE(a) << messageOf(a).toStdString();
    EXPECT_EQ(a->drawCount(), 60); // 60 dates: the repeated line adds none
    EXPECT_EQ(a->date(1), 20190103);
    EXPECT_EQ(a->date(60), 20190521);
    struct Case {
        int draw, wheel, position, number;
    };
    const Case cases[] = {
        {1, 1, 1, 20},   {1, 1, 5, 80},                  // 2019/01/03 BA 20 65 88 24 80
        {5, 2, 1, 0},    {6, 2, 1, 10},                  // Cagliari from draw 6 (2019/01/15)
        {5, 4, 1, 0},    {6, 4, 5, 58},                  // Genova too
        {20, 12, 1, 0},  {21, 12, 1, 2},                 // Nazionale from draw 21 (2019/02/19)
        {11, 7, 1, 76},  {12, 7, 1, 0},  {13, 7, 1, 58}, // Palermo misses draw 12
        {30, 1, 5, 71},                                  // the line written twice
        {60, 10, 5, 86},                                 // 2019/05/21 VE 1 59 51 2 86
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "draw " << c.draw << " wheel " << c.wheel);
        EXPECT_EQ(a->number(c.draw, c.wheel, c.position), c.number);
    }
    // Written back in the official order, the file comes back less its repeated line.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray text = f.readAll();
    const QByteArray twice = "2019/03/12\tBA\t33\t48\t36\t43\t71\n";
    ASSERT_EQ(text.count(twice), 2);
    text.remove(text.indexOf(twice), twice.size());
    EXPECT_EQ(a->toText(), text);
}

TEST(DrawArchive, MissingFileIsAnError) {
    const auto a = DrawArchive::load("/nonexistent/storico.txt");
    ASSERT_FALSE(a);
    EXPECT_TRUE(messageOf(a).startsWith("Archivio delle estrazioni \"/nonexistent/storico.txt\": "
                                        "impossibile leggere il file"))
        << messageOf(a).toStdString();
}

TEST(DrawArchive, NumbersWithLeadingZerosOrASignAreRead) {
    const auto a = DrawArchive::parse("2020/01/02\tBA\t007\t+5\t0000000000090\t4\t3\n", "m");
    ASSERT_TRUE(a) << messageOf(a).toStdString();
    EXPECT_EQ(a->number(1, 1, 1), 7);
    EXPECT_EQ(a->number(1, 1, 2), 5);
    EXPECT_EQ(a->number(1, 1, 3), 90);
    // Ten digits and more are refused without ever being accumulated.
    EXPECT_FALSE(DrawArchive::parse("2020/01/02\tBA\t1\t2\t3\t4\t9999999999999\n", "m"));
}
