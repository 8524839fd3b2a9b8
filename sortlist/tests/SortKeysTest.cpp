/*
 * Checks how the text of a list cell becomes a sort key, first step by step and then for whole
 * columns. The early tests pin the helpers that recognise, read and pad numbers and dates, and the
 * exact key texts that ChiaveOrdinamento builds with them. The later ones treat those key texts,
 * sorted stably through a QCollator, as the reference, and require ChiaviColonna to give the same
 * order whether it works by typed values or by texts. In these tests calcola has to succeed before
 * perValori, confronta or ordine is asked. Random cells come from fixed seeds, so each run sees
 * the same ones.
 */
#include "sortlist/engine/SortKeys.h"

#include <QCollator>
#include <QLocale>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

using namespace sortlist;

namespace {

struct KeyCase {
    const char* cell;
    int tipo;
    const char* key;
};

// A plain number becomes 30 integer digits, a dot and a fraction padded to at least 12 digits, so
// comparing texts compares values. A negative becomes "&" and the 9-complement of its rounded
// magnitude: "-12,5" rounds to 13, and ...013 turns into ...986. The bigger the magnitude, the
// smaller the text, and "&" comes before the digits.
TEST(ChiaveOrdinamento, KeyTable) {
    const KeyCase cases[] = {
        {"7", TipoNumero, "000000000000000000000000000007.000000000000"},
        {"12,5", TipoNumero, "000000000000000000000000000012.500000000000"},
        {"12.5", TipoNumero, "000000000000000000000000000012.500000000000"},
        {"-3", TipoNumero, "&999999999999999999999999999996"},
        {"-12,5", TipoNumero, "&999999999999999999999999999986"},
        {"-0,5", TipoNumero, "&999999999999999999999999999998"},
        {"abc", TipoNumero, "000000000000000000000000000000.000000000000"},
        // Magnitude of a negative number: the fraction only rounds it, halves away from zero.
        {"-2,6", TipoNumero, "&999999999999999999999999999996"},
        {"-2,4", TipoNumero, "&999999999999999999999999999997"},
        {"-0", TipoNumero, "000000000000000000000000000000.000000000000"},
        {"35%", TipoNumero, "000000000000000000000000000035.000000000000"},
        {"1.2.3", TipoNumero, "000000000000000000000000000001.2.3000000000"},
        {"0,123456789012345", TipoNumero, "000000000000000000000000000000.123456789012345"},
        // Long digit strings (an 18-draw derived series) keep every digit.
        {"001011001101010011", TipoNumero, "000000000000001011001101010011.000000000000"},
        {"111111111111213221", TipoNumero, "000000000000111111111111213221.000000000000"},
        {" +42", TipoNumero, "000000000000000000000000000042.000000000000"},
        {"12/05/2005 10:30", TipoData, "20050512103000"},
        {"12-05-2005", TipoData, "20050512000000"},
        {"3-4-12", TipoData, "20120403000000"},
        {"1/2/99 23:59:58", TipoData, "19990201235958"},
        {"12/05/2005 10,30", TipoData, "20050512103000"},
        {"Bari", TipoTesto, ""},
        // Integer parts beyond 30 digits: a letter, the length, the digits.
        {"1000000000000000000000000000000", TipoNumero,
         "L00000000311000000000000000000000000000000.000000000000"},
        {"-1000000000000000000000000000000", TipoNumero,
         "&.99999999688999999999999999999999999999999"},
        // 30 nines and a half round to 31 digits.
        {"-999999999999999999999999999999,5", TipoNumero,
         "&.99999999688999999999999999999999999999999"},
        {"-123456789012345678901", TipoNumero, "&999999999876543210987654321098"},
        // Day and month tidied as the kind test tidies them.
        {"005/06/2005", TipoData, "20050605000000"},
        {"+5/6/2005", TipoData, "20050605000000"},
        {"5\r\n/ 6 /2005", TipoData, "20050605000000"},
        {"0000000000000000000007-3-2001", TipoData, "20010307000000"},
    };
    // The assertion on has_value guards the dereference after it: a missing key ends the test
    // there, with the cell named by the trace. A key may be present and still empty, as for "Bari"
    // taken as text.
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.cell);
        const std::optional<QString> key = ChiaveOrdinamento(QString::fromUtf8(c.cell), c.tipo);
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(key->toStdString(), c.key);
    }
}

