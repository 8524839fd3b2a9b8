/*
 * Checks how a new archive file comes into use: its text is taken out of a zip or plain file,
 * merged with the draws in use, and written to the user archive, with the previous file kept as a
 * backup. Extraction and merging are tested in memory, and the update itself against a temporary
 * folder. Most inputs are fixture texts cut to different lengths, so an archive of 20 draws meets
 * files that are longer, shorter or start later. Refused input must come back as an error whose
 * Italian text names the cause, and the stored files must then be unchanged.
 */
#include "archive/update/ArchiveUpdate.h"
#include "archive/tests/support/LocalHttpServer.h"
#include "archive/update/ArchiveMerge.h"
#include "archive/update/ArchiveSource.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvalis;
using orvalistest::fixtureArchive;
using orvalistest::makeZip;

namespace {

// EXPECT is used because ASSERT cannot return from a function that yields a value. A failed parse
// is recorded against the running test and an empty archive is returned, so the caller never
// dereferences a failed result.
DrawArchive archiveOf(const QByteArray& text) {
    auto a = DrawArchive::parse(text, "fixture");
    EXPECT_TRUE(a) << (a ? std::string() : a.error().description());
    return a ? *a : DrawArchive{};
}

using orvalistest::fileBytes;
using orvalistest::writeFile;

// Replaces the first number of a line of the given date and wheel.
QByteArray withChangedLine(QByteArray text, const QByteArray& date, const QByteArray& code) {
    const qsizetype at = text.indexOf(date + '\t' + code + '\t');
    // Skips the date, the wheel and the tab after each: for 2020/01/10 and RM that is 10 + 2 + 2,
    // so the number starts 14 bytes after the line does. The line must be present in the text.
    const qsizetype numberAt = at + date.size() + code.size() + 2;
    const qsizetype end = text.indexOf('\t', numberAt);
    const int n = text.mid(numberAt, end - numberAt).toInt();
    // A number not already among the five of that line.
    const qsizetype eol = text.indexOf('\n', at);
    const QList<QByteArray> fields = text.mid(at, eol - at).split('\t');
    int m = n;
    // Counts up from n, with 90 wrapping to 1, so a line of 5 6 7 20 30 gets 8 in place of 5.
    // mid(2) leaves date and wheel out of the search. As n is itself among the fields, the result
    // always differs from it.
    do
        m = m % 90 + 1;
    while (fields.mid(2).contains(QByteArray::number(m)));
    text.replace(numberAt, end - numberAt, QByteArray::number(m));
    return text;
}

} // namespace

TEST(ArchiveText, WrittenTextIsTheOfficialFormat) {
    const QByteArray text = fixtureArchive(12);
    // Parsing and writing back must give the same bytes, so line order, tabs and line ends all
    // count.
    EXPECT_EQ(archiveOf(text).toText(), text);
    // Nazionale sits between Roma and Torino, as in the official file.
    const QByteArray mixed = "2020/01/02\tBA\t1\t2\t3\t4\t5\n"
                             "2020/01/02\tRM\t6\t7\t8\t9\t10\n"
                             "2020/01/02\tRN\t11\t12\t13\t14\t15\n"
                             "2020/01/02\tTO\t16\t17\t18\t19\t20\n";
    EXPECT_EQ(archiveOf(mixed).toText(), mixed);
    // Dates are integers of the form yyyymmdd: 20260821 is 21 August 2026, and the weekday has to
    // be worked out from it.
    EXPECT_EQ(DrawArchive::dateText(20260821), "ven 21/08/2026");
    EXPECT_EQ(DrawArchive::dateText(20261212), "sab 12/12/2026");
}

