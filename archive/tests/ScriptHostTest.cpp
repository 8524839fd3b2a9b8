/*
 * Exercises ScriptHost from the caller's side: loading an archive of draws, looking numbers up by
 * draw and wheel, finding the first winning draw, and the number helpers and random generator.
 * Tests on draw data go through HostWithFixture, which writes kFixture to a temporary file and
 * loads it before the test body runs. The number and generator tests make their own hosts and load
 * no archive. Bad input is expected to come out as vb::VbError.
 */
#include "archive/ScriptHost.h"
#include "archive/tests/support/CartellaDati.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

using orvalis::ScriptHost;

namespace {
// Draw 1..4 on Bari; Roma only on draws 2 and 4.
const QByteArray kFixture = "2020/01/01\tBA\t1\t2\t3\t4\t5\n"
                            "2020/01/02\tBA\t10\t20\t30\t40\t50\n"
                            "2020/01/02\tRM\t5\t38\t77\t1\t2\n"
                            "2020/01/03\tBA\t77\t5\t38\t60\t61\n"
                            "2020/01/04\tBA\t1\t2\t3\t5\t38\n"
                            "2020/01/04\tRM\t90\t89\t88\t87\t86\n";

struct HostWithFixture : ::testing::Test {
    // Declared before the host, so the folder is removed only after the host is destroyed.
    QTemporaryDir dir;
    ScriptHost host;
    void SetUp() override {
        QFile f(dir.filePath("storico.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kFixture);
        f.close();
        host.Startup(dir.filePath("storico.txt"));
    }
};
} // namespace

TEST_F(HostWithFixture, AnswersDrawData) {
    // Six lines make four draws, since lines with the same date belong to one draw.
    EXPECT_EQ(host.DrawCount(0), 4);
    // Wheel 8 is Roma: its line for draw 2 is 5 38 77 1 2, so place 2 gives 38. Draw 1 has no Roma
    // line, and there the answer is 0, not an error.
    EXPECT_EQ(host.DrawnNumber(2, 8, 2, 0), 38);
    EXPECT_EQ(host.DrawnNumber(1, 8, 2, 0), 0);
    EXPECT_EQ(host.WheelName(1), "Bari");
    EXPECT_EQ(host.WheelName(12), "Nazionale");
    EXPECT_THROW(host.WheelName(11), vb::VbError);
}

TEST_F(HostWithFixture, CheckOutcomeFindsFirstQualifyingDraw) {
    struct Case {
        std::vector<std::int16_t> numbers;
        int wheel;
        double first;
        std::int16_t minHits;
        std::int16_t maxDraws;
        bool found;
        const char* outcome;
        std::int16_t draws;
    };
    // The count of draws includes the starting one, and a draw without the wheel still counts.
    // Fifth case: from draw 2, Bari's 10 20 30 40 50 has no hit and draw 3 has 5 and 38, so Ambo
    // after 2 draws. Seventh case: draw 1 has four hits, 1 2 3 5, below the minimum of 5, so the
    // search goes on to draw 4.
    const Case cases[] = {
        {{5, 38, 77}, 8, 1, 1, 0, true, "Terno 05-38-77", 2}, // Roma: draw 1 absent, draw 2 hits
        {{5, 38, 77}, 1, 2, 1, 0, true, "Terno 05-38-77", 2}, // Bari from draw 2: draw 3
        {{38, 5}, 1, 4, 1, 0, true, "Ambo 05-38", 1},
        {{3}, 1, 1, 1, 0, true, "Estratto 03", 1},
        {{1, 2, 3, 5, 38}, 1, 2, 1, 0, true, "Ambo 05-38", 2},
        {{1, 2, 3, 5, 38}, 1, 4, 1, 0, true, "Cinquina 01-02-03-05-38", 1},
        {{1, 2, 3, 5, 38}, 1, 1, 5, 0, true, "Cinquina 01-02-03-05-38", 4},
        {{1, 2, 3, 5, 38}, 1, 1, 5, 3, false, "", 0}, // limited to draws 1..3
        {{70, 71}, 1, 1, 1, 0, false, "", 0},
        {{5}, 1, 5, 1, 0, false, "", 0}, // first draw past the last
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outcome);
        QString outcome;
        std::int16_t draws = 0;
        std::vector<QVariant> wheels{QVariant(), QVariant(c.wheel)};
        EXPECT_EQ(
            host.CheckOutcome(c.numbers, wheels, c.first, c.minHits, c.maxDraws, outcome, draws),
            c.found);
        EXPECT_EQ(outcome, QString::fromLatin1(c.outcome));
        EXPECT_EQ(draws, c.draws);
    }
}

TEST(ScriptHost, JoinAndSplitNumbers) {
    ScriptHost host;
    EXPECT_EQ(host.JoinNumbers({5, 38, 77}, "-", false), "05-38-77");
    EXPECT_EQ(host.JoinNumbers({}, "-", false), "");
    std::vector<std::int16_t> back;
    host.SplitNumbers("05-38-77", "-", back);
    EXPECT_EQ(back, (std::vector<std::int16_t>{5, 38, 77}));
    EXPECT_THROW(host.SplitNumbers("05-x", "-", back), vb::VbError);
}

TEST(ScriptHost, CombinationCountIsExact) {
    ScriptHost host;
    struct Case {
        int k;
        double count;
    };
    // EXPECT_EQ compares doubles exactly, which works here because the largest count,
    // 5720645481903, is far below 2^53. Choosing none counts 1 way, choosing 91 out of 90 counts
    // 0.
    const Case cases[] = {{1, 90},      {2, 4005},     {3, 117480},
                          {4, 2555190}, {5, 43949268}, {10, 5720645481903.0},
                          {0, 1},       {91, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.k);
        EXPECT_EQ(host.CombinationCount(90, static_cast<std::int16_t>(c.k)), c.count);
    }
}

TEST(ScriptHost, RandomBetweenKeepsBoundsAndCoversThem) {
    ScriptHost host;
    host.seed(42);
    std::set<int> seen;
    for (int i = 0; i < 20000; ++i) {
        const int v = host.RandomBetween(3, 12);
        ASSERT_GE(v, 3);
        ASSERT_LE(v, 12);
        seen.insert(v);
    }
    // 3 to 12 is ten values; over 20000 draws, a missing one would hardly be chance.
    EXPECT_EQ(seen.size(), 10u);
    EXPECT_EQ(host.RandomBetween(81, 81), 81);
    EXPECT_THROW(host.RandomBetween(5, 4), vb::VbError);
}

TEST(ScriptHost, SameSeedSameSequenceAndInstancesDiffer) {
    ScriptHost a, b;
    a.seed(7);
    b.seed(7);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(a.RandomBetween(1, 90), b.RandomBetween(1, 90));
    ScriptHost c, d; // clock-seeded: two hosts made in the same instant still differ
    int same = 0;
    for (int i = 0; i < 50; ++i)
        same += c.RandomBetween(1, 90) == d.RandomBetween(1, 90);
    // Unrelated sequences agree about once in 90 numbers, so 50 pairs should give fewer than one
    // match on average; 10 leaves ample room for chance.
    EXPECT_LT(same, 10);
}

// A try's picks in one call are the numbers RandomBetween gives in turn, and leave the generator
// where those calls would.
TEST(ScriptHost, RandomPicksAreRandomBetweenInTurn) {
    struct Caso {
        int k;
        std::int16_t range;
    };
    for (const Caso c : {Caso{3, 88}, Caso{10, 81}, Caso{1, 90}, Caso{4, 1}, Caso{6, 30000}}) {
        SCOPED_TRACE(c.k);
        ScriptHost a, b;
        a.seed(99);
        b.seed(99);
        for (int prova = 0; prova < 300; ++prova) {
            std::int16_t d[10];
            a.RandomPicks(d, c.k, c.range);
            // Each pick is the lower bound of the next, so the picks of a try never go down but
            // may repeat: with range 1 the four picks are all 1.
            std::int16_t low = 1;
            for (int i = 0; i < c.k; ++i) {
                low = b.RandomBetween(low, c.range);
                ASSERT_EQ(d[i], low);
            }
        }
        // If one host had used up more random numbers than the other, this next pair would most
        // likely differ.
        EXPECT_EQ(a.RandomBetween(1, 90), b.RandomBetween(1, 90));
    }
    ScriptHost h;
    std::int16_t d[3];
    EXPECT_THROW(h.RandomPicks(d, 3, 0), vb::VbError);
}

TEST(ScriptHost, StartupPrefersTheUserArchive) {
    QTemporaryDir home;
    const orvalistest::CartellaDatiSpostata dati(home.path());
    ScriptHost host;
    host.Startup();
    // The built-in archive: in these tests the fixture of tests/data, 60 draws.
    EXPECT_FALSE(host.usesUserArchive());
    EXPECT_EQ(host.DrawCount(), 60);

    QDir().mkpath(home.filePath("orvalis"));
    QFile f(home.filePath("orvalis/storico.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kFixture);
    f.close();
    EXPECT_EQ(ScriptHost::userArchivePath(), home.filePath("orvalis/storico.txt"));
    host.Startup();
    EXPECT_EQ(host.DrawCount(), 4);

    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("2020/01/01\tBA\t1\t2\t3\t4\t5\n2020/01/02\tBA\t1\t2\t3\t4\t99\n");
    f.close();
    try {
        host.Startup();
        // FAIL returns from the test and by default throws nothing, so the catch below does not
        // swallow it.
        FAIL() << "a malformed archive must not load";
    } catch (const vb::VbError& e) {
        EXPECT_NE(e.description().find("riga 2"), std::string::npos) << e.description();
        EXPECT_NE(e.description().find("storico.txt"), std::string::npos);
    }
}