// An unreadable date gives no key at all, which differs from an empty key. The caller can then
// refuse the sort instead of placing the cell somewhere arbitrary.
TEST(ChiaveOrdinamento, UnreadableDateHasNoKey) {
    for (const char* cell : {"31/02/2005", "12/13/2005", "Bari", "12/05/2005 25:00", "3-17-45-6"}) {
        SCOPED_TRACE(cell);
        EXPECT_FALSE(ChiaveOrdinamento(QString::fromUtf8(cell), TipoData).has_value());
    }
}

// The keys order as texts exactly as the numbers do by value (negative fractions by their
// rounded magnitude, as the keys are meant to), both as plain text and in the list's collation.
TEST(ChiaveOrdinamento, KeysOrderLikeTheNumbers) {
    // 401 digits, where a double is already infinite. The key must therefore come from the digits
    // themselves, or "-" + huge and the number ten times larger would tie. Their lengths, 402 and
    // 401, are complemented to ...597 and ...598, which puts the longer negative first.
    const QString huge = QStringLiteral("1") + QString(400, QLatin1Char('0')); // beyond a double
    const QString ascending[] = {
        QStringLiteral("-") + huge + QStringLiteral("1"),
        QStringLiteral("-") + huge,
        QStringLiteral("-12345678901234567890123456789012345"),
        QStringLiteral("-1000000000000000000000000000000"),
        QStringLiteral("-999999999999999999999999999999"),
        QStringLiteral("-123456789012345678902"),
        QStringLiteral("-123456789012345678901"),
        QStringLiteral("-1000"),
        QStringLiteral("-12,5"),
        QStringLiteral("-3"),
        QStringLiteral("-0,5"),
        QStringLiteral("0"),
        QStringLiteral("0,05"),
        QStringLiteral("0,5"),
        QStringLiteral("7"),
        QStringLiteral("9"),
        QStringLiteral("10"),
        QStringLiteral("12,5"),
        QStringLiteral("100"),
        QStringLiteral("2000000"),
        QStringLiteral("111111111111213220"),
        QStringLiteral("111111111111213221"),
        QStringLiteral("999999999999999999999999999999,9"),
        QStringLiteral("1000000000000000000000000000000"),
        QStringLiteral("9999999999999999999999999999999"),
        QStringLiteral("12345678901234567890123456789012345"),
        huge,
        huge + QStringLiteral(",5"),
    };
    // The plain comparison goes by character codes, while a collation has its own rules for "&",
    // "." and "L". The keys have to rise under both.
    QCollator italian{QLocale(QLocale::Italian, QLocale::Italy)};
    italian.setCaseSensitivity(Qt::CaseInsensitive);
    // Only neighbours are compared; since both orders are transitive, that settles the whole list.
    // A new value must go in at its numeric place, and must not tie with its neighbour, because
    // the checks are strict.
    for (std::size_t i = 1; i < std::size(ascending); ++i) {
        SCOPED_TRACE(ascending[i].left(60).toStdString());
        const QString before = *ChiaveOrdinamento(ascending[i - 1], TipoNumero);
        const QString after = *ChiaveOrdinamento(ascending[i], TipoNumero);
        EXPECT_LT(before, after);
        EXPECT_LT(italian.compare(before, after), 0);
    }
}

// Whatever the kind test takes for a date gets a date key: one tidying for both.
TEST(ChiaveOrdinamento, EveryCellTakenForADateHasADateKey) {
    for (const char* cell : {"005/06/2005", "+5/+6/2005", " 5\r/6\n/2005", "05-\r\n06-2005",
                             "0000000000000000000012/1/99", "1/dic/2005 10:30"}) {
        SCOPED_TRACE(cell);
        const QString text = QString::fromUtf8(cell);
        // Shows first that the sample really passes the kind test; otherwise the key check below
        // would say nothing about the two agreeing.
        ASSERT_TRUE(IsData(text));
        EXPECT_TRUE(ChiaveOrdinamento(text, TipoData).has_value());
    }
}