TEST(ArchiveMerge, Rules) {
    const QByteArray current = fixtureArchive(20);
    // A date between two draws in use, with its own lines.
    const QByteArray middle = "2020/01/05\tBA\t1\t2\t3\t4\t5\n";
    struct Case {
        const char* what;
        QByteArray incoming;
        MergeResult::Outcome outcome;
        int newDraws;
        bool indexesChanged;
        // Compared only when the outcome is Added; the other rows carry 20, the count already in
        // use.
        int drawsAfter;
    };
    const Case cases[] = {
        {"same file again", current, MergeResult::Outcome::AlreadyCurrent, 0, false, 20},
        {"three more draws", fixtureArchive(23), MergeResult::Outcome::Added, 3, false, 23},
        {"a later start keeps the older draws in use", fixtureArchive(25, 10),
         MergeResult::Outcome::Added, 5, false, 25},
        {"an older file adds nothing", fixtureArchive(15), MergeResult::Outcome::NothingNew, 0,
         false, 20},
        {"an older file that starts later adds nothing", fixtureArchive(18, 5),
         MergeResult::Outcome::NothingNew, 0, false, 20},
        {"an exact duplicate line counts once", fixtureArchive(21) + fixtureArchive(21, 20),
         MergeResult::Outcome::Added, 1, false, 21},
        {"a date between two draws in use moves the indexes", fixtureArchive(21) + middle,
         MergeResult::Outcome::Added, 2, true, 22},
    };
    const DrawArchive inUse = archiveOf(current);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto merge = mergeArchives(inUse, archiveOf(c.incoming));
        // A failed ASSERT leaves the whole test, so the cases after it do not run; the trace above
        // tells which one stopped it.
        ASSERT_TRUE(merge);
        const MergeResult& r = *merge;
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.newDraws, c.newDraws);
        EXPECT_EQ(r.indexesChanged, c.indexesChanged);
        if (r.outcome == MergeResult::Outcome::Added) {
            ASSERT_TRUE(r.merged);
            EXPECT_EQ(r.merged->drawCount(), c.drawsAfter);
            // Every draw in use is still there, with its numbers.
            const DrawArchive& m = *r.merged;
            // Walks both archives at once, relying on ascending dates in each. In the case with
            // the extra 2020/01/05, j steps over that date and from then on runs one ahead of i,
            // which is the shift that indexesChanged reports.
            for (int i = 1, j = 1; i <= inUse.drawCount(); ++i) {
                while (m.date(j) < inUse.date(i))
                    ++j;
                EXPECT_EQ(m.date(j), inUse.date(i));
                EXPECT_EQ(m.draw(j), inUse.draw(i));
            }
        }
    }
}

TEST(ArchiveMerge, ADisagreementNamesDateWheelAndBothLines) {
    const DrawArchive inUse = archiveOf(fixtureArchive(20));
    // This file also brings two new draws, yet one differing number in a shared draw makes the
    // whole merge fail: neither side is preferred and nothing is added.
    const QByteArray other = withChangedLine(fixtureArchive(22), "2020/01/10", "RM");
    const auto merge = mergeArchives(inUse, archiveOf(other));
    ASSERT_FALSE(merge);
    EXPECT_EQ(merge.error().number(), kErrArchive);
    const QString conflict = errorText(merge.error());
    EXPECT_TRUE(conflict.contains("ven 10/01/2020")) << conflict.toStdString();
    EXPECT_TRUE(conflict.contains("Roma")) << conflict.toStdString();
    // Cuts one line out of the text without its line end and turns tabs into spaces, the form in
    // which the message quotes it.
    const auto lineOf = [](const QByteArray& text) {
        const qsizetype at = text.indexOf("2020/01/10\tRM");
        return QString::fromLatin1(text.mid(at, text.indexOf('\n', at) - at)).replace('\t', ' ');
    };
    EXPECT_TRUE(conflict.contains(lineOf(fixtureArchive(20)))) << conflict.toStdString();
    EXPECT_TRUE(conflict.contains(lineOf(other))) << conflict.toStdString();
}