// The test is about shape, not value: a sign may only lead and a percent sign may only close after
// a digit, but several dots pass. An empty cell and a lone "-" count as numbers too, so a caller
// that wants to skip blanks has to do it before asking.
TEST(IsNumero, Cases) {
    const std::pair<const char*, bool> cases[] = {
        {"-12,5", true}, {"+7", true},   {"35%", true},    {"1.2.3", true}, {"12-5", false},
        {"5 %", false},  {"a1", false},  {"%5", false},    {"5%%", false},  {"-", true},
        {"", true},      {"1/2", false}, {"012001", true},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(IsNumero(QString::fromUtf8(text)), expected);
    }
}

// Stricter than the reader: both separators must be the same, and they must be "-" or "/".
// "12.05.2005" is refused here, yet a dotted date such as "01.02.2003" still gets a key once its
// column is sorted as dates.
TEST(IsData, Cases) {
    const std::pair<const char*, bool> cases[] = {
        {"12-05-2005", true},       {"12/05/2005", true},  {"3-4-12", true},
        {"12/05/2005 10:30", true}, {"5/6/2005", true},    {"1-2/3", false},
        {"31/02/2005", false},      {"13/13/2005", false}, {"12/05", false},
        {"3-17-45-60-88", false},   {"Bari", false},       {"12.05.2005", false},
        {"-12,5", false},           {"10-mag-2005", true}, {"10-11-12", true},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(IsData(QString::fromUtf8(text)), expected);
    }
}

// Not simply IsData followed by IsNumero: "3-4-12" passes IsData above and is still classed as
// text here, while "12-05-2005" is a date.
TEST(TipoDaCella, FirstCellDecides) {
    const std::pair<const char*, int> cases[] = {
        {"3-4-12", TipoTesto},    {"12-05-2005", TipoData},       {"1-2/3", TipoTesto},
        {"7", TipoNumero},        {"-12,5", TipoNumero},          {"Bari", TipoTesto},
        {"01201100", TipoNumero}, {"12/05/2005 10:30", TipoData},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(TipoDaCella(QString::fromUtf8(text)), expected);
    }
}

// Day/month/year whatever the machine's locale is.
TEST(LeggiDataOra, ItalianOrderUnderAnotherLocale) {
    // A default QLocale copies the current default, so this keeps what must be put back.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // "12/05/2005" is a valid date in either order, 12 May or December 5th, so a reader that
    // followed the American default would succeed with the wrong day rather than fail.
    const std::optional<QDateTime> dt = LeggiDataOra(QStringLiteral("12/05/2005"));
    // Restored before the assertion, because a failing ASSERT_TRUE leaves the function and would
    // hand the American locale to the tests that run next.
    QLocale::setDefault(before);
    ASSERT_TRUE(dt.has_value());
    EXPECT_EQ(dt->date(), QDate(2005, 5, 12));
    EXPECT_TRUE(IsData(QStringLiteral("25/12/2005")));
}

// Two-digit years turn at 30: "29" is 2029 and "30" is 1930. A time alone falls on 30 December
// 1899, so such cells sort before modern dates.
TEST(LeggiDataOra, Forms) {
    const std::pair<const char*, QDateTime> cases[] = {
        {"01/01/29", QDateTime(QDate(2029, 1, 1), QTime(0, 0))},
        {"01/01/30", QDateTime(QDate(1930, 1, 1), QTime(0, 0))},
        {"7 - 3 - 2001", QDateTime(QDate(2001, 3, 7), QTime(0, 0))},
        {"10:30", QDateTime(QDate(1899, 12, 30), QTime(10, 30))},
        {"2/Dicembre/2005 8.05.09", QDateTime(QDate(2005, 12, 2), QTime(8, 5, 9))},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        const std::optional<QDateTime> dt = LeggiDataOra(QString::fromUtf8(text));
        ASSERT_TRUE(dt.has_value());
        EXPECT_EQ(*dt, expected);
    }
    // The whole text must be consumed and every part in range: a trailing "x", an hour without
    // minutes, a three-digit year and minute 60 each make the read fail.
    for (const char* bad :
         {"", "12/05/2005x", "12/05/2005 10", "99:00", "1/1/050", "12/05/2005 10:60"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(LeggiDataOra(QString::fromUtf8(bad)).has_value());
    }
}

// Each digit d becomes 9 - d and the rest stays, which is the swap seen in the "&" keys: 3 gives
// 6, so "-3" ends in 6.
TEST(InvertiCifre, EveryDigitAndOthersKept) {
    EXPECT_EQ(InvertiCifre(QStringLiteral("0123456789")), QStringLiteral("9876543210"));
    EXPECT_EQ(InvertiCifre(QStringLiteral("-1.5a")), QStringLiteral("-8.4a"));
}

// The text is laid over the start of the model and the model's tail fills what is left: "ab" over
// "xyzw" gives "abzw". A text longer than the model is kept whole, never cut, as with the 15-digit
// fraction in the key table.
TEST(RiempiStringa, Cases) {
    const QString modello = QStringLiteral("000000000000");
    EXPECT_EQ(RiempiStringa(QStringLiteral("5"), modello), QStringLiteral("500000000000"));
    EXPECT_EQ(RiempiStringa(QString(), modello), modello);
    EXPECT_EQ(RiempiStringa(QStringLiteral("123456789012345"), modello),
              QStringLiteral("123456789012345"));
    EXPECT_EQ(RiempiStringa(QStringLiteral("ab"), QStringLiteral("xyzw")), QStringLiteral("abzw"));
}

// Blanks are skipped even between digits, so " 1 2 " is 12. Reading stops at the first character
// that cannot continue the number: "1.2.3" gives 1.2, and "--5" gives 0 because no digit follows
// the first sign.
TEST(LeggiNumero, LeadingNumber) {
    const std::pair<const char*, double> cases[] = {
        {"12.5", 12.5},
        {" 1 2 ", 12},
        {"-3", -3},
        {"+7", 7},
        {"35%", 35},
        {"1.2.3", 1.2},
        {"abc", 0},
        {".5", 0.5},
        {"5.", 5},
        {"--5", 0},
        {"-.5", -0.5},
        {"00", 0},
        {"- 0 0 1 . 5", -1.5},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_DOUBLE_EQ(LeggiNumero(QString::fromUtf8(text)), expected);
    }
    // Beyond the range of a double: infinite, with its sign; below it: zero.
    const QString huge = QStringLiteral("1") + QString(400, QLatin1Char('0'));
    EXPECT_EQ(LeggiNumero(huge), HUGE_VAL);
    EXPECT_EQ(LeggiNumero(QStringLiteral("-") + huge), -HUGE_VAL);
    EXPECT_EQ(LeggiNumero(QStringLiteral("0.") + QString(400, QLatin1Char('0')) + "1"), 0.0);
}

} // namespace

namespace {

QCollator italianoSenzaMaiuscole() {
    QCollator c{QLocale(QLocale::Italian, QLocale::Italy)};
    c.setCaseSensitivity(Qt::CaseInsensitive);
    return c;
}

// The order the key texts give in a collation, equal keys in the cells' order: what the
// typed keys must reproduce.
std::vector<int> ordineDeiTesti(const std::vector<QString>& celle, int tipo, const QCollator& coll,
                                bool discendente) {
    // The texts are built once, before sorting, so the comparator only collates. Each cell must
    // have a key, since the optional is dereferenced unchecked.
    std::vector<QString> testi;
    for (const QString& c : celle)
        testi.push_back(*ChiaveOrdinamento(c, tipo));
    std::vector<int> perm(celle.size());
    std::iota(perm.begin(), perm.end(), 0);
    // Descending flips the comparison instead of reversing the result, so ties keep the cells'
    // order both ways. For "7", "10", "7,0" ascending gives 0, 2, 1 and descending gives 1, 0, 2;
    // a reversed list would give 1, 2, 0.
    std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) {
        const int c = coll.compare(testi[std::size_t(a)], testi[std::size_t(b)]);
        return discendente ? c > 0 : c < 0;
    });
    return perm;
}