TEST(ArchiveSource, ZipsAndTexts) {
    const QByteArray text = fixtureArchive(5);
    const QByteArray good = makeZip({{"storico.txt", text}});
    struct Case {
        const char* what;
        QByteArray data;
        QString name;
        // The limit holds for the text inside a zip as well as for a plain text: 4096 bytes are
        // refused under 1000 in both forms.
        qint64 limit;
        QString expectSource; // empty: refused
        QString errorPart;
    };
    const Case cases[] = {
        {"the official zip", good, "storico.zip", kMaxArchiveBytes, "storico.zip (storico.txt)",
         ""},
        {"a zip from a Mac", makeZip({{"storico.txt", text}, {"__MACOSX/._storico.txt", "x"}}),
         "storico.zip", kMaxArchiveBytes, "storico.zip (storico.txt)", ""},
        {"the text itself", text, "storico.txt", kMaxArchiveBytes, "storico.txt", ""},
        {"no text member", makeZip({{"leggimi.pdf", "x"}}), "a.zip", kMaxArchiveBytes, "",
         "non contiene un file di testo"},
        {"two text members", makeZip({{"a.txt", text}, {"b.txt", text}}), "a.zip", kMaxArchiveBytes,
         "", "contiene 2 file di testo"},
        {"a truncated zip", good.left(good.size() / 2), "storico.zip", kMaxArchiveBytes, "",
         "danneggiato o incompleto"},
        {"a zip name on other bytes", text, "storico.zip", kMaxArchiveBytes, "",
         "non è un file zip valido"},
        {"a web page", "<!DOCTYPE html><html><body>Manutenzione</body></html>", "storico.zip?x",
         kMaxArchiveBytes, "", "pagina web"},
        {"a member that unpacks past the limit", makeZip({{"storico.txt", QByteArray(4096, '\n')}}),
         "storico.zip", 1000, "", "supera il limite"},
        {"a text past the limit", QByteArray(4096, '\n'), "storico.txt", 1000, "",
         "supera il limite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto got = extractArchiveText(c.data, c.name, c.limit);
        const QString error = got ? QString() : errorText(got.error());
        // An empty expected source marks a refusal. Otherwise the source is the file name,
        // followed for a zip by the member in brackets.
        if (c.expectSource.isEmpty()) {
            EXPECT_FALSE(got);
            EXPECT_TRUE(error.contains(c.errorPart)) << error.toStdString();
            // The name is looked for only up to a question mark, so "storico.zip?x" needs just
            // "storico.zip" in the message.
            EXPECT_TRUE(error.contains(c.name.section('?', 0, 0))) << error.toStdString();
        } else {
            ASSERT_TRUE(got) << error.toStdString();
            // Holds for every accepted row because each of them carries this same text, whether
            // zipped or plain.
            EXPECT_EQ(got->text, text);
            EXPECT_EQ(got->source, c.expectSource);
        }
    }
}

TEST(ArchiveSource, ACorruptMemberIsRefused) {
    // Flip a byte of the packed data: the checksum shows it once the member is read.
    const QByteArray text = fixtureArchive(40);
    QByteArray zip = makeZip({{"storico.txt", text}});
    // A zip entry starts with a 30-byte header and then its name, here 11 bytes, so index 61 lies
    // 20 bytes into the packed data. XOR with a non-zero value is certain to change the byte. A
    // longer member name would need a new offset.
    zip[30 + 11 + 20] = static_cast<char>(zip[30 + 11 + 20] ^ 0x55);
    const auto got = extractArchiveText(zip, "storico.zip");
    ASSERT_FALSE(got);
    EXPECT_TRUE(errorText(got.error()).contains("danneggiato")) << got.error().description();
}

// Each test gets its own object and so its own empty folder, removed afterwards. The "orvalis"
// subfolder does not exist until a test or the update creates it.
struct UpdateOnDisk : ::testing::Test {
    QTemporaryDir dir;
    QString user() const { return dir.filePath("orvalis/storico.txt"); }
    QString bak() const { return user() + ".bak"; }
    // The archive in use is passed in rather than read from user(), so a test can have draws in
    // use with no user file on disk. The fixed source name is what error messages quote.
    vb::Result<UpdateResult> update(const QByteArray& incoming, const DrawArchive& inUse) {
        return applyUpdate(ArchiveText{incoming, "storico.zip (storico.txt)"}, inUse, user());
    }
};

// Draws are in use but no user file exists, so the update has to create the folder and has nothing
// to back up.
TEST_F(UpdateOnDisk, FirstUpdateWritesTheUserArchiveWithoutBackup) {
    const auto updated = update(fixtureArchive(23), archiveOf(fixtureArchive(20)));
    ASSERT_TRUE(updated) << updated.error().description();
    const UpdateResult& r = *updated;
    ASSERT_EQ(r.status, UpdateResult::Status::Updated) << r.message.toStdString();
    EXPECT_EQ(r.message, "Archivio aggiornato: 3 nuove estrazioni, ultima sab 15/02/2020.");
    EXPECT_EQ(fileBytes(user()), fixtureArchive(23));
    EXPECT_FALSE(QFile::exists(bak()));
    ASSERT_TRUE(r.archive);
    EXPECT_EQ(r.archive->drawCount(), 23);
}

// Only one backup is kept: the file being replaced takes the place of the older one, whose text is
// lost. A single new draw also calls for the singular wording in the message.
TEST_F(UpdateOnDisk, ThePreviousUserArchiveBecomesTheBackup) {
    QDir().mkpath(dir.filePath("orvalis"));
    writeFile(user(), fixtureArchive(20));
    writeFile(bak(), "an older backup");
    const auto updated = update(fixtureArchive(21), archiveOf(fixtureArchive(20)));
    ASSERT_TRUE(updated) << updated.error().description();
    const UpdateResult& r = *updated;
    ASSERT_EQ(r.status, UpdateResult::Status::Updated) << r.message.toStdString();
    EXPECT_EQ(r.message, "Archivio aggiornato: 1 nuova estrazione, ultima mar 11/02/2020.");
    EXPECT_EQ(fileBytes(user()), fixtureArchive(21));
    EXPECT_EQ(fileBytes(bak()), fixtureArchive(20));
}

TEST_F(UpdateOnDisk, NothingChangesUnlessThereIsSomethingGoodAndNew) {
    QDir().mkpath(dir.filePath("orvalis"));
    const QByteArray before = fixtureArchive(20);
    writeFile(user(), before);
    const DrawArchive inUse = archiveOf(before);
    QByteArray badLine = fixtureArchive(22);
    badLine.insert(badLine.indexOf("2020/01/06"), "2020/01/05\tBA\t1\t2\t3\t4\n");
    struct Case {
        const char* what;
        QByteArray incoming;
        std::optional<UpdateResult::Status> status; // none: the update fails
        QString messagePart;
    };
    const Case cases[] = {
        {"same again", before, UpdateResult::Status::AlreadyCurrent,
         "L'archivio è già aggiornato."},
        {"older", fixtureArchive(10), UpdateResult::Status::NothingNew,
         "Il file non contiene estrazioni nuove: ultima lun 20/01/2020"},
        {"a bad line", badLine, std::nullopt,
         "Archivio delle estrazioni \"storico.zip (storico.txt)\", riga 7:"},
        {"a disagreement", withChangedLine(fixtureArchive(22), "2020/01/02", "BA"), std::nullopt,
         "non concorda"},
    };
    // All rows share one user file, which works only because each must leave it untouched; the
    // checks at the end of the loop confirm that before the next row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = update(c.incoming, inUse);
        // Must stop the test on a mismatch, since the status is dereferenced below whenever the
        // update succeeded.
        ASSERT_EQ(r.ok(), c.status.has_value());
        if (r) {
            EXPECT_EQ(r->status, *c.status);
        }
        const QString message = r ? r->message : errorText(r.error());
        EXPECT_TRUE(message.contains(c.messagePart)) << message.toStdString();
        if (r) {
            // Having nothing new is a success without an archive; one is returned only when the
            // status is Updated.
            EXPECT_FALSE(r->archive.has_value());
        }
        EXPECT_EQ(fileBytes(user()), before);
        EXPECT_FALSE(QFile::exists(bak()));
    }
}

// A plain file in the folder's place blocks the write even for an account that ignores folder
// permissions. The input itself is good, with three new draws, so the failure comes from the disk
// and not from the merge.
TEST_F(UpdateOnDisk, AnUnwritableFolderLeavesEverythingAsItWas) {
    // The data folder is a file: nothing can be created under it.
    writeFile(dir.filePath("orvalis"), "not a folder");
    const auto r = update(fixtureArchive(23), archiveOf(fixtureArchive(20)));
    ASSERT_FALSE(r);
    EXPECT_TRUE(errorText(r.error()).contains("non è stato modificato")) << r.error().description();
    EXPECT_EQ(fileBytes(dir.filePath("orvalis")), "not a folder");
}