// Only the sign of a collator's result has meaning. Reducing it to -1, 0 or 1 allows an exact
// comparison with confronta, which must return just those values.
int segnoDi(int c) {
    return (c > 0) - (c < 0);
}

// Every pair compares as its key texts do, and both orders are those of the texts.
void comeITesti(const std::vector<QString>& celle, int tipo, const QCollator& coll,
                bool perValori) {
    // perValori is checked as well as the order: with equal results, nothing else would show that
    // a column had slipped from typed values to texts or the other way.
    ChiaviColonna chiavi;
    ASSERT_TRUE(chiavi.calcola(celle, tipo, coll));
    EXPECT_EQ(chiavi.perValori(), perValori);
    // Both (a, b) and (b, a) are tried, and each cell against itself, so symmetry and ties are
    // covered. The key texts are rebuilt for each pair, so the cost grows with the square of the
    // column; keep the lists short.
    for (std::size_t a = 0; a < celle.size(); ++a)
        for (std::size_t b = 0; b < celle.size(); ++b)
            ASSERT_EQ(chiavi.confronta(int(a), int(b)),
                      segnoDi(coll.compare(*ChiaveOrdinamento(celle[a], tipo),
                                           *ChiaveOrdinamento(celle[b], tipo))))
                << celle[a].toStdString() << " | " << celle[b].toStdString();
    EXPECT_EQ(chiavi.ordine(false), ordineDeiTesti(celle, tipo, coll, false));
    EXPECT_EQ(chiavi.ordine(true), ordineDeiTesti(celle, tipo, coll, true));
}

// Cells chosen to tie or nearly tie. "-2,6" and "-3" share a key, both rounding to 3. "-0,4"
// rounds to zero yet stays below "-0", which equals "0". "0,1234567890120" sorts after
// "0,123456789012", because a fraction past 12 digits keeps its last zero. Large values sit on
// both sides of 19 digits, of 2^64 and of 30 digits.
const std::vector<QString> kNumeriDifficili = {
    "",
    "-3",
    "-2,6",
    "-2,4",
    "-12,5",
    "-0,5",
    "-0,4",
    "-0",
    "-0,000",
    "-,5",
    "- 7",
    "+5",
    "007",
    "7",
    "7,0",
    "7.",
    "12.5",
    "12,50",
    "abc",
    "x,5",
    "0",
    "35%",
    "1 000",
    "--5",
    "5-3",
    "0,123456789012",
    "0,1234567890120",
    "0,12345678901234567",
    "9999999999999999999",
    "-9999999999999999999",
    "-9999999999999999999,5",
    "10000000000000000000",
    "18446744073709551616",
    "99999999999999999999999999999",
    "999999999999999999999999999999,5",
    "-999999999999999999999999999999,5",
    "1234567890123456789012345678901234",
    "-1234567890123456789012345678901234",
    "00000000000000000000000000000000001",
};

} // namespace

TEST(ChiaviColonna, NumbersOrderAsTheirKeyTexts) {
    comeITesti(kNumeriDifficili, TipoNumero, italianoSenzaMaiuscole(), true);
}

// Fractions with more than digits have key texts only the collation can order: the column
// sorts by those texts.
TEST(ChiaviColonna, FractionsWithSignsAndLettersOrderAsTheirKeyTexts) {
    // The same cells as the test above, plus a few whose fraction holds more than digits. These
    // alone turn perValori to false, and for the whole column, not just for the cells concerned.
    std::vector<QString> celle = kNumeriDifficili;
    for (const char* c : {"12.5%", "1.2.3", "n.d.", "0.a", "0.A", "0.à", "12,5 ", "-4.5%"})
        celle.push_back(QString::fromUtf8(c));
    comeITesti(celle, TipoNumero, italianoSenzaMaiuscole(), false);
}

TEST(ChiaviColonna, DatesOrderAsTheirKeyTexts) {
    // All of these must be readable, or calcola would fail for the column. Several spellings meet
    // in one key: "12/05/2005 10:30", the same with ":00", with a dot or with two blanks all give
    // 20050512103000.
    const std::vector<QString> celle = {
        "12/05/2005",
        "01-06-2004",
        "3/1/2010 10:30",
        "12/05/2005 09:00",
        "31/12/1999",
        "1/1/00",
        "01.02.2003",
        "5-mag-2005",
        "10:30",
        "12/05/05",
        "12/05/1930",
        "12/05/30",
        "1,5",
        "12/5/2005 10:30:15",
        "12/05/2005 9.30",
        "12-05-2005",
        "29/02/2000",
        "31-dicembre-1999",
        "12/05/2005 00:00",
        "01/01/2100",
        " 5 /06/2005",
        "005/06/2005",
        "+5/+6/2005",
        "12/05/2005",
        "12/05/2005 10:30:05",
        "12/05/2005 10:30:00",
        "12/05/2005 10.30.04",
        // The list's own shape, read without the full reader: its edges, and ties with the
        // same time written another way.
        "12/05/2005 10:30",
        "29/02/2000 23:59:59",
        "28/02/1900 00:00",
        "01/03/1900",
        "31/12/9999 23:59:59",
        "01/01/0001",
        "01/01/0001 00:00:01",
        "30/04/2005",
        "12/05/2005  10:30",
        "12/05/2005 10.30",
        "12/05/2005 10:30:00 ",
    };
    comeITesti(celle, TipoData, italianoSenzaMaiuscole(), true);
}

// Many cells of every shape a number column may hold, in a collation that takes "." and "&"
// for nothing as well as in the list's.
TEST(ChiaviColonna, GeneratedNumbersOrderAsTheirKeyTexts) {
    QRandomGenerator rnd(1217);
    // Half of the digits are drawn from 0 and 1 only, which yields more leading zeros and equal
    // values than even draws would.
    auto cifre = [&](int n) {
        QString s;
        for (int i = 0; i < n; ++i)
            s += QChar(u'0' + rnd.bounded(rnd.bounded(2) ? 10 : 2));
        return s;
    };
    std::vector<QString> celle;
    for (int i = 0; i < 3000; ++i) {
        QString s;
        if (rnd.bounded(8) == 0)
            s += QStringLiteral("  ");
        const int segno = int(rnd.bounded(4));
        if (segno == 1)
            s += QLatin1Char('-');
        else if (segno == 2)
            s += QLatin1Char('+');
        if (rnd.bounded(10) == 0)
            s += QStringLiteral("x");
        // The bound is exclusive: usually 0 to 3 integer digits, about once in twelve 0 to 24.
        // Zero digits leave cells such as ",5" or a bare sign, and 20 or more go past a 64-bit
        // word.
        const int lunghe = rnd.bounded(12) == 0 ? 25 : 4;
        s += cifre(int(rnd.bounded(lunghe)));
        // Fractions of digits only: the typed values order this whole column.
        if (rnd.bounded(2))
            s += (rnd.bounded(2) ? QLatin1Char(',') : QLatin1Char('.')) +
                 cifre(int(rnd.bounded(rnd.bounded(6) == 0 ? 18 : 4)));
        else if (rnd.bounded(20) == 0)
            s += QLatin1Char('%');
        celle.push_back(s);
    }
    QCollator senzaPunteggiatura = italianoSenzaMaiuscole();
    // With punctuation ignored the "&" of a negative key vanishes, and "-3" compares as 999...996,
    // above "7". Values would put it below, so calcola has to notice the collation and fall back
    // to the texts.
    senzaPunteggiatura.setIgnorePunctuation(true);
    // Where "." and "&" count for nothing the values would order wrongly: the texts order.
    for (const auto& [coll, perValori] :
         {std::pair(italianoSenzaMaiuscole(), true), std::pair(senzaPunteggiatura, false)}) {
        ChiaviColonna chiavi;
        ASSERT_TRUE(chiavi.calcola(celle, TipoNumero, coll));
        EXPECT_EQ(chiavi.perValori(), perValori);
        // Only the two orders are checked here; comparing 3000 cells pairwise would mean nine
        // million pairs for each collation.
        EXPECT_EQ(chiavi.ordine(false), ordineDeiTesti(celle, TipoNumero, coll, false));
        EXPECT_EQ(chiavi.ordine(true), ordineDeiTesti(celle, TipoNumero, coll, true));
    }
}

TEST(ChiaviColonna, AnUnreadableDateHasNoOrder) {
    // One object serves all the calls below, so a refused column must leave nothing behind that
    // disturbs the next.
    ChiaviColonna chiavi;
    EXPECT_FALSE(chiavi.calcola({"12/05/2005", "31/02/2005", "01/01/2000"}, TipoData,
                                italianoSenzaMaiuscole()));
    // A blank counts as zero in a number column but is unreadable in a date column, and one such
    // cell refuses the whole column.
    EXPECT_FALSE(chiavi.calcola({"12/05/2005", ""}, TipoData, italianoSenzaMaiuscole()));
    // Impossible dates and times in the list's own shape.
    for (const char* cella :
         {"29/02/1900", "29/02/2100", "31/04/2005", "00/01/2000", "01/00/2000", "01/13/2000",
          "32/01/2000", "01/01/0000", "12/05/2005 24:00", "12/05/2005 10:60", "12/05/2005 10:30:60",
          "12/05/2005 1a:30", "1a/05/2005"}) {
        SCOPED_TRACE(cella);
        // Asked of both the key function and the column, since they must refuse the same cells.
        // 1900 and 2100 are divisible by 100 but not by 400, so they have no 29 February.
        EXPECT_FALSE(ChiaveOrdinamento(QString::fromUtf8(cella), TipoData).has_value());
        EXPECT_FALSE(chiavi.calcola({"12/05/2005", cella}, TipoData, italianoSenzaMaiuscole()));
    }
    // An empty column is a success with an empty order, not a failure, even right after refused
    // ones.
    ASSERT_TRUE(chiavi.calcola({}, TipoData, italianoSenzaMaiuscole()));
    EXPECT_TRUE(chiavi.ordine(false).empty());
}

// Many dates in the list's own shape, possible or not, with and without a time: a cell has a
// key exactly when the full reader gives it a key text, and the keys order as those texts.
TEST(ChiaviColonna, GeneratedDatesInTheListsShapeOrderAsTheirKeyTexts) {
    QRandomGenerator rnd(2412);
    // Years where a calendar slips: 0, which does not exist; 1900 and 2100, common years; 2000 and
    // 2400, leap years; and the ends of the four-digit range.
    const int anni[] = {0, 1, 999, 1899, 1900, 1999, 2000, 2004, 2024, 2100, 2400, 9999};
    std::vector<QString> leggibili;
    for (int i = 0; i < 3000; ++i) {
        const int anno = rnd.bounded(3) == 0 ? anni[rnd.bounded(int(std::size(anni)))]
                                             : 1990 + int(rnd.bounded(40));
        // Each draw reaches just outside its valid range: days 0 to 32, months 0 to 13, hours up
        // to 24, minutes and seconds up to 60.
        QString cella =
            QString::asprintf("%02d/%02d/%04d", int(rnd.bounded(33)), int(rnd.bounded(14)), anno);
        if (rnd.bounded(2))
            cella += QString::asprintf(" %02d:%02d", int(rnd.bounded(25)), int(rnd.bounded(61)));
        // The date alone is exactly 10 characters, so a longer cell already has a time and seconds
        // can follow it.
        if (cella.size() > 10 && rnd.bounded(2))
            cella += QString::asprintf(":%02d", int(rnd.bounded(61)));
        SCOPED_TRACE(cella.toStdString());
        ChiaviColonna chiavi;
        if (!ChiaveOrdinamento(cella, TipoData)) {
            // The other cell is a known good date, so a refusal can only come from this one.
            ASSERT_FALSE(chiavi.calcola({"01/01/2000", cella}, TipoData, italianoSenzaMaiuscole()));
            continue;
        }
        leggibili.push_back(cella);
        // Now and then the same time again, to tie.
        if (rnd.bounded(10) == 0)
            leggibili.push_back(cella);
    }
    // Keeps the comparison below from passing on a nearly empty list, should the generator or the
    // reader start rejecting most cells.
    ASSERT_GT(leggibili.size(), 1000u);
    const QCollator coll = italianoSenzaMaiuscole();
    ChiaviColonna chiavi;
    ASSERT_TRUE(chiavi.calcola(leggibili, TipoData, coll));
    EXPECT_TRUE(chiavi.perValori());
    EXPECT_EQ(chiavi.ordine(false), ordineDeiTesti(leggibili, TipoData, coll, false));
    EXPECT_EQ(chiavi.ordine(true), ordineDeiTesti(leggibili, TipoData, coll, true));
}

// Columns with no negative number and no number beyond a machine word (the result list's):
// integers of every length up to 19 digits, fractions up to 12 digits, zeros written in many
// ways, blanks, words and empty cells, with many ties.
TEST(ChiaviColonna, NumbersWithoutSignOrderAsTheirKeyTexts) {
    QRandomGenerator rnd(2413);
    // Pairs such as 255 and 256 or 65535 and 65536 straddle byte boundaries, and
    // 9223372036854775807 is the largest signed 64-bit value. "-0" belongs here in spite of its
    // sign, because its key is that of "0".
    std::vector<QString> celle = {"",
                                  "0",
                                  "-0",
                                  "-0,000",
                                  "+0",
                                  "abc",
                                  "1",
                                  "01",
                                  "1,0",
                                  "1.000000000000",
                                  "0,999999999999",
                                  "0,000000000001",
                                  "255",
                                  "256",
                                  "65535",
                                  "65536",
                                  "9223372036854775807",
                                  "9223372036854775808",
                                  "9999999999999999999",
                                  "9999999999999999999,999999999999",
                                  " 7",
                                  "+7",
                                  "35%"};
    for (int i = 0; i < 3000; ++i) {
        QString s;
        if (rnd.bounded(10) == 0)
            s += QLatin1Char(' ');
        if (rnd.bounded(10) == 0)
            s += QLatin1Char('+');
        // At most 19 integer digits, and below at most 12 decimals; the widest value is thus the
        // 9999999999999999999,999999999999 listed above.
        const int intere = int(rnd.bounded(rnd.bounded(4) == 0 ? 20 : 4));
        for (int d = 0; d < intere; ++d)
            s += QChar(u'0' + rnd.bounded(rnd.bounded(2) ? 10 : 2));
        if (rnd.bounded(2)) {
            s += rnd.bounded(2) ? QLatin1Char(',') : QLatin1Char('.');
            const int decimali = int(rnd.bounded(13));
            for (int d = 0; d < decimali; ++d)
                s += QChar(u'0' + rnd.bounded(rnd.bounded(2) ? 10 : 2));
        }
        celle.push_back(s);
    }
    // The pairwise check takes only the first 60 cells, the 23 fixed ones and 37 generated, which
    // is 3600 pairs. The full column is checked by its two orders below.
    comeITesti(std::vector<QString>(celle.begin(), celle.begin() + 60), TipoNumero,
               italianoSenzaMaiuscole(), true);
    const QCollator coll = italianoSenzaMaiuscole();
    ChiaviColonna chiavi;
    ASSERT_TRUE(chiavi.calcola(celle, TipoNumero, coll));
    EXPECT_TRUE(chiavi.perValori());
    EXPECT_EQ(chiavi.ordine(false), ordineDeiTesti(celle, TipoNumero, coll, false));
    EXPECT_EQ(chiavi.ordine(true), ordineDeiTesti(celle, TipoNumero, coll, true));
}
